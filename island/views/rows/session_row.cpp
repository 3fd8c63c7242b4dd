#include "island/orbs/orb_views.h"
#include "island/views/rows/notch_rows.h"

namespace island::views {

ui::View SessionRow(SessionRowModel model) {
    return ui::Component(std::move(model), [](ui::Context& context, const SessionRowModel& row) {
        const ui::State<bool> hover = context.state(false);
        const Marks& marks = row.marks;

        std::vector<ui::View> content;
        if (row.bot) {
            content.push_back(orbs::BotFace(*row.bot, 20).padding(ui::Edges::trailing, 2));
            content.push_back(ui::Text(QString::fromStdString(row.bot->name)).lineLimit(1));
            content.push_back(ui::Spacer(8));
            if (marks.busy) content.push_back(orbs::TypingDots());
        } else {
            if (hasLeadMark(marks, true)) content.push_back(LeadMark(marks, true));
            content.push_back(
                ui::Text(row.title.isEmpty() ? QStringLiteral("Untitled") : row.title).lineLimit(1));
            content.push_back(ui::Spacer(8));
            content.push_back(ui::Text(row.project).lineLimit(1).foregroundStyle(ui::Color::secondary()));
        }

        const double fill = row.selected ? 0.12 : *hover ? 0.06 : 0;
        return ui::HStack({.spacing = 4}, std::move(content))
            .font(ui::Font::system(13))
            .padding(ui::Edges::horizontal, 8)
            .overlay(StatusDot(marks), ui::Alignment::leading)
            .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
            .frame({.height = 32})
            .background(ui::RoundedRectangle(8, ui::Corners::continuous).fill(ui::Color::white(1, fill)))
            .contentShape(ui::Rectangle())
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

}  // namespace island::views
