// View state lives as long as its identity stays in the tree.
#include <gtest/gtest.h>

#include "island/ui/inspect.h"

namespace island::ui {
namespace {

// A counter whose value is state; `bump` reaches the state from outside, as an event handler would.
View counter(const char* label, std::function<void()>* bump = nullptr) {
    return Component([label, bump](Context& context) {
        // The 0 seeds the state only when this identity has none stored; a later build under the
        // same identity gets the stored value back.
        State<int> count = context.state(0);
        // Captures the handle by value because the closure runs after this build has returned.
        // Each build assigns it again, so `bump` acts on the counter built last.
        if (bump) *bump = [count] { count.set(*count + 1); };
        return Text(QString("%1 %2").arg(label).arg(*count));
    });
}

TEST(State, SurvivesRebuildsAndResetsWithANewIdentity) {
    Tree tree;
    int changes = 0;
    tree.setOnStateChange([&] { ++changes; });
    std::function<void()> bump;
    // Only the counter carries the id, so changing it gives the counter a new identity at the same
    // place in the stack.
    auto view = [&](const char* id) { return VStack({Text("header"), counter("n", &bump).id(id)}); };

    tree.update(view("a"), {200, 100});
    // Two bumps with no update between them: the second must read the 1 left by the first, not the
    // 0 seen at build time, for the text to reach 2.
    bump();
    bump();
    EXPECT_EQ(changes, 2);
    tree.update(view("a"), {200, 100});
    EXPECT_TRUE(Inspection(tree).findText("n 2"));

    tree.update(view("b"), {200, 100});
    EXPECT_TRUE(Inspection(tree).findText("n 0"));
}

TEST(State, ResetsWhenTheViewLeavesAndComesBack) {
    Tree tree;
    std::function<void()> bump;
    auto view = [&](bool shown) { return VStack({If(shown, [&] { return counter("n", &bump); })}); };
    tree.update(view(true), {200, 100});
    bump();
    tree.update(view(true), {200, 100});
    EXPECT_TRUE(Inspection(tree).findText("n 1"));
    tree.update(view(false), {200, 100});
    // The counter is the only view here with state, so zero entries means the update that dropped
    // it also discarded its state, before it comes back.
    EXPECT_EQ(tree.state().size(), 0u);
    tree.update(view(true), {200, 100});
    EXPECT_TRUE(Inspection(tree).findText("n 0"));
}

TEST(State, ConditionalBranchesHaveTheirOwnState) {
    Tree tree;
    std::function<void()> bump;
    auto view = [&](bool first) {
        return If(
            first, [&] { return counter("first", &bump); }, [&] { return counter("second", &bump); });
    };
    tree.update(view(true), {200, 100});
    bump();
    tree.update(view(false), {200, 100});
    // Were state kept by position alone, this would read "second 1", taking over the first
    // branch's count.
    EXPECT_TRUE(Inspection(tree).findText("second 0"));
    tree.update(view(true), {200, 100});
    EXPECT_TRUE(Inspection(tree).findText("first 0"));
}

TEST(State, ListItemsKeepTheirStateWhenReordered) {
    Tree tree;
    // Counters keep pointers to the mapped functions, and a std::map does not move its elements
    // when another key is inserted.
    std::map<std::string, std::function<void()>> bumps;
    auto view = [&](std::vector<std::string> keys) {
        return VStack({ForEach(
            keys, [](const std::string& k) { return k; },
            [&](const std::string& k) { return counter(k == "x" ? "x" : "y", &bumps[k]); })});
    };
    tree.update(view({"x", "y"}), {200, 100});
    bumps["x"]();
    // If state followed position instead of key, the swap would give "y 1" and "x 0".
    tree.update(view({"y", "x"}), {200, 100});
    Inspection inspection(tree);
    EXPECT_TRUE(inspection.findText("x 1"));
    EXPECT_TRUE(inspection.findText("y 0"));
    EXPECT_LT(inspection.findText("y 0")->frame().top(), inspection.findText("x 1")->frame().top());
}

TEST(State, SeparateSlotsInOneComponent) {
    Tree tree;
    std::function<void()> change;
    View view = Component([&](Context& context) {
        State<int> number = context.state(1);
        State<QString> word = context.state(QString("hi"));
        change = [number, word] {
            number.set(7);
            word.set("yo");
        };
        return Text(QString("%1 %2").arg(*number).arg(*word));
    });
    // The first update runs the component body, which fills `change`; calling it earlier would
    // throw std::bad_function_call.
    tree.update(view, {100, 40});
    change();
    tree.update(view, {100, 40});
    EXPECT_TRUE(Inspection(tree).findText("7 yo"));
}

struct Accent {
    using Value = QString;
    // What a reader gets when no view above it sets a value, as "outside" does below.
    static Value defaultValue() { return "none"; }
};

TEST(Environment, ValuesFlowToDescendantsOnly) {
    auto reader = [](const char* name) {
        return Component([name](Context& context) {
            return Text(QString("%1 %2 %3")
                            .arg(name, context.environment<Accent>())
                            .arg(context.environment<MotionPaused>() ? "paused" : "moving"));
        });
    };
    View view = VStack(
        {reader("inside").environment<Accent>("gold").environment<MotionPaused>(true), reader("outside")});
    Inspection inspection(view, {300, 100});
    EXPECT_TRUE(inspection.findText("inside gold paused"));
    EXPECT_TRUE(inspection.findText("outside none moving"));
}

}  // namespace
}  // namespace island::ui
