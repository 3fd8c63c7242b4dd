// Wheel events through the tree, scroll views and the reader's scrolling to a view. Bounces run on a
// manual clock.
#include "island/ui/scroll.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleHints>
#include <QWheelEvent>

#include "island/ui/animation_driver.h"
#include "island/ui/host.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll_layer.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

// Qt counts a wheel's angle in eighths of a degree, and the usual notch of 15 degrees is 120 of
// them. So notches(0, -1) carries an angle of (0, -120) and no pixel delta, which makes delta()
// work from lines.
WheelEvent notches(double x, double y, Qt::KeyboardModifiers modifiers = {}) {
    return {.angleDelta = QPoint(int(x * 120), int(y * 120)), .modifiers = modifiers};
}
// Leaves the angle at its default, so the pixels alone decide the movement. A negative y moves the
// content up: from the top, -130 gives a content offset of +130.
WheelEvent touchpad(QPointF pixels, Qt::ScrollPhase phase) {
    return {.pixelDelta = pixels, .phase = phase};
}

// `count` rows of 20 points, identified by their number.
View rows(int count, double width = 100) {
    // With no spacing, row i starts at 20 × i points in the content. The expected offsets in the
    // tests below are worked out from that.
    std::vector<View> views;
    for (int i = 0; i < count; ++i) views.push_back(Text(QString("row %1").arg(i)).frame(width, 20).id(i));
    return LazyVStack({.spacing = 0}, std::move(views));
}

// The pointer refers to the tree and the clock, so both are declared before it: members are built
// in this order and destroyed in the reverse one.
struct Scrolling {
    ManualClock clock;
    Tree tree;
    PointerInput pointer{tree, clock};
    std::vector<ScrollGeometry> reports;

    // The clock is set before the first update, so whatever that pass starts already runs on
    // manual time. `make` is called once here, and views that report keep a reference to
    // `reports`, so this object must stay where it was built.
    explicit Scrolling(std::function<View(std::vector<ScrollGeometry>&)> make, QSizeF size = {100, 200}) {
        tree.setClock(clock);
        tree.update(make(reports), size);
    }
    // The top of row `i` on screen (root coordinates).
    double rowTop(int i) { return Inspection(tree).findText(QString("row %1").arg(i))->frame().top(); }
    // The offset last reported, and 0 when there is no report. Scenes that ignore the `reports`
    // argument therefore read 0 however far they scroll.
    double offset() { return reports.empty() ? 0 : reports.back().contentOffset.y(); }
};

// `reports` is held by reference and must outlive the view. A handler for geometry already in
// `options` is replaced.
View watched(std::vector<ScrollGeometry>& reports, View content, ScrollViewOptions options = {}) {
    options.onGeometryChange = [&reports](const ScrollGeometry& g) { reports.push_back(g); };
    return ScrollView(std::move(options), std::move(content));
}

