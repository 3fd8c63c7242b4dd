// What views do besides drawing: lifecycle actions, changes, tasks, deferral, timelines, measured sizes,
// preferences, coordinate spaces, positions and bindings. Time runs on a manual clock.
#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/nodes.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, AppearAndDisappearRunOncePerStayInTheTree) {
    Tree tree;
    int appeared = 0, disappeared = 0;
    View row = Text("row").onAppear([&] { ++appeared; }).onDisappear([&] { ++disappeared; });
    // Each call builds a new VStack around the same `row`, so the second update shows that a
    // replaced parent does not count as the row leaving and coming back.
    auto view = [&](bool shown, const char* header) { return VStack({Text(header), If(shown, row)}); };
    tree.update(view(true, "a"), {100, 100});
    tree.update(view(true, "b"), {100, 100});  // a new parent: the row stays
    EXPECT_EQ(appeared, 1);
    EXPECT_EQ(disappeared, 0);
    tree.update(view(false, "b"), {100, 100});
    EXPECT_EQ(disappeared, 1);
    tree.update(view(true, "b"), {100, 100});
    EXPECT_EQ(appeared, 2);
}

TEST(Runtime, OnChangeSkipsTheFirstValueAndReportsEachChange) {
    Tree tree;
    std::vector<std::pair<int, int>> changes;
    // Empty until the component's body first runs and assigns it, so `tree.update` has to come
    // before the first `set`.
    std::function<void(int)> set;
    View view = Component([&](Context& context) {
        State<int> value = context.state(1);
        // The handle is captured by value because `value` is a local of the body, gone by the time
        // the test calls `set`.
        set = [value](int v) { value.set(v); };
        return Text(QString::number(*value)).onChange<int>(*value, [&](const int& before, const int& now) {
            changes.emplace_back(before, now);
        });
    });
    tree.update(view, {100, 40});
    EXPECT_TRUE(changes.empty());
    set(2);
    tree.refresh();
    set(2);
    // The value is 2 already, so this adds no pair, and the next change is reported from 2: {2,
    // 5}.
    tree.refresh();
    set(5);
    tree.refresh();
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 2}, {2, 5}}));
}

TEST(Runtime, TasksRestartOnANewIdAndAreCancelledOnRemoval) {
    // Declared before the tree and so destroyed after it: the tree has a clock for as long as it
    // lives.
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    std::vector<std::string> log;
    auto work = [&](std::string name) {
        // A coroutine lambda reads its captures through the closure, not from its own frame. The
        // closure must therefore live until the coroutine ends; `cancellation`, a parameter, is
        // kept in the frame.
        return [&clock, &log, name](Cancellation cancellation) -> QCoro::Task<> {
            log.push_back("start " + name);
            while (co_await clock.sleep(1s, cancellation)) log.push_back("tick " + name);
            // A cancelled sleep yields false, which ends the loop, so the coroutine runs on to its
            // end and logs this line instead of being dropped halfway.
            log.push_back("cancelled " + name);
        };
    };
    auto view = [&](bool shown, const char* id) {
        return VStack({If(shown, [&] { return Text("t").task(Identity(id), work(id)); })});
    };
    tree.update(view(true, "a"), {100, 40});
    EXPECT_TRUE(log.empty()) << "tasks start on the next turn of the event loop";
    // Lets the task run as far as its first sleep. Without this there would be no timer yet for
    // the next advance to fire.
    drainEvents();
    clock.advance(1s);
    tree.update(view(true, "a"), {100, 40});  // same id: keeps running
    drainEvents();
    // The text keeps its place and only the id differs. The expected log has "cancelled a" ahead
    // of "start b", so the old task must end before the new one begins.
    tree.update(view(true, "b"), {100, 40});
    drainEvents();
    // The events are not drained between this and the removal, yet "tick b" is expected: a sleep
    // that is already due must not be lost to the cancellation that follows it.
    clock.advance(1s);
    tree.update(view(false, "b"), {100, 40});
    drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "tick a", "cancelled a", "start b", "tick b",
                                             "cancelled b"}));
    // Ending the coroutines is not enough: a cancelled sleep must also take its timer off the
    // clock.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(Runtime, DeferredWorkRunsOnTheNextTurn) {
    bool ran = false;
    // The callback writes to a local by reference, so the events have to be drained before the
    // test returns.
    deferToNextTurn([&] { ran = true; });
    EXPECT_FALSE(ran);
    drainEvents();
    EXPECT_TRUE(ran);
}

