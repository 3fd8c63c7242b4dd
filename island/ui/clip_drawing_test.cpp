// Content clipped to a rounded shape, redrawn where a canvas ticks over a line of text: deep inside the shape it
// is drawn straight onto the frame, over the shape's edge through a layer laid back by the shape's coverage,
// and either way the frame is what a whole drawing of the same moment gives, text included.
#include "island/ui/clip_drawing.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <string>

#include "island/support/clock.h"
#include "island/testing/image_gap.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

struct ClipSetup {
    const char* what;
    // Where the ticking line sits from the card's top left.
    EdgeInsets lineAt = {.top = 48, .leading = 40};
    // The card's own fill under its clipped content, and whether the card casts a shadow.
    Color fill = Color::black();
    bool shadowed = true;
    // What lies under the whole card.
    Color backdrop = Color::clear();
    bool straight = false;  // the canvas is expected to draw onto the frame itself
};

// A card as the island's: a shadow over a rounded fill, its content clipped to the same rounded shape, a line
// of text with a spinner ticking over it. Drawn as a host draws it: only its damage, after the first picture.
struct ClippedCard {
    ManualClock clock{WallTime(std::chrono::seconds(1000))};
    Tree tree;
    double scale;
    QImage shown;
    // For each drawing of the spinner, whether it drew onto `shown` itself.
    std::vector<bool> onFrame;

    ClippedCard(const ClipSetup& setup, double scale) : scale(scale) {
        tree.setClock(clock);
        View spinner =
            TimelineCanvas(TimelineSchedule::animation(33ms), [this](CanvasContext& canvas, WallTime date) {
                onFrame.push_back(canvas.painter.device() == &shown);
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count() %
                    1000;
                // A translucent wash over the whole canvas, so that a corner cut through it shows how much of
                // what lies beneath is kept.
                canvas.painter.fillRect(QRectF(QPointF(), canvas.size), QColor(255, 255, 255, 40 + ms % 90));
                canvas.painter.setPen(QPen(QColor(90, 200, 120), 2));
                canvas.painter.drawArc(QRectF(4, 2, 14, 14), int(ms * 5760 / 1000), 270 * 16);
            }).frame(40, 18);
        View line = ZStack(Alignment::leading,
                           {Text("Checks running on main").foregroundStyle(Color::white()), spinner});
        const RoundedRectangle shape(20, Corners::continuous);
        View card = VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                           {line.padding(setup.lineAt),
                            Text("Waiting for the review").foregroundStyle(Color::white(1, 0.6))})
                        .frame({.width = 224, .height = 124, .alignment = Alignment::topLeading})
                        .clipShape(shape)
                        .background(shape.fill(setup.fill));
        if (setup.shadowed) card = card.shadow(Color::black().opacity(0.35), 12, 0, 4);
        tree.update(
            card.padding(30)
                .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                .background(View(setup.backdrop)),
            {300, 200});
        shown = QImage(QSize(int(300 * scale), int(200 * scale)), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        tree.paintDamage(shown, scale);
    }
};

TEST(ClipDrawing, ARedrawDeepInsideGoesStraightOntoTheFrameOverTheEdgeThroughALayerAndMatchesAWholeDrawing) {
    const ClipSetup setups[] = {
        {.what = "deep inside, over the card's opaque fill", .straight = true},
        {.what = "over the rounded corner", .lineAt = {.top = 0, .leading = 0}},
        {.what = "deep inside a translucent fill, over the shadow", .fill = Color::black().opacity(0.8)},
        {.what = "over the corner of a translucent fill",
         .lineAt = {.top = 0, .leading = 0},
         .fill = Color::black().opacity(0.8)},
        {.what = "deep inside, over a translucent backdrop",
         .fill = Color::clear(),
         .shadowed = false,
         .backdrop = Color::blue().opacity(0.4),
         .straight = true},
        {.what = "over the corner, over a translucent backdrop",
         .lineAt = {.top = 0, .leading = 0},
         .fill = Color::clear(),
         .shadowed = false,
         .backdrop = Color::blue().opacity(0.4)},
        {.what = "over the corner, over nothing",
         .lineAt = {.top = 0, .leading = 0},
         .fill = Color::clear(),
         .shadowed = false},
    };
    for (double scale : {1.0, 1.5, 2.0}) {
        for (const ClipSetup& setup : setups) {
            ClippedCard card(setup, scale);
            ClippedCard reference(setup, scale);
            const std::string where = std::string(setup.what) + " at scale " + std::to_string(scale);
            // A shadow kept from an earlier frame and one blurred afresh may round a level apart.
            const int tolerance = setup.shadowed ? 1 : 0;
            ASSERT_LE(largestChannelGap(card.shown, reference.tree.render(scale)), tolerance) << where;
            for (int step = 0; step < 4; ++step) {
                card.clock.advance(33ms);
                reference.clock.advance(33ms);
                card.tree.refresh();
                reference.tree.refresh();
                card.onFrame.clear();
                EXPECT_FALSE(card.tree.paintDamage(card.shown, scale).isEmpty())
                    << where << ", step " << step;
                EXPECT_LE(largestChannelGap(card.shown, reference.tree.render(scale)), tolerance)
                    << where << ", step " << step;
                ASSERT_FALSE(card.onFrame.empty()) << where << ", step " << step;
                if (setup.straight) {
                    EXPECT_TRUE(
                        std::all_of(card.onFrame.begin(), card.onFrame.end(), [](bool on) { return on; }))
                        << where << ", step " << step;
                } else {
                    EXPECT_FALSE(card.onFrame.back()) << where << ", step " << step;
                }
            }
        }
    }
}

// Drawn onto a device it cannot lay a copy of itself back onto, the clip keeps to a layer of its own that it
// composes over the device, still cut by the shape.
TEST(ClipDrawing, UnderAnOpacityOrARotationTheContentStaysInsideTheShape) {
    struct Case {
        const char* what;
        double opacity;
        double degrees;
    };
    const Case cases[] = {{"at an opacity", 0.5, 0}, {"rotated", 1, 90}, {"plain", 1, 0}};
    for (const Case& c : cases) {
        Tree tree;
        tree.update(View(Color::white()).clipShape(Circle()).frame(40, 40), {40, 40});
        QImage device(80, 80, QImage::Format_ARGB32_Premultiplied);
        device.fill(Qt::transparent);
        {
            QPainter painter(&device);
            painter.setOpacity(c.opacity);
            painter.translate(40, 40);
            painter.rotate(c.degrees);
            painter.translate(-40, -40);
            painter.scale(2, 2);
            tree.draw(painter);
        }
        // The middle is the content's, at the painter's opacity; the corners, outside the circle, stay clear.
        EXPECT_NEAR(qAlpha(device.pixel(40, 40)), 255 * c.opacity, 1) << c.what;
        EXPECT_EQ(qAlpha(device.pixel(2, 2)), 0) << c.what;
        EXPECT_EQ(qAlpha(device.pixel(77, 77)), 0) << c.what;
    }
}

}  // namespace
}  // namespace island::ui
