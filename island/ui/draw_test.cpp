// Pixel checks of drawn views on an offscreen image (scale 1 unless said: one pixel a point).
#include <gtest/gtest.h>

#include <QPainterPath>

#include "island/ui/tree.h"

namespace island::ui {
namespace {

// A view smaller than the image ends up centred in it, and the coordinates in these checks rely on
// that: a 20 by 20 card in a 60 by 60 image covers 20 to 40 on both axes.
QImage draw(const View& view, QSizeF size, double scale = 1) {
    return render(view, size, scale);
}
// Coordinates count device pixels, not points, so at scale 2 they are twice the view's own. Zero
// means nothing was drawn there.
int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(Draw, FillsShapesInsideTheirOutline) {
    QImage circle = draw(Circle().fill(Color::red()), {20, 20});
    // QColor made from a pixel value ignores its alpha, so this compares the colour alone. The
    // numbers are what Color::red() resolves to in the default environment.
    EXPECT_EQ(QColor(circle.pixel(10, 10)), QColor(255, 69, 58));
    EXPECT_EQ(alphaAt(circle, 0, 0), 0);
    EXPECT_EQ(alphaAt(circle, 19, 19), 0);

    QImage capsule = draw(Capsule().fill(Color::white()), {40, 10});
    EXPECT_EQ(alphaAt(capsule, 20, 5), 255);
    EXPECT_EQ(alphaAt(capsule, 0, 0), 0);
    EXPECT_EQ(alphaAt(capsule, 39, 9), 0);
}

TEST(Draw, ContinuousCornersReachFurtherAlongTheEdgesThanCircularOnes) {
    QImage circular = draw(RoundedRectangle(10).fill(Color::white()), {60, 60});
    QImage continuous = draw(RoundedRectangle(10, Corners::continuous).fill(Color::white()), {60, 60});
    // Both leave the very corner empty and fill the middle.
    EXPECT_EQ(alphaAt(continuous, 0, 0), 0);
    EXPECT_EQ(alphaAt(continuous, 30, 30), 255);
    // Along the top edge the circular arc is already flat at x = 10; the continuous curve still bends there.
    EXPECT_EQ(alphaAt(circular, 11, 0), 255);
    // Any loss of coverage passes; how far the curve has dropped at this pixel is left open.
    EXPECT_LT(alphaAt(continuous, 11, 0), 255);
}

TEST(Draw, ContinuousCapsulesBendOutOfTheirSidesEarlier) {
    QImage circular = draw(Capsule().fill(Color::white()), {80, 20});
    QImage continuous = draw(Capsule(Corners::continuous).fill(Color::white()), {80, 20});
    // The same capsule with its axes swapped, so the bend has to follow the long side, whichever
    // that is.
    QImage upright = draw(Capsule(Corners::continuous).fill(Color::white()), {20, 80});
    EXPECT_EQ(alphaAt(continuous, 40, 10), 255);
    // The tip of the curve may cover its outermost pixel only partly, hence a threshold instead of
    // full alpha.
    EXPECT_GT(alphaAt(continuous, 0, 10), 200) << "the ends still reach the short sides' middles";
    EXPECT_EQ(alphaAt(continuous, 0, 0), 0);
    // At 11 points from the end the half circle is already straight; the continuous end still bends.
    EXPECT_EQ(alphaAt(circular, 11, 0), 255);
    EXPECT_LT(alphaAt(continuous, 11, 0), 255);
    EXPECT_GT(alphaAt(upright, 10, 0), 200);
    EXPECT_LT(alphaAt(upright, 0, 11), 255);
    EXPECT_EQ(alphaAt(upright, 10, 40), 255);
}

TEST(Draw, UnevenCornersRoundOnlyWhereAsked) {
    // The first and third radii belong to opposite corners, top left and bottom right. With radius
    // 15 the centre of pixel (1, 1) lies about 19 points from the arc's centre at (15, 15), so it
    // is outside the shape.
    QImage image = draw(UnevenRoundedRectangle(15, 0, 15, 0).fill(Color::white()), {40, 40});
    EXPECT_EQ(alphaAt(image, 1, 1), 0);
    EXPECT_EQ(alphaAt(image, 38, 38), 0);
    EXPECT_EQ(alphaAt(image, 39, 0), 255);
    EXPECT_EQ(alphaAt(image, 0, 39), 255);
    EXPECT_EQ(alphaAt(image, 20, 20), 255);
}

TEST(Draw, AClipLargerThanTheViewLetsContentSpillOut) {
    // Padding puts the 20 by 20 square at 10 to 30. The dot starts at x 22 to 30, y 10 to 18, and
    // its offset moves it to x 26 to 34, y 6 to 14 without enlarging the stack. Pixel (31, 8) is
    // therefore inside the dot but outside the square.
    View badge = ZStack(Alignment::topTrailing, {View(Color::gray()).frame(20, 20),
                                                 Circle().fill(Color::red()).frame(8, 8).offset(4, -4)});
    QImage clipped = draw(badge.clipped().padding(10), {40, 40});
    // A negative inset grows the clip by 6 points a side, to 4 to 36, which takes in the whole
    // dot.
    QImage spilling = draw(badge.clipShape(Rectangle().inset(-6)).padding(10), {40, 40});
    EXPECT_EQ(alphaAt(clipped, 31, 8), 0);
    EXPECT_EQ(alphaAt(spilling, 31, 8), 255);
}

TEST(Draw, StrokesAndStrokeBorders) {
    // The stroke is centred on the outline, so 2 of its 4 points fall inside and cover rows 0 and
    // 1.
    QImage stroked = draw(Rectangle().stroke(Color::white(), StrokeStyle{.width = 4}), {40, 40});
    EXPECT_EQ(alphaAt(stroked, 20, 20), 0);
    EXPECT_EQ(alphaAt(stroked, 20, 1), 255);  // half the stroke lies inside the edge

    QImage border = draw(Circle().strokeBorder(Color::white(), 4), {40, 40});
    EXPECT_EQ(alphaAt(border, 20, 1), 255);  // the whole stroke lies inside
    EXPECT_EQ(alphaAt(border, 20, 20), 0);
}

TEST(Draw, DashedStrokesLeaveGaps) {
    QPainterPath line;
    // A line at y = 5 that is 2 wide covers rows 4 and 5 completely, so row 5 can be sampled
    // without partial coverage across the stroke.
    line.moveTo(0, 5);
    line.lineTo(100, 5);
    QImage dashed =
        draw(PathShape(line).stroke(Color::white(), StrokeStyle{.width = 2, .dash = {5, 5}}), {100, 10});
    int inked = 0;
    for (int x = 0; x < 100; ++x) inked += alphaAt(dashed, x, 5) > 128 ? 1 : 0;
    // Ten periods of 5 on and 5 off make 50 inked pixels; the tolerance absorbs dash ends that
    // fall between pixels.
    EXPECT_NEAR(inked, 50, 3);
}

TEST(Draw, EvenOddFillLeavesTheInnerRingEmpty) {
    QPainterPath rings;
    rings.addRect(0, 0, 40, 40);
    // Both rectangles run in the same direction, so the inner one has winding number 2: filled by
    // the winding rule, empty by the even-odd rule. The ring between them counts 1 and is filled
    // by both.
    rings.addRect(10, 10, 20, 20);
    QImage winding = draw(PathShape(rings).fill(Color::white()), {40, 40});
    QImage evenOdd = draw(PathShape(rings).fill(Color::white(), FillStyle{.evenOdd = true}), {40, 40});
    EXPECT_EQ(alphaAt(winding, 20, 20), 255);
    EXPECT_EQ(alphaAt(evenOdd, 20, 20), 0);
    EXPECT_EQ(alphaAt(evenOdd, 5, 5), 255);
}

TEST(Draw, OpacityAndGroupOpacity) {
    // The stack is 30 wide and centred in 40, so it covers x 5 to 35, and the second square covers
    // 15 to 35. Pixel 5 sees one layer, pixel 15 both.
    auto pair = [] {
        return ZStack(Alignment::topLeading,
                      {View(Color::white()).frame(30, 20), View(Color::white()).frame(20, 20).offset(10, 0)});
    };
    QImage separate = draw(pair().opacity(0.5), {40, 20});
    QImage grouped = draw(pair().compositingGroup().opacity(0.5), {40, 20});
    EXPECT_NEAR(alphaAt(separate, 5, 10), 128, 1);
    // Two layers at half opacity leave 0.5 × 0.5 = 0.25 uncovered, so the alpha is about 191. The
    // group is flattened first and faded once, which keeps its overlap at 128.
    EXPECT_GT(alphaAt(separate, 15, 10), 180);  // the overlap shows both layers
    EXPECT_NEAR(alphaAt(grouped, 15, 10), 128, 1);
    EXPECT_NEAR(alphaAt(grouped, 5, 10), 128, 1);
}

TEST(Draw, LinearGradientsRunBetweenTheirPoints) {
    QImage image =
        draw(LinearGradient::colors({Color::black(), Color::white()}, UnitPoint::top, UnitPoint::bottom),
             {10, 100});
    EXPECT_LT(qRed(image.pixel(5, 1)), 10);
    EXPECT_GT(qRed(image.pixel(5, 98)), 245);
    // Row 50 has its centre at 50.5 % of the height, which gives about 129.
    EXPECT_NEAR(qRed(image.pixel(5, 50)), 128, 4);
}

TEST(Draw, ClipShapesAndMasks) {
    QImage clipped = draw(View(Color::white()).clipShape(Circle()), {20, 20});
    EXPECT_EQ(alphaAt(clipped, 0, 0), 0);
    EXPECT_EQ(alphaAt(clipped, 10, 10), 255);

    // The mask contributes its alpha, not its colour: opaque black keeps the white content.
    // Aligned to the leading edge, it covers x 0 to 10 of 20.
    QImage masked =
        draw(View(Color::white()).mask(View(Color::black()).frame(10, 20), Alignment::leading), {20, 20});
    EXPECT_EQ(alphaAt(masked, 5, 10), 255);
    EXPECT_EQ(alphaAt(masked, 15, 10), 0);

    // The content is 40 wide and would fill the image; the clip takes the bounds of the 20 point
    // frame, leaving x 10 to 30.
    QImage rectClip = draw(View(Color::white()).frame(40, 10).frame(20, 10).clipped(), {40, 10});
    EXPECT_EQ(alphaAt(rectClip, 20, 5), 255);
    EXPECT_EQ(alphaAt(rectClip, 2, 5), 0);
}

TEST(Draw, ShadowsBlurBeyondTheShape) {
    // The card covers 20 to 40, and its shadow shape is moved down to rows 24 to 44 before the
    // blur.
    View card = View(Color::white()).frame(20, 20).shadow(Color::black(), 6, 0, 4);
    QImage image = draw(card, {60, 60});
    EXPECT_EQ(alphaAt(image, 30, 30), 255);
    int below = alphaAt(image, 30, 43);  // 3 points under the card, where the shadow falls
    EXPECT_GT(below, 20);
    EXPECT_LT(below, 255);
    EXPECT_EQ(alphaAt(image, 30, 59), 0);
    // Row 43 is still within the moved shadow shape, while row 17 is more than 6 points above it.
    EXPECT_GT(alphaAt(image, 30, 43), alphaAt(image, 30, 17));  // offset downwards
}

TEST(Draw, ScaleOffsetAndDeviceScale) {
    // Scaling works about the centre: 15 to 25 becomes 10 to 30.
    QImage scaled = draw(View(Color::white()).frame(10, 10).scaleEffect(2), {40, 40});
    EXPECT_EQ(alphaAt(scaled, 11, 20), 255);
    EXPECT_EQ(alphaAt(scaled, 9, 20), 0);
    // The offset moves the drawing from 15 to 25 over to 25 to 35.
    QImage moved = draw(View(Color::white()).frame(10, 10).offset(10, 0), {40, 40});
    EXPECT_EQ(alphaAt(moved, 16, 20), 0);
    EXPECT_EQ(alphaAt(moved, 26, 20), 255);
    // The frame covers 5 to 15 in points, so 10 to 30 in pixels.
    QImage retina = draw(View(Color::white()).frame(10, 10), {20, 20}, 2);
    EXPECT_EQ(retina.size(), QSize(40, 40));
    EXPECT_EQ(alphaAt(retina, 11, 11), 255);
    EXPECT_EQ(alphaAt(retina, 9, 9), 0);
}

TEST(Draw, TextInksInsideItsFrame) {
    QImage image = draw(
        Text("Hello").font(Font::system(20, Font::Weight::bold)).foregroundStyle(Color::white()), {100, 40});
    int inked = 0;
    int outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (alphaAt(image, x, y) == 0) continue;
            ++inked;
            // The text is centred, and any pixel with some alpha counts, so even a faint edge
            // outside columns 15 to 85 fails the test.
            if (x < 15 || x > 85) ++outside;
        }
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outside, 0);
}