TEST(Wheel, DeltasInPoints) {
    struct Case {
        const char* name;
        WheelEvent event;
        QPointF delta;
    };
    // The number of lines is a setting of the platform, so the expected values are built from it
    // rather than written out. With 3 lines, a notch is 3 × 16 = 48 points.
    const int lines = QGuiApplication::styleHints()->wheelScrollLines();
    const Case cases[] = {
        {"a touchpad's pixels as they are", touchpad({3, -7}, Qt::ScrollUpdate), {3, -7}},
        {"a notch down is lines of 16 points", notches(0, -1), {0, -16.0 * lines}},
        {"a sideways notch", notches(1, 0), {16.0 * lines, 0}},
        {"Shift turns a vertical wheel sideways", notches(0, -1, Qt::ShiftModifier), {-16.0 * lines, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.delta(), c.delta);
    }
}

TEST(Wheel, GoesToTheInnermostHandlerAndOutwardsUntilOneTakesIt) {
    ManualClock clock;
    Tree tree;
    PointerInput pointer(tree, clock);
    std::vector<std::string> heard;
    QPointF innerLocation;
    bool innerTakes = false;
    // The 40 point square with 30 points of padding fills the 100 × 100 tree exactly. The inner
    // handler covers 30 to 70 on both axes, the outer one everything.
    View view = View(Color::blue())
                    .frame(40, 40)
                    .onWheel([&](const WheelEvent& event) {
                        heard.push_back("inner");
                        innerLocation = event.location;
                        return innerTakes;
                    })
                    .padding(30)
                    .background(Color::black())
                    .onWheel([&](const WheelEvent&) {
                        heard.push_back("outer");
                        return true;
                    });
    tree.update(view, {100, 100});
    // The inner handler hears the event and declines it, so the outer one gets it next, and
    // wheel() is true because that one took it. The point (35, 45) less the padding of 30 is (5,
    // 15) for the inner handler.
    EXPECT_TRUE(pointer.wheel({35, 45}, notches(0, 1)));
    EXPECT_EQ(heard, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(innerLocation, QPointF(5, 15)) << "in the handler's own coordinates";
    heard.clear();
    innerTakes = true;
    pointer.wheel({35, 45}, notches(0, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"inner"}));
    heard.clear();
    // This point lies in the padding, outside the inner square. The inner handler is not asked
    // although it would take the event now.
    pointer.wheel({5, 5}, notches(0, 1));
    EXPECT_EQ(heard, (std::vector<std::string>{"outer"}));
    // Replaces the whole view by one without handlers, so the event finds nobody on its way out.
    tree.update(Color::black(), {100, 100});
    EXPECT_FALSE(pointer.wheel({5, 5}, notches(0, 1))) << "nobody took it";
}

TEST(ScrollView, TheWheelMovesTheContentWithinItsEnds) {
    Scrolling s([](auto& reports) { return watched(reports, rows(100)); });
    // Counted before the first scroll, so the comparison below shows that scrolling runs no
    // component's body again.
    long runs = s.tree.bodyRuns();
    // The first layout reports by itself, before any scroll: 100 rows of 20 points make 2000
    // points of content in a view of 200.
    EXPECT_EQ(s.reports.back(), (ScrollGeometry{{0, 0}, {100, 2000}, {100, 200}}));
    EXPECT_TRUE(s.pointer.wheel({50, 100}, touchpad({0, -130}, Qt::NoScrollPhase)));
    // The offset is reported during wheel() itself, as the scrolls further down show by reading it
    // without a refresh. The damage checked below belongs to a refreshed frame.
    s.tree.refresh();
    EXPECT_EQ(s.offset(), 130);
    EXPECT_EQ(s.rowTop(7), 12) << "row 7's text, 2 points inside its row, moved up by 130";
    // The pointer at 15 is at 15 + 130 = 145 in the content, inside row 7, which spans 140 to 160.
    // The element's own frame stays in content coordinates, 7 × 20 + 2 = 142, while rowTop gives
    // the place on screen.
    EXPECT_EQ(hitTest(s.tree, {50, 15}).back().element->frame.top(), 142)
        << "row 7's text is under the pointer";
    EXPECT_EQ(s.tree.bodyRuns(), runs);
    EXPECT_EQ(s.tree.damage().boundingRect(), QRect(0, 0, 100, 200)) << "the scroll view alone";

    // Far more than there is to scroll: the offset stops at 2000 - 200 = 1800.
    s.pointer.wheel({50, 100}, touchpad({0, -5000}, Qt::NoScrollPhase));
    EXPECT_EQ(s.offset(), 1800) << "the last row's bottom meets the bottom";
    s.pointer.wheel({50, 100}, touchpad({0, 9000}, Qt::NoScrollPhase));
    EXPECT_EQ(s.offset(), 0);
    // The false is what lets a handler further out take the event.
    EXPECT_FALSE(s.pointer.wheel({50, 100}, touchpad({-40, 0}, Qt::NoScrollPhase)))
        << "a vertical scroll view passes sideways scrolls on";
}

TEST(ScrollView, PartialRepaintsMatchAWholeDrawing) {
    Scrolling s([](auto&) { return ScrollView(rows(100)).padding(10).background(Color::black()); },
                {120, 220});
    QImage frame = s.tree.render(2);
    // The offsets become 33, 283 and 242, so the rows move both by a little and by more than the
    // height of the view.
    for (double dy : {-33.0, -250.0, 41.0}) {
        s.pointer.wheel({60, 100}, touchpad({0, dy}, Qt::NoScrollPhase));
        s.tree.refresh();
        // The damage is painted over a copy of the previous frame. A pixel that changed but lies
        // outside the damage keeps its old colour there and shows up in the comparison with a
        // whole drawing.
        QImage shown = frame;
        s.tree.paintDamage(shown, 2);
        EXPECT_EQ(shown, s.tree.render(2)) << dy;
        // The next step starts from the repainted picture rather than from a fresh drawing, so the
        // repaints build on each other.
        frame = shown;
    }
}

// Rows with shapes, translucent fills and text; the row `marked` draws in another colour and, when `grown`
// is positive, that much taller.
View richRow(int i, bool marked = false, double grown = 0) {
    // Marking alone changes just the circle's colour and leaves the row at 22 points. With `grown`
    // at 40 a marked row is 62 points tall and pushes down the rows after it.
    return HStack({.spacing = 4}, {View(Circle().fill(marked ? Color::red() : Color::blue())).frame(8, 8),
                                   Text(QString("row %1").arg(i))})
        .padding(3)
        .background(RoundedRectangle(5).fill(Color::white().opacity(0.25)))
        .frame(100, marked ? 22 + grown : 22);
}

// The default of -1 matches no row. With a spacing of 1, row i starts at 23 × i points, and 80
// rows are 80 × 22 + 79 = 1839 points tall.
View richRows(int count, int marked = -1, double grown = 0) {
    std::vector<View> views;
    for (int i = 0; i < count; ++i) views.push_back(richRow(i, i == marked, grown).id(i));
    return LazyVStack({.spacing = 1}, std::move(views));
}

// The same rows, each marked by a state of its own through `mark`.
View markableRows(int count, std::vector<std::function<void()>>& mark) {
    // Sized before the bodies run, because each body stores its function at its own index. The
    // rows keep a reference to `mark`, so it must outlive the tree that shows them.
    mark.resize(size_t(count));
    std::vector<View> views;
    for (int i = 0; i < count; ++i) {
        views.push_back(Component([i, &mark](Context& context) {
                            State<bool> marked = context.state(false);
                            // Filled when the row's body runs. Until then the entry is an empty
                            // std::function, and calling it throws.
                            mark[size_t(i)] = [marked] { marked.set(true); };
                            return richRow(i, *marked);
                        }).id(i));
    }
    return LazyVStack({.spacing = 1}, std::move(views));
}

LinearGradient shading(std::vector<Color> colors) {
    return LinearGradient::colors(std::move(colors), UnitPoint::top, UnitPoint::bottom);
}

// The scroll view found first in the tree, depth first.
const Element* firstScrollView(const Element* element) {
    // Also covers a tree without a root. The callers here use the result unchecked, so the trees
    // they pass must hold a scroll view.
    if (!element) return nullptr;
    if (element->kind() == NodeKind::scrollView) return element;
    for (const Element* child : element->children) {
        if (const Element* found = firstScrollView(child)) return found;
    }
    return nullptr;
}

// Empty when the images are the same, else how many pixels differ and where.
std::string differences(const QImage& shown, const QImage& expected) {
    if (shown == expected) return {};
    if (shown.size() != expected.size()) return "sizes differ";
    int count = 0;
    // A default QRect is null, and uniting it with another gives the other, so the first differing
    // pixel starts the box.
    QRect where;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) == expected.pixel(x, y)) continue;
            ++count;
            where |= QRect(x, y, 1, 1);
        }
    }
    // QImage also compares formats, so two images can be unequal without a pixel that pixel()
    // tells apart. They count as the same here.
    if (count == 0) return {};
    return QString("%1 pixels differ within (%2, %3) %4 x %5")
        .arg(count)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height())
        .toStdString();
}

