// The tree keeps its elements between passes: a change re-runs only the bodies whose inputs changed, keeps
// the rest with their layout, and reports as damage only where the picture changed.
#include <gtest/gtest.h>

#include <QObject>
#include <stdexcept>

#include "island/ui/inspect.h"
#include "island/ui/scroll.h"

namespace island::ui {
namespace {

// A model field with a change signal, as the island's stores have.
class ModelField : public QObject {
  public:
    // Public so that a test can fill it in silently; a write that goes round set() reaches no
    // observer.
    QString value;
    // The value is stored before the signal goes out, so an observer called from it reads the new
    // text. QObject emits objectNameChanged only for a name that differs, so setting the same text
    // twice notifies once.
    void set(QString v) {
        value = std::move(v);
        setObjectName(value);  // objectNameChanged stands in for the field's own signal
    }
};

// The body holds references, so the field and the counter must outlive the view and the tree that
// runs it. Observing the field inside the body ties its signal to this one row and not to the
// card.
View row(ModelField& field, int& runs) {
    return Component([&field, &runs](Context& context) {
        ++runs;
        context.observe(&field, &QObject::objectNameChanged);
        return Text(field.value).padding(4).background(Color::white().opacity(0.1));
    });
}

// Rows that each read one field, inside a body that reads none of their values. Declare the card
// before the tree in a test, so that the tree and its bodies go first.
struct RetainedCard {
    std::vector<std::unique_ptr<ModelField>> fields;
    std::vector<int> runs;
    int outerRuns = 0;

    // Sized once, up front: rows keep references to elements of `runs`, which growing the vector
    // later would leave dangling.
    explicit RetainedCard(int count) : runs(size_t(count)) {
        for (int i = 0; i < count; ++i) {
            fields.push_back(std::make_unique<ModelField>());
            // Written directly, not through set(): nothing observes the field yet.
            fields.back()->value = QString("row %1").arg(i);
        }
    }
    // The component captures the card itself, so the card must stay where it is while a tree holds
    // the view. Only the outer count rises here; a row's count rises when that row's own body
    // runs.
    View view() {
        return Component([this](Context&) {
            ++outerRuns;
            std::vector<View> rows;
            for (size_t i = 0; i < fields.size(); ++i) rows.push_back(row(*fields[i], runs[i]).id(int(i)));
            // A row's text starts 14 points from the left edge: 10 from this padding and 4 from
            // the row's own. The resizing test counts on that sum.
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(rows))
                .padding(10)
                .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})
                .background(RoundedRectangle(12).fill(Color::black()));
        });
    }
};

// Twenty rows and the card's own body make 21 first runs; one changed field must then cost a
// single further run.
TEST(Retained, AnObservedFieldReRunsOnlyTheBodyThatReadIt) {
    RetainedCard card(20);
    Tree tree;
    bool scheduled = false;
    tree.setOnStateChange([&] { scheduled = true; });
    tree.update(card.view(), {300, 600});
    long initialRuns = tree.bodyRuns();
    EXPECT_EQ(initialRuns, 21);

    // The change only marks the body and calls the state callback. No body runs until refresh(),
    // which is why the flag and needsRefresh() are checked before it.
    card.fields[7]->set("row seven, changed");
    EXPECT_TRUE(scheduled);
    EXPECT_TRUE(tree.needsRefresh());
    tree.refresh();

    EXPECT_EQ(tree.bodyRuns(), initialRuns + 1);
    // One run from the first pass and one from the change; its neighbour and the card stay at one.
    EXPECT_EQ(card.runs[7], 2);
    EXPECT_EQ(card.runs[6], 1);
    EXPECT_EQ(card.outerRuns, 1);
    Inspection inspection(tree);
    ASSERT_TRUE(inspection.findText("row seven, changed"));
    // Only the changed row was made again, and only where it is drawn was damaged.
    EXPECT_LT(tree.madeInLastPass(), 15);
    QRect changed = inspection.findText("row seven, changed")->frame().toAlignedRect();
    // The bounding rectangle is the strictest reading of the damage: two far apart patches would
    // make it tall and fail the height check, in a card 600 points high.
    QRect damage = tree.damage().boundingRect();
    EXPECT_TRUE(damage.intersects(changed));
    EXPECT_LT(damage.height(), 40);
    EXPECT_FALSE(damage.intersects(inspection.findText("row 6")->frame().toAlignedRect()));
}