TEST(Draw, SvgImagesFitAndTemplatesTakeTheForeground) {
    QByteArray svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#00ff00"/></svg>)";
    QImage plain = draw(Image::svg(svg).resizable().frame(20, 20), {20, 20});
    EXPECT_EQ(QColor(plain.pixel(10, 10)), QColor(0, 255, 0));
    // The foreground set outside the image replaces the green of the SVG's own fill.
    QImage tinted =
        draw(Image::svg(svg).resizable().templateRendering().frame(20, 20).foregroundStyle(Color::red()),
             {20, 20});
    EXPECT_EQ(QColor(tinted.pixel(10, 10)), QColor(255, 69, 58));
}

TEST(Draw, RasterImagesScaleToFit) {
    QImage source(4, 2, QImage::Format_ARGB32);
    source.fill(Qt::blue);
    // The source is twice as wide as high, so the width is the limit: 4 × 2 grows ten times.
    QImage image = draw(Image(source).resizable().scaledToFit(), {40, 40});
    EXPECT_EQ(alphaAt(image, 20, 20), 255);
    EXPECT_EQ(alphaAt(image, 20, 5), 0);  // 40 × 20, centred: rows 10 to 30
}

TEST(Draw, CanvasDrawsInItsOwnCoordinates) {
    View canvas = Canvas([](CanvasContext& context) {
        // The canvas covers x 10 to 30 of the image, so its left half is 10 to 20. If the
        // painter's origin were the image's corner, the ink would stop at x 10 and pixel 12 would
        // be empty.
        context.painter.fillRect(QRectF(0, 0, context.size.width() / 2, context.size.height()),
                                 context.foreground);
    });
    QImage image = draw(canvas.frame(20, 10).foregroundStyle(Color::white()), {40, 10});
    EXPECT_EQ(alphaAt(image, 12, 5), 255);
    EXPECT_EQ(alphaAt(image, 25, 5), 0);
}

