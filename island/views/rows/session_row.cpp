/*
 * Draws one task-list row as a component whose only state of its own is whether the pointer is
 * inside. The model picks one of two contents, a bot's or a task's, and both then go through the
 * same chain of padding, status dot, height and fill. Selection comes in with the model, so the
 * list decides it and rebuilds the row to change it.
 */
#include "island/orbs/orb_views.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style/type_scale.h"

namespace island::views {

namespace {

// A task-list row's look; the fill is white at these opacities.
struct SessionRowStyle {
    static constexpr double textSize = style::type::body;
    static constexpr double height = 32;
    static constexpr double spacing = 4;
    // Has to stay wider than the 6-point status dot, which is laid over this padding: at 8 the dot
    // leaves 2 points before the content.
    static constexpr double inset = 8;
    static constexpr double radius = 8;
    static constexpr double selectedFill = 0.12;
    static constexpr double hoveredFill = 0.06;
    // The gap before a bot's activity or the project's name.
    static constexpr double gap = 8;
    static constexpr double botFaceSize = 20;
    static constexpr double botFaceGap = 2;
};

}  // namespace

ui::View SessionRow(SessionRowModel model) {
    return ui::Component(std::move(model), [](ui::Context& context, const SessionRowModel& row) {
        const ui::State<bool> hover = context.state(false);
        const Marks& marks = row.marks;

        std::vector<ui::View> content;
        // A bot's row ignores the title, the project and the lead mark. The busy flag shows as
        // typing dots at the far end instead of as the orb.
        if (row.bot) {
            content.push_back(orbs::BotFace(*row.bot, SessionRowStyle::botFaceSize)
                                  .padding(ui::Edges::trailing, SessionRowStyle::botFaceGap));
            content.push_back(ui::Text(QString::fromStdString(row.bot->name)).lineLimit(1));
            content.push_back(ui::Spacer(SessionRowStyle::gap));
            if (marks.busy) content.push_back(orbs::TypingDots());
        } else {
            // The mark is added only when it draws something, so without one the title is the
            // first item of the stack.
            if (hasLeadMark(marks, true)) content.push_back(LeadMark(marks, true));
            content.push_back(
                ui::Text(row.title.isEmpty() ? QStringLiteral("Untitled") : row.title).lineLimit(1));
            content.push_back(ui::Spacer(SessionRowStyle::gap));
            content.push_back(ui::Text(row.project).lineLimit(1).foregroundStyle(ui::Color::secondary()));
        }

        // Selection wins over hover, so pointing at the selected row does not dim it from 0.12 to
        // 0.06. At 0 the background is still there but invisible.
        const double fill = row.selected ? SessionRowStyle::selectedFill
                            : *hover     ? SessionRowStyle::hoveredFill
                                         : 0;
        // The order of the modifiers matters. The dot is overlaid after the padding, so it sits at
        // the row's outer edge and takes no room from the content. The frames come before the
        // background, so the fill covers the full width and height, and the rectangular content
        // shape lets the hover reach the gaps between texts.
        return ui::HStack({.spacing = SessionRowStyle::spacing}, std::move(content))
            .font(ui::Font::system(SessionRowStyle::textSize))
            .padding(ui::Edges::horizontal, SessionRowStyle::inset)
            .overlay(StatusDot(marks), ui::Alignment::leading)
            .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
            .frame({.height = SessionRowStyle::height})
            .background(ui::RoundedRectangle(SessionRowStyle::radius, ui::Corners::continuous)
                            .fill(ui::Color::white(1, fill)))
            .contentShape(ui::Rectangle())
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

}  // namespace island::views
