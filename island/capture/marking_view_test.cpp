// The overlay as drawn: the frozen picture opaque, dimmed outside the region, the marks over it; and a new
// piece of stroke redraws only around itself.
#include "island/capture/marking_view.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPainter>

#include "island/support/clock.h"

namespace island::capture {
namespace {

// A flat grey screen, so a pixel that is not 200 in each channel must come from the dimming, a
// mark or the chrome.
QImage picture() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    return image;
}

// The view keeps a reference to `marking`, so `marking` is declared first: members are built in
// order and destroyed in reverse.
struct Drawn {
    Drawn()
        : marking(QSizeF(400, 300),
                  [](QRectF rect) -> QCoro::Task<QImage> { co_return picture().copy(rect.toAlignedRect()); }),
          view(marking, picture()) {
        view.resize(400, 300);
    }
    // Starts from a colour the picture does not have, so that a spot left unpainted cannot pass
    // for the picture's grey.
    QImage image() {
        QImage out(400, 300, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::magenta);
        view.render(&out);
        return out;
    }
    Marking marking;
    MarkingView view;
};

TEST(MarkingViewDrawing, ThePictureIsOpaqueAndDimmedOnlyOutsideTheRegion) {
    Drawn drawn;
    QImage before = drawn.image();
    EXPECT_EQ(before.pixelColor(10, 10), QColor(200, 200, 200)) << "nothing dimmed before a region";
    drawn.marking.take(QRectF(100, 100, 100, 80));
    drainEvents();
    QImage after = drawn.image();
    EXPECT_EQ(after.pixelColor(150, 140), QColor(200, 200, 200));
    QColor outside = after.pixelColor(10, 10);
    // Outside the region 65% of the brightness is left: 200 becomes 130, give or take 2 for the
    // rounding of the blend.
    EXPECT_NEAR(outside.red(), int(200 * 0.65), 2);
    EXPECT_EQ(outside.alpha(), 255);
}

TEST(MarkingViewDrawing, MarksAreRedAndTheRegionToolbarOffersDoneOnceTheStillIsThere) {
    Drawn drawn;
    // A button with an empty label goes by its symbol, which is how undo appears in the lists
    // below.
    auto labels = [&] {
        QStringList names;
        for (const auto& b : drawn.view.buttons()) names << (b.label.isEmpty() ? QString(b.symbol) : b.label);
        return names;
    };
    EXPECT_EQ(labels(), (QStringList{"Full screen", "Cancel"}));
    drawn.marking.take(QRectF(50, 50, 200, 150));
    drainEvents();
    EXPECT_EQ(labels(), (QStringList{"arrow.uturn.backward", "Cancel", "Done"}));
    EXPECT_FALSE(drawn.view.buttons()[0].enabled) << "nothing to undo";
    // The first call has the press point as both start and current point, as a real drag does. The
    // stroke then runs level at y 100 from x 100 to 150, so (125, 100) lies in its middle.
    drawn.marking.dragChanged({100, 100}, {100, 100});
    drawn.marking.dragChanged({100, 100}, {150, 100});
    drawn.marking.dragEnded({100, 100}, {150, 100});
    QImage image = drawn.image();
    EXPECT_EQ(image.pixelColor(125, 100).red(), strokeColor().red());
    EXPECT_LT(image.pixelColor(125, 100).green(), 120);
    EXPECT_TRUE(drawn.view.buttons()[0].enabled);
}

// Records the area of each paint.
class Painted : public MarkingView {
  public:
    using MarkingView::MarkingView;
    std::vector<QRect> areas;

  protected:
    void paintEvent(QPaintEvent* event) override {
        areas.push_back(event->rect());
        MarkingView::paintEvent(event);
    }
};

TEST(MarkingViewDrawing, ANewPieceOfStrokeRepaintsOnlyAroundItAndDrawsAsTheWholeStrokeWould) {
    Marking marking(QSizeF(400, 300), [](QRectF rect) -> QCoro::Task<QImage> {
        co_return picture().copy(rect.toAlignedRect());
    });
    Painted view(marking, picture());
    view.resize(400, 300);
    view.show();
    // The region covers the whole picture, so no dimming gets into the comparison with the plain
    // background below.
    marking.take(QRectF(0, 0, 400, 300));
    drainEvents();
    // Paints at once, so the first full paint is over before any area is measured.
    view.repaint();
    marking.dragChanged({50, 50}, {50, 50});
    for (int i = 1; i <= 100; ++i) marking.dragChanged({50, 50}, {50.0 + i * 2, 50.0 + (i % 7)});
    QCoreApplication::processEvents();
    // Only the paint caused by the next point may count.
    view.areas.clear();
    // The last point so far is (250, 52), as 100 % 7 is 2. The new piece spans 10 by 8 points,
    // which leaves the 40 by 40 limit room for the stroke's width and a margin.
    marking.dragChanged({50, 50}, {260, 60});
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.areas.empty());
    EXPECT_LE(view.areas.back().width() * view.areas.back().height(), 40 * 40);

    // The layer grown piece by piece matches the stroke drawn whole.
    QImage grown(400, 300, QImage::Format_ARGB32_Premultiplied);
    view.render(&grown);
    marking.dragEnded({50, 50}, {260, 60});
    marking.undo();
    marking.checkpoint();
    QImage whole(400, 300, QImage::Format_ARGB32_Premultiplied);
    QImage background = picture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::Antialiasing);
    // The start, then the second point of each `dragChanged` above in the same order, so both
    // drawings follow one path.
    std::vector<QPointF> points{{50, 50}, {50, 50}};
    for (int i = 1; i <= 100; ++i) points.push_back({50.0 + i * 2, 50.0 + (i % 7)});
    points.push_back({260, 60});
    drawStrokes(painter, {Mark{QUuid(), points}}, strokeColor(), strokeWidth);
    painter.end();
    int differing = 0;
    // The points span x 50 to 260 and y 50 to 60; ten more on each side take in the stroke's
    // width. That is 230 by 30, or 6900 pixels, of which fewer than 30 may differ.
    for (int y = 40; y < 70; ++y) {
        for (int x = 40; x < 270; ++x) {
            QColor a = grown.pixelColor(x, y), b = background.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) > 40 || std::abs(a.green() - b.green()) > 40) ++differing;
        }
    }
    EXPECT_LT(differing, 30) << "only antialiased edges may differ";
}

}  // namespace
}  // namespace island::capture
