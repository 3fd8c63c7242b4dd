// A row of thumbnails that scrolls sideways only when it does not fit.
#include "island/ui/thumbnail_row.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

View thumbnails(int count) {
    return ThumbnailRow(4, ForEach(count, [](int i) {
                            // Every other one taller, to show the vertical centring.
                            return View(Color::white()).frame(32, i % 2 ? 40 : 32).id(i);
                        }));
}

TEST(ThumbnailRow, ARowThatFitsStandsStill) {
    Inspection inspection(thumbnails(3).frame(200, 60), {200, 60});
    EXPECT_TRUE(inspection.findAll(NodeKind::scrollView).empty());
    QRectF first = inspection.findId(0)->frame();
    QRectF second = inspection.findId(1)->frame();
    QRectF third = inspection.findId(2)->frame();
    EXPECT_DOUBLE_EQ(second.left() - first.right(), 4);
    EXPECT_DOUBLE_EQ(third.left() - second.right(), 4);
    EXPECT_DOUBLE_EQ(first.center().y(), second.center().y());
}

// Ten thumbnails in 200 points: they keep their sizes and spacing, and a sideways scroll brings in the
// ones past the edge; no indicator is drawn over them.
TEST(ThumbnailRow, ARowTooWideScrollsSideways) {
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    View view = thumbnails(10).frame(200, 60).background(Color::black());
    tree.update(view, {200, 60});
    Inspection before(tree);
    ASSERT_EQ(before.findAll(NodeKind::scrollView).size(), 1u);
    const QRectF first = before.findId(0)->frame();
    EXPECT_DOUBLE_EQ(first.width(), 32);
    EXPECT_DOUBLE_EQ(first.left(), 0) << "a row that scrolls starts at its leading edge";
    EXPECT_DOUBLE_EQ(before.findId(1)->frame().left() - first.right(), 4);

    // Nothing but black and the white thumbnails: an indicator would draw grey over them.
    const QImage image = tree.render(1);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            EXPECT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << x << ", " << y;
            if (pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255)) return;
        }
    }

    PointerInput pointer(tree, clock);
    WheelEvent sideways;
    sideways.pixelDelta = QPointF(-50, 0);
    sideways.phase = Qt::ScrollUpdate;
    EXPECT_TRUE(pointer.wheel({100, 30}, sideways));
    tree.refresh();
    const QImage scrolled = tree.render(1);
    // The gap after the first thumbnail (x 32 to 36) is now covered by the third, moved 50 points left.
    EXPECT_EQ(image.pixel(34, 30), qRgb(0, 0, 0));
    EXPECT_EQ(scrolled.pixel(34, 30), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace island::ui
