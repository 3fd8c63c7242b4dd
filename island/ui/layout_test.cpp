// Layout rules: proposals go down, sizes come back up, parents place. Each case lays a small view out and
// compares the frames of its marked parts (root coordinates).
#include <gtest/gtest.h>

#include <functional>

#include "island/ui/inspect.h"

namespace island::ui {
namespace {

// A colour alone takes whatever room it is offered, so the fixed frame gives the box its size. The
// id goes on last, outside the frame, so looking it up gives a rectangle of exactly width by
// height.
View box(double width, double height, const char* id) {
    return View(Color::white()).frame(width, height).id(id);
}

// One expected rectangle, written as x, y, width and height from the root's top left corner, not
// as two corners.
struct Expect {
    const char* id;
    QRectF frame;
};

// The view is held as a function, so building the table creates no views; each test makes its own
// when it runs. The size is the room the root is laid out in, and only the ids listed under frames
// are compared.
struct LayoutCase {
    const char* name;
    std::function<View()> view;
    QSizeF size;
    std::vector<Expect> frames;
};

// Needs no state of its own: the fixture only hands one LayoutCase to each test instance.
class LayoutTable : public testing::TestWithParam<LayoutCase> {};

// Lays the case's view out once, then looks each expected id up in that same result. A case with
// no expected frames passes as long as building and laying out succeed.
TEST_P(LayoutTable, PlacesEveryMarkedView) {
    const LayoutCase& c = GetParam();
    Inspection inspection(c.view(), c.size);
    for (const auto& expect : c.frames) {
        auto found = inspection.findId(expect.id);
        // Must stop the test rather than merely record a failure, as the next line dereferences
        // the result.
        ASSERT_TRUE(found) << expect.id;
        QRectF frame = found->frame();
        // Compared side by side within a hundredth of a point, so rounding in divided or centred
        // positions does not fail a case and the message shows which side is off.
        EXPECT_NEAR(frame.x(), expect.frame.x(), 0.01) << expect.id;
        EXPECT_NEAR(frame.y(), expect.frame.y(), 0.01) << expect.id;
        EXPECT_NEAR(frame.width(), expect.frame.width(), 0.01) << expect.id;
        EXPECT_NEAR(frame.height(), expect.frame.height(), 0.01) << expect.id;
    }
}

// A root smaller than the size given is centred in it, which explains many of the origins below: a
// 40 by 40 padded box in 100 by 100 starts at (30, 30). An id marks the view as built up to that
// point in the chain, so an id before a frame or padding names the inner rectangle and one after
// it names the outer.
std::vector<LayoutCase> cases() {
    return {
        {"spacer takes what fixed frames leave",
         [] {
             // The fixed boxes use 50 of 200, leaving the spacer 150. The row is 10 high, so it
             // sits at y 20 of 50, and the spacer, with no height of its own, lies on its middle
             // line at 25.
             return HStack({.spacing = 0}, {box(20, 10, "a"), Spacer().id("s"), box(30, 10, "b")});
         },
         {200, 50},
         {{"a", {0, 20, 20, 10}}, {"s", {20, 25, 150, 0}}, {"b", {170, 20, 30, 10}}}},
        {"text takes the room it needs before a spacer",
         [] {
             // The text's 132 by 16 is measured from the default font, so these numbers move with
             // the font; the spacer gets the rest, 200 - 132 - 10 = 58.
             return HStack({.spacing = 0},
                           {Text("A title of some length").id("t"), Spacer(0).id("s"), box(10, 10, "b")});
         },
         {200, 20},
         {{"t", {0, 2, 132, 16}}, {"s", {132, 10, 58, 0}}, {"b", {190, 5, 10, 10}}}},
        {"flexible children share equally after spacing",
         [] {
             // Spacing comes off before sharing: (200 - 10) / 2 = 95 each, so the second starts at
             // 95 + 10 = 105.
             return HStack({.spacing = 10}, {View(Color::red()).id("a"), View(Color::blue()).id("b")});
         },
         {200, 40},
         {{"a", {0, 0, 95, 40}}, {"b", {105, 0, 95, 40}}}},
        {"less flexible child is sized first",
         [] {
             // Half of 200 is more than the first child can use. Sized first, it stops at 30 and
             // its neighbour is offered the remaining 170; sized last, it would leave 70 unused.
             return HStack({.spacing = 0},
                           {View(Color::red()).frame({.maxWidth = 30}).id("a"), View(Color::blue()).id("b")});
         },
         {200, 40},
         {{"a", {0, 0, 30, 40}}, {"b", {30, 0, 170, 40}}}},
        {"spacer keeps its minimum length and the stack overflows centred",
         [] {
             // The least this row can be is 100 + 20 + 100 = 220, which is 10 more than the room.
             // The excess is split between both sides, hence the start at -5.
             return HStack({.spacing = 0}, {box(100, 10, "a"), Spacer(20).id("s"), box(100, 10, "b")});
         },
         {210, 10},
         {{"a", {-5, 0, 100, 10}}, {"s", {95, 5, 20, 0}}, {"b", {115, 0, 100, 10}}}},
        {"a stack with room for what each child measured gives each that much",
         [] {
             // An equal share (65) would cut the first below what it measured, though both fit.
             return VStack({.spacing = 0},
                           {View(Color::red()).frame({.minHeight = 80, .maxHeight = 100}).id("a"),
                            View(Color::blue()).frame({.maxHeight = 30}).id("b")});
         },
         {50, 130},
         {{"a", {0, 0, 50, 100}}, {"b", {0, 100, 50, 30}}}},
        {"vertical stack aligns leading with default spacing",
         [] {
             // The expected frames fix the default spacing at 8: the stack is 10 + 8 + 10 = 28
             // high, starts at (100 - 28) / 2 = 36, and its second box is at 36 + 10 + 8 = 54.
             return VStack({.alignment = HorizontalAlignment::leading}, {box(40, 10, "a"), box(20, 10, "b")});
         },
         {100, 100},
         {{"a", {30, 36, 40, 10}}, {"b", {30, 54, 20, 10}}}},
        {"vertical stack aligns trailing",
         [] {
             // The stack is as wide as its widest child, 40, and spans 30 to 70; the narrower box
             // ends at the same right edge, so it starts at 50.
             return VStack({.alignment = HorizontalAlignment::trailing, .spacing = 0},
                           {box(40, 10, "a"), box(20, 10, "b")});
         },
         {100, 20},
         {{"a", {30, 0, 40, 10}}, {"b", {50, 10, 20, 10}}}},
        {"padding grows the view around its content",
         [] { return box(20, 20, "inner").padding(10).id("outer"); },
         {100, 100},
         {{"outer", {30, 30, 40, 40}}, {"inner", {40, 40, 20, 20}}}},
        {"padding on some edges",
         [] { return box(20, 20, "inner").padding(Edges::leading | Edges::top, 5).id("outer"); },
         {25, 25},
         {{"outer", {0, 0, 25, 25}}, {"inner", {5, 5, 20, 20}}}},
        {"negative padding lets the content overhang",
         [] { return View(Color::black()).id("fill").padding(Edges::horizontal, -12).id("padded"); },
         {100, 50},
         {{"padded", {0, 0, 100, 50}}, {"fill", {-12, 0, 124, 50}}}},
        {"overlay takes its base's size",
         [] { return box(40, 20, "base").overlay(View(Color::red()).id("over")); },
         {100, 100},
         {{"base", {30, 40, 40, 20}}, {"over", {30, 40, 40, 20}}}},
        {"overlay aligned to a corner",
         [] { return box(40, 20, "base").overlay(box(10, 10, "dot"), Alignment::topTrailing); },
         {40, 20},
         {{"dot", {30, 0, 10, 10}}}},
        {"background aligned bottom leading",
         [] { return box(40, 20, "base").background(box(10, 10, "dot"), Alignment::bottomLeading); },
         {40, 20},
         {{"dot", {0, 10, 10, 10}}}},
        {"fixed frame aligns its content",
         [] { return box(10, 10, "a").frame(50, 30, Alignment::bottomTrailing).id("frame"); },
         {50, 30},
         {{"frame", {0, 0, 50, 30}}, {"a", {40, 20, 10, 10}}}},
        {"flexible frame fills the width and keeps the content leading",
         [] {
             // Only the width is made flexible. The height stays the content's 20, which is why
             // the frame is centred at y 40 instead of filling 100.
             return box(20, 20, "a")
                 .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                 .id("frame");
         },
         {200, 100},
         {{"frame", {0, 40, 200, 20}}, {"a", {0, 40, 20, 20}}}},
        {"flexible frame minimum beats a small proposal",
         [] {
             // An even split would offer the frame 50, below its minimum. It takes 60 and the
             // flexible neighbour is left with 40.
             return HStack({.spacing = 0}, {box(10, 10, "a").frame({.minWidth = 60}).id("frame"),
                                            View(Color::red()).id("rest")});
         },
         {100, 10},
         {{"frame", {0, 0, 60, 10}}, {"rest", {60, 0, 40, 10}}}},
        {"flexible frame maximum caps a flexible child",
         [] { return View(Color::red()).id("fill").frame({.maxWidth = 100, .maxHeight = 40}); },
         {300, 300},
         {{"fill", {100, 130, 100, 40}}}},
        {"flexible frame top trailing in unlimited room",
         [] {
             return box(10, 10, "a")
                 .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topTrailing});
         },
         {100, 80},
         {{"a", {90, 0, 10, 10}}}},
        {"fixed width beside flexible height limits",
         [] {
             // The fixed width centres the frame at (100 - 30) / 2 = 35 while the unlimited height
             // takes all 50. Inside it the box is centred across, at 35 + 10 = 45, and rests on
             // the bottom at 40.
             return box(10, 10, "a")
                 .frame({.width = 30, .maxHeight = infinity, .alignment = Alignment::bottom})
                 .id("frame");
         },
         {100, 50},
         {{"frame", {35, 0, 30, 50}}, {"a", {45, 40, 10, 10}}}},
        {"fixed size keeps the ideal width over the proposal",
         [] {
             // Horizontally the offered 50 is ignored for the ideal 120; vertically the offered 10
             // still applies. The outer frame centres the wider view, giving (50 - 120) / 2 = -35.
             return View(Color::red())
                 .frame({.idealWidth = 120})
                 .fixedSize(true, false)
                 .id("fixed")
                 .frame(50, 10);
         },
         {50, 10},
         {{"fixed", {-35, 0, 120, 10}}}},
        {"zstack takes the largest child and aligns the others",
         [] {
             return ZStack(Alignment::bottomLeading, {box(40, 30, "big"), box(10, 10, "small")});
         },
         {40, 30},
         {{"big", {0, 0, 40, 30}}, {"small", {0, 20, 10, 10}}}},
        {"offset moves the drawing, not the layout of neighbours",
         [] {
             // The box's id lies inside the offset, so its reported frame includes the move. The
             // neighbour still starts at 10, as if the first box had stayed at 0.
             return HStack({.spacing = 0}, {box(10, 10, "a").offset(5, 7), box(10, 10, "b")});
         },
         {20, 10},
         {{"a", {5, 7, 10, 10}}, {"b", {10, 0, 10, 10}}}},
        {"scale about the top leading anchor",
         [] { return box(10, 10, "a").scaleEffect(2, UnitPoint::topLeading); },
         {10, 10},
         {{"a", {0, 0, 20, 20}}}},
        {"aspect ratio fits inside the proposal",
         [] { return View(Color::red()).aspectRatio(2.0, ContentMode::fit).id("fit"); },
         {50, 50},
         {{"fit", {0, 12.5, 50, 25}}}},
        {"aspect ratio fills the proposal",
         [] { return View(Color::red()).aspectRatio(2.0, ContentMode::fill).id("fill"); },
         {50, 50},
         {{"fill", {-25, 0, 100, 50}}}},
        {"geometry reader offers its whole size to content at the top leading corner",
         [] {
             // The box is 80 / 2 by 40 / 4, that is 40 by 10, and sits at the origin; centring, as
             // a root or frame does by default, would put it at (20, 15).
             return GeometryReader([](const GeometryProxy& proxy) {
                 return box(proxy.size.width() / 2, proxy.size.height() / 4, "half");
             });
         },
         {80, 40},
         {{"half", {0, 0, 40, 10}}}},
        {"layout priority sizes the favoured child first",
         [] {
             // Both children could take any width, so without the priority they would get 50 each.
             // The favoured one is offered all 100 first and its neighbour ends with no width.
             return HStack({.spacing = 0},
                           {View(Color::red()).frame({.idealWidth = 10}).layoutPriority(1).id("a"),
                            View(Color::blue()).id("b")});
         },
         {100, 10},
         {{"a", {0, 0, 100, 10}}, {"b", {100, 0, 0, 10}}}},
        {"layout priority holds through wrappers that leave layout alone",
         [] {
             // The priority is set deep in the chain, so the stack sees it only if each wrapper
             // outside it, including the padding of 0 and the id, passes it on. The result must
             // equal the case before.
             return HStack({.spacing = 0}, {View(Color::red())
                                                .frame({.idealWidth = 10})
                                                .layoutPriority(1)
                                                .foregroundStyle(Color::green())
                                                .padding(0)
                                                .opacity(0.5)
                                                .id("a"),
                                            View(Color::blue()).id("b")});
         },
         {100, 10},
         {{"a", {0, 0, 100, 10}}, {"b", {100, 0, 0, 10}}}},
        {"a spacer under drawing modifiers is still a spacer",
         [] {
             // The last box at 90 shows that the wrapped spacer took the 80 left between the two
             // boxes.
             return HStack({.spacing = 0}, {box(10, 10, "a"), Spacer().opacity(0.5), box(10, 10, "b")});
         },
         {100, 10},
         {{"a", {0, 0, 10, 10}}, {"b", {90, 0, 10, 10}}}},
        {"conditional content and empty views take no room or spacing",
         [] {
             // Only one gap of 10 is expected between the boxes: 10 + 10 + 10 = 30. A gap counted
             // for either absent child would push the second box away from x 20.
             return HStack({.spacing = 10},
                           {box(10, 10, "a"), If(false, box(10, 10, "x")), EmptyView(), box(10, 10, "b")});
         },
         {30, 10},
         {{"a", {0, 0, 10, 10}}, {"b", {20, 0, 10, 10}}}},
        {"list content joins the enclosing stack",
         [] {
             // The heights 10, 20 and 30 add up to the 60 offered. No frames are listed here;
             // ListItemsAreIdentifiedByTheirKeys compares the places of the same list.
             std::vector<int> items{1, 2, 3};
             return VStack({.spacing = 0}, {ForEach(
                                               items, [](int i) { return i; },
                                               [](int i) { return View(Color::red()).frame(10, 10 * i); })});
         },
         {10, 60},
         {}},
    };
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and needs each to be
// unique in the suite, so case names must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, LayoutTable, testing::ValuesIn(cases()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

// The keys returned by the second ForEach argument serve as ids, so the rows are found by integer.
// Each top is the sum of the heights before it: 0, then 10, then 10 + 20 = 30.
TEST(Layout, ListItemsAreIdentifiedByTheirKeys) {
    std::vector<int> items{1, 2, 3};
    Inspection inspection(
        VStack({.spacing = 0}, {ForEach(
                                   items, [](int i) { return i; },
                                   [](int i) { return View(Color::red()).frame(10, 10 * i); })}),
        {10, 60});
    EXPECT_EQ(inspection.findId(1)->frame(), QRectF(0, 0, 10, 10));
    EXPECT_EQ(inspection.findId(2)->frame(), QRectF(0, 10, 10, 20));
    EXPECT_EQ(inspection.findId(3)->frame(), QRectF(0, 30, 10, 30));
}

// Two things must hold at once: the font set on the group reaches its children, and the group does
// not turn them into one stack child drawn on top of each other.
TEST(Layout, AnEnvironmentOnAGroupReachesEachViewAndKeepsThemInTheStack) {
    Inspection inspection(VStack({.spacing = 0}, {Group({Text("a"), Text("b")}).font(Font::system(20))}),
                          {100, 100});
    auto a = inspection.findText("a");
    auto b = inspection.findText("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->font().size(), 20);
    // With no spacing, the second text starting where the first ends shows that the outer stack
    // placed them one after the other.
    EXPECT_NEAR(b->frame().top(), a->frame().bottom(), 0.01);
}

// Aligning tops or centres would leave these baselines apart, as the sizes are 24 and 11. The
// checkmark shares the row but no assertion reads its frame.
TEST(Layout, FirstTextBaselinesLineUpAcrossFontSizes) {
    View row = HStack({.alignment = VerticalAlignment::firstTextBaseline},
                      {Text("Big").font(Font::system(24)), Text("small").font(Font::system(11)),
                       Image::systemName("checkmark").id("mark")});
    Inspection inspection(row, {300, 100});
    auto big = inspection.findText("Big");
    auto small = inspection.findText("small");
    ASSERT_TRUE(big && small);
    // firstBaseline is measured down from the text's own top, so the frame's top is added to
    // compare both in root coordinates.
    double bigBaseline = big->frame().top() + big->element().text->firstBaseline;
    double smallBaseline = small->frame().top() + small->element().text->firstBaseline;
    EXPECT_NEAR(bigBaseline, smallBaseline, 0.01);
    // Guards against both texts merely sharing a top: the small one has to be moved down to reach
    // the larger one's baseline.
    EXPECT_GT(small->frame().top(), big->frame().top() + 5);
}

// The label is a padded stack, not a text, so its baseline has to be found through both: the
// title's own baseline, shifted by the 6 points of padding above it, and not the detail's.
TEST(Layout, BaselineOfAPaddedStackComesFromItsFirstText) {
    View label = VStack({Text("Title").font(Font::system(15)), Text("Detail")}).padding(Edges::top, 6);
    View row = HStack({.alignment = VerticalAlignment::firstTextBaseline},
                      {Text("1.").font(Font::system(9)), label});
    Inspection inspection(row, {300, 200});
    auto marker = inspection.findText("1.");
    auto title = inspection.findText("Title");
    EXPECT_NEAR(marker->frame().top() + marker->element().text->firstBaseline,
                title->frame().top() + title->element().text->firstBaseline, 0.01);
}

// Both widths are tried on freshly built views. The child not chosen must be absent from the tree
// altogether, not just hidden, so looking up its text finds nothing.
TEST(Layout, ViewThatFitsTakesTheFirstChildThatFits) {
    auto view = [] {
        return ViewThatFits(Axis::horizontal, {Text("A rather long label that needs room"), Text("Short")});
    };
    Inspection narrow(view(), {60, 30});
    EXPECT_FALSE(narrow.findText("A rather long label that needs room"));
    EXPECT_TRUE(narrow.findText("Short"));
    Inspection wide(view(), {600, 30});
    EXPECT_TRUE(wide.findText("A rather long label that needs room"));
    EXPECT_FALSE(wide.findText("Short"));
}

// Neither 100 nor 80 fits in 50, yet something has to be shown: the last child is kept although it
// overflows.
TEST(Layout, ViewThatFitsFallsBackToTheLastChild) {
    Inspection inspection(ViewThatFits({box(100, 10, "a"), box(80, 10, "b")}), {50, 50});
    EXPECT_FALSE(inspection.findId("a"));
    EXPECT_TRUE(inspection.findId("b"));
}

TEST(Layout, TextWrapsToTheProposedWidthAndStopsAtItsLineLimit) {
    QString words = "one two three four five six seven eight nine ten";
    Inspection wrapped(Text(words).frame({.maxWidth = 80}), {300, 300});
    auto text = wrapped.findText(words);
    ASSERT_TRUE(text);
    EXPECT_LE(text->frame().width(), 80);
    // More than 42 points: at the 16 a line the table above expects of the default font, two lines
    // (32) fail and three (48) pass.
    EXPECT_GT(text->frame().height(), 3 * 14);
    EXPECT_FALSE(text->isTruncated());

    // The lookup still uses the full string although the limit cuts the text; text() gives what is
    // shown, which ends in an ellipsis.
    Inspection limited(Text(words).lineLimit(2).frame({.maxWidth = 80}), {300, 300});
    auto two = limited.findText(words);
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->isTruncated());
    EXPECT_TRUE(two->text().endsWith(QChar(0x2026)));
    // The expected height is derived from the unlimited layout, its height divided by its line
    // count and then doubled, so it does not depend on one font's line height. Half a point allows
    // for rounding.
    EXPECT_NEAR(two->frame().height(), text->frame().height() / text->element().text->layout->lineCount() * 2,
                0.5);
}

// A minimal row without spacing or alignment. It ignores the proposal it gets and uses each
// child's own size, in measuring and in placing alike.
class SideBySide final : public Layout {
  public:
    // Widths add up and the tallest child sets the height: 10 + 20 by max(5, 8) gives 30 by 8.
    // Without subviews the size is zero.
    QSizeF sizeThatFits(const Proposal&, const LayoutSubviews& subviews) const override {
        double width = 0, height = 0;
        for (auto* s : subviews) {
            QSizeF size = s->sizeThatFits({});
            width += size.width();
            height = std::max(height, size.height());
        }
        return {width, height};
    }
    // Has to measure with the same empty proposal as sizeThatFits, or the children would not fill
    // exactly the bounds that size asked for.
    void placeSubviews(const QRectF& bounds, const Proposal&, const LayoutSubviews& subviews) const override {
        // Starts from the bounds rather than 0, since the parent decides where the layout lies.
        double x = bounds.left();
        for (auto* s : subviews) {
            QSizeF size = s->sizeThatFits({});
            // Offering back the measured size lets a flexible child settle on the width that x
            // then advances by.
            s->place({x, bounds.top()}, Proposal(size));
            x += size.width();
        }
    }
};

// The room equals the size the layout reports, so centring adds no shift and the frames can be
// read straight from placeSubviews: the second box starts at 10, the first one's width, and both
// share the top edge.
TEST(Layout, CustomLayoutMeasuresAndPlacesItsSubviews) {
    Inspection inspection(
        CustomLayout(std::make_shared<SideBySide>(), {box(10, 5, "a"), box(20, 8, "b")}).id("layout"),
        {30, 8});
    EXPECT_EQ(inspection.findId("layout")->frame(), QRectF(0, 0, 30, 8));
    EXPECT_EQ(inspection.findId("a")->frame(), QRectF(0, 0, 10, 5));
    EXPECT_EQ(inspection.findId("b")->frame(), QRectF(10, 0, 20, 8));
}

}  // namespace
}  // namespace island::ui