// A shape of the kind views define for themselves: an outline whose top edge can stay open.
struct Tab {
    // path() does not clamp this: it has to be at most half the width and at most the height, or
    // the edges run backwards.
    double radius = 0;
    bool closed = true;
    // Runs from the top left corner down, along the bottom and up to the top right. Each bottom
    // corner is a quadratic curve with the corner itself as control point.
    QPainterPath path(const QRectF& rect) const {
        QPainterPath path;
        path.moveTo(rect.topLeft());
        path.lineTo(rect.left(), rect.bottom() - radius);
        path.quadTo(rect.bottomLeft(), {rect.left() + radius, rect.bottom()});
        path.lineTo(rect.right() - radius, rect.bottom());
        path.quadTo(rect.bottomRight(), {rect.right(), rect.bottom() - radius});
        path.lineTo(rect.topRight());
        // Closing adds the top edge to a stroke. A fill covers the same area either way, since
        // filling closes open outlines implicitly.
        if (closed) path.closeSubpath();
        return path;
    }
};

TEST(Draw, ViewsReadLikeTheirDescriptions) {
    // Selects the Tab arms and the -12 padding below. Both arms are wrapped in Shape because the
    // conditional operator needs one common type.
    bool atNotch = true;
    Shape shape =
        atNotch ? Shape(Tab{.radius = 20, .closed = true}) : Shape(RoundedRectangle(20, Corners::continuous));
    Shape outline = atNotch ? Shape(Tab{.radius = 20, .closed = false})
                            : Shape(RoundedRectangle(20, Corners::continuous).inset(0.25));
    View card = shape.fill(Color::black())
                    .opacity(1)
                    .overlay(outline.stroke(Color::white().opacity(0.5),
                                            {.width = 2, .cap = Cap::butt, .join = Join::miter}))
                    .padding(Edges::horizontal, atNotch ? -12 : 0);
    // The negative padding offers the shape 100 + 2 × 12 = 124 points, so it spans -12 to 112 and
    // its sides fall outside the image.
    QImage image = draw(card.frame(100, 60), {100, 60});
    EXPECT_EQ(QColor(image.pixel(50, 30)), QColor(0, 0, 0));
    EXPECT_EQ(alphaAt(image, 50, 0), 255);      // the fill reaches the top edge...
    EXPECT_EQ(qRed(image.pixel(50, 0)), 0);     // ...where the open outline draws no line
    // Half of the 2 point stroke lies inside the bottom edge, and white at half opacity over black
    // gives a red of about 128.
    EXPECT_GT(qRed(image.pixel(50, 59)), 100);  // the bottom edge carries the stroke
    EXPECT_EQ(alphaAt(image, 0, 30), 255);      // widened by the negative padding past the frame's edge
}

}  // namespace
}  // namespace island::ui
