// A shadowed card redrawn where a spinner ticks or a title changes: inside the card's opaque fill its
// content is drawn straight onto the frame, elsewhere through the shadow's layer, and either way the frame is
// what a whole drawing gives.
#include "island/ui/opaque_drawing.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "island/support/clock.h"
#include "island/testing/image_gap.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

struct CardSetup {
    const char* what;
    Color fill = Color::black();
    // Where the spinner sits from the card's top left.
    EdgeInsets spinnerAt = {.top = 56, .leading = 96};
    double fillOpacity = 1;  // an opacity between the card's shadow and its fill
    double cardOpacity = 1;  // an opacity around the shadowed card
    // From this step on, the spinner punches a hole through whatever lies under its middle.
    int clearsFrom = -1;
    bool straight = false;  // the spinner is expected to be drawn straight onto the frame (until it clears)
};

// A card as the island's: a rounded black fill with a faint outline, a shadow, a title that changes and a
// spinner that ticks, drawn as a host draws it (only its damage, from the first picture on).
struct BusyCard {
    ManualClock clock{WallTime(std::chrono::seconds(1000))};
    Tree tree;
    double scale;
    QImage shown;
    std::function<void()> retitle;
    // For each drawing of the spinner, whether it drew onto `shown` itself.
    std::vector<bool> onFrame;
    bool clearing = false;

