/*
 * Shows finished sessions in two forms: a pill that opens under the pointer, and a plain list for
 * use elsewhere. Both take their headline and session rows from the same helpers, so wording and
 * titles agree. In the pill, hovering drives a shared `expanded` state, with a timer that delays
 * closing; opening adds the session rows and the cards of tasks waiting on the user. The height of
 * those cards is measured after layout and fed back through state to size the scroll area. Presses
 * leave through the model's callbacks, with the session's key.
 */
#include "island/views/pills/done_pill.h"

#include <algorithm>
#include <memory>

#include "island/orbs/orb_views.h"
#include "island/ui/accessibility.h"
#include "island/ui/scroll.h"
#include "island/views/pills/pill_shell.h"
#include "island/views/session_identity.h"
#include "island/views/style/palette.h"

namespace island::views {
namespace {

// The done pill's numbers: its rows of finished sessions, and its width once expanded.
struct DonePillStyle {
    static constexpr double rowHeight = 26;
    static constexpr double rowSpacing = 4;
    // Five rows take 5 * 26 + 4 * 4 = 146 points; further sessions are reached by scrolling.
    static constexpr int rowsShown = 5;
    // The cap on the measured height when there are task cards, which have no fixed height of
    // their own.
    static constexpr double cardsHeight = 420;
    static constexpr double widthWithTasks = 440;
    static constexpr double widthWithout = 360;
    static constexpr double faceSize = 16;
    // A title stops at these widths: beside a note, alone in a row, and in the headline beside a note.
    static constexpr double titleBesideNote = 120;
    static constexpr double titleAlone = 240;
    static constexpr double headlineBesideNote = 160;
    static constexpr double noteSize = style::type::callout;
    static constexpr double rowItemSpacing = 8;
    static constexpr double taskItemSpacing = 6;
    static constexpr double taskGap = 6;
    static constexpr double stackSpacing = 6;
    static constexpr double taskStackSpacing = 8;
    // Opening comes with a slight bounce; closing settles without one.
    static constexpr double openResponse = 0.3;
    // Below 1 a spring overshoots a little; at 1, as for closing, it settles without overshoot.
    static constexpr double openDamping = 0.88;
    static constexpr double closeResponse = 0.25;
    static constexpr double closeDamping = 1.0;
};

// A note anywhere turns the dot to the waiting colour and makes a mixed headline say "updates",
// not "tasks done".
bool anyNote(const std::vector<DoneItem>& items) {
    return std::any_of(items.begin(), items.end(),
                       [](const DoneItem& item) { return item.note.has_value(); });
}
bool anyTasks(const std::vector<DoneItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const DoneItem& item) { return !item.rows.empty(); });
}

// One session's line. A session with tasks shows no note, because its cards tell what is needed,
// and its title may then be 240 points wide; a note without tasks cuts that to 120. The title and
// "Open in app" are separate buttons. Their closures copy the callbacks and the key, since the
// references passed in do not outlive the call.
ui::View sessionRow(const DoneItem& item, bool first, const std::function<void(const SessionKey&)>& open,
                    const std::function<void(const SessionKey&)>& openInApp) {
    const bool tasks = !item.rows.empty();
    std::vector<ui::View> row;
    if (item.bot) row.push_back(orbs::BotFace(*item.bot, DonePillStyle::faceSize));
    const double cap = !tasks && item.note ? DonePillStyle::titleBesideNote : DonePillStyle::titleAlone;
    row.push_back(ui::Button([open, key = item.key] { open(key); }, DoneTitle(item.title, cap)));
    if (!tasks && item.note) {
        row.push_back(ui::Text(*item.note)
                          .font(ui::Font::system(DonePillStyle::noteSize))
                          .foregroundStyle(style::waitingColor())
                          .lineLimit(1));
    }
    row.push_back(ui::Spacer(0));
    row.push_back(OpenInAppButton(false, [openInApp, key = item.key] { openInApp(key); }));
    ui::View view =
        ui::HStack({.spacing = tasks ? DonePillStyle::taskItemSpacing : DonePillStyle::rowItemSpacing},
                   std::move(row))
            .frame({.height = DonePillStyle::rowHeight});
    // Comes on top of the stack's own spacing, so a session stands 4 + 6 = 10 points below the
    // last card of the one before it. The first needs no such gap.
    if (tasks && !first) view = view.padding(ui::Edges::top, DonePillStyle::taskGap);
    return view;
}

