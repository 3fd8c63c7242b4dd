#include <algorithm>

#include "island/views/asks/ask_views.h"
#include "island/views/card/card_face.h"

namespace island::views {

// Each edge is narrower than the one above it, so together they read as cards stacked behind this one.
ui::View AskPeeks(int count) {
    std::vector<ui::View> edges;
    for (int i = 0; i < std::min(count, 2); ++i) {
        const ui::UnevenRoundedRectangle shape(0, 10, 10, 0, ui::Corners::continuous);
        edges.push_back(ui::ZStack({shape.fill(ui::Color::white(i == 0 ? 0.1 : 0.06)),
                                    shape.stroke(ui::Color::white(1, 0.1), 0.5)})
                            .frame(cardWidth - 28 * (i + 1), 7));
    }
    return ui::VStack({.spacing = 0}, std::move(edges));
}

}  // namespace island::views
