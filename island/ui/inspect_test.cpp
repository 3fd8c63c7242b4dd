// The inspector resolves what ancestors add: colours in the colour scheme, opacity, tooltips, disabled
// flags, hit shapes and transforms.
#include "island/ui/inspect.h"

#include <gtest/gtest.h>

namespace island::ui {
namespace {

// Each case lays out one text and compares the colour it resolves to, so a failure names the
// modifier combination at fault.
TEST(Inspect, ResolvesColoursWithTheirAccumulatedOpacity) {
    struct Case {
        const char* name;
        View view;
        QColor expected;
    };
    std::vector<Case> cases{
        {"text in the primary style is white in the dark scheme", Text("t"), QColor(255, 255, 255)},
        {"secondary style", Text("t").foregroundStyle(Color::secondary()), QColor(255, 255, 255, 140)},
        {"light scheme primary", Text("t").colorScheme(ColorScheme::light), QColor(0, 0, 0)},
        {"system red in the dark scheme", Text("t").foregroundStyle(Color::red()), QColor(255, 69, 58)},
        {"colour opacity times two opacity modifiers",
         Text("t").foregroundStyle(Color::white().opacity(0.8)).opacity(0.5).padding(2).opacity(0.5),
         QColor(255, 255, 255, 51)},
        {"inner foreground style wins",
         Text("t").foregroundStyle(Color::blue()).foregroundStyle(Color::green()), QColor(10, 132, 255)},
    };
    for (const auto& c : cases) {
        // No environment is passed, so the cases without a colour scheme rely on the default one,
        // in which primary text is white.
        Inspection inspection(c.view, {100, 40});
        auto text = inspection.findText("t");
        ASSERT_TRUE(text) << c.name;
        QColor color = text->color();
        EXPECT_EQ(color.red(), c.expected.red()) << c.name;
        EXPECT_EQ(color.green(), c.expected.green()) << c.name;
        EXPECT_EQ(color.blue(), c.expected.blue()) << c.name;
        // Alpha may differ by one for rounding. In the opacity case, 0.8 * 0.5 * 0.5 is 0.2, and
        // 0.2 * 255 is 51.
        EXPECT_NEAR(color.alpha(), c.expected.alpha(), 1) << c.name;
    }
}

// The circle has a fill of its own and the capsule has none, so only the capsule should take the
// orange set on the stack.
TEST(Inspect, ShapesReportTheirFillAndInheritTheForeground) {
    View view =
        HStack({Circle().fill(Color::black().opacity(0.5)).id("explicit"), Capsule().fill().id("inherited")})
            .foregroundStyle(Color::orange())
            .opacity(0.5);
    Inspection inspection(view, {100, 20});
    auto isShape = [](const Inspected& n) { return n.kind() == NodeKind::shape; };
    std::vector<Inspected> shapes;
    // Nodes come in drawing order, which puts the circle at index 0 and the capsule at index 1.
    for (const auto& n : inspection.nodes()) {
        if (isShape(n)) shapes.push_back(n);
    }
    ASSERT_EQ(shapes.size(), 2u);
    // QColor::rgb() reports an opaque alpha, so this compares the colour channels alone and the
    // alpha is checked separately.
    EXPECT_EQ(shapes[0].color().rgb(), QColor(0, 0, 0).rgb());
    // The fill's 0.5 times the stack's 0.5 is 0.25, and 0.25 * 255 is 63.75, which rounds to 64.
    EXPECT_NEAR(shapes[0].color().alpha(), 64, 1);
    EXPECT_EQ(shapes[1].color().rgb(), QColor(255, 159, 10).rgb());
    // opacity() covers what the tree's nodes contribute, not the alpha of a fill.
    EXPECT_NEAR(shapes[1].opacity(), 0.5, 1e-9);
}

TEST(Inspect, FindsNodesByTextIdSymbolAndLabel) {
    View view =
        VStack({Text("Hello").help("Says hello"), Image::systemName("checkmark").accessibilityLabel("Done"),
                View(Color::red()).frame(10, 10).id(42)});
    Inspection inspection(view, {200, 200});
    auto hello = inspection.findText("Hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->tooltip(), "Says hello");
    // No font is set in the view, so this is the environment's default.
    EXPECT_EQ(hello->font(), Font::system(13));
    auto mark = inspection.findSymbol("checkmark");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->accessibilityLabel(), "Done");
    auto label = inspection.findLabel("Done");
    ASSERT_TRUE(label);
    // The label node wraps the symbol without changing its layout, so both report the same frame
    // although they are separate entries.
    EXPECT_EQ(label->frame(), mark->frame());
    EXPECT_EQ(inspection.findId(42)->frame().size(), QSizeF(10, 10));
    EXPECT_FALSE(inspection.findText("Goodbye"));
    EXPECT_FALSE(inspection.findId(43));
}

// A Label produces both a text and a symbol, and the flag set around it has to reach both while
// its sibling stays visible.
TEST(Inspect, AccessibilityHiddenCoversTheViewsInside) {
    Inspection inspection(VStack({Label("Sent", "checkmark").accessibilityHidden(), Text("Shown")}),
                          {200, 100});
    EXPECT_TRUE(inspection.findText("Sent")->isAccessibilityHidden());
    EXPECT_TRUE(inspection.findSymbol("checkmark")->isAccessibilityHidden());
    EXPECT_FALSE(inspection.findText("Shown")->isAccessibilityHidden());
}

// The inner disabled(false) sits below disabled(true) and must not enable its text again. The
// separate view shows that text is enabled when nothing disables it.
TEST(Inspect, DisabledFlowsDownAndCannotBeUndoneBelow) {
    View view = VStack({Text("a"), Text("b").disabled(false)}).disabled(true);
    Inspection inspection(view, {100, 100});
    EXPECT_TRUE(inspection.findText("a")->isDisabled());
    EXPECT_TRUE(inspection.findText("b")->isDisabled());
    Inspection enabled(Text("c"), {100, 100});
    EXPECT_FALSE(enabled.findText("c")->isDisabled());
}

TEST(Inspect, HitShapesFollowContentShapeAndHitTesting) {
    // With no spacing the squares start at 0, 20 and 40, and those left edges identify them below.
    View view = HStack({.spacing = 0}, {View(Color::red()).frame(20, 20).id("plain"),
                                        View(Color::red()).frame(20, 20).contentShape(Circle()).id("round"),
                                        View(Color::red()).frame(20, 20).allowsHitTesting(false).id("off")});
    Inspection inspection(view, {60, 20});
    // Looks for the colour node itself, which lies inside the modifiers, so its hit shape shows
    // what it inherited. When none matches, the failure is recorded and the first node returned so
    // that the lambda still has a value.
    auto colourAt = [&](double left) {
        for (const auto& n : inspection.nodes()) {
            if (n.kind() == NodeKind::color && n.layoutFrame().left() == left) return n;
        }
        ADD_FAILURE() << "no colour at " << left;
        return inspection.nodes().front();
    };
    QPainterPath plain = colourAt(0).hitShape();
    EXPECT_TRUE(plain.contains(QPointF(1, 1)));
    QPainterPath round = colourAt(20).hitShape();
    EXPECT_TRUE(round.contains(QPointF(30, 10)));
    // The circle has its centre at (30, 10) and radius 10; (21, 1) is about 12.7 away, inside the
    // square but outside the circle.
    EXPECT_FALSE(round.contains(QPointF(21, 1)));
    // With hit testing off the path is empty, although the square is still laid out and drawn.
    EXPECT_TRUE(colourAt(40).hitShape().isEmpty());
}

TEST(Inspect, FramesIncludeOffsetsAndScales) {
    View view = Text("moved").offset(10, -4).scaleEffect(2, UnitPoint::topLeading);
    Inspection inspection(view, {200, 100});
    auto moved = inspection.findText("moved");
    ASSERT_TRUE(moved);
    // The layout frame ignores both modifiers, which makes it the base for measuring what they
    // did.
    QRectF layout = moved->layoutFrame();
    QRectF frame = moved->frame();
    // Offset first, then the scale about the top leading corner doubles the offset as well.
    EXPECT_NEAR(frame.width(), layout.width() * 2, 0.01);
    // The offset of 10 becomes 20 and the -4 below becomes -8, because the scale's fixed corner is
    // that of the layout frame.
    EXPECT_NEAR(frame.left(), layout.left() + 20, 0.01);
    EXPECT_NEAR(frame.top(), layout.top() - 8, 0.01);
}

}  // namespace
}  // namespace island::ui