TEST(Runtime, APeriodicTimelineRedrawsOnlyItsTextEverySecond) {
    // Starts 300 ms into a second, so the first tick is due after 700 ms and not after a full
    // second. The label goes from 1000 % 60 = 40 to 1001 % 60 = 41.
    ManualClock clock(WallTime(std::chrono::seconds(1000)) + 300ms);
    Tree tree;
    tree.setClock(clock);
    int outer = 0;
    View view = Component([&](Context&) {
        ++outer;
        return VStack({Text("Waiting for approval").font(Font::system(15)),
                       TimelineView(TimelineSchedule::everySecond(), [](const TimelineContext& timeline) {
                           auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                               timeline.date.time_since_epoch());
                           return Text(QString("%1 s").arg(seconds.count() % 60))
                               .font(Font::system(13).monospacedDigit());
                       })});
    });
    tree.update(view, {300, 100});
    EXPECT_TRUE(Inspection(tree).findText("40 s"));
    // Taken after the first update, so the one run more that is expected below is the timeline's
    // own content; `outer` staying at 1 shows that the component around it did not run.
    long runs = tree.bodyRuns();
    clock.advance(699ms);
    EXPECT_FALSE(tree.needsRefresh());
    clock.advance(1ms);
    ASSERT_TRUE(tree.needsRefresh());
    tree.refresh();
    Inspection inspection(tree);
    ASSERT_TRUE(inspection.findText("41 s"));
    EXPECT_EQ(tree.bodyRuns(), runs + 1);
    EXPECT_EQ(outer, 1);
    // Digits of equal width make "40 s" and "41 s" equally wide, so the new text's frame also
    // bounds what the old one covered. It is rounded outwards because damage comes in whole
    // pixels.
    QRect text = inspection.findText("41 s")->frame().toAlignedRect();
    EXPECT_TRUE(text.contains(tree.damage().boundingRect()));
}

