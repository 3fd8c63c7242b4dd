// The small controls of the ask card's header: the switch among waiting tasks, the rows of their list and
// the dismiss buttons.

#include "island/ui/accessibility.h"
#include "island/views/asks/ask_views.h"
#include "island/views/style.h"

namespace island::views {

ui::View WaitingSwitch(QString title, int more, bool open, std::function<void()> toggle) {
    return ui::Component([title = std::move(title), more, open,
                          toggle = std::move(toggle)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        ui::View badge =
            ui::Text(QStringLiteral("+%1").arg(more))
                .font(ui::Font::system(11, ui::Font::Weight::semibold).monospacedDigit())
                .padding(ui::Edges::horizontal, 6)
                .frame({.height = 18})
                .background(
                    ui::Capsule(ui::Corners::continuous).fill(ui::Color::white(1, open ? 0.3 : 0.18)));
        ui::View label =
            ui::HStack({.spacing = 6},
                       {ui::Text(title).lineLimit(1).font(ui::Font::system(13, ui::Font::Weight::semibold)),
                        std::move(badge)})
                .foregroundStyle(ui::Color::white(1, *hover || open ? 0.9 : 0.6))
                .contentShape(ui::Rectangle());
        return ui::Button(toggle, std::move(label))
            .accessibility(
                {.name = title, .description = QStringLiteral("%1 more waiting").arg(more), .expanded = open})
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(ui::Animation::spring(0.2, 0.85), open);
    });
}

ui::View WaitingRow(QString title, bool current, std::function<void()> pick,
                    std::function<void()> openInApp) {
    return ui::Component([title = std::move(title), current, pick = std::move(pick),
                          openInApp = std::move(openInApp)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        return ui::HStack({.spacing = 8},
                          {ui::Text(title)
                               .font(ui::Font::system(
                                   13, current ? ui::Font::Weight::semibold : ui::Font::Weight::regular))
                               .lineLimit(1)
                               .foregroundStyle(ui::Color::white(1, current ? 0.95 : 0.75))
                               .layoutPriority(1),
                           ui::Spacer(0)})
            .padding(ui::Edges::horizontal, 10)
            .frame({.height = 30})
            .background(ui::RoundedRectangle(8, ui::Corners::continuous)
                            .fill(ui::Color::white(1, *hover || current ? 0.08 : 0)))
            .contentShape(ui::Rectangle())
            .onTapGesture([pick, openInApp](const ui::TapEvent& tap) {
                if (tap.isCommandClick()) {
                    if (openInApp) openInApp();
                } else if (pick) {
                    pick();
                }
            })
            .onHover([hover](bool inside) { ui::withoutAnimation([&] { hover.set(inside); }); })
            .accessibility({.role = ui::AccessibleRole::listItem, .selected = current});
    });
}

ui::View DismissButton(QString label, QString help, std::function<void()> action) {
    return ui::Component(
        [label = std::move(label), help = std::move(help), action = std::move(action)](ui::Context& context) {
            const ui::State<bool> hover = context.state(false);
            return ui::Button(action, ui::Text(label)
                                          .font(ui::Font::system(12, ui::Font::Weight::medium))
                                          .foregroundStyle(ui::Color::white(1, *hover ? 0.9 : 0.5))
                                          .contentShape(ui::Rectangle()))
                .help(help)
                .onHover([hover](bool inside) { hover.set(inside); })
                .animation(style::hoverEase(), *hover);
        });
}

}  // namespace island::views