// The opened part of the pill. `measured` belongs to the caller's component: this function reads
// it for the frame and writes it when the content's size changes.
ui::View sessionRows(const DonePillModel& pill, bool tasks, const ui::State<double>& measured) {
    std::vector<ui::View> content;
    // A single session gets no line of its own, as the header already stands for it; just its task
    // cards follow.
    const bool several = pill.items.size() >= 2;
    for (size_t i = 0; i < pill.items.size(); ++i) {
        const DoneItem& item = pill.items[i];
        // Identity comes from the session, not from its position, so a row keeps its state when
        // sessions arrive or leave above it.
        const QString session = sessionIdentity(item.key);
        if (several)
            content.push_back(sessionRow(item, i == 0, pill.open, pill.openInApp).id(ui::Identity(session)));
        // Each card copies its key and task, as its callbacks run after the model behind these
        // references may be gone. Its identity joins session and task, so the same task id under
        // two sessions still gives two distinct cards.
        for (const DoneTask& row : item.rows) {
            content.push_back(
                WaitingCard({.task = row.task,
                             .need = row.need,
                             .merging = row.merging,
                             .failed = row.failed,
                             .confirming = pill.confirming == row.task.id,
                             .open = [openTask = pill.openTask, key = item.key,
                                      task = row.task] { openTask(key, task); },
                             .merge = [merge = pill.merge, key = item.key, task = row.task](
                                          const std::string& method) { merge(key, task, method); }})
                    .id(ui::Identity(session + "/" + QString::fromStdString(row.task.id))));
        }
    }
    // With tasks the height follows the content: 300 points measured gives 300, while 600 gives
    // 420 and scrolls. Until the first measurement arrives it is 0. Without tasks every row has
    // the same height, so it is computed and needs no measuring.
    const double height =
        tasks ? std::min(*measured, DonePillStyle::cardsHeight) : doneListHeight(int(pill.items.size()));
    // The size is watched on the inner stack, not on the scroll view. The scroll view's own height
    // is set from `measured`, which starts at 0, so measuring that would never let it grow.
    return ui::ScrollView({.showsIndicators = false},
                          ui::VStack({.alignment = ui::HorizontalAlignment::leading,
                                      .spacing = DonePillStyle::rowSpacing},
                                     std::move(content))
                              .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
                              .onSizeChange([measured](QSizeF size) { measured.set(size.height()); }))
        .frame({.height = height})
        .transition(ui::Transition::opacity());
}

}  // namespace

// For one session, tasks come before its note, and the note before a plain "Done". For several, a
// single session without tasks switches the count from tasks to sessions: with 2 and 3 tasks it
// reads "5 tasks waiting on you", and a third session without any makes it "3 updates", or "3
// tasks done" when `waiting` is false.
QString doneHeadline(const std::vector<DoneItem>& items, bool waiting) {
    if (items.size() == 1) {
        const auto n = items.front().rows.size();
        if (n >= 1) return QString("%1 %2 waiting on you").arg(n).arg(n == 1 ? "task" : "tasks");
        return items.front().note.value_or(QStringLiteral("Done"));
    }
    const bool someWithout =
        std::any_of(items.begin(), items.end(), [](const DoneItem& item) { return item.rows.empty(); });
    if (someWithout) return QString::number(items.size()) + (waiting ? " updates" : " tasks done");
    // Here no session is without tasks, so two or more sessions give a total of at least 2 and the
    // plural always fits. An empty list also gets here and reads 0.
    size_t total = 0;
    for (const auto& item : items) total += item.rows.size();
    return QString::number(total) + " tasks waiting on you";
}

// Three sessions give 26 * 3 + 4 * 2 = 86 points, and seven are held to five rows.
double doneListHeight(int sessions) {
    const int shown = std::clamp(sessions, 0, DonePillStyle::rowsShown);
    // Without this return the formula would give -4 for an empty list, one gap less than none.
    if (shown == 0) return 0;
    return DonePillStyle::rowHeight * shown + DonePillStyle::rowSpacing * (shown - 1);
}

// The list form has no hover, no timer and no task cards: a session with tasks appears as its
// title alone.
ui::View DoneSessions(DoneSessionsModel model) {
    const bool notes = anyNote(model.items);
    std::vector<ui::View> lines;
    lines.push_back(ui::Text(doneHeadline(model.items, notes))
                        .font(ui::Font::caption())
                        .foregroundStyle(ui::Color::secondary())
                        .lineLimit(1));
    // `first` is passed as true for every row, which leaves out the extra gap the pill puts above
    // sessions with tasks; here no cards stand between them.
    for (const DoneItem& item : model.items) {
        // Read as an item that opens the session, named by its title, with "Open in app" inside.
        lines.push_back(
            sessionRow(item, true, model.open, model.openInApp)
                .accessibility({.role = ui::AccessibleRole::listItem,
                                .name = item.title.isEmpty() ? QStringLiteral("Untitled") : item.title,
                                .description = item.note.value_or(QString())})
                .id(ui::Identity(sessionIdentity(item.key))));
    }
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = DonePillStyle::rowSpacing},
                      std::move(lines))
        .accessibility({.role = ui::AccessibleRole::list, .name = "Finished tasks"});
}