TEST(Runtime, APausedAnimationTimelineSchedulesNothing) {
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    int frames = 0;
    auto view = [&](bool paused) {
        return TimelineView(TimelineSchedule::animation(100ms, paused), [&](const TimelineContext&) {
            ++frames;
            return Text("orb");
        });
    };
    tree.update(view(false), {100, 40});
    clock.advance(100ms);
    tree.refresh();
    clock.advance(50ms);
    EXPECT_FALSE(tree.needsRefresh()) << "no more often than the minimum interval";
    // One run for the update and one for the tick at 100 ms; the 50 ms after it add none.
    EXPECT_EQ(frames, 2);
    // The running timeline has a timer waiting for its next frame, and switching to paused must
    // drop it, not just ignore it when it fires.
    tree.update(view(true), {100, 40});
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// A bar whose place follows the date: 1 point to the right for each 10 ms of the second.
View slidingBar(std::vector<WallTime>* dates) {
    // The closure keeps the bare pointer, so a list passed in must outlive the view and every
    // drawing of it. Null means that the dates are not recorded.
    return TimelineCanvas(TimelineSchedule::animation(33ms), [dates](CanvasContext& canvas, WallTime date) {
        if (dates) dates->push_back(date);
        // Only the part within the second counts, so the bar jumps back to the left at each whole
        // second: 1,000,010 ms gives 1 point, 1,000,032 ms gives 3.2.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()) % 1000;
        canvas.painter.fillRect(QRectF(double(ms.count()) / 10, 0, 4, canvas.size.height()), Qt::white);
    });
}

TEST(Runtime, TimelineCanvasesTickTogetherOnTheGridAndDrawOnlyThemselves) {
    ManualClock clock(WallTime(std::chrono::seconds(1000)) + 10ms);
    Tree tree;
    tree.setClock(clock);
    std::vector<WallTime> dates;
    View view = Component([&](Context&) {
        // Without spacing the rows lie at 0-20 (text), 20-30 (canvas), 30-40 (black) and 40-50
        // (canvas). The damage checks below rest on these numbers and leave a margin of 2 points
        // around a canvas.
        return VStack({.spacing = 0},
                      {Text("Checks").frame(120, 20), slidingBar(&dates).frame(120, 10),
                       View(Color::black()).frame(120, 10), slidingBar(nullptr).frame(120, 10)});
    });
    int pokes = 0;
    // Set before the first update, so the count of 0 after 21 ms also shows that building and
    // drawing the tree ask for no refresh.
    tree.setOnStateChange([&] { ++pokes; });
    tree.update(view, {120, 50});
    QImage frame = tree.render(1);
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(dates.back(), clock.now()) << "the pass that shows it is the first tick";
    const long runs = tree.bodyRuns();
    // 1,000,010 ms: the next whole multiple of 33 ms is 1,000,032 ms, for both canvases.
    clock.advance(21ms);
    EXPECT_EQ(pokes, 0);
    clock.advance(1ms);
    ASSERT_EQ(pokes, 2) << "both canvases ticked";
    EXPECT_EQ(clock.pendingTimers(), 2) << "each canvas waits for its next tick, nothing else";
    tree.refresh();
    EXPECT_EQ(tree.bodyRuns(), runs) << "no body runs for a tick";
    const QRect damage = tree.damage().boundingRect();
    EXPECT_GE(damage.top(), 18) << "the text is not drawn again";
    EXPECT_LE(damage.bottom(), 52);
    EXPECT_FALSE(tree.damage().intersects(QRect(0, 33, 120, 4))) << "nor what lies between the canvases";
    dates.clear();
    // `frame` still holds the picture of the first date, so a changed pixel that the damage leaves
    // out would stay old and fail the comparison with a whole drawing.
    tree.paintDamage(frame, 1);
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(dates.front(), WallTime(std::chrono::seconds(1000)) + 32ms) << "drawn for the tick's date";
    EXPECT_EQ(frame, tree.render(1)) << "the damage drawn alone equals a whole drawing";
    // Guards the comparison above, which would also hold if nothing had moved: a second tree at
    // the starting time draws the old picture, and it must differ.
    EXPECT_NE(frame, [&] {
        Tree before;
        ManualClock earlier(WallTime(std::chrono::seconds(1000)) + 10ms);
        before.setClock(earlier);
        before.update(view, {120, 50});
        return before.render(1);
    }()) << "the bars moved";
}

TEST(Runtime, CanvasesTickingSideBySideAreDrawnAsOneRectangleAndFarApartAsTwo) {
    struct Case {
        const char* what;
        EdgeInsets second;  // where the second canvas sits, the first at the top left
        int rectangles;     // drawn for the tick
    };
    // The first canvas covers (0, 0)-(60, 12). The second lies at (64, 1)-(124, 13), then at (0,
    // 12)-(60, 24), then at (200, 150)-(260, 162).
    const Case cases[] = {
        {"beside the first, a point lower", {.top = 1, .leading = 64}, 1},
        {"below the first", {.top = 12}, 1},
        {"across the window", {.top = 150, .leading = 200}, 2},
    };
    for (const Case& c : cases) {
        ManualClock clock(WallTime(std::chrono::seconds(1000)) + 10ms);
        Tree tree;
        tree.setClock(clock);
        // Filling the window from its top left corner pins the stack there, so each canvas sits
        // exactly where its padding puts it.
        tree.update(
            ZStack(Alignment::topLeading,
                   {slidingBar(nullptr).frame(60, 12), slidingBar(nullptr).frame(60, 12).padding(c.second),
                    Text("Checks").padding(EdgeInsets{.top = 100})})
                .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
            {300, 200});
        QImage frame = tree.render(1);
        clock.advance(22ms);
        tree.refresh();
        ASSERT_FALSE(tree.damage().isEmpty()) << c.what;
        // The rectangles are counted in the region that was really drawn, which `paintDamage`
        // returns, not in `tree.damage()`.
        const QRegion painted = tree.paintDamage(frame, 1);
        EXPECT_EQ(painted.rectCount(), c.rectangles) << c.what;
        // In the last case one rectangle around both canvases would span (0, 0)-(260, 162) and
        // take in this text.
        EXPECT_FALSE(painted.intersects(QRect(0, 100, 40, 12))) << c.what << ": the text is not drawn again";
        EXPECT_EQ(frame, tree.render(1)) << c.what << ": the damage drawn alone equals a whole drawing";
    }
}

TEST(Runtime, ATimelineCanvasThatChangesInPartDrawsThatPartAloneOrNothing) {
    ManualClock clock(WallTime(std::chrono::seconds(1000)) + 10ms);
    Tree tree;
    tree.setClock(clock);
    int pokes = 0;
    tree.setOnStateChange([&] { ++pokes; });
    // A bar at 1 point a 10 ms of the second, which changes where it was and is alone; past 60 points it is
    // off the canvas and nothing changes.
    auto bar = [](WallTime date) {
        // Converted to double before the division, which keeps the tenths: 32 ms is 3.2 points,
        // not 3.
        return double((std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()) % 1000)
                          .count()) /
               10;
    };
    std::vector<std::pair<WallTime, WallTime>> asked;
    tree.update(
        TimelineCanvas(
            TimelineSchedule::animation(33ms),
            [&](CanvasContext& canvas, WallTime date) {
                const QRectF whole(QPointF(0, 0), canvas.size);
                // Cut to the canvas, so that past 60 points nothing is drawn, in step with the
                // empty change reported below.
                canvas.painter.fillRect(QRectF(bar(date), 0, 4, canvas.size.height()) & whole, Qt::white);
            },
            [&](QSizeF size, WallTime from, WallTime to) {
                asked.emplace_back(from, to);
                const QRectF canvas(QPointF(0, 0), size);
                // Covers the old place, to be erased, and the new one. From 3.2 to 69.2 points the
                // union is 3.2-73.2, cut to 3.2-60; from 69.2 to 72.5 nothing is left after the
                // cut, and so nothing is drawn.
                return (QRectF(bar(from), 0, 4, size.height()) | QRectF(bar(to), 0, 4, size.height())) &
                       canvas;
            })
            .frame(60, 30)
            .padding(EdgeInsets{.top = 10, .leading = 20})
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
        {200, 40});
    QImage frame = tree.render(1);
    // Moves the clock, refreshes and paints only the damage into `frame`, returning what was
    // drawn. `frame` carries over from call to call, so each comparison with a whole drawing
    // covers all the ticks so far.
    auto tick = [&](std::chrono::milliseconds by) {
        pokes = 0;
        clock.advance(by);
        tree.refresh();
        return tree.paintDamage(frame, 1);
    };
    const QRegion first = tick(22ms);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, WallTime(std::chrono::seconds(1000)) + 10ms) << "from the date last drawn";
    EXPECT_EQ(asked[0].second, clock.now());
    // The bar went from 1 to 3.2 points: 1 to 7.2 of the canvas, 20 points in, with the canvas's margin of 2
    // and cut at the window's bottom edge.
    EXPECT_EQ(first.boundingRect(), QRect(19, 8, 11, 32));
    EXPECT_EQ(frame, tree.render(1)) << "the part drawn alone equals a whole drawing";
    // To 1,000,692 ms, the bar at 69.2 points, past the canvas; on to 1,000,725 ms, still past it.
    tick(660ms);
    // The bar is off the canvas now, so this shows that its old place at 3.2 points was erased.
    EXPECT_EQ(frame, tree.render(1));
    EXPECT_TRUE(tick(33ms).isEmpty()) << "nothing drawn";
    EXPECT_EQ(pokes, 0) << "nor asked for";
    EXPECT_EQ(clock.pendingTimers(), 1) << "it ticks on";
    // Over the second's end to 1,001,022 ms: the bar is back at 2.2 points.
    EXPECT_FALSE(tick(297ms).isEmpty());
    // The 297 ms span nine ticks: eight with the bar still off the canvas, and the last, at
    // 1,001,022 ms, with it back on.
    EXPECT_EQ(frame, tree.render(1)) << "drawn for the latest tick";
}

