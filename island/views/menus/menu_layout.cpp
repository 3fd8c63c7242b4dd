#include "island/views/menus/menu_layout.h"

#include <algorithm>

namespace island::views {

DropPlacement dropPlacement(QSizeF area, const QRectF& button, bool upward) {
    DropPlacement placed;
    placed.upward = upward;
    placed.room = upward ? button.top() - 12 : area.height() - button.bottom() - 12;
    placed.x = std::min(area.width() - menu::width - 8, button.left() - 6);
    placed.edge = upward ? button.top() - 6 : button.bottom() + 6;
    return placed;
}

double effortCardTop(double limit, int efforts, double rowTop) {
    const double fitted = std::min(limit - 8 - menu::rowHeight * efforts, rowTop);
    // With more efforts than fit below the limit the estimate would lift the card above the model card.
    return std::max(0.0, fitted);
}

}  // namespace island::views
