// A translucent fill drawn through an opaque buffer gives the pixels of a fill drawn straight, wherever the
// outline lies, however it is transformed and clipped.
#include "island/ui/translucent_paint.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <functional>
#include <string>

namespace island::ui {
namespace {

// The largest difference in any channel between two images of one size, and where it is.
struct Difference {
    int most = 0;
    // Stays at (0, 0) when no pixel differs, so it means something only while `most` is above
    // zero.
    QPoint at;
};

// Walks the size of `a`, so `b` must be at least as large. For the premultiplied format used here
// pixel() returns the stored values, so a rounding step in a faint pixel is not magnified by
// dividing by its alpha.
Difference compare(const QImage& a, const QImage& b) {
    Difference difference;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            // The strict comparison keeps the first of equal maxima in row order: differences of
            // 1, 2 and 2 report the second pixel.
            if (d > difference.most) difference = {d, QPoint(x, y)};
        }
    }
    return difference;
}

// Returns equal pixels on each call, so two copies painted apart start alike. Drawings cross from
// opaque black into translucent blue at x = 120, which puts the destination's alpha to the test
// too.
QImage backdrop() {
    QImage image(QSize(400, 300), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(20, 60, 200, 150));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 120, 300), Qt::black);
    painter.fillRect(QRect(300, 0, 100, 300), Qt::transparent);
    return image;
}

// `reach` is in the painter's coordinates before its transform, and must hold whatever `paint`
// touches. `paint` takes its colour as an argument because paintTranslucent may hand it an opaque
// one.
struct Drawing {
    const char* what;
    QRectF reach;
    std::function<void(QPainter&, const QColor&)> paint;
};

QPainterPath spike() {
    // A turn so sharp that its mitre reaches as far as the pen's limit allows past the outline's points.
    QPainterPath path;
    // Each leg runs 3 across for 90 down, so an unlimited mitre would be about 30 pen widths long,
    // well past a limit of 10.
    path.moveTo(57, 190);
    path.lineTo(60, 100);
    path.lineTo(63, 190);
    return path;
}

QPainterPath pill() {
    QPainterPath path;
    // Fractional coordinates leave the edges partly covering pixels, so antialiasing is compared
    // as well.
    path.addRoundedRect(QRectF(10.3, 20.6, 140.2, 37.1), 18.5, 18.5);
    path.addEllipse(QPointF(30.5, 80.25), 18, 18);
    return path;
}

// Paints each drawing twice on equal backdrops, straight and through paintTranslucent, in 4 x 3 x
// 2 x 3 x 2 = 144 combinations.
TEST(TranslucentPaint, GivesThePixelsOfAStraightFillWithinRounding) {
    QPen mitred(Qt::red, 6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    mitred.setMiterLimit(10);
    const QPen squareCapped(Qt::red, 9, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    const Drawing drawings[] = {
        {"a filled outline", pill().controlPointRect(),
         [](QPainter& to, const QColor& color) { to.fillPath(pill(), color); }},
        {"a rectangle off the pixel grid", QRectF(12.25, 8.5, 90.3, 120.6),
         [](QPainter& to, const QColor& color) { to.fillRect(QRectF(12.25, 8.5, 90.3, 120.6), color); }},
        {"a stroke mitred to a point",
         [&] {
             // The control points bound just the stroke's centre line, so the rectangle is widened
             // by what the pen adds on each side.
             const double around = strokeReach(mitred);
             return spike().controlPointRect().adjusted(-around, -around, around, around);
         }(),
         [&](QPainter& to, const QColor& color) {
             QPen pen = mitred;
             pen.setColor(color);
             to.strokePath(spike(), pen);
         }},
        {"a stroke with square caps",
         [&] {
             // A square cap on a pen 9 wide puts its corner 4.5 along and 4.5 across from the end
             // point, about 6.4 away, which is more than half the width.
             const double around = strokeReach(squareCapped);
             return spike().controlPointRect().adjusted(-around, -around, around, around);
         }(),
         [&](QPainter& to, const QColor& color) {
             QPen pen = squareCapped;
             pen.setColor(color);
             to.strokePath(spike(), pen);
         }},
    };
    // The scale or rotation applies before the translation: at 2x, (10.3, 20.6) lands on (51,
    // 51.9). The last transform takes the square-capped spike wholly below the 300-row image, so
    // drawing nothing is covered too.
    const std::pair<const char*, QTransform> transforms[] = {
        {"at 2x, off the pixel grid", QTransform::fromTranslate(30.4, 10.7).scale(2, 2)},
        {"turned", QTransform::fromTranslate(200, 0).rotate(23)},
        {"past the device's edge", QTransform::fromTranslate(-40.5, 210).scale(1.5, 1.5)},
    };
    const std::pair<const char*, std::optional<QRect>> clips[] = {
        {"unclipped", std::nullopt},
        {"clipped", QRect(50, 40, 150, 90)},
    };
    for (const Drawing& drawing : drawings) {
        for (const auto& [moved, transform] : transforms) {
            for (const auto& [clipping, clip] : clips) {
                for (const int alpha : {30, 115, 254}) {
                    for (const double opacity : {1.0, 0.6}) {
                        const QColor color(229, 192, 87, alpha);
                        QImage straight = backdrop();
                        QImage buffered = backdrop();
                        for (QImage* image : {&straight, &buffered}) {
                            QPainter painter(image);
                            painter.setRenderHint(QPainter::Antialiasing);
                            // Set before the transform, the clip stays in device pixels.
                            if (clip) painter.setClipRect(*clip);
                            painter.setTransform(transform);
                            painter.setOpacity(opacity);
                            if (image == &straight)
                                drawing.paint(painter, color);
                            else
                                paintTranslucent(painter, color, drawing.reach, drawing.paint);
                        }
                        const Difference difference = compare(straight, buffered);
                        EXPECT_LE(difference.most, 2)
                            << drawing.what << ", " << moved << ", " << clipping << ", alpha " << alpha
                            << ", opacity " << opacity << ": at " << difference.at.x() << ", "
                            << difference.at.y();
                    }
                }
            }
        }
    }
}

TEST(TranslucentPaint, AnOpaqueColourOrAnotherCompositionDrawsStraight) {
    // Drawn straight, the pixels are exactly those of the painter's own fill.
    struct Case {
        const char* what;
        QColor color;
        QPainter::CompositionMode mode;
    };
    const Case cases[] = {
        {"opaque", QColor(229, 192, 87), QPainter::CompositionMode_SourceOver},
        {"translucent, onto the destination's alpha", QColor(229, 192, 87, 90),
         QPainter::CompositionMode_SourceAtop},
    };
    for (const Case& c : cases) {
        QImage straight = backdrop();
        QImage through = backdrop();
        for (QImage* image : {&straight, &through}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setCompositionMode(c.mode);
            // At 2x the outline is about 155 rows tall, so its size alone would not keep it from
            // the buffer.
            painter.scale(2, 2);
            auto fill = [](QPainter& to, const QColor& color) { to.fillPath(pill(), color); };
            if (image == &straight)
                fill(painter, c.color);
            else
                paintTranslucent(painter, c.color, pill().controlPointRect(), fill);
        }
        // Exact equality, with no allowance for rounding, is what shows that the buffer was not
        // used.
        EXPECT_TRUE(straight == through) << c.what;
    }
}

}  // namespace
}  // namespace island::ui