// A scroll view keeps the pixels of its content between frames and moves them by whole device pixels:
// whatever moves over or under it, however far it scrolls, and whatever changes inside meanwhile, the
// repaint of each frame's damage must give the pixels of a whole new drawing.
TEST(ScrollView, RepaintsOfKeptPixelsMatchAWholeDrawing) {
    // Within a step the wheel comes first, then the state, then one repaint, and after that the
    // `frames` on the clock. Fields left out do nothing: a step with just `frames` lets time pass.
    struct Step {
        QPointF delta{};  // a touchpad movement over `at`
        // What the number means is up to the scene's `content`: the row to mark, the points a row
        // has grown, or nothing.
        std::optional<int> state{};
        bool animated = false;  // the state is set inside withAnimation
        int frames = 0;         // animation frames that pass before drawing
        // The default point lies over the scrolled rows in the scenes that leave it out.
        QPointF at{60, 100};
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
    };
    struct Scene {
        const char* name;
        std::function<View(int)> content;
        QSizeF size;
        std::vector<Step> steps;
    };
    // The gradient lies still behind the scrolling rows and changes colour from top to bottom.
    // Pixels that were kept together with their backdrop would show the wrong shade as soon as
    // they moved.
    auto gradient = [](View view) {
        return view.padding(10).background(shading({Color::teal(), Color::purple(), Color::orange()}));
    };
    // At 2x a device pixel is half a point. A delta of -10 is 20 whole pixels and -0.5 is one,
    // while -0.25 is half a pixel and 3.3 is 6.6, so these leave the rows between pixels.
    const Scene scenes[] = {
        {"whole and fractional device pixels at 2x, over a gradient",
         [&](int) { return gradient(ScrollView(richRows(80))); },
         {120, 220},
         {{.delta = {0, -10}},
          {.delta = {0, -0.25}},
          {.delta = {0, -0.5}},
          {.delta = {0, 3.3}},
          {.delta = {0, -41.75}},
          {.delta = {0, 0.75}},
          {.delta = {0, -400}}}},
        {"a fade and the indicator over it",
         [&](int) {
             // The fade stays at the top while the rows move beneath it, so its pixels must not
             // travel with theirs. Hit testing is off so that it does not stand between the
             // pointer and the rows.
             return gradient(ScrollView(richRows(80))
                                 .overlay(View(shading({Color::black(), Color::clear()}))
                                              .frame(100, 30)
                                              .allowsHitTesting(false),
                                          Alignment::top));
         },
         {120, 220},
         {{.delta = {0, -16}}, {.delta = {0, -7.5}}, {.delta = {0, 30}}}},
        {"a mask hiding its edges",
         [&](int) {
             // The mask leaves out 15 points at the top and at the bottom, so a strip that scrolls
             // in is hidden at first and appears on a later scroll, without being new then.
             return gradient(
                 ScrollView(richRows(80)).mask(View(Color::black()).padding(Edges::vertical, 15)));
         },
         {120, 220},
         {{.delta = {0, -12}}, {.delta = {0, -55}}, {.delta = {0, 20.5}}}},
        {"a card with a shadow around it, a change inside and a scroll",
         [&](int marked) {
             // The rounded clip and the shadow stay in place while the rows move, and the padding
             // of 8 keeps room around the card for the shadow.
             return gradient(ScrollView(richRows(80, marked))
                                 .background(Color::white())
                                 .clipShape(RoundedRectangle(12))
                                 .shadow(Color::black(), 6, 0, 3)
                                 .padding(8));
         },
         {140, 240},
         {{.delta = {0, -14}}, {.state = 3}, {.delta = {0, -9}, .state = 5}, {.delta = {0, 0.25}}}},
        {"a scroll while a row grows on an animation",
         [&](int grown) { return gradient(ScrollView(richRows(80, 6, grown))); },
         {120, 220},
         {{.state = 40, .animated = true, .frames = 2},
          {.delta = {0, -17}, .frames = 3},
          {.frames = 2},
          {.delta = {0, 9.5}, .frames = 4},
          {.delta = {0, -30}},
          {.frames = 60}}},
        {"a change inside and a scroll in one frame",
         [&](int marked) { return gradient(ScrollView(richRows(80, marked))); },
         {120, 220},
         {{.delta = {0, -30}, .state = 5}, {.delta = {0, -8}, .state = 9}, {.delta = {0, 25}, .state = 2}}},
        {"two scroll views, one scrolled then the other",
         [&](int) {
             // Less the padding of 10 at each side, 200 points are left for the two views. The
             // steps point at x = 50 for the left one and x = 170 for the right one.
             return gradient(HStack({.spacing = 0}, {ScrollView(richRows(80)), ScrollView(richRows(50))}));
         },
         {220, 220},
         {{.delta = {0, -20}, .at = {50, 100}},
          {.delta = {0, -33}, .at = {170, 100}},
          {.delta = {0, 12}, .at = {50, 100}}}},
        {"a sideways scroll view inside a vertical one",
         [&](int) {
             // Twelve cells of 40 points are 480 wide, far more than the 100 there is. The four
             // rows above are 4 × 22 + 3 = 91 tall, so the sideways view starts at 10 + 91 = 101
             // and a pointer at 110 is over it. After the vertical scroll of 40 it starts at 61,
             // which is why the last step points at 70.
             std::vector<View> wide;
             for (int i = 0; i < 12; ++i) wide.push_back(Text(QString("cell %1").arg(i)).frame(40, 30));
             return gradient(ScrollView(
                 VStack({.spacing = 0},
                        {richRows(4),
                         ScrollView({.horizontal = true, .vertical = false}, HStack({.spacing = 0}, wide)),
                         richRows(20)})));
         },
         {120, 220},
         {{.delta = {-24, 0}, .at = {60, 110}}, {.delta = {0, -40}}, {.delta = {-9, 0}, .at = {60, 70}}}},
        {"a pull past the top springing back on the clock",
         [&](int) { return gradient(ScrollView(richRows(80))); },
         {120, 220},
         {{.phase = Qt::ScrollBegin},
          {.delta = {0, 30}, .phase = Qt::ScrollUpdate},
          {.frames = 3, .phase = Qt::ScrollEnd},
          {.frames = 60}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // A failed ASSERT returns from the function it stands in. Inside this lambda it ends one
        // scene, and the loop goes on with the next.
        [&] {
            ManualClock clock;
            Tree tree;
            tree.setClock(clock);
            PointerInput pointer(tree, clock);
            std::function<void(int)> set;
            tree.update(Component([&](Context& context) {
                            // The state starts at 0, so a scene that takes it as a row number
                            // begins with row 0 marked. Setting 3 then changes two rows: row 0
                            // loses its colour and row 3 gets it.
                            State<int> value = context.state(0);
                            // Handed out when the body runs, which the update does before any step
                            // calls `set`.
                            set = [value](int next) { value.set(next); };
                            return scene.content(*value);
                        }),
                        scene.size);
            QImage frame = tree.render(2);
            int index = 0;
            for (const Step& step : scene.steps) {
                SCOPED_TRACE(index++);
                // A phase alone is worth sending: the begin and end of a touchpad gesture have no
                // movement, yet the spring back starts from the end.
                if (!step.delta.isNull() || step.phase != Qt::NoScrollPhase)
                    pointer.wheel(step.at, touchpad(step.delta, step.phase));
                if (step.state && step.animated)
                    withAnimation(Animation::linear(0.5), [&] { set(*step.state); });
                else if (step.state)
                    set(*step.state);
                // The refresh works out the frame's damage, and paintDamage then draws it, so the
                // order matters. `frame` is drawn whole once, before the steps, and from there on
                // gets nothing but damage, so a pixel missed in one step would stay wrong in later
                // ones.
                tree.refresh();
                tree.paintDamage(frame, 2);
                ASSERT_EQ(differences(frame, tree.render(2)), "");
                for (int i = 0; i < step.frames; ++i) {
                    // The clock moves first, so the refresh sees the animation or the bounce one
                    // frame further on.
                    clock.advance(AnimationDriver::frameInterval);
                    tree.refresh();
                    tree.paintDamage(frame, 2);
                    ASSERT_EQ(differences(frame, tree.render(2)), "") << "frame " << i;
                }
            }
        }();
    }
}

// What a scroll draws again of the content: only the strip that scrolled in when it moved by whole
// device pixels, with what changed inside; all of it when it moved by a fraction of one.
TEST(ScrollView, AScrollByWholePixelsDrawsOnlyWhatScrolledIn) {
    struct Case {
        const char* name;
        double dy;
        // Row 12 starts at 12 × 23 = 276 points. At an offset of 110 it shows from 166 to 188,
        // clear of the strip from 190 to 200 that scrolled in, so its pixels add to the strip's.
        std::optional<int> marked;  // a row drawn in another colour in the same frame
        // Bounds in device pixels. A scroll of 10 points brings in 20 lines of 200 pixels, 4000 in
        // all. The changed row is 22 points or 44 lines tall, and its share is bracketed: at least
        // 100 × 40, at most 200 × 50.
        qint64 least;
        qint64 most;
    };
    // The content is 100 points wide, 200 tall: 200 × 400 device pixels at 2x.
    const Case cases[] = {
        {"whole pixels", -10, std::nullopt, 200 * 20, 200 * 20},
        {"whole pixels the other way", 7.5, std::nullopt, 200 * 15, 200 * 15},
        {"whole pixels and a row that changed", -10, 12, 200 * 20 + 100 * 40, 200 * 20 + 200 * 50},
        {"a fraction of a device pixel", -0.25, std::nullopt, 200 * 400, 200 * 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Tree tree;
        tree.setClock(clock);
        PointerInput pointer(tree, clock);
        std::vector<std::function<void()>> mark;
        tree.update(ScrollView(markableRows(80, mark)).background(Color::black()), {100, 200});
        QImage frame = tree.render(2);
        // Starts away from the top, so that the case with a positive delta has something to scroll
        // back to: 7.5 points from an offset of 100.
        pointer.wheel({50, 100}, touchpad({0, -100}, Qt::NoScrollPhase));
        tree.refresh();
        tree.paintDamage(frame, 2);  // the layer is made here: it draws all it shows
        const ScrollLayer& layer = tree.state().record<ScrollLayer>(firstScrollView(tree.root())->identity);
        EXPECT_EQ(layer.lastPainted(), 200 * 400);

        pointer.wheel({50, 100}, touchpad({0, c.dy}, Qt::NoScrollPhase));
        // Set between the wheel and the refresh, so the scroll and the change fall into one frame.
        if (c.marked) mark[size_t(*c.marked)]();
        tree.refresh();
        tree.paintDamage(frame, 2);
        EXPECT_GE(layer.lastPainted(), c.least);
        EXPECT_LE(layer.lastPainted(), c.most);
        EXPECT_EQ(frame, tree.render(2));
    }
}

// A scroll moves the content's rectangles lazily: hit testing, a row's own redraw and the damage of the
// next scrolls must find the rows where they are shown, before and after a pass that lays everything out.
TEST(ScrollView, RowsAreFoundWhereTheyAreShownAcrossScrollsAndARelayout) {
    // A row's state shortens its text: a pass lays that row out again, and what it drew beyond its new
    // width must be drawn over.
    std::vector<std::function<void()>> shortenRow(100);
    // The rows refer to `shortenRow`, which is declared before the tree and so outlives it.
    auto make = [&shortenRow] {
        std::vector<View> views;
        for (int i = 0; i < 100; ++i) {
            views.push_back(Component([i, &shortenRow](Context& context) {
                                State<bool> isShort = context.state(false);
                                shortenRow[size_t(i)] = [isShort] { isShort.set(true); };
                                return Text(QString(*isShort ? "r%1" : "row %1").arg(i)).frame(100, 20);
                            }).id(i));
        }
        return ScrollView(LazyVStack({.spacing = 0}, std::move(views)))
            .padding(10)
            .background(Color::black());
    };
    Scrolling s([&](auto&) { return make(); }, {120, 220});
    QImage frame = s.tree.render(2);
    // Hit testing answers a path with the innermost element last. A point over no element, or over
    // one without text, gives an empty string.
    auto textUnder = [&](QPointF point) {
        std::vector<Hit> path = hitTest(s.tree, point);
        const Element* hit = path.empty() ? nullptr : path.back().element;
        return hit && hit->text ? hit->text->shown : QString();
    };
    struct Step {
        double dy;
        int shorten;    // when set, this row's text is shortened
        QString under;  // the text at (60, 60) afterwards
    };
    // The point (60, 60) is at 60 - 10 + offset in the content. The offsets 33, 283 and 242 put it
    // at 83, 333 and 292, in rows 4, 16 and 14. The steps with a dy of 0 relay out the row under
    // that point without scrolling.
    for (const Step& step : {Step{-33, -1, "row 4"}, Step{-250, -1, "row 16"}, Step{0, 16, "r16"},
                             Step{41, -1, "row 14"}, Step{0, 14, "r14"}}) {
        if (step.dy != 0) s.pointer.wheel({60, 100}, touchpad({0, step.dy}, Qt::NoScrollPhase));
        if (step.shorten >= 0) shortenRow[size_t(step.shorten)]();
        s.tree.refresh();
        QImage shown = frame;
        s.tree.paintDamage(shown, 2);
        EXPECT_EQ(shown, s.tree.render(2)) << step.dy << " " << step.shorten;
        frame = shown;
        EXPECT_EQ(textUnder({60, 60}), step.under) << step.dy;

        // The row under the pointer asks to be drawn again: the damage is where it is shown.
        Element* row = hitTest(s.tree, {60, 60}).back().element;
        // Taken through the inspection, which gives the place on screen; the element's own frame
        // does not include the scroll.
        QRectF onScreen = Inspection(s.tree).findText(step.under)->frame();
        s.tree.redraw(*row);
        s.tree.refresh();
        // Damage is in whole pixels, so the text's frame is widened to the pixels it touches. The
        // scroll's own damage went with the earlier refresh, which leaves the row's alone here.
        EXPECT_EQ(s.tree.damage().boundingRect(), onScreen.toAlignedRect()) << step.dy;
    }
}

TEST(ScrollView, SidewaysScrollsGoSomewhereOnlyOverWideContent) {
    struct Case {
        const char* name;
        double contentWidth;
        WheelEvent event;
        bool goesSomewhere;
    };
    // The view is 100 points wide. The last case tells the two answers apart: a mostly vertical
    // movement is not held back as a sideways one that leads nowhere, although the view does not
    // take it.
    const Case cases[] = {
        {"wider content", 300, touchpad({-20, 3}, Qt::ScrollUpdate), true},
        {"content that fits", 100, touchpad({-20, 3}, Qt::ScrollUpdate), false},
        {"mostly vertical", 100, touchpad({-3, 20}, Qt::ScrollUpdate), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scrolling s([&](auto&) {
            return ScrollView({.horizontal = true, .vertical = false},
                              View(Color::red()).frame(c.contentWidth, 50));
        });
        // Asked before the event is sent, while the view is still at its start.
        EXPECT_EQ(s.pointer.sidewaysGoesSomewhere({50, 100}, c.event), c.goesSomewhere);
        EXPECT_EQ(s.pointer.wheel({50, 100}, c.event), c.contentWidth > 100);
    }
}

TEST(ScrollView, ATouchpadPullPastAnEdgeSpringsBackOnlyWhenTheContentIsLarger) {
    // 100 rows are 2000 points in a view of 200; 3 rows are 60 and fit.
    for (int count : {100, 3}) {
        SCOPED_TRACE(count);
        Scrolling s([count](auto& reports) { return watched(reports, rows(count)); });
        bool taken = s.pointer.wheel({50, 100}, touchpad({0, 0}, Qt::ScrollBegin));
        // The call stands before the ||, so the update is sent even when the begin was already
        // taken.
        taken = s.pointer.wheel({50, 100}, touchpad({0, 60}, Qt::ScrollUpdate)) || taken;
        if (count == 3) {
            EXPECT_FALSE(taken) << "content that fits neither scrolls nor bounces";
            EXPECT_EQ(s.offset(), 0);
            continue;
        }
        EXPECT_LT(s.offset(), -10) << "pulled down past the top";
        EXPECT_GT(s.offset(), -60) << "by a share of the pull";
        s.pointer.wheel({50, 100}, touchpad({0, 0}, Qt::ScrollEnd));
        // Long enough for the spring to have moved, too short for it to have arrived.
        s.clock.advance(100ms);
        s.tree.refresh();
        double midway = s.offset();
        EXPECT_LT(midway, 0);
        // The first report is the layout's and the second the pull's, since beginning the gesture
        // moves nothing. The offset rises from the pull's negative value towards 0.
        EXPECT_GT(midway, s.reports[1].contentOffset.y()) << "on its way back";
        s.clock.advance(2s);
        s.tree.refresh();
        EXPECT_EQ(s.offset(), 0);
        EXPECT_EQ(s.clock.pendingTimers(), 0) << "no timer once it rests";
    }
}

TEST(ScrollView, ABottomAnchorHoldsWhileContentAndViewChangeSize) {
    int count = 20;
    double height = 200;
    ManualClock clock;
    Tree tree;
    PointerInput pointer(tree, clock);
    std::vector<ScrollGeometry> reports;
    // Updates the same tree, so the scroll view keeps its offset from one call to the next and
    // only its content or size differ.
    auto show = [&] {
        tree.update(watched(reports, rows(count), {.anchor = ScrollAnchor::bottom}), {100, height});
    };
    auto distance = [&] { return reports.back().distanceFromBottom(); };
    show();
    // 20 rows are 400 points, so the bottom is at 400 - 200 = 200.
    EXPECT_EQ(reports.back().contentOffset.y(), 200) << "starts at the bottom";
    count = 30;
    show();
    EXPECT_EQ(distance(), 0) << "grown content";
    height = 150;
    // 600 points of content in 150 put the bottom at 450, where it was 400 before.
    show();
    EXPECT_EQ(distance(), 0) << "a shorter view";
    // Goes from 450 to 350, 100 points away from the bottom. Ten more rows must then leave the
    // offset at 350.
    pointer.wheel({50, 50}, touchpad({0, 100}, Qt::NoScrollPhase));  // the reader scrolls up
    double offset = reports.back().contentOffset.y();
    count = 40;
    show();
    EXPECT_EQ(reports.back().contentOffset.y(), offset)
        << "away from the bottom it stays where the reader is";

    // Two rows are 40 points in a view of 200, so there is nothing to scroll and the free space
    // goes above them.
    tree.update(ScrollView({.anchor = ScrollAnchor::bottom}, rows(2)), {100, 200});
    EXPECT_EQ(Inspection(tree).findText("row 1")->frame().bottom(), 198)
        << "short content sits at the bottom (the text 2 points inside its row)";
}

// The rows as components of their number: made again with the same number, a row keeps what it drew.
View componentRows(int count) {
    std::vector<View> views;
    // The lambda captures nothing, so the number passed in is all a row depends on. A captured
    // value would not be part of what is compared.
    for (int i = 0; i < count; ++i)
        views.push_back(Component(i, [](Context&, const int& row) { return richRow(row); }).id(i));
    return LazyVStack({.spacing = 1}, std::move(views));
}

// A row added under content held at the bottom scrolls what was shown: the layer moves its pixels and draws
// only the new row's strip, and the window shows what a whole drawing would.
TEST(ScrollView, ContentGrownAtTheBottomDrawsOnlyWhatScrolledIn) {
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    std::function<void(int)> setRows;
    tree.update(Component([&setRows](Context& context) {
                    State<int> rows = context.state(80);
                    setRows = [rows](int count) { rows.set(count); };
                    return View(ScrollView({.showsIndicators = false, .anchor = ScrollAnchor::bottom},
                                           componentRows(*rows)));
                }),
                {100, 200});
    QImage frame = tree.render(2);
    // 80 rows are 1839 points and end at an offset of 1639. The 81st makes it 1862 and 1662, so
    // the content moves up by 23 points, which is a whole number of device pixels.
    setRows(81);
    tree.refresh();
    tree.paintDamage(frame, 2);  // the layer is made here: it draws all it shows
    const ScrollLayer& layer = tree.state().record<ScrollLayer>(firstScrollView(tree.root())->identity);
    EXPECT_EQ(layer.lastPainted(), 200 * 400);
    EXPECT_EQ(differences(frame, tree.render(2)), "");

    setRows(82);  // a row of 22 points and its spacing of 1: 23 points, 46 device pixels
    tree.refresh();
    tree.paintDamage(frame, 2);
    // The strip is 9200 pixels where the whole layer is 80000, so drawing everything again would
    // be far over the bound.
    EXPECT_LE(layer.lastPainted(), 200 * 46);
    EXPECT_EQ(differences(frame, tree.render(2)), "");
}

TEST(ScrollView, TheReaderScrollsToAViewByItsIdentity) {
    struct Case {
        const char* name;
        std::optional<UnitPoint> anchor;
        double startOffset;
        int row;
        double offset;
    };
    // Row 30 spans 600 to 620 in a view of 200. Its bottom at the bottom is 620 - 200 = 420, and
    // centred is 610 - 100 = 510. Without an anchor the shortest way is taken: 420 coming from
    // above, 600 from below, none at 500, where 500 to 700 is in view. Row 99 would need 1980, and
    // the end is at 1800.
    const Case cases[] = {
        {"its top at the top", UnitPoint::top, 0, 30, 600},
        {"its bottom at the bottom", UnitPoint::bottom, 0, 30, 420},
        {"centred", UnitPoint::center, 0, 30, 510},
        {"no anchor: just into view from above", std::nullopt, 0, 30, 420},
        {"no anchor: just into view from below", std::nullopt, 1000, 30, 600},
        {"no anchor: already in view", std::nullopt, 500, 30, 500},
        {"never past the end", UnitPoint::top, 0, 99, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled when the reader's content is built, which happens while `s` is constructed, so it
        // can be used right after.
        std::optional<ScrollViewProxy> proxy;
        Scrolling s([&](auto& reports) {
            return ScrollViewReader([&](const ScrollViewProxy& p) {
                proxy = p;
                return watched(reports, rows(100));
            });
        });
        s.pointer.wheel({50, 100}, touchpad({0, -c.startOffset}, Qt::NoScrollPhase));
        // The row is found by the number it was given as its id in rows(). The offset is read
        // after a refresh.
        proxy->scrollTo(c.row, c.anchor);
        s.tree.refresh();
        EXPECT_EQ(s.offset(), c.offset);
    }
}

TEST(ScrollView, IndicatorsShowOnlyWhereTheContentIsLarger) {
    struct Case {
        const char* name;
        int rows;
        bool shows;
        bool indicator;
    };
    const Case cases[] = {
        {"larger", 100, true, true}, {"fits", 3, true, false}, {"hidden", 100, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is plain black, so at the right edge near the top any other colour comes
        // from the indicator.
        QImage image =
            render(ScrollView({.showsIndicators = c.shows}, View(Color::black()).frame(100, 20.0 * c.rows)),
                   {100, 200}, 1);
        EXPECT_NE(image.pixelColor(96, 10) == QColor(Qt::black), c.indicator);
    }
}

TEST(ScrollView, TheHostFeedsQtWheelEventsThroughItsMonitorFirst) {
    ManualClock clock;
    bool swallow = false;
    std::vector<ScrollGeometry> reports;
    Host host([&] { return watched(reports, rows(100)); }, clock);
    host.resize(100, 200);
    host.rebuild();
    host.setWheelMonitor([&](const WheelEvent&) { return swallow; });
    auto send = [&] {
        // Carries both deltas: 40 pixels and one notch down. Had the angle been used, the offset
        // would be 16 points for each line of the platform's setting instead of 40.
        QWheelEvent event(QPointF(50, 100), QPointF(50, 100), QPoint(0, -40), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &event);
        // The host draws on the clock, so one frame has to pass before its picture shows the
        // scroll.
        clock.advance(Host::frameInterval);
        return event.isAccepted();
    };
    EXPECT_TRUE(send());
    EXPECT_EQ(reports.back().contentOffset.y(), 40) << "a touchpad's pixels win over the wheel's angle";
    swallow = true;
    // A swallowed event still counts as accepted for Qt, but it does not reach the scroll view, so
    // the offset stays at 40.
    EXPECT_TRUE(send());
    EXPECT_EQ(reports.back().contentOffset.y(), 40);
    QImage full = host.tree().render(host.devicePixelRatioF());
    QImage shown = host.frameImage();
    // Changes how the image maps to points and leaves its pixels alone, so the two are compared
    // pixel by pixel.
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, full);
}

}  // namespace
}  // namespace island::ui