TEST(Retained, NothingChangedMeansNoRunsAndNoDamage) {
    RetainedCard card(5);
    Tree tree;
    // Kept and passed twice, because a second call of card.view() would make a new component,
    // whose body has to run again.
    View view = card.view();
    tree.update(view, {300, 300});
    long runs = tree.bodyRuns();
    tree.update(view, {300, 300});
    tree.refresh();
    EXPECT_EQ(tree.bodyRuns(), runs);
    EXPECT_TRUE(tree.damage().isEmpty());
}

// The runs are one for the first update, one for the bump and one for the new root. The count of 1
// survives the last because state belongs to the place in the tree, not to the component object
// that read it.
TEST(Retained, ANewRootRunsEveryBodyAgainButKeepsState) {
    Tree tree;
    std::function<void()> bump;
    int runs = 0;
    auto view = [&] {
        return VStack({Component([&](Context& context) {
            ++runs;
            State<int> count = context.state(0);
            // Replaced on every run, so the test calls a setter made by the latest body.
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

// The same view goes in at the same size both times, so the environment is the one thing that can
// cause the second run.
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

// Size is no input of a plain body: the same view in a narrower tree is laid out again while the
// run count stands still.
TEST(Retained, ResizingLaysOutAgainWithoutRunningBodies) {
    RetainedCard card(3);
    Tree tree;
    View view = card.view();
    tree.update(view, {300, 300});
    long runs = tree.bodyRuns();
    tree.update(view, {200, 300});
    EXPECT_EQ(tree.bodyRuns(), runs);
    EXPECT_EQ(Inspection(tree).findText("row 0")->frame().left(), 14);
    // The damage covers the old width of 300 as well as the new 200, since the strip given up has
    // to be cleared too.
    EXPECT_EQ(tree.damage().boundingRect(), QRect(0, 0, 300, 300));
}

TEST(Retained, RemovedRowsAreDamagedWhereTheyWere) {
    Tree tree;
    std::vector<View> rows;
    // Rows are 10 points high with no spacing, so row 2 covers y from 20 to 30. The point (10, 25)
    // lies in it, while (80, 80) is outside all three rows. The views are made once, so rows 0 and
    // 1 are the same in both updates.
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

// Both items answer the same key. The different starting values, 0 and 10, show whether they share
// a slot: after item 0 is bumped they must read 1 and 10.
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
    // No refresh comes between the bump and this update, so the update itself has to pick up the
    // pending state.
    tree.update(view(), {200, 100});
    Inspection inspection(tree);
    EXPECT_TRUE(inspection.findText("item 0 = 1"));
    EXPECT_TRUE(inspection.findText("item 1 = 10"));
}

// The first pass fills the root component's first slot with an int. Asking for a QString in that
// slot must throw instead of giving back a fresh or misread value.
TEST(Retained, AStateSlotReadAsAnotherTypeFailsLoudly) {
    Tree tree;
    bool asText = false;
    View view = Component([&](Context& context) {
        if (asText) return Text(*context.state(QString("x")));
        return Text(QString::number(*context.state(1)));
    });
    tree.update(view, {100, 40});
    asText = true;
    // A fresh component at the same place in the tree finds the slot that the earlier one filled.
    EXPECT_THROW(tree.update(Component([&](Context& context) { return Text(*context.state(QString("x"))); }),
                             {100, 40}),
                 std::logic_error);
}

// ---- What a pass costs: the path to a change, not the tree ---------------------------------------------

// A list that counts how often it is laid out.
class CountingList final : public Layout {
  public:
    // Layout's methods are const; counting through a reference to the test's own int lets them
    // count all the same.
    explicit CountingList(int& layouts) : layouts_(layouts) {}
    // Takes the width offered, or 100 without one, and the sum of the rows' heights: 15 rows of 20
    // points give 300. Rows are offered that width and no height, so they choose their own.
    QSizeF sizeThatFits(const Proposal& proposal, const LayoutSubviews& subviews) const override {
        ++layouts_;
        double height = 0;
        for (LayoutSubview* subview : subviews)
            height += subview->sizeThatFits({proposal.width, {}}).height();
        return {proposal.width.value_or(100), height};
    }
    // Stacks the rows from the top down without gaps. Placing counts as well as measuring, so an
    // unchanged count means that neither ran.
    void placeSubviews(const QRectF& bounds, const Proposal& proposal,
                       const LayoutSubviews& subviews) const override {
        ++layouts_;
        double y = bounds.top();
        for (LayoutSubview* subview : subviews) {
            // The same offer serves for measuring and for placing, so a row is placed under the
            // terms its height was worked out for.
            Proposal offer{bounds.width(), std::nullopt};
            double height = subview->sizeThatFits(offer).height();
            subview->place(QPointF(bounds.left(), y), offer);
            y += height;
        }
        (void)proposal;
    }

  private:
    int& layouts_;
};

// Rows that light up or grow from their own state, in a list of `count`.
struct LitList {
    int layouts = 0;
    // One setter for each row, filled in by that row's body; an entry is empty until the first
    // update has run the bodies.
    std::vector<std::function<void(bool, double)>> set;

    View view(int count) {
        // Must be done before the tree runs the bodies, which write to their entry by index.
        set.resize(size_t(count));
        std::vector<View> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(
                Component([this, i](Context& context) {
                    State<bool> lit = context.state(false);
                    State<double> height = context.state(20.0);
                    // Sets both states in one go. Passing the present height, 20 at the start,
                    // makes a change of colour alone.
                    set[size_t(i)] = [lit, height](bool on, double h) {
                        lit.set(on);
                        height.set(h);
                    };
                    return Text(QString("row %1").arg(i))
                        .frame({.height = *height, .maxWidth = infinity, .alignment = Alignment::leading})
                        .background(*lit ? Color::orange() : Color::black());
                }).id(i));
        }
        // The list takes its natural height at the top of the frame, so 15 rows leave 100 points
        // of a 400-point tree empty below them.
        return CustomLayout(std::make_shared<CountingList>(layouts), std::move(rows))
            .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top})
            .background(Color::black());
    }
};

// What the pass drew again over the last frame equals the whole picture drawn afresh.
void expectDamageDrawsTheWhole(Tree& tree, QImage& shown) {
    // `shown` must hold the previous frame complete; painting the damage brings it up to date in
    // place, so one image can serve a run of passes. Damage that is too small leaves old pixels
    // and fails the comparison.
    tree.paintDamage(shown, 1);
    QImage whole = tree.render(1);
    ASSERT_EQ(shown.size(), whole.size());
    // QImage treats images of different formats as unequal, so both are brought to one format
    // first.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), whole.convertToFormat(QImage::Format_ARGB32));
}

TEST(RetainedPass, AChangeThatKeepsARowsSizeLaysOutNeitherItsListNorTheOtherRows) {
    LitList list;
    Tree tree;
    tree.update(list.view(15), {200, 400});
    QImage shown = tree.render(1);
    const int laidOut = list.layouts;

    // Row 3 turns orange but keeps its height of 20, so the list has no reason to ask or place
    // anything again.
    list.set[3](true, 20);
    tree.refresh();
    EXPECT_EQ(list.layouts, laidOut) << "the list's layout holds: the row answers every size as before";
    Inspection inspection(tree);
    EXPECT_TRUE(tree.damage().contains(inspection.findId(3)->frame().center().toPoint()));
    EXPECT_FALSE(tree.damage().contains(inspection.findId(1)->frame().center().toPoint()))
        << "row 1 did not change";
    expectDamageDrawsTheWhole(tree, shown);
}

TEST(RetainedPass, ARowThatGrowsLaysOutItsListAndMovesTheRowsBelow) {
    LitList list;
    Tree tree;
    tree.update(list.view(15), {200, 400});
    QImage shown = tree.render(1);
    const int laidOut = list.layouts;

    // Row 3 starts at 60 and now ends at 105 instead of 80, so the rows below move down by 25 and
    // need drawing though their own state did not change.
    list.set[3](false, 45);
    tree.refresh();
    EXPECT_GT(list.layouts, laidOut);
    Inspection inspection(tree);
    EXPECT_EQ(inspection.findId(4)->frame().top() - inspection.findId(3)->frame().top(), 45);
    EXPECT_TRUE(tree.damage().contains(inspection.findId(4)->frame().center().toPoint()));
    expectDamageDrawsTheWhole(tree, shown);

    // Shrinking uncovers the strip from 325 back up to 300 below the last row, which the damage
    // must include for the images to agree.
    list.set[3](false, 20);
    tree.refresh();
    Inspection shrunk(tree);
    EXPECT_EQ(shrunk.findId(4)->frame().top() - shrunk.findId(3)->frame().top(), 20);
    expectDamageDrawsTheWhole(tree, shown);
}

// ---- Readers keep their content ------------------------------------------------------------------------

// A row with a state of its own inside a reader: its change, and the reader's content runs.
struct InReader {
    int contentRuns = 0;
    std::function<void()> toggle;

    // A component of its own, so that toggling marks this body and not the reader around it.
    View row() {
        return Component([this](Context& context) {
            State<bool> on = context.state(false);
            toggle = [on] { on.set(!*on); };
            return Text(*on ? "on" : "off").frame(80, 20);
        });
    }
    // Called from a reader's content closure, so the count is the number of times that closure
    // ran.
    View list() {
        ++contentRuns;
        return VStack({row(), Text("beside").frame(80, 20)});
    }
};

TEST(RetainedPass, ReadersRunTheirContentOnlyWhenWhatTheyReadChanged) {
    struct Case {
        const char* name;
        std::function<View(InReader&)> make;
    };
    const Case cases[] = {
        {"ScrollViewReader",
         [](InReader& r) { return ScrollViewReader([&r](const ScrollViewProxy&) { return r.list(); }); }},
        {"GeometryReader",
         [](InReader& r) { return GeometryReader([&r](const GeometryProxy&) { return r.list(); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before the tree, as the closures in the view refer to it.
        InReader reader;
        Tree tree;
        tree.update(c.make(reader), {200, 100});
        ASSERT_EQ(reader.contentRuns, 1);
        reader.toggle();
        tree.refresh();
        EXPECT_EQ(reader.contentRuns, 1) << "a change inside keeps the content";
        EXPECT_TRUE(Inspection(tree).findText("on"));
        // A second call of make() gives a reader with a new closure, so its content has to run
        // although nothing it shows has changed.
        tree.update(c.make(reader), {200, 100});
        EXPECT_EQ(reader.contentRuns, 2) << "a new reader runs its content";
    }
}

// The view stays the same and only its width changes, from 200 to 150. The exact list also proves
// that the content ran once for each size.
TEST(RetainedPass, AGeometryReaderRunsItsContentAgainForANewSize) {
    Tree tree;
    std::vector<QSizeF> seen;
    View view = GeometryReader([&](const GeometryProxy& proxy) {
        seen.push_back(proxy.size);
        return Text(QString("%1 wide").arg(proxy.size.width()));
    });
    tree.update(view, {200, 100});
    tree.update(view, {150, 100});
    EXPECT_EQ(seen, (std::vector<QSizeF>{{200, 100}, {150, 100}}));
    EXPECT_TRUE(Inspection(tree).findText("150 wide"));
}

TEST(RetainedPass, ATimelineInsideAReaderRunsAloneOnItsTicks) {
    // Outlives the tree, which holds timers on it.
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    int contentRuns = 0;
    int ticks = 0;
    View view = ScrollViewReader([&](const ScrollViewProxy&) {
        ++contentRuns;
        std::vector<View> rows;
        for (int i = 0; i < 100; ++i) rows.push_back(Text(QString("row %1").arg(i)).id(i));
        rows.push_back(
            TimelineView(TimelineSchedule::animation(std::chrono::milliseconds(33)),
                         [&](const TimelineContext&) { return Text(QString("tick %1").arg(ticks++)); }));
        // Anchored at the bottom, so the timeline, which comes after a hundred rows, is on screen.
        return ScrollView({.anchor = ScrollAnchor::bottom}, LazyVStack({}, std::move(rows)));
    });
    tree.update(view, {200, 300});
    QImage shown = tree.render(1);
    const long runs = tree.bodyRuns();
    for (int frame = 0; frame < 3; ++frame) {
        // A run of the timeline asks to run again 33 ms later, so this step brings exactly one run
        // due. The first pass shows tick 0 and the three frames show ticks 1 to 3.
        clock.advance(std::chrono::milliseconds(33));
        tree.refresh();
        expectDamageDrawsTheWhole(tree, shown);
    }
    EXPECT_EQ(contentRuns, 1);
    EXPECT_EQ(tree.bodyRuns(), runs + 3) << "only the timeline ran";
    EXPECT_TRUE(Inspection(tree).findText("tick 3"));
}

// ---- Components with inputs ----------------------------------------------------------------------------

TEST(RetainedPass, AComponentMadeWithEqualInputsKeepsItsSubtreeWhenItsParentRunsAgain) {
    Tree tree;
    int runs = 0;
    std::function<void()> bump;
    auto view = [&](int input) {
        // The input is compared between passes, and the body gets it as an argument. The counter
        // and `bump` it captures are not part of that comparison.
        return VStack({Component(input, [&](Context& context, const int& value) {
            ++runs;
            State<int> count = context.state(0);
            bump = [count] { count.set(*count + 1); };
            return Text(QString("%1 / %2").arg(value).arg(*count));
        })});
    };
    tree.update(view(1), {200, 100});
    bump();
    tree.refresh();
    ASSERT_EQ(runs, 2);
    ASSERT_TRUE(Inspection(tree).findText("1 / 1"));

    // The parent's content is made again here, yet the equal input stops the pass at this
    // component: no run and no damage.
    tree.update(view(1), {200, 100});
    EXPECT_EQ(runs, 2) << "equal inputs: the body does not run";
    EXPECT_TRUE(Inspection(tree).findText("1 / 1"));
    EXPECT_TRUE(tree.damage().isEmpty());

    tree.update(view(2), {200, 100});
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(Inspection(tree).findText("2 / 1")) << "a new input runs the body, the state stays";

    // A state set after a parent's run made with equal inputs runs the latest body.
    tree.update(view(2), {200, 100});
    // This setter dates from the third run, as the update just above ran no body; it still reaches
    // the slot, and the count goes from 1 to 2.
    bump();
    tree.refresh();
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(Inspection(tree).findText("2 / 2"));
}

TEST(RetainedPass, ComponentsOfDifferentBodiesNeverCountAsEqual) {
    Tree tree;
    // Both bodies capture nothing and take the same 7 at the same place, so their distinct lambda
    // types are all that tells them apart.
    auto view = [](bool second) {
        return second
                   ? Component(
                         7, [](Context&, const int& value) { return Text(QString("second %1").arg(value)); })
                   : Component(
                         7, [](Context&, const int& value) { return Text(QString("first %1").arg(value)); });
    };
    tree.update(view(false), {200, 100});
    tree.update(view(true), {200, 100});
    EXPECT_TRUE(Inspection(tree).findText("second 7"));
}

}  // namespace
}  // namespace island::ui
