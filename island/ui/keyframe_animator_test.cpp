// Keyframe animations as a view modifier, on a manual clock: when they play, where the value stands frame
// by frame, interruption, reduced motion, tracks over members, and what runs again while they play.
#include "island/ui/keyframe_animator.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using std::chrono::milliseconds;

// A card's pulse: the trigger and the direction the next pulse goes.
struct Pulse {
    int pulses = 0;
    bool grows = true;
};

Keyframes<double> pulseKeyframes(bool grows) {
    return Keyframes<double>({{grows ? 1.04 : 0.96, 0.14, Spring::withDuration(0.5, 0)},
                              {1.0, 0.4, Spring::withDuration(0.5, 0.3)}});
}

// A 200 × 100 card at the top of the window, pulsing about its top edge, on a manual clock.
struct PulseFixture {
    ManualClock clock;
    Tree tree;
    std::function<void(Pulse)> set;
    long faceRuns = 0;
    double shown = 0;  // the value the content function saw last

    explicit PulseFixture(Environment environment = {}) {
        tree.setClock(clock);
        View face = Component([this](Context&) {
            ++faceRuns;
            return View(Color::red()).frame(200, 100).id("card");
        });
        View root = Component([this, face](Context& context) {
            State<Pulse> pulse = context.state(Pulse{});
            set = [pulse](Pulse next) { pulse.set(next); };
            const bool grows = pulse->grows;
            return VStack({face.keyframeAnimator(
                               1.0, pulse->pulses,
                               [this](View content, const double& scale) {
                                   shown = scale;
                                   return content.scaleEffect(scale, UnitPoint::top);
                               },
                               [grows](const double&) { return pulseKeyframes(grows); }),
                           Spacer()});
        });
        tree.update(root, {300, 400}, environment);
    }
    void pulse(bool grows) {
        static int count = 0;
        set(Pulse{++count, grows});
        tree.refresh();
    }
    // Moves virtual time on by `ms` and makes the pass the frames asked for.
    void advance(int ms) {
        clock.advance(milliseconds(ms));
        tree.refresh();
    }
    QRectF card() { return Inspection(tree).findId("card")->frame(); }
};

TEST(KeyframeAnimator, APulsePlaysItsSpringKeyframesOnTheClockAboutTheTopEdge) {
    struct Case {
        bool grows;
        double peak;  // the first keyframe's target
    } cases[] = {{true, 1.04}, {false, 0.96}};
    for (const Case& c : cases) {
        PulseFixture f;
        const QRectF rest = f.card();
        EXPECT_EQ(f.shown, 1.0);  // the initial value, no play on appearing
        EXPECT_EQ(f.clock.pendingTimers(), 0);

        f.pulse(c.grows);
        // The same keyframes played alone on the track: the view must show exactly these values.
        KeyframeTrack expected = makeKeyframeTrack<double>(
            1.0, {{c.peak, 0.14, Spring::withDuration(0.5, 0)}, {1.0, 0.4, Spring::withDuration(0.5, 0.3)}});
        int at = 0;
        for (int ms : {16, 64, 144, 304, 464, 544}) {
            f.advance(ms - at);
            at = ms;
            const double scale = expected.at(ms / 1000.0).value[0];
            EXPECT_NEAR(f.shown, scale, 1e-9) << ms;
            // Scaled about the top centre: the top edge stays, the width follows the value.
            EXPECT_NEAR(f.card().top(), rest.top(), 1e-9) << ms;
            EXPECT_NEAR(f.card().width(), 200 * scale, 1e-9) << ms;
            EXPECT_NEAR(f.card().center().x(), rest.center().x(), 1e-9) << ms;
        }
        // The first keyframe's spring is cut short after 0.14 of its 0.5 s, past halfway to the peak.
        const double atCut = expected.at(0.14).value[0];
        EXPECT_GT(std::abs(atCut - 1), 0.5 * std::abs(c.peak - 1));
        EXPECT_LT(std::abs(atCut - 1), std::abs(c.peak - 1));
        EXPECT_GT((atCut - 1) * (c.peak - 1), 0);
        EXPECT_EQ(f.shown, 1.0);
        EXPECT_EQ(f.card(), rest);
        EXPECT_EQ(f.clock.pendingTimers(), 0);
    }
}