TEST(Runtime, APausedTimelineCanvasKeepsItsDateAndGoesOnFromTheClock) {
    ManualClock clock(WallTime(std::chrono::seconds(1000)));
    Tree tree;
    tree.setClock(clock);
    std::vector<WallTime> dates;
    auto view = [&](bool paused) {
        return TimelineCanvas(TimelineSchedule::animation(33ms, paused),
                              [&](CanvasContext&, WallTime date) { dates.push_back(date); });
    };
    tree.update(view(false), {20, 20});
    clock.advance(66ms);
    tree.refresh();
    tree.render(1);
    ASSERT_FALSE(dates.empty());
    const WallTime shown = dates.back();
    EXPECT_GT(shown, WallTime(std::chrono::seconds(1000))) << "it ticked";
    tree.update(view(true), {20, 20});
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Time passes while paused, so a date read from the clock at drawing would differ from
    // `shown`.
    clock.advance(500ms);
    dates.clear();
    tree.render(1);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0], shown) << "frozen where it was";
    // No tick comes between this and the drawing, so the update itself has to bring the date up to
    // the clock.
    tree.update(view(false), {20, 20});
    dates.clear();
    tree.render(1);
    ASSERT_EQ(dates.size(), 1u);
    EXPECT_EQ(dates[0], clock.now()) << "goes on from the clock's time";
    EXPECT_EQ(clock.pendingTimers(), 1);
    tree.update(EmptyView(), {20, 20});
    EXPECT_EQ(clock.pendingTimers(), 0) << "a canvas that left waits for nothing";
}

