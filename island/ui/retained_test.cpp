// The tree keeps its elements between passes: a change re-runs only the bodies whose inputs changed, keeps
// the rest with their layout, and reports as damage only where the picture changed.
#include <gtest/gtest.h>

#include <QObject>
#include <stdexcept>

#include "island/ui/inspect.h"

namespace island::ui {
namespace {

// A model field with a change signal, as the island's stores have.
class Field : public QObject {
  public:
    QString value;
    void set(QString v) {
        value = std::move(v);
        setObjectName(value);  // objectNameChanged stands in for the field's own signal
    }
};

View row(Field& field, int& runs) {
    return Component([&field, &runs](Context& context) {
        ++runs;
        context.observe(&field, &QObject::objectNameChanged);
        return Text(field.value).padding(4).background(Color::white().opacity(0.1));
    });
}

struct Card {
    std::vector<std::unique_ptr<Field>> fields;
    std::vector<int> runs;
    int outerRuns = 0;

    explicit Card(int count) : runs(size_t(count)) {
        for (int i = 0; i < count; ++i) {
            fields.push_back(std::make_unique<Field>());
            fields.back()->value = QString("row %1").arg(i);
        }
    }
    View view() {
        return Component([this](Context&) {
            ++outerRuns;
            std::vector<View> rows;
            for (size_t i = 0; i < fields.size(); ++i) rows.push_back(row(*fields[i], runs[i]).id(int(i)));
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(rows))
                .padding(10)
                .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                .background(RoundedRectangle(12).fill(Color::black()));
        });
    }
};

TEST(Retained, AnObservedFieldReRunsOnlyTheBodyThatReadIt) {
    Card card(20);
    Tree tree;
    bool scheduled = false;
    tree.setOnStateChange([&] { scheduled = true; });
    tree.update(card.view(), {300, 600});
    long initialRuns = tree.bodyRuns();
    EXPECT_EQ(initialRuns, 21);

    card.fields[7]->set("row seven, changed");
    EXPECT_TRUE(scheduled);
    EXPECT_TRUE(tree.needsRefresh());
    tree.refresh();

    EXPECT_EQ(tree.bodyRuns(), initialRuns + 1);
    EXPECT_EQ(card.runs[7], 2);
    EXPECT_EQ(card.runs[6], 1);
    EXPECT_EQ(card.outerRuns, 1);
    Inspection inspection(tree);
    ASSERT_TRUE(inspection.findText("row seven, changed"));
    // Only the changed row was made again, and only where it is drawn was damaged.
    EXPECT_LT(tree.madeInLastPass(), 15);
    QRect changed = inspection.findText("row seven, changed")->frame().toAlignedRect();
    QRect damage = tree.damage().boundingRect();
    EXPECT_TRUE(damage.intersects(changed));
    EXPECT_LT(damage.height(), 40);
    EXPECT_FALSE(damage.intersects(inspection.findText("row 6")->frame().toAlignedRect()));
}

TEST(Retained, NothingChangedMeansNoRunsAndNoDamage) {
    Card card(5);
    Tree tree;
    View view = card.view();
    tree.update(view, {300, 300});
    long runs = tree.bodyRuns();
    tree.update(view, {300, 300});
    tree.refresh();
    EXPECT_EQ(tree.bodyRuns(), runs);
    EXPECT_TRUE(tree.damage().isEmpty());
}

TEST(Retained, ANewRootRunsEveryBodyAgainButKeepsState) {
    Tree tree;
    std::function<void()> bump;
    int runs = 0;
    auto view = [&] {
        return VStack({Component([&](Context& context) {
            ++runs;
            State<int> count = context.state(0);
            bump = [count] { count.set(*count + 1); };
            return Text(QString("count %1").arg(*count));
        })});
    };
    tree.update(view(), {200, 100});
    bump();
    tree.refresh();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(Inspection(tree).findText("count 1"));
    tree.update(view(), {200, 100});
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(Inspection(tree).findText("count 1"));
}

TEST(Retained, AChangedEnvironmentReRunsTheBodiesBelowIt) {
    Tree tree;
    int runs = 0;
    View reader = Component([&](Context& context) {
        ++runs;
        return Text(context.environment().disabled ? "off" : "on");
    });
    tree.update(reader, {100, 40});
    Environment disabled;
    disabled.disabled = true;
    tree.update(reader, {100, 40}, disabled);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(Inspection(tree).findText("off"));
}

TEST(Retained, ResizingLaysOutAgainWithoutRunningBodies) {
    Card card(3);
    Tree tree;
    View view = card.view();
    tree.update(view, {300, 300});
    long runs = tree.bodyRuns();
    tree.update(view, {200, 300});
    EXPECT_EQ(tree.bodyRuns(), runs);
    EXPECT_EQ(Inspection(tree).findText("row 0")->frame().left(), 14);
    EXPECT_EQ(tree.damage().boundingRect(), QRect(0, 0, 300, 300));
}

TEST(Retained, RemovedRowsAreDamagedWhereTheyWere) {
    Tree tree;
    std::vector<View> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(View(Color::red()).frame(50, 10).id(i));
    auto view = [&](int count) {
        std::vector<View> list(rows.begin(), rows.begin() + count);
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(list))
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading});
    };
    tree.update(view(3), {100, 100});
    tree.update(view(2), {100, 100});
    EXPECT_TRUE(tree.damage().contains(QPoint(10, 25)));
    EXPECT_FALSE(tree.damage().contains(QPoint(80, 80)));
}

TEST(Retained, RepeatedListKeysKeepTheFirstAndNeverShareState) {
    Tree tree;
    std::vector<std::function<void()>> bumps(2);
    auto view = [&] {
        std::vector<int> items{0, 1};
        return VStack({ForEach(
            items, [](int) { return "same"; },
            [&](int i) {
                return Component([&bumps, i](Context& context) {
                    State<int> count = context.state(i * 10);
                    bumps[size_t(i)] = [count] { count.set(*count + 1); };
                    return Text(QString("item %1 = %2").arg(i).arg(*count));
                });
            })});
    };
    tree.update(view(), {200, 100});
    bumps[0]();
    tree.update(view(), {200, 100});
    Inspection inspection(tree);
    EXPECT_TRUE(inspection.findText("item 0 = 1"));
    EXPECT_TRUE(inspection.findText("item 1 = 10"));
}

TEST(Retained, AStateSlotReadAsAnotherTypeFailsLoudly) {
    Tree tree;
    bool asText = false;
    View view = Component([&](Context& context) {
        if (asText) return Text(*context.state(QString("x")));
        return Text(QString::number(*context.state(1)));
    });
    tree.update(view, {100, 40});
    asText = true;
    EXPECT_THROW(tree.update(Component([&](Context& context) { return Text(*context.state(QString("x"))); }),
                             {100, 40}),
                 std::logic_error);
}

}  // namespace
}  // namespace island::ui