    BusyCard(const CardSetup& setup, double scale) : scale(scale) {
        tree.setClock(clock);
        View spinner =
            TimelineCanvas(TimelineSchedule::animation(33ms), [this](CanvasContext& canvas, WallTime date) {
                onFrame.push_back(canvas.painter.device() == &shown);
                if (clearing) {
                    canvas.painter.setCompositionMode(QPainter::CompositionMode_Clear);
                    canvas.painter.fillRect(QRectF(5, 5, 6, 6), Qt::black);
                    canvas.painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count() %
                    1000;
                canvas.painter.setPen(QPen(QColor(90, 200, 120), 2));
                canvas.painter.drawArc(QRectF(2, 2, 12, 12), int(ms * 5760 / 1000), 270 * 16);
            }).frame(16, 16);
        View badge = Circle().fill(Color::white()).frame(12, 12).shadow(Color::black().opacity(0.5), 6, 0, 2);
        // A badge with a shadow of its own, the spinner's damage within its blur where the spinner sits inside.
        const EdgeInsets badgeAt{.top = 58, .leading = 70};
        View title = Component([this](Context& context) {
            State<int> count = context.state(0);
            retitle = [count] { count.set(*count + 1); };
            return Text(QString("Task %1 is at work").arg(*count)).foregroundStyle(Color::white());
        });
        const StrokeStyle outline{.width = 0.5, .cap = Cap::butt, .join = Join::miter, .miterLimit = 10};
        View card = VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                           {title, Text("Checks running").foregroundStyle(Color::white(1, 0.6))})
                        .padding(24)
                        .frame({.width = 224, .height = 124, .alignment = Alignment::topLeading})
                        .overlay(ZStack(Alignment::topLeading,
                                        {spinner.padding(setup.spinnerAt), badge.padding(badgeAt)}),
                                 Alignment::topLeading)
                        .background(ZStack({RoundedRectangle(20, Corners::continuous).fill(setup.fill),
                                            RoundedRectangle(20, Corners::continuous)
                                                .inset(0.25)
                                                .stroke(Color::white(1, 0.12), outline)})
                                        .opacity(setup.fillOpacity))
                        .shadow(Color::black().opacity(0.35), 12, 0, 4)
                        .opacity(setup.cardOpacity);
        tree.update(card.padding(30).frame(
                        {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
                    {300, 200});
        shown = QImage(QSize(int(300 * scale), int(200 * scale)), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        tree.paintDamage(shown, scale);
    }
};

TEST(OpaqueDrawing,
     ARedrawInsideTheFillGoesStraightOntoTheFrameElsewhereThroughALayerAndMatchesAWholeDrawing) {
    const CardSetup setups[] = {
        {.what = "inside the opaque fill", .straight = true},
        {.what = "a translucent fill", .fill = Color::black().opacity(0.85)},
        {.what = "in the rounded corner", .spinnerAt = {.top = 0, .leading = 0}},
        {.what = "reaching the card's edge", .spinnerAt = {.top = 106, .leading = 96}},
        {.what = "an opacity under the fill", .fillOpacity = 0.9},
        {.what = "an opacity around the card", .cardOpacity = 0.9},
        {.what = "a spinner that starts to clear", .clearsFrom = 2, .straight = true},
    };
    for (double scale : {1.0, 1.5, 2.0}) {
        for (const CardSetup& setup : setups) {
            BusyCard card(setup, scale);
            BusyCard reference(setup, scale);
            const std::string where = std::string(setup.what) + " at scale " + std::to_string(scale);
            ASSERT_LE(largestChannelGap(card.shown, reference.tree.render(scale)), 1) << where;
            for (int step = 0; step < 6; ++step) {
                const bool retitled = step == 3;
                if (step == setup.clearsFrom) card.clearing = reference.clearing = true;
                if (retitled) {
                    card.retitle();
                    reference.retitle();
                } else {
                    card.clock.advance(33ms);
                    reference.clock.advance(33ms);
                }
                card.tree.refresh();
                reference.tree.refresh();
                card.onFrame.clear();
                EXPECT_FALSE(card.tree.paintDamage(card.shown, scale).isEmpty())
                    << where << ", step " << step;
                EXPECT_LE(largestChannelGap(card.shown, reference.tree.render(scale)), 1)
                    << where << ", step " << step;
                if (retitled) continue;
                ASSERT_FALSE(card.onFrame.empty()) << where << ", step " << step;
                if (setup.straight && !card.clearing) {
                    EXPECT_TRUE(
                        std::all_of(card.onFrame.begin(), card.onFrame.end(), [](bool on) { return on; }))
                        << where << ", step " << step;
                } else {
                    // The picture on show came from a layer (a spinner that starts to clear is tried on the
                    // frame first, and the pixels it drew over are put back).
                    EXPECT_FALSE(card.onFrame.back()) << where << ", step " << step;
                }
            }
        }
    }
}

// What the content paints, asked of single views over a rectangle of device pixels at scale 2.
TEST(OpaqueDrawing, OnlyAnOpaqueFillAroundTheRectangleCoversIt) {
    const StrokeStyle thick{.width = 20};
    struct Case {
        const char* what;
        View view;
        QRect device;
        bool covers;
    };
    const View card = RoundedRectangle(20, Corners::continuous).fill(Color::black());
    const Case cases[] = {
        {"an opaque fill, in its middle", card, QRect(100, 60, 40, 20), true},
        {"an opaque fill, in its rounded corner", card, QRect(2, 2, 12, 12), false},
        {"an opaque fill, over its edge", card, QRect(100, -4, 40, 10), false},
        {"a colour", View(Color::red()), QRect(2, 2, 196, 116), true},
        {"a colour, to its very edge", View(Color::red()), QRect(0, 0, 200, 120), false},
        {"a translucent fill", RoundedRectangle(20).fill(Color::black().opacity(0.99)),
         QRect(100, 60, 40, 20), false},
        {"a gradient",
         RoundedRectangle(20).fill(
             LinearGradient::colors({Color::black(), Color::red()}, UnitPoint::top, UnitPoint::bottom)),
         QRect(100, 60, 40, 20), false},
        {"a stroke over the rectangle", RoundedRectangle(20).stroke(Color::black(), thick),
         QRect(0, 60, 8, 8), false},
        {"under padding, a frame and an id", card.padding(4).frame(100, 60).id(3), QRect(100, 60, 40, 20),
         true},
        {"the fill behind other content",
         Text("hello").frame({.maxWidth = infinity, .maxHeight = infinity}).background(View(Color::black())),
         QRect(90, 50, 20, 20), true},
        {"the fill over other content",
         Text("hello").frame({.maxWidth = infinity, .maxHeight = infinity}).overlay(View(Color::black())),
         QRect(90, 50, 20, 20), true},
        {"moved by an offset onto the rectangle", card.frame(50, 30).offset(50, 30).frame(100, 60),
         QRect(184, 110, 32, 20), true},
        {"moved by an offset away from it", card.frame(50, 30).offset(50, 30).frame(100, 60),
         QRect(90, 50, 20, 20), false},
        {"at an opacity", card.opacity(0.99), QRect(100, 60, 40, 20), false},
        {"clipped to a shape around the rectangle", card.clipShape(Circle()), QRect(90, 50, 20, 20), true},
        {"clipped to a shape that cuts it", card.clipShape(Circle()), QRect(0, 50, 20, 20), false},
        {"masked", card.mask(View(Color::black())), QRect(100, 60, 40, 20), false},
        {"a canvas",
         Canvas([](CanvasContext& c) { c.painter.fillRect(QRectF(QPointF(), c.size), Qt::black); }),
         QRect(100, 60, 40, 20), false},
    };
    QImage device(240, 160, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&device);
    for (const Case& c : cases) {
        Tree tree;
        tree.update(c.view, {100, 60});
        Renderer renderer{painter, tree};
        const Element& root = *tree.root();
        EXPECT_EQ(root.node->coversOpaque(root, {QTransform::fromScale(2, 2), c.device, renderer}), c.covers)
            << c.what;
    }
}

}  // namespace
}  // namespace island::ui
