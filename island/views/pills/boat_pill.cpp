/*
 * Builds the warning for a machine about to stop: a label, ticking digits, a row for choosing an
 * extension and, after a failure, the reason. Control runs outwards through the callbacks of the
 * model, while progress and refusal come back in as fields of the next model. The one thing the
 * views keep for themselves is the chosen number of minutes and the moment the ticking started.
 * The digits sit in a timeline of their own, so a tick leaves the rest of the pill alone.
 */
#include "island/views/pills/boat_pill.h"

#include "island/protocol/dates.h"
#include "island/ui/accessibility.h"
#include "island/views/pills/pill_shell.h"
#include "island/views/style/palette.h"
#include "island/views/style/type_scale.h"

namespace island::views {
namespace {

// Inclusive: exactly 120 s left already counts as urgent.
constexpr auto urgentWithin = std::chrono::seconds(120);

// The boat pill's numbers; opacities are of white.
struct BoatPillStyle {
    static constexpr double refusalWidth = 300;
    static constexpr double labelSize = style::type::callout;
    static constexpr double labelOpacity = 0.55;
    static constexpr double refusalOpacity = 0.6;
    static constexpr double countdownSize = 20;
    static constexpr double choicesSize = style::type::callout;
    static constexpr double choicesGap = 2;
    static constexpr double lineSpacing = 4;
    // The extend choices: the steppers a size below the text, the minutes at least four digits wide.
    static constexpr double stepSmaller = 2;
    static constexpr double stepOpacity = 0.7;
    // Multiplied by the row's font size, so at size 12 the minutes take at least 48 points. This
    // keeps the plus button still while short labels such as "30m" and "2h" alternate; being a
    // minimum, it lets a longer label widen the row.
    static constexpr double minutesWidth = 4;  // in text sizes
    static constexpr double dismissGap = 16;
    static constexpr double dismissOpacity = 0.5;
    static constexpr double extendingOpacity = 0.55;
    static constexpr double choiceSpacing = 8;
};

// One stepper button. At its limit it is disabled, not removed, so the row keeps its layout. The
// symbol has no text, so `name` is what a screen reader gets.
ui::View step(const char* symbol, const char* name, bool enabled, double size, std::function<void()> action) {
    return ui::Button(
               std::move(action),
               ui::Image::systemName(symbol)
                   .font(ui::Font::system(size - BoatPillStyle::stepSmaller, ui::Font::Weight::semibold))
                   .foregroundStyle(ui::Color::white(1, BoatPillStyle::stepOpacity)))
        .disabled(!enabled)
        .accessibility({.name = name});
}

}  // namespace

// Either part is left out when it is zero: 90 gives 1 and 30, so "1h 30m", while 120 leaves no
// remainder and gives "2h". Hours never roll over into days, so 43200 reads "720h".
QString extendLabel(int minutes) {
    QStringList parts;
    if (minutes >= 60) parts << QString("%1h").arg(minutes / 60);
    if (minutes % 60 > 0) parts << QString("%1m").arg(minutes % 60);
    return parts.join(' ');
}

// A stop time in the past makes the difference negative, which still passes the test, so the
// digits stay red after the stop. A missing or unreadable time counts as not urgent. Nothing is
// rounded: 120.25 s left is not urgent yet.
bool countdownUrgent(const BoatAlert& alert, WallTime now) {
    if (!alert.stopsAt) return false;
    const auto stop = parseDate(*alert.stopsAt);
    if (!stop) return false;
    return *stop - now <= urgentWithin;
}

ui::View BoatExtendChoices(BoatExtendChoicesModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        // `extendFirst` is just the starting value. The state outlives new models, so the chosen
        // minutes are kept while `extending` goes on and off.
        const ui::State<int> minutes = context.state(extendFirst);
        const double size = model.size;
        const bool extending = model.extending;
        std::vector<ui::View> row;
        // The limits are checked before a step, not after it. That is enough because 30, 120 and
        // 43200 are all multiples of the step: from 60 one press lands on 30 exactly, and there
        // the button goes dead. A new limit or starting value must stay a multiple of
        // `extendStep`, or a step could pass the limit.
        row.push_back(step("minus", "Less time", !extending && *minutes > extendLeast, size,
                           [minutes] { minutes.set(*minutes - extendStep); }));
        row.push_back(ui::Text(extendLabel(*minutes))
                          .font(ui::Font::system(size, ui::Font::Weight::semibold).monospacedDigit())
                          .foregroundStyle(ui::Color::white())
                          .frame({.minWidth = BoatPillStyle::minutesWidth * size}));
        row.push_back(step("plus", "More time", !extending && *minutes < extendMost, size,
                           [minutes] { minutes.set(*minutes + extendStep); }));
        row.push_back(ui::Spacer(BoatPillStyle::dismissGap));
        // Stays enabled while an extension is on its way, unlike the steppers and Extend.
        if (model.dismiss) {
            row.push_back(ui::Button(model.dismiss,
                                     ui::Text("Dismiss")
                                         .font(ui::Font::system(size, ui::Font::Weight::medium))
                                         .foregroundStyle(ui::Color::white(1, BoatPillStyle::dismissOpacity)))
                              .help("Hide this warning. It comes back if the stop time changes."));
        }
        // The minutes are read at the press, not when the row is built. `extend` must be set,
        // since it is called without the check that `dismiss` gets.
        row.push_back(ui::Button([extend = model.extend, minutes] { extend(*minutes); },
                                 ui::Text(extending ? "Extending…" : "Extend")
                                     .font(ui::Font::system(size, ui::Font::Weight::semibold))
                                     .foregroundStyle(ui::Color::white(
                                         1, extending ? BoatPillStyle::extendingOpacity : 1)))
                          .disabled(extending));
        return ui::HStack({.spacing = BoatPillStyle::choiceSpacing}, std::move(row));
    });
}

