// A shadow under a transform that animates: its frames show what a fresh drawing of each frame shows, and a
// change of the content on the way shows at once.
#include "island/ui/scaled_shadow.h"

#include <gtest/gtest.h>

#include "island/support/clock.h"
#include "island/testing/image_gap.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr QSizeF size(320, 260);
constexpr double deviceScale = 2;

// A see-through card: a badge on it changes its alpha, and so its shadow, within the same bounds.
View face(bool badge) {
    return ZStack({RoundedRectangle(16).fill(Color::black().opacity(0.3)).frame(200, 120),
                   If(badge, [] { return Circle().fill(Color::white()).frame(60, 60).offset(40, 0); })})
        .shadow(Color::black().opacity(0.6), 12, 0, 4);
}

// The card growing in from half its size and fading in, as the island's card shows; the badge is the state
// of a view inside, so setting it runs that view alone while the card grows.
View animated(bool shown, std::function<void(bool)>& setBadge) {
    return Component([&setBadge](Context& context) {
               State<bool> badge = context.state(false);
               setBadge = [badge](bool on) { badge.set(on); };
               return face(*badge);
           })
        .scaleEffect(shown ? 1 : 0.5, UnitPoint::top)
        .opacity(shown ? 1 : 0)
        .animation(Animation::linear(0.4), shown);
}

const Element* findKind(const Element& element, NodeKind kind) {
    if (element.kind() == kind) return &element;
    for (const Element* child : element.children) {
        if (const Element* found = findKind(*child, kind)) return found;
    }
    return nullptr;
}

// A tree that shows a card growing in, frame by frame, at the device's scale.
struct Stage {
    ManualClock clock;
    Tree tree;
    QImage image{QSize(int(size.width() * deviceScale), int(size.height() * deviceScale)),
                 QImage::Format_ARGB32_Premultiplied};

    // Draws the card hidden, then starts it showing.
    void start(const std::function<View(bool shown)>& animated) {
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        image.fill(Qt::transparent);
        tree.update(animated(false), size);
        tree.paintDamage(image, deviceScale);
        tree.update(animated(true), size);
        tree.paintDamage(image, deviceScale);
    }
    void frame() {
        clock.advance(AnimationDriver::frameInterval);
        tree.refresh();
        tree.paintDamage(image, deviceScale);
    }
    // `face` as a tree that draws it still draws it at this frame's scale and opacity.
    QImage fresh(const View& face) const {
        const Element* scaled = findKind(*tree.root(), NodeKind::scale);
        const Element* faded = findKind(*tree.root(), NodeKind::opacity);
        return render(face.scaleEffect(scaled->as<TransformNode>().x, UnitPoint::top)
                          .opacity(faded->as<OpacityNode>().opacity),
                      size, deviceScale);
    }
    const ScaledShadow* kept() {
        const Element* shadow = findKind(*tree.root(), NodeKind::shadow);
        return tree.state().findRecord<ScaledShadow>(shadow->identity);
    }
};

struct Showing : Stage {
    std::function<void(bool)> setBadge;
    bool badge = false;

    Showing() {
        start([this](bool shown) { return animated(shown, setBadge); });
    }
    void addBadge() {
        badge = true;
        setBadge(true);
    }
    // The frame as a tree that draws it still draws it.
    QImage fresh() const { return Stage::fresh(face(badge)); }
};

// Resampling a blur scaled by up to twice moves a channel by a few levels at most; a shadow left out or
// drawn at the wrong size moves it by tens.
constexpr int tolerance = 6;

TEST(ScaledShadow, FramesOfAGrowingCardMatchFreshDrawingsAndTheBlurIsMadeOnce) {
    Showing showing;
    int kept = 0;
    for (int i = 0; i < 30; ++i) {
        showing.frame();
        const bool moving = showing.tree.isAnimating();
        ASSERT_LE(largestChannelGap(showing.image, showing.fresh()), tolerance) << "frame " << i;
        if (moving && showing.kept() && !showing.kept()->isEmpty()) ++kept;
    }
    // The blur was kept and drawn scaled through the animation, then let go.
    EXPECT_GT(kept, 15);
    EXPECT_FALSE(showing.tree.isAnimating());
    ASSERT_TRUE(showing.kept());
    EXPECT_TRUE(showing.kept()->isEmpty());
    EXPECT_EQ(showing.kept()->made(), 1);
}

TEST(ScaledShadow, AContentChangeDuringTheAnimationIsDrawnWithItsShadow) {
    for (int changeAt : {2, 8, 16}) {
        Showing showing;
        for (int i = 0; i < 24; ++i) {
            if (i == changeAt) showing.addBadge();
            showing.frame();
            ASSERT_LE(largestChannelGap(showing.image, showing.fresh()), tolerance)
                << "changed at " << changeAt << ", frame " << i;
        }
    }
}

// An opaque card with a dot on it that the test moves every frame, as the card's orb and spinner move while
// it shows: where the dot stays on the fill the card's alpha, and so its shadow, stays as it was.
struct MovingDot : Stage {
    std::function<void(double)> moveDot;
    double dot = 0;

    static View face(double dot) {
        return ZStack({RoundedRectangle(16).fill(Color::black()).frame(200, 120),
                       Circle().fill(Color::white()).frame(24, 24).offset(dot, 0)})
            .shadow(Color::black().opacity(0.6), 12, 0, 4);
    }
    MovingDot() {
        start([this](bool shown) {
            return Component([this](Context& context) {
                       State<double> at = context.state(0.0);
                       moveDot = [at](double x) { at.set(x); };
                       return face(*at);
                   })
                .scaleEffect(shown ? 1 : 0.5, UnitPoint::top)
                .opacity(shown ? 1 : 0)
                .animation(Animation::linear(0.4), shown);
        });
    }
    void frame(double x) {
        dot = x;
        moveDot(x);
        Stage::frame();
    }
    QImage fresh() const { return Stage::fresh(face(dot)); }
};

TEST(ScaledShadow, ContentMovingOnlyWhereItStaysOpaqueIsBlurredOncePerShow) {
    struct Case {
        const char* name;
        double step;  // how far the dot moves each frame, from the card's centre
        bool once;    // whether one blur serves the whole show
    };
    // Across the fill, the dot changes no alpha; past the card's edge (100 points out) it does.
    for (const Case& c : {Case{"on the fill", 3, true}, Case{"past the edge", 12, false}}) {
        MovingDot showing;
        for (int i = 0; i < 24; ++i) {
            showing.frame(c.step * (i + 1));
            ASSERT_LE(largestChannelGap(showing.image, showing.fresh()), tolerance)
                << c.name << ", frame " << i;
        }
        ASSERT_TRUE(showing.kept());
        if (c.once) {
            EXPECT_EQ(showing.kept()->made(), 1) << c.name;
        } else {
            EXPECT_GT(showing.kept()->made(), 1) << c.name;
        }
    }
}

}  // namespace
}  // namespace island::ui
