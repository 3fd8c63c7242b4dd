// The host rebuilds once a frame however many changes arrive, and repaints only when the picture changed.
#include "island/ui/host.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/transaction.h"

namespace island::ui {
namespace {

TEST(Host, CoalescesChangesIntoOneRebuildPerFrame) {
    ManualClock clock;
    QObject model;
    QString shown = "one";
    Host host([&] { return Text(shown); }, clock);
    host.resize(100, 40);
    int initial = host.rebuildCount();
    host.observe(&model, &QObject::objectNameChanged);

    shown = "two";
    model.setObjectName("a");
    model.setObjectName("b");
    model.setObjectName("c");
    EXPECT_EQ(host.rebuildCount(), initial);
    clock.advance(Host::frameInterval);
    EXPECT_EQ(host.rebuildCount(), initial + 1);
    EXPECT_TRUE(Inspection(host.tree()).findText("two"));
    clock.advance(Host::frameInterval * 3);
    EXPECT_EQ(host.rebuildCount(), initial + 1);
}

// A timeline's tick comes long after the last pass: it is drawn on its own wake-up, not a frame later. Changes
// soon after a pass still wait for the frame's end.
TEST(Host, AChangeAFrameAfterTheLastPassIsDrawnAtOnce) {
    ManualClock clock;
    std::function<void()> tap;
    Host host(
        [&] {
            return Component([&](Context& context) {
                State<int> taps = context.state(0);
                tap = [taps] { taps.set(*taps + 1); };
                return Text(QString::number(*taps));
            });
        },
        clock);
    host.resize(100, 40);
    host.rebuild();
    const int initial = host.rebuildCount();
    clock.advance(std::chrono::milliseconds(40));
    tap();
    clock.advance(Duration(0));
    EXPECT_EQ(host.rebuildCount(), initial + 1);
    EXPECT_TRUE(Inspection(host.tree()).findText("1"));
    clock.advance(std::chrono::milliseconds(4));
    tap();
    clock.advance(Host::frameInterval - std::chrono::milliseconds(5));
    EXPECT_EQ(host.rebuildCount(), initial + 1) << "12 ms after the last pass";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(host.rebuildCount(), initial + 2);
}

TEST(Host, RepaintsOnlyWhenTheFrameChanges) {
    ManualClock clock;
    QString shown = "same";
    Host host([&] { return Text(shown); }, clock);
    host.resize(100, 40);
    host.rebuild();
    int repaints = host.repaintCount();
    host.rebuild();
    EXPECT_EQ(host.repaintCount(), repaints);
    shown = "different";
    host.rebuild();
    EXPECT_EQ(host.repaintCount(), repaints + 1);
}

TEST(Host, StateChangesScheduleARebuild) {
    ManualClock clock;
    std::function<void()> tap;
    Host host(
        [&] {
            return Component([&](Context& context) {
                State<bool> on = context.state(false);
                tap = [on] { on.set(!*on); };
                return Text(*on ? "on" : "off");
            });
        },
        clock);
    host.resize(100, 40);
    host.rebuild();
    tap();
    clock.advance(Host::frameInterval);
    EXPECT_TRUE(Inspection(host.tree()).findText("on"));
}

// One row's state changes: only that row's body runs, only its rectangle is drawn again, and the picture
// is the same as drawing everything afresh, through the card's clip and shadow (kept or blurred again).
TEST(Host, RedrawsOnlyTheDamagedRectangles) {
    ManualClock clock;
    std::vector<std::function<void()>> taps(8);
    int bodies = 0;
    Host host(
        [&] {
            std::vector<View> rows;
            for (int i = 0; i < 8; ++i) {
                rows.push_back(Component([&, i](Context& context) {
                    ++bodies;
                    State<bool> on = context.state(false);
                    taps[size_t(i)] = [on] { on.set(!*on); };
                    // The last row's mark pokes out of the card when on: the shadow's shape changes.
                    return HStack({Circle().fill(*on ? Color::green() : Color::red()).frame(10, 10),
                                   Text(QString("row %1").arg(i)), Spacer(),
                                   View(Color::white()).frame(6, 6).offset(*on && i == 7 ? 12 : 0, 0)})
                        .padding(4);
                }));
            }
            return VStack({.spacing = 0}, std::move(rows))
                .padding(8)
                .background(RoundedRectangle(10).fill(Color::black()))
                .clipShape(RoundedRectangle(10, Corners::continuous).inset(-4))
                .shadow(Color(0, 0, 0, 0.8), 8, 0, 3)
                .padding(12);
        },
        clock);
    host.resize(200, 240);
    host.rebuild();
    int repaints = host.repaintCount();
    int runs = bodies;

    taps[3]();
    clock.advance(Host::frameInterval);
    EXPECT_EQ(bodies, runs + 1);
    EXPECT_EQ(host.repaintCount(), repaints + 1);
    QRect repainted = host.lastRepaint().boundingRect();
    EXPECT_FALSE(repainted.isEmpty());
    EXPECT_LT(repainted.width() * repainted.height(), 200 * 240 / 4)
        << "a row and the shadow's blur around it";

    auto matchesAFullDrawing = [&] {
        QImage full = host.tree().render(host.devicePixelRatioF());
        QImage shown = host.frameImage();
        shown.setDevicePixelRatio(1);
        return shown == full;
    };
    EXPECT_TRUE(matchesAFullDrawing());
    taps[7]();
    clock.advance(Host::frameInterval);
    EXPECT_TRUE(matchesAFullDrawing());
    taps[7]();
    clock.advance(Host::frameInterval);
    EXPECT_TRUE(matchesAFullDrawing());
}

// The window shows its frame pixel for pixel: rows no drawing reached come out clear, though they are not
// copied from the frame, both for a whole new picture and after a change drew rows that were clear before.
TEST(Host, TheWindowShowsItsFrameWhereverTheDrawingReached) {
    ManualClock clock;
    std::function<void(double)> move;
    Host host(
        [&] {
            return Component([&](Context& context) {
                State<double> y = context.state(-700.0);
                move = [y](double to) { y.set(to); };
                return View(Color::red()).frame(40, 30).offset(0, *y);
            });
        },
        clock);
    // Tall enough that the clear rows above and below the drawing span many pages.
    host.resize(400, 1600);
    host.rebuild();
    auto windowMatchesTheFrame = [&] {
        QImage window(host.frameImage().size(), QImage::Format_ARGB32_Premultiplied);
        window.fill(QColor(0, 255, 0));  // what a backing store may hold before the paint
        window.setDevicePixelRatio(host.frameImage().devicePixelRatio());
        host.render(&window, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage frame = host.frameImage();
        window.setDevicePixelRatio(1);
        frame.setDevicePixelRatio(1);
        return window == frame;
    };
    EXPECT_TRUE(windowMatchesTheFrame());
    for (double to : {700.0, 0.0, -700.0}) {
        move(to);
        clock.advance(Host::frameInterval);
        EXPECT_TRUE(windowMatchesTheFrame()) << "drawn at " << to;
    }
}

// A shown window's small change goes to the presenter as the device pixels it changed, drawn in the frame it
// is given; a whole new picture and a hidden window's change go through Qt.
TEST(Host, APresenterTakesTheChangesOfAShownWindow) {
    ManualClock clock;
    std::function<void()> flip;
    Host host(
        [&] {
            return Component([&](Context& context) {
                State<bool> on = context.state(false);
                flip = [on] { on.set(!*on); };
                return ZStack({View(Color::black()).frame(100, 40),
                               Circle().fill(*on ? Color(0, 1, 0) : Color(1, 0, 0)).frame(10, 10)});
            });
        },
        clock);
    struct Call {
        QRegion pixels;
        QRgb centre;
    };
    std::vector<Call> calls;
    host.setPresenter([&](const QImage& frame, const QRegion& pixels) {
        calls.push_back({pixels, frame.pixel(60, 20)});
        return true;
    });
    host.resize(100, 40);
    host.rebuild();
    flip();
    clock.advance(Host::frameInterval);
    EXPECT_TRUE(calls.empty()) << "hidden";

    host.show();
    host.resize(120, 40);
    host.rebuild();
    EXPECT_TRUE(calls.empty()) << "a whole new picture";
    const int repaints = host.repaintCount();
    flip();
    clock.advance(Host::frameInterval);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(host.repaintCount(), repaints + 1);
    EXPECT_EQ(calls[0].pixels, host.lastRepaint());
    EXPECT_TRUE(calls[0].pixels.boundingRect().contains(QRect(55, 15, 10, 10)))
        << "the circle, centred in 120 by 40";
    EXPECT_EQ(calls[0].centre, qRgb(255, 0, 0)) << "the frame as changed";
}

TEST(Host, IsAFramelessTranslucentWindow) {
    ManualClock clock;
    Host host([] { return EmptyView(); }, clock);
    EXPECT_TRUE(host.isWindow());
    EXPECT_TRUE(host.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(host.testAttribute(Qt::WA_TranslucentBackground));
}

// Under the desktop's wish for less motion an animated move lands on its target in the first frame; without
// it, the box has hardly left.
TEST(Host, ReduceMotionEndsAnimationsOnTheirTargets) {
    for (bool reduce : {true, false}) {
        ManualClock clock;
        std::function<void()> move;
        Host host(
            [&] {
                return Component([&](Context& context) {
                    State<bool> right = context.state(false);
                    move = [right] { right.set(true); };
                    return View(Color::white())
                        .frame(10, 10)
                        .offset(*right ? 50 : 0, 0)
                        .frame(100, 40, Alignment::topLeading);
                });
            },
            clock);
        host.resize(100, 40);
        host.setReduceMotion(reduce);
        host.rebuild();
        withAnimation(Animation::linear(1), move);
        clock.advance(Host::frameInterval);
        const QImage frame = host.tree().render(1);
        EXPECT_EQ(qAlpha(frame.pixel(55, 5)), reduce ? 255 : 0) << reduce;
        EXPECT_EQ(qAlpha(frame.pixel(5, 5)), reduce ? 0 : 255) << reduce;
    }
}

}  // namespace
}  // namespace island::ui
