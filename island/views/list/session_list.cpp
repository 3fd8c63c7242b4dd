/*
 * Draws the searchable task list while making only the rows near the visible part. Each pass takes
 * the listed tasks from TargetsPart, works out which index ranges need rows from the stored scroll
 * offset and the target, and fills the rest with empty room of the same height. Scrolling writes
 * the offset back only when those ranges would change, which starts the next pass. Search text and
 * target live in TargetsPart, so typing and tapping go there and return as a new list. Row
 * identities tie the two halves together: the scroll view finds the target's row by the same text
 * the row was given.
 */
#include "island/views/list/session_list.h"

#include <algorithm>
#include <cmath>

#include "island/ui/accessibility.h"
#include "island/ui/scroll.h"
#include "island/ui/text_field.h"
#include "island/views/card/island_view.h"
#include "island/views/key_signs.h"
#include "island/views/parts.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style/type_scale.h"

namespace island::views {

// Answers a half-open range, so `end` is one past the last row. A negative offset counts as 0, and
// clamping gives {0, 0} for an empty list. Were the pitch 40, the height 160 and the spare rows 2,
// an offset of 100 would give floor(2.5) - 2 = 0 and ceil(6.5) + 2 = 9: rows 0 to 8, if there are
// that many.
RowWindow rowWindow(int count, double offset) {
    const int first = int(std::floor(std::max(0.0, offset) / list::rowPitch)) - list::spareRows;
    const int end = int(std::ceil((std::max(0.0, offset) + list::height) / list::rowPitch)) + list::spareRows;
    return {std::clamp(first, 0, count), std::clamp(end, 0, count)};
}

namespace {

// The task list's panel around its rows (the rows' own numbers are in `list`); opacities are of white unless
// said otherwise.
struct ListStyle {
    // The search row: the glass, the field, the keys' hint.
    static constexpr double searchSpacing = 8;
    static constexpr double searchHorizontal = 12;
    static constexpr double searchVertical = 10;
    static constexpr double placeholderOpacity = 0.3;
    static constexpr double hintSize = style::type::callout;
    static constexpr double hintOpacity = 0.3;
    // The panel and its shadow (black).
    static constexpr double radius = 16;
    static constexpr double shadowOpacity = 0.35;
    static constexpr double shadowRadius = 12;
    static constexpr double shadowY = 4;
    // The rows stand this far in from the panel's sides and bottom.
    static constexpr double rowsInset = 6;
};

// A row's identity and the scroll target must both come from here, or scrollTo finds no row. The
// server is part of it because two servers may use the same session id; the UUID holds no blank,
// so the first blank always ends it.
QString keyText(const SessionKey& key) {
    return key.server.toString(QUuid::WithoutBraces) + QLatin1Char(' ') + QString::fromStdString(key.id);
}

// Empty room of a given height standing in for rows that are not made.
ui::View gap(double height) {
    return ui::View(ui::Color::clear()).frame({.height = height});
}

}  // namespace

ui::View TaskSearchRow(ui::Binding<QString> search, std::optional<ui::Binding<bool>> focused) {
    return ui::HStack({.spacing = ListStyle::searchSpacing},
                      {ui::Image::systemName("magnifyingglass").foregroundStyle(ui::Color::secondary()),
                       ui::TextField(std::move(search),
                                     {.placeholder = linuxKeySigns(u"Search tasks  ⌘F"),
                                      .placeholderColor = ui::Color::white(1, ListStyle::placeholderOpacity),
                                      .focused = std::move(focused)})
                           .frame({.maxWidth = ui::infinity}),
                       ui::Text(linuxKeySigns(u"↑↓ navigate  ⏎ select"))
                           .font(ui::Font::system(ListStyle::hintSize))
                           .foregroundStyle(ui::Color::white(1, ListStyle::hintOpacity))})
        .padding(ui::Edges::horizontal, ListStyle::searchHorizontal)
        .padding(ui::Edges::vertical, ListStyle::searchVertical);
}

// The height is fixed before the overlay is added, so an empty list keeps the panel as tall as a
// full one.
ui::View TaskListPanel(ui::View searchRow, ui::View area, bool empty) {
    area = area.frame({.height = list::height});
    if (empty) area = area.overlay(ui::Text("No tasks").foregroundStyle(ui::Color::secondary()));
    return ui::VStack({.spacing = 0}, {std::move(searchRow), std::move(area)})
        .background(ui::RoundedRectangle(ListStyle::radius, ui::Corners::continuous).fill(ui::Color::black()))
        .shadow(ui::Color(0, 0, 0, ListStyle::shadowOpacity), ListStyle::shadowRadius, 0, ListStyle::shadowY)
        // The panel takes clicks where the list is drawn, as it does on the card.
        .anchorPreference<ui::DrawnArea>([](const ui::Anchor& anchor) {
            return ui::DrawnArea::Value{{anchor.rootFrame, 16}};
        });
}

// Focus is read here and handed to the component as its value; the builder ignores that value and
// reaches focus through the captured state.
ui::View SessionList(ui::State<std::optional<Field>> focus) {
    const bool searchFocused = *focus == Field::search;
    return ui::Component(searchFocused, [focus](ui::Context& context, const bool&) {
        // The rows show what the index lists, with each task's asks, pull request and bot.
        TargetsPart* c = observed<TargetsPart>(context);
        const IndexPart* index = observed<IndexPart>(context);
        const ActivityPart* activity = observed<ActivityPart>(context);
        const MarksPart* marks = observed<MarksPart>(context);
        const BotsPart* bots = observed<BotsPart>(context);
        // All five parts are needed to fill a row, so with one absent nothing is drawn, not even
        // the search row.
        if (!c || !index || !activity || !marks || !bots) return ui::EmptyView();
        // The first row in view, as the scroll view last reported it.
        const ui::State<double> offset = context.state(0.0);

        const std::vector<Listed> listed = c->listed();
        const int count = int(listed.size());
        const std::optional<Target>& target = c->target();
        // Points into `target` instead of copying the key, and is null when there is no target or
        // it names no session.
        const SessionKey* selected = target && target->session ? &*target->session : nullptr;
        // Stays -1 when no session is the target or the search has filtered it out; then no extra
        // rows are made and nothing scrolls.
        int targetIndex = -1;
        if (selected) {
            for (int i = 0; i < count; ++i) {
                if (*listed[size_t(i)].key == *selected) {
                    targetIndex = i;
                    break;
                }
            }
        }

        // The rows in view, and the target's neighbourhood when it lies outside them, so the row an arrow
        // key moved to exists when the list scrolls to it.
        const RowWindow window = rowWindow(count, *offset);
        std::vector<RowWindow> spans{window};
        if (targetIndex >= 0 && (targetIndex < window.first || targetIndex >= window.end)) {
            // The target with one neighbour on each side, cut at the list's ends: target 50 gives
            // rows 49 to 51.
            const RowWindow near{std::max(0, targetIndex - 1), std::min(count, targetIndex + 2)};
            if (near.first < window.first)
                spans.insert(spans.begin(), near);
            else
                spans.push_back(near);
            // Spans that overlap or touch become one, since a row made twice would carry the same
            // identity twice. With a window of {10, 20} and target 9, `near` is {8, 11} and the
            // result {8, 20}; target 3 gives {2, 5}, which stays apart with a gap between.
            if (spans[0].end >= spans[1].first)
                spans = {{spans[0].first, std::max(spans[0].end, spans[1].end)}};
        }
        // Row i starts at i times the pitch whether or not the rows before it are made. The gaps
        // and the padding under each row must keep to this, or rows would shift as the window
        // moves.
        auto top = [](int index) { return index * list::rowPitch; };
        std::vector<ui::View> rows;
        // Rows before this index are accounted for, made or as a gap; the spans must therefore
        // come in ascending order.
        int made = 0;
        for (const RowWindow& span : spans) {
            if (span.first > made) rows.push_back(gap(top(span.first) - top(made)));
            for (int i = span.first; i < span.end; ++i) {
                // Copied because the tap handler outlives this pass, while `listed` does not.
                const SessionKey key = *listed[size_t(i)].key;
                const SessionItem& item = *listed[size_t(i)].item;
                ui::View row =
                    SessionRow(
                        {.title = QString::fromStdString(item.title),
                         .project = QString::fromStdString(std::string(lastComponent(item.projectPath))),
                         .marks = sessionMarks(*index, *activity, *marks, key),
                         .selected = selected && *selected == key,
                         .bot = bots->bot(key)})
                        .onTapGesture([c, key] {
                            // The target is set to this row's task before choose() runs.
                            c->pick(Target::of(key));
                            c->choose();
                        })
                        .accessibility({.role = ui::AccessibleRole::listItem,
                                        .name = item.title.empty() ? QStringLiteral("Untitled")
                                                                   : QString::fromStdString(item.title),
                                        .description = QString::fromStdString(
                                            std::string(lastComponent(item.projectPath))),
                                        .selected = selected && *selected == key});
                // The space between rows is padding inside the row, not stack spacing, so a gap
                // does not gain extra space around it. The last row has none.
                rows.push_back(
                    row.padding(ui::Edges::bottom, i + 1 < count ? list::rowGap : 0).id(keyText(key)));
            }
            made = span.end;
        }
        // The last row has no space under it, so one rowGap comes off. With 100 tasks and rows
        // made up to 20, this is 80 pitches less one rowGap.
        if (made < count) rows.push_back(gap(top(count) - top(made) - list::rowGap));

        const QString targetId = targetIndex >= 0 ? keyText(listed[size_t(targetIndex)].key[0]) : QString();
        ui::View area = ui::ScrollViewReader(
            [rows = std::move(rows), offset, targetId](const ui::ScrollViewProxy& proxy) {
                // The stack's spacing is 0 because the rows and gaps already add up to the full
                // height.
                return ui::ScrollView({.horizontal = false,
                                       .vertical = true,
                                       .showsIndicators = false,
                                       .onGeometryChange =
                                           [offset](const ui::ScrollGeometry& geometry) {
                                               const double y = geometry.contentOffset.y();
                                               // Storing each scroll step would rebuild the list
                                               // each time, so the offset is kept until it would
                                               // select other rows; it may lag behind the real
                                               // position but gives the same window. The large
                                               // count stands in for the real one, so the end of
                                               // the list does not affect the comparison.
                                               if (rowWindow(1 << 20, y) != rowWindow(1 << 20, *offset))
                                                   offset.set(y);
                                           }},
                                      ui::VStack({.spacing = 0}, rows)
                                          .accessibility({.role = ui::AccessibleRole::list, .name = "Tasks"})
                                          .padding(ui::Edges::horizontal, ListStyle::rowsInset)
                                          .padding(ui::Edges::bottom, ListStyle::rowsInset))
                    // Follows the target the arrow keys move; the new-session target or none scrolls nothing.
                    .onChange<QString>(targetId, [proxy](const QString&, const QString& now) {
                        // The row has to exist to be scrolled to, which is why the target's
                        // neighbourhood is made even outside the window.
                        if (!now.isEmpty()) proxy.scrollTo(ui::Identity(now));
                    });
            });
        // The field keeps no copy of its own: it reads and writes the part's text, converting
        // between QString and UTF-8 each way.
        ui::Binding<QString> search([c] { return QString::fromStdString(c->search()); },
                                    [c](QString next) { c->setSearch(next.toStdString()); });
        // "No tasks" also appears when there are tasks but the search matches none.
        return TaskListPanel(TaskSearchRow(search, ui::focusBinding(focus, Field::search)), area, count == 0);
    });
}

}  // namespace island::views
