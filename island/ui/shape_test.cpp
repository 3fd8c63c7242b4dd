#include "island/ui/shape.h"

#include <gtest/gtest.h>

#include <QRectF>
#include <vector>

namespace island::ui {
namespace {

// An outline whose every build is counted: a diamond touching the middle of each side.
int diamondsBuilt = 0;
struct Diamond {
    QPainterPath path(const QRectF& rect) const {
        ++diamondsBuilt;
        QPainterPath path;
        path.moveTo(rect.center().x(), rect.top());
        path.lineTo(rect.right(), rect.center().y());
        path.lineTo(rect.center().x(), rect.bottom());
        path.lineTo(rect.left(), rect.center().y());
        path.closeSubpath();
        return path;
    }
};

// A card's redraw asks for its outline several times a frame: it is built once per rectangle, and a kept one is
// never handed out for another rectangle, nor for the same shape inset.
TEST(Shape, KeepsItsOutlineForTheRectangleLastAskedFor) {
    const Shape diamond = Diamond();
    const QRectF card(0, 0, 40, 20), grown(0, 0, 60, 20), moved(5, 5, 40, 20);
    diamondsBuilt = 0;
    for (const QRectF& rect : {card, card, grown, card, moved, moved}) {
        const QPainterPath kept = diamond.path(rect);
        EXPECT_EQ(kept, Diamond().path(rect));
        EXPECT_EQ(kept.boundingRect(), rect);
    }
    // Two builds a rectangle for the check above; one more each time the asked rectangle changed.
    EXPECT_EQ(diamondsBuilt, 6 + 4);
    const Shape inset = diamond.inset(2);
    EXPECT_EQ(inset.path(card).boundingRect(), card.adjusted(2, 2, -2, -2));
    EXPECT_EQ(diamond.path(card).boundingRect(), card);
}

}  // namespace
}  // namespace island::ui