TEST(Runtime, MeasuredSizesFlowIntoState) {
    Tree tree;
    std::function<void(QString)> setText;
    View view = Component([&](Context& context) {
        State<QSizeF> measured = context.state(QSizeF());
        State<QString> text = context.state(QString("short"));
        setText = [text](QString t) { text.set(std::move(t)); };
        return VStack({Text(*text).fixedSize().onSizeChange([measured](QSizeF size) { measured.set(size); }),
                       Text(QString("width %1").arg(measured->width() > 60 ? "wide" : "narrow"))});
    });
    tree.update(view, {400, 100});
    // The size is reported only once the text is laid out, after the body has read `measured`, so
    // the body needs another pass to see it.
    tree.refresh();
    EXPECT_TRUE(Inspection(tree).findText("width narrow"));
    setText("a much longer line of text");
    // The first refresh lays out and measures the longer text; the second runs the body again with
    // the new width, past 60, and changes the label.
    tree.refresh();
    tree.refresh();
    EXPECT_TRUE(Inspection(tree).findText("width wide"));
}

struct WidestLabel {
    using Value = double;
    static Value defaultValue() { return 0; }
    // Taking the larger value makes the order of the views irrelevant, and the default of 0 gives
    // way to any positive width.
    static void reduce(Value& value, Value next) { value = std::max(value, next); }
};

struct BadgeAnchor {
    using Value = std::optional<Anchor>;
    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value& value, Value next) {
        // The last anchor set wins, and a view without one leaves the value found so far alone.
        if (next) value = next;
    }
};

