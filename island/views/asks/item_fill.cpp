/*
 * Puts a rounded white fill behind a view, its opacity chosen from the caller's `on` and a hover
 * flag kept here.
 */
#include "island/views/asks/ask_views.h"
#include "island/views/style/motion.h"
#include "island/views/style/shapes.h"

namespace island::views {

ui::View itemFill(ui::View content, bool on) {
    return ui::Component([content = std::move(content), on](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        const double opacity = style::itemFillOpacity(on, *hover);
        // The content is copied, not moved, because a hover change runs this builder again.
        return content
            .background(ui::RoundedRectangle(style::itemFillRadius, ui::Corners::continuous)
                            .fill(ui::Color::white(1, opacity)))
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(style::hoverEase(), *hover);
    });
}

}  // namespace island::views