// Each body run rebuilds the pill from the model and three pieces of state: whether it is open,
// the closing timer and the measured height. The hover handler writes the first two, and layout
// writes the third.
ui::View DonePill(DonePillModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        // The model's `expanded` is just the starting value; from then on the pointer decides.
        const ui::State<bool> expanded = context.state(model.expanded);
        // Held by pointer so that the hover and disappear handlers share one timer and can replace
        // it in place without a redraw.
        const auto collapse = *context.state(std::make_shared<Timer>());
        // Kept here and not in the opened part, which goes away on closing, so opening again
        // starts from the last height measured.
        const ui::State<double> listHeight = context.state(0.0);
        Clock& clock = context.clock();

        const bool notes = anyNote(model.items);
        const bool tasks = anyTasks(model.items);
        const ui::Color dot = notes ? style::waitingColor() : style::unreadColor();
        const bool one = model.items.size() == 1;

        std::vector<ui::View> header;
        header.push_back(ui::Circle().fill(dot).frame(PillStyle::dot, PillStyle::dot));
        // The headline keeps its width; a long title beside it is what truncates.
        header.push_back(ui::Text(doneHeadline(model.items, notes))
                             .font(ui::Font::system(PillStyle::headlineSize, ui::Font::Weight::semibold))
                             .foregroundStyle(ui::Color::white())
                             .lineLimit(1)
                             .fixedSize());
        // With one session the header carries its details. If it has a bot, the shell gets that
        // bot to show and the title is left out.
        if (one) {
            const DoneItem& item = model.items.front();
            if (!item.bot)
                header.push_back(DoneTitle(
                    item.title, item.note ? DonePillStyle::headlineBesideNote : DonePillStyle::titleAlone));
            header.push_back(
                OpenInAppButton(true, [openInApp = model.openInApp, key = item.key] { openInApp(key); }));
        }
        ui::View top = ui::HStack({.spacing = PillStyle::headlineSpacing}, std::move(header));
        if (*expanded && tasks) top = top.frame({.maxWidth = ui::infinity});
        // Copied out as an optional, so a tap on a pill without sessions does nothing.
        std::optional<SessionKey> first;
        if (!model.items.empty()) first = model.items.front().key;
        // A single session without tasks has nothing more to show, so it never opens on hover and
        // reports no expanded state to assistive technology.
        const bool expands = model.items.size() >= 2 || tasks;
        // The rectangle makes the gaps between dot, headline and title take the tap too.
        top = top.contentShape(ui::Rectangle())
                  .onTapGesture([open = model.open, first] {
                      if (first) open(*first);
                  })
                  .accessibility({.role = ui::AccessibleRole::button,
                                  .expanded = expands ? std::optional<bool>(*expanded) : std::nullopt});

        std::vector<ui::View> stack{std::move(top)};
        stack.push_back(ui::If(*expanded, [&] { return sessionRows(model, tasks, listHeight); }));
        ui::View content =
            ui::VStack({.alignment = ui::HorizontalAlignment::leading,
                        .spacing = tasks ? DonePillStyle::taskStackSpacing : DonePillStyle::stackSpacing},
                       std::move(stack));
        // The width is fixed just while open; closed, the pill is as wide as its header.
        if (*expanded) {
            content =
                content.frame({.width = tasks ? DonePillStyle::widthWithTasks : DonePillStyle::widthWithout,
                               .alignment = ui::Alignment::leading});
        }

        return PillShell({.notch = model.notch,
                          .notchHeight = model.notchHeight,
                          .glow = model.glowing ? std::optional(dot) : std::nullopt,
                          .bot = one ? model.items.front().bot : std::nullopt},
                         std::move(content))
            .onHover([hover = model.hover, expanded, collapse, expands, &clock](bool inside) {
                // Reported before the check on `expands`, so the owner hears of the pointer even
                // over a pill that cannot open.
                if (hover) hover(inside);
                // Cancelled on entry and on exit alike. Without it, a pointer that left and came
                // back within `doneCollapse` would have the pill close beneath it.
                collapse->cancel();
                if (!expands) return;
                if (inside) {
                    ui::withAnimation(
                        ui::Animation::spring(DonePillStyle::openResponse, DonePillStyle::openDamping),
                        [&] { expanded.set(true); });
                    return;
                }
                *collapse = clock.after(doneCollapse, [expanded] {
                    ui::withAnimation(
                        ui::Animation::spring(DonePillStyle::closeResponse, DonePillStyle::closeDamping),
                        [&] { expanded.set(false); });
                });
            })
            .onDisappear([collapse] { collapse->cancel(); });
    });
}

}  // namespace island::views
