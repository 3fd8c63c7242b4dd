// The small controls of the ask card's header: the switch among waiting tasks, the rows of their list and
// the dismiss buttons.

#include "island/ui/accessibility.h"
#include "island/views/asks/ask_style.h"
#include "island/views/asks/ask_views.h"
#include "island/views/style/motion.h"

namespace island::views {

// Whether the list is open belongs to the caller: `open` comes in, a click only calls `toggle`,
// and the new look arrives when the caller builds the switch again. The one thing kept here is the
// hover flag. `more` is drawn as given, so 3 reads +3 and 0 would read +0.
ui::View WaitingSwitch(QString title, int more, bool open, std::function<void()> toggle) {
    return ui::Component([title = std::move(title), more, open,
                          toggle = std::move(toggle)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        // Digits of one width keep the badge from changing size when the count goes from, say, 2
        // to 3.
        ui::View badge =
            ui::Text(QStringLiteral("+%1").arg(more))
                .font(ui::Font::system(AskStyle::badgeSize, ui::Font::Weight::semibold).monospacedDigit())
                .padding(ui::Edges::horizontal, AskStyle::badgePadding)
                .frame({.height = AskStyle::badgeHeight})
                .background(
                    ui::Capsule(ui::Corners::continuous)
                        .fill(ui::Color::white(1, open ? AskStyle::badgeOpen : AskStyle::badgeClosed)));
        // The condition groups as (hover or open), so the title stays at 0.9 while the list is
        // open even after the pointer leaves, and rests at 0.6 when neither holds. The rectangle
        // makes the 6 point gap before the badge part of the target.
        ui::View label = ui::HStack({.spacing = AskStyle::switchSpacing},
                                    {ui::Text(title).lineLimit(1).font(
                                         ui::Font::system(AskStyle::titleSize, ui::Font::Weight::semibold)),
                                     std::move(badge)})
                             .foregroundStyle(ui::Color::white(
                                 1, *hover || open ? AskStyle::switchLit : AskStyle::switchResting))
                             .contentShape(ui::Rectangle());
        // The captures are copied here, not moved, since this builder runs again when the hover
        // flag changes. The spring is tied to `open`, so a mere hover does not set it off.
        return ui::Button(toggle, std::move(label))
            .accessibility(
                {.name = title, .description = QStringLiteral("%1 more waiting").arg(more), .expanded = open})
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(style::discloseSpring(), open);
    });
}

// A tap gesture stands in for a Button because the tap event tells a plain click, which picks the
// task, from a command click, which opens it in the app.
ui::View WaitingRow(QString title, bool current, std::function<void()> pick,
                    std::function<void()> openInApp) {
    return ui::Component([title = std::move(title), current, pick = std::move(pick),
                          openInApp = std::move(openInApp)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        // The title is offered the width first and the spacer takes what is left, which keeps
        // short titles at the left edge. The current row has its fill without the pointer too.
        return ui::HStack(
                   {.spacing = AskStyle::rowSpacing},
                   {ui::Text(title)
                        .font(ui::Font::system(AskStyle::titleSize, current ? ui::Font::Weight::semibold
                                                                            : ui::Font::Weight::regular))
                        .lineLimit(1)
                        .foregroundStyle(
                            ui::Color::white(1, current ? AskStyle::rowCurrent : AskStyle::rowOther))
                        .layoutPriority(1),
                    ui::Spacer(0)})
            .padding(ui::Edges::horizontal, AskStyle::rowPadding)
            .frame({.height = AskStyle::rowHeight})
            .background(ui::RoundedRectangle(AskStyle::rowRadius, ui::Corners::continuous)
                            .fill(ui::Color::white(1, *hover || current ? AskStyle::rowFill : 0)))
            .contentShape(ui::Rectangle())
            .onTapGesture([pick, openInApp](const ui::TapEvent& tap) {
                // A command click does not fall back to `pick`: with `openInApp` empty it does
                // nothing.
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

// Here the animation follows the hover flag, so the text eases between 0.5 and 0.9.
ui::View DismissButton(QString label, QString help, std::function<void()> action) {
    return ui::Component([label = std::move(label), help = std::move(help),
                          action = std::move(action)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        return ui::Button(action, ui::Text(label)
                                      .font(ui::Font::system(AskStyle::dismissSize, ui::Font::Weight::medium))
                                      .foregroundStyle(ui::Color::white(
                                          1, *hover ? AskStyle::dismissHovered : AskStyle::dismissResting))
                                      .contentShape(ui::Rectangle()))
            .help(help)
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(style::hoverEase(), *hover);
    });
}

}  // namespace island::views
