// Anchors and proxy frames as the views are on screen: through offsets, scales and scrolls, and while an
// animation or a scroll moves them without a pass of their own.
#include <gtest/gtest.h>

#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/transaction.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

struct Pinned {
    using Value = std::optional<Anchor>;
    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value& value, Value next) {
        if (next) value = next;
    }
};

// A 20 × 10 view whose bounds a reader around the scene resolves (a drop-down's anchor).
View marked() {
    return View(Color::blue()).frame(20, 10).anchorPreference<Pinned>([](const Anchor& anchor) {
        return std::optional<Anchor>(anchor);
    });
}

struct Scene {
    ManualClock clock;
    Tree tree;
    std::optional<QRectF> seen;  // the anchor in the reader's coordinates, as the overlay last saw it

    Scene() { tree.setClock(clock); }
    View reader(View content) {
        return content.frame(200, 200, Alignment::topLeading)
            .overlayPreferenceValue<Pinned>(
                [this](const std::optional<Anchor>& anchor, const GeometryProxy& proxy) {
                    if (anchor) seen = proxy[*anchor];
                    return View();
                });
    }
};

TEST(Anchor, FollowsOffsetsAndScales) {
    Scene scene;
    // Laid out at the top left; moved by (30, 40), then doubled about the top left.
    scene.tree.update(scene.reader(VStack({marked()}).offset(30, 40).scaleEffect(2, UnitPoint::topLeading)),
                      {200, 200});
    ASSERT_TRUE(scene.seen);
    EXPECT_EQ(*scene.seen, QRectF(60, 80, 40, 20));
}

TEST(Anchor, FollowsAScrollWithoutAPassOfItsOwn) {
    Scene scene;
    View content = ScrollView(VStack({.spacing = 0}, {View(Color::gray()).frame(200, 150), marked(),
                                                      View(Color::gray()).frame(200, 400)}));
    scene.tree.update(scene.reader(content), {200, 200});
    ASSERT_TRUE(scene.seen);
    EXPECT_DOUBLE_EQ(scene.seen->top(), 150);
    PointerInput pointer(scene.tree, scene.clock);
    ASSERT_TRUE(pointer.wheel({100, 100}, {.pixelDelta = {0, -60}, .phase = Qt::ScrollUpdate}));
    scene.tree.refresh();
    EXPECT_DOUBLE_EQ(scene.seen->top(), 90);
    EXPECT_DOUBLE_EQ(scene.seen->height(), 10);
}

// A pulse that scales the card animates its scale frame by frame; the anchor inside goes along.
TEST(Anchor, FollowsAnAnimatedScale) {
    Scene scene;
    std::function<void(bool)> pulse;
    scene.tree.update(scene.reader(Component([&](Context& context) {
        State<bool> on = context.state(false);
        pulse = [on](bool value) { on.set(value); };
        return VStack({marked().padding(10)}).scaleEffect(*on ? 1.5 : 1, UnitPoint::topLeading);
    })),
                      {200, 200});
    ASSERT_TRUE(scene.seen);
    EXPECT_EQ(*scene.seen, QRectF(10, 10, 20, 10));
    withAnimation(Animation::linear(1), [&] { pulse(true); });
    scene.tree.refresh();
    for (auto at = 0ms; at < 500ms; at += AnimationDriver::frameInterval) {
        scene.clock.advance(AnimationDriver::frameInterval);
        scene.tree.refresh();
    }
    EXPECT_GT(scene.seen->left(), 11.5) << "half way: about 12.5";
    EXPECT_LT(scene.seen->left(), 13.5);
    scene.clock.advance(600ms);
    scene.tree.refresh();
    EXPECT_EQ(*scene.seen, QRectF(15, 15, 30, 15));
}

// A geometry reader's frames are where it is drawn, offsets and scales around it included.
TEST(Anchor, AProxyFrameIsWhereTheViewIsDrawn) {
    std::optional<QRectF> inRoot;
    std::optional<QRectF> inCard;
    View reader = GeometryReader([&](const GeometryProxy& proxy) {
        inRoot = proxy.frameIn("nowhere");
        inCard = proxy.frameIn("card");
        return View();
    });
    View view = VStack({reader.frame(40, 20).offset(25, 5)})
                    .padding(10)
                    .coordinateSpace("card")
                    .scaleEffect(2, UnitPoint::topLeading)
                    .frame(200, 200, Alignment::topLeading);
    Tree tree;
    tree.update(view, {200, 200});
    ASSERT_TRUE(inRoot && inCard);
    EXPECT_EQ(*inRoot, QRectF(70, 30, 80, 40));
    EXPECT_EQ(*inCard, QRectF(35, 15, 40, 20)) << "in the card's own points, inside its scale";
}

}  // namespace
}  // namespace island::ui