TEST(KeyframeAnimator, EachFrameRunsOnlyTheContentFunctionNotTheWrappedView) {
    PulseFixture f;
    const long runs = f.faceRuns;
    f.pulse(true);
    f.advance(16);
    const QRegion damage = f.tree.damage();
    EXPECT_FALSE(damage.isEmpty());
    EXPECT_TRUE(damage.boundingRect().contains(f.card().toAlignedRect()));
    for (int frame = 0; frame < 40; ++frame) f.advance(16);
    EXPECT_EQ(f.faceRuns, runs);
}

TEST(KeyframeAnimator, ATriggerMidPlayStartsAgainFromWhereTheValueStands) {
    PulseFixture f;
    f.pulse(true);
    f.advance(128);
    const double before = f.shown;
    ASSERT_GT(before, 1.015);
    f.pulse(false);
    EXPECT_NEAR(f.shown, before, 1e-9);  // no jump back to the initial value
    f.advance(16);
    // Still moving up at first: the new play carries the speed it had.
    EXPECT_GT(f.shown, before - 0.002);
    for (int frame = 0; frame < 20; ++frame) f.advance(16);
    EXPECT_LT(f.shown, 1.0);  // then it dips towards 0.96
    f.advance(1000);
    EXPECT_EQ(f.shown, 1.0);
}

TEST(KeyframeAnimator, StillWindowsGoStraightToTheEnd) {
    auto with = [](bool reduce, bool paused) {
        Environment environment;
        environment.set<ReduceMotion>(reduce);
        environment.set<MotionPaused>(paused);
        return environment;
    };
    struct Case {
        const char* name;
        Environment environment;
    } cases[] = {{"reduce motion", with(true, false)}, {"off screen", with(false, true)}};
    for (const Case& c : cases) {
        PulseFixture f(c.environment);
        f.pulse(true);
        EXPECT_EQ(f.shown, 1.0) << c.name;
        EXPECT_EQ(f.clock.pendingTimers(), 0) << c.name;
    }
}

// A value with three members; tracks over two of them leave the third where it stood.
struct Wobble {
    double scale = 1;
    QPointF offset;
    double opacity = 1;
};

TEST(KeyframeAnimator, TracksOverMembersPlayTogetherAndLeaveTheOthers) {
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    std::function<void()> trigger;
    Wobble shown;
    const std::vector<SpringKeyframe<double>> scaleKeys{{2, 0.2, Spring::withDuration(0.2)},
                                                        {1.5, 0.2, Spring::withDuration(0.2)}};
    const std::vector<SpringKeyframe<QPointF>> offsetKeys{{{40, -10}, 0.1, Spring::withDuration(0.1)}};
    View root = Component([&](Context& context) {
        State<int> count = context.state(0);
        trigger = [count] { count.set(*count + 1); };
        return View(Color::blue())
            .frame(50, 50)
            .keyframeAnimator(
                Wobble{1, {5, 5}, 0.5}, *count,
                [&](View content, const Wobble& value) {
                    shown = value;
                    return content.scaleEffect(value.scale)
                        .offset(value.offset.x(), value.offset.y())
                        .opacity(value.opacity);
                },
                [&](const Wobble&) {
                    return Keyframes<Wobble>()
                        .track(&Wobble::scale, scaleKeys)
                        .track(&Wobble::offset, offsetKeys);
                });
    });
    tree.update(root, {200, 200});
    trigger();
    tree.refresh();
    KeyframeTrack scale = makeKeyframeTrack<double>(1, scaleKeys);
    KeyframeTrack offset = makeKeyframeTrack<QPointF>({5, 5}, offsetKeys);
    int at = 0;
    for (int ms : {48, 96, 160, 320, 400}) {
        clock.advance(milliseconds(ms - at));
        at = ms;
        tree.refresh();
        EXPECT_NEAR(shown.scale, scale.at(ms / 1000.0).value[0], 1e-9) << ms;
        EXPECT_NEAR(shown.offset.x(), offset.at(ms / 1000.0).value[0], 1e-9) << ms;
        EXPECT_NEAR(shown.offset.y(), offset.at(ms / 1000.0).value[1], 1e-9) << ms;
        EXPECT_EQ(shown.opacity, 0.5) << ms;
    }
    EXPECT_EQ(shown.scale, 1.5);
    EXPECT_EQ(shown.offset, QPointF(40, -10));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

}  // namespace
}  // namespace island::ui