TEST(Runtime, PreferencesFlowUpToTheReader) {
    Tree tree;
    // The preference cannot yield -1, as its default is 0 and `reduce` takes the larger value, so
    // a callback that did not run would show.
    double widest = -1;
    View view = VStack({View(Color::red()).frame(30, 10).preference<WidestLabel>(30),
                        View(Color::red()).frame(70, 10).preference<WidestLabel>(70)})
                    .onPreferenceChange<WidestLabel>([&](const double& value) { widest = value; });
    tree.update(view, {200, 100});
    EXPECT_EQ(widest, 70);
}

TEST(Runtime, AnchorPreferencesPlaceAnOverlay) {
    View view = HStack({.spacing = 0},
                       {View(Color::gray()).frame(50, 20),
                        View(Color::blue()).frame(20, 20).anchorPreference<BadgeAnchor>([](const Anchor& a) {
                            return std::optional<Anchor>(a);
                        })})
                    .padding(10)
                    .overlayPreferenceValue<BadgeAnchor>([](const std::optional<Anchor>& anchor,
                                                            const GeometryProxy& proxy) {
                        // Without an anchor there is nothing to place, and the check must come
                        // before `*anchor` is read.
                        if (!anchor) return View();
                        QRectF badge = proxy[*anchor];
                        return View(Color::red()).frame(8, 8).id("dot").position(badge.right(), badge.top());
                    });
    // The window is exactly as large as the content, 10 + 50 + 20 + 10 by 10 + 20 + 10, so no
    // spare room shifts the squares.
    Inspection inspection(view, {90, 40});
    ASSERT_TRUE(inspection.findId("dot"));
    // The blue square sits at (60, 10)-(80, 30); the dot is centred on its top right corner.
    EXPECT_EQ(inspection.findId("dot")->frame(), QRectF(76, 6, 8, 8));
}

TEST(Runtime, NamedCoordinateSpacesAndPositions) {
    QRectF inCard, inRoot;
    View view = VStack({View(Color::clear()).frame(10, 10),
                        GeometryReader([&](const GeometryProxy& proxy) {
                            inCard = proxy.frameIn("card");
                            // No space has this name, so the frame comes back in the root's
                            // coordinates.
                            inRoot = proxy.frameIn("nowhere");
                            return View(Color::red()).frame(4, 4).id("p").position(10, 5);
                        }).frame(40, 20)})
                    .padding(6)
                    .coordinateSpace("card")
                    .padding(20);
    Inspection inspection(view, {200, 200});
    // Down the card: 6 of padding, 10 for the clear view and 8 for the stack's default spacing.
    // The reader is the widest child, so it starts right at the padding.
    EXPECT_EQ(inCard.topLeft(), QPointF(6, 6 + 10 + 8));
    QRectF card = inspection.findAll(NodeKind::coordinateSpace).front().frame();
    // The same corner measured from the root and from the card differs by the card's own origin,
    // so the test need not know where the window places the card.
    EXPECT_EQ(inRoot.topLeft() - inCard.topLeft(), card.topLeft());
    QRectF dot = inspection.findId("p")->frame();
    EXPECT_EQ(dot.center(), inRoot.topLeft() + QPointF(10, 5));
}

TEST(Runtime, BindingsWriteBackToTheOwnerState) {
    Tree tree;
    std::function<void()> flip;
    auto toggle = [&](Binding<bool> isOn) {
        // `isOn` is captured by value because the parameter is gone when the body runs; `flip` is
        // captured by reference so that the body can fill in the test's variable.
        return Component([&flip, isOn](Context&) {
            flip = [isOn] { isOn.set(!*isOn); };
            return Text(*isOn ? "on" : "off");
        });
    };
    View view = Component([&](Context& context) {
        Binding<bool> on = context.binding(false);
        return VStack({toggle(on), Text(*on ? "owner sees on" : "owner sees off")});
    });
    tree.update(view, {200, 100});
    // Called outside any body, as an input handler would be; the new value shows in the tree only
    // after the refresh.
    flip();
    tree.refresh();
    Inspection inspection(tree);
    EXPECT_TRUE(inspection.findText("owner sees on"));
    EXPECT_TRUE(inspection.findText("on"));
}

}  // namespace
}  // namespace island::ui