ui::View BoatPill(BoatPillModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        // Ticks a second apart from when the pill came.
        const WallTime since = *context.state(context.now());
        // The timeline's closure takes its own copy of the alert, as it runs again long after this
        // body has returned.
        const BoatAlert alert = model.alert;
        std::vector<ui::View> lines;
        lines.push_back(ui::Text(QString::fromStdString(alert.name) + " stops in")
                            .font(ui::Font::system(BoatPillStyle::labelSize))
                            .foregroundStyle(ui::Color::white(1, BoatPillStyle::labelOpacity))
                            .lineLimit(1)
                            .frame({.maxWidth = ui::infinity}));
        // Only the digits run again each second.
        lines.push_back(
            ui::TimelineView(
                ui::TimelineSchedule::periodic(since, std::chrono::seconds(1)),
                [alert](const ui::TimelineContext& timeline) {
                    // Text and colour both come from the timeline's date, so they change on the
                    // same tick: white at 121 s left, red at 120 s.
                    return ui::Text(QString::fromStdString(alert.countdown(timeline.date)))
                        .font(ui::Font::system(BoatPillStyle::countdownSize, ui::Font::Weight::semibold)
                                  .monospacedDigit())
                        .foregroundStyle(countdownUrgent(alert, timeline.date) ? ui::Color::red()
                                                                               : ui::Color::white())
                        // Its first show is read; each second's tick is not announced.
                        .accessibility({.role = ui::AccessibleRole::label, .quietName = true});
                })
                .frame({.maxWidth = ui::infinity}));
        lines.push_back(BoatExtendChoices({.size = BoatPillStyle::choicesSize,
                                           .extending = model.extending,
                                           .extend = model.extend,
                                           .dismiss = model.dismiss})
                            .padding(ui::Edges::top, BoatPillStyle::choicesGap));
        // The refusal is fixed in height but not in width, so a long reason wraps within 300
        // points and is not cut off. The alert role marks it for assistive technology as something
        // to announce.
        if (model.refused) {
            lines.push_back(
                ui::Text(QString::fromStdString(*model.refused))
                    .font(ui::Font::system(BoatPillStyle::labelSize))
                    .foregroundStyle(ui::Color::white(1, BoatPillStyle::refusalOpacity))
                    .fixedSize(false, true)
                    .frame({.maxWidth = BoatPillStyle::refusalWidth, .alignment = ui::Alignment::leading})
                    .accessibility({.role = ui::AccessibleRole::alert}));
        }
        // The glow takes the waiting colour whatever time is left; urgency shows in the digits
        // alone.
        return PillShell(
            {.notch = model.notch,
             .notchHeight = model.notchHeight,
             .glow = model.glowing ? std::optional(style::waitingColor()) : std::nullopt,
             .bot = std::nullopt},
            ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = BoatPillStyle::lineSpacing},
                       std::move(lines)));
    });
}

}  // namespace island::views
