/*
 * Drives a Marking through the same calls the overlay makes and checks the region, marks, undo
 * history, keys, damage and chrome positions that result. The Overlay fixture stands in for the
 * screen: it answers grabs at once or holds them in `pending` until a test resolves them, and it
 * records what finish was given. Stills arrive through coroutines, so a test drains events before
 * it looks at anything that depends on one.
 */
#include "island/capture/marking.h"

#include <gtest/gtest.h>

#include <map>

#include "island/support/clock.h"
#include "island/support/deferred.h"

namespace island::capture {
namespace {

// One pixel a point, with the size rounded to whole pixels, so a test can tell from a still's size
// which region it was grabbed for.
QImage still(QSizeF size) {
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A marking whose grabs the test answers: each asked rectangle waits until `answer` (or at once with
// `instant`).
struct Overlay {
    // `marking` is declared first and so is built before the other members. That works because its
    // constructor only stores the grab, and the lambda first reads those members when a region is
    // taken.
    explicit Overlay(bool instant = true)
        : marking(QSizeF(1000, 800),
                  [this](QRectF rect) -> QCoro::Task<QImage> {
                      asked.push_back(rect);
                      // The plain name would mean the constructor's parameter, which the lambda
                      // does not capture.
                      if (this->instant) co_return still(rect.size());
                      Deferred<QImage> answer;
                      // Tests resolve the copy in `pending` while the coroutine awaits the local
                      // one, so both must stand for the same answer.
                      pending.emplace_back(rect, answer);
                      co_return co_await answer;
                  }),
          instant(instant) {
        marking.finish = [this](std::optional<Marked> result) {
            ++finishes;
            finished = std::move(result);
        };
    }
    // Grabs left waiting end, so no task is left suspended.
    ~Overlay() {
        // This runs while the members still exist, as the resumed tasks go on to use `marking`.
        // Answers a test has already resolved are resolved again here.
        for (auto& [rect, answer] : pending) answer.resolve(QImage());
        drainEvents();
    }
    // Drags from corner to corner and lets an instant still arrive. The press must miss every mark
    // and any region that has its still, or the drag would move or draw instead of picking.
    void pick(QRectF rect) {
        marking.dragChanged(rect.topLeft(), rect.bottomRight());
        marking.dragEnded(rect.topLeft(), rect.bottomRight());
        drainEvents();
    }
    // The first call has the press as its location too, just as the view sends it, so a stroke
    // drawn this way begins with its start twice.
    void drag(QPointF from, std::vector<QPointF> through) {
        marking.dragChanged(from, from);
        for (QPointF p : through) marking.dragChanged(from, p);
        marking.dragEnded(from, through.empty() ? from : through.back());
    }
    // With no points to go through, press and release are the same place, which is what dragEnded
    // takes for a click.
    void click(QPointF at) { drag(at, {}); }

    Marking marking;
    bool instant;
    std::vector<QRectF> asked;
    std::vector<std::pair<QRectF, Deferred<QImage>>> pending;
    int finishes = 0;
    std::optional<Marked> finished;
};

TEST(MarkingRegion, ADragOfAtLeastFourByFourPointsIsTakenAndASmallerOneLeavesEverything) {
    struct Case {
        const char* name;
        QRectF drag;
        bool taken;
    };
    // The 3.9 cases are ample in the other direction, so width and height are each shown to matter
    // on their own.
    const Case cases[] = {
        {"4 by 4", {10, 10, 4, 4}, true},       {"3.9 wide", {10, 10, 3.9, 50}, false},
        {"3.9 high", {10, 10, 50, 3.9}, false}, {"a click", {10, 10, 0, 0}, false},
        {"large", {100, 100, 300, 200}, true},
    };
    for (const auto& c : cases) {
        Overlay overlay;
        // Each case starts from a region with one mark. Taking a new region must clear that mark
        // and its undo step, while a drag that is too small must keep them.
        overlay.pick({500, 500, 100, 100});
        overlay.click({550, 550});  // a mark
        overlay.pick(c.drag);
        if (c.taken) {
            EXPECT_EQ(overlay.marking.region(), c.drag) << c.name;
            EXPECT_TRUE(overlay.marking.marks().empty()) << c.name;
            EXPECT_TRUE(overlay.marking.history().empty()) << c.name;
        } else {
            EXPECT_EQ(overlay.marking.region(), QRectF(500, 500, 100, 100)) << c.name;
            EXPECT_EQ(overlay.marking.marks().size(), 1u) << c.name;
            EXPECT_FALSE(overlay.marking.still().isNull()) << c.name;
        }
        EXPECT_FALSE(overlay.marking.picking()) << c.name;
    }
}

TEST(MarkingRegion, ADragPicksFromAnyCornerAndTheStillArrivesForIt) {
    Overlay overlay;
    // The pointer goes left and down, so the left edge comes from the second point and the top
    // from the first: x is 100, y is 200, the width 300 - 100 and the height 250 - 200.
    overlay.marking.dragChanged({300, 200}, {300, 200});
    overlay.marking.dragChanged({300, 200}, {100, 250});
    EXPECT_EQ(overlay.marking.picking(), QRectF(100, 200, 200, 50));
    overlay.marking.dragEnded({300, 200}, {100, 250});
    drainEvents();
    EXPECT_EQ(overlay.marking.region(), QRectF(100, 200, 200, 50));
    EXPECT_EQ(overlay.marking.still().size(), QSize(200, 50));
}

TEST(MarkingRegion, ALateStillOfAnEarlierRegionIsDroppedAndAFailedGrabGoesBackToPicking) {
    Overlay overlay(false);
    overlay.pick({0, 0, 100, 100});
    overlay.pick({200, 200, 50, 50});
    ASSERT_EQ(overlay.pending.size(), 2u);
    // The grabs are answered in reverse. By the time the first one resolves the region is the
    // second rectangle, so the comparison in take fails and the 100 by 100 still is dropped.
    overlay.pending[1].second.resolve(still({50, 50}));
    drainEvents();
    overlay.pending[0].second.resolve(still({100, 100}));
    drainEvents();
    EXPECT_EQ(overlay.marking.region(), QRectF(200, 200, 50, 50));
    EXPECT_EQ(overlay.marking.still().size(), QSize(50, 50));

    // The press lies outside the current region, so this picks again instead of drawing.
    overlay.pick({300, 300, 60, 60});
    overlay.pending[2].second.resolve(QImage());
    drainEvents();
    EXPECT_FALSE(overlay.marking.region());
    EXPECT_TRUE(overlay.marking.still().isNull());
}

TEST(MarkingMarks, AClickInsideTheRegionDrawsADotOfTwoEqualPoints) {
    Overlay overlay;
    overlay.pick({100, 100, 400, 300});
    overlay.click({200, 200});
    ASSERT_EQ(overlay.marking.marks().size(), 1u);
    // The press stores its start and the same call appends the location, so one click gives two
    // points.
    EXPECT_EQ(overlay.marking.marks()[0].points, (std::vector<QPointF>{{200, 200}, {200, 200}}));
    EXPECT_EQ(overlay.marking.history().size(), 1u);

    overlay.drag({300, 300}, {{310, 300}, {320, 305}});
    ASSERT_EQ(overlay.marking.marks().size(), 2u);
    // Four points come from a press and two moves: the start, the location of the first call, then
    // each move.
    EXPECT_EQ(overlay.marking.marks()[1].points,
              (std::vector<QPointF>{{300, 300}, {300, 300}, {310, 300}, {320, 305}}));
}

TEST(MarkingMarks, BeforeTheStillOrOutsideTheRegionAClickOnlyClearsTheSelection) {
    Overlay overlay(false);
    overlay.pick({100, 100, 400, 300});
    // With no still the press falls through to picking, and its empty rectangle is below the
    // smallest region, so the region stays.
    overlay.click({200, 200});
    EXPECT_TRUE(overlay.marking.marks().empty()) << "no still yet: nothing to draw on";
    EXPECT_EQ(overlay.marking.region(), QRectF(100, 100, 400, 300));

    overlay.pending[0].second.resolve(still({400, 300}));
    drainEvents();
    overlay.drag({200, 200}, {{250, 200}});
    overlay.click({225, 200});  // selects it
    ASSERT_EQ(overlay.marking.selected(), 0);
    // This point is outside the region and on no mark, so it begins a pick of no size; beginning
    // one is what clears the selection.
    overlay.click({700, 700});
    EXPECT_FALSE(overlay.marking.selected());
    EXPECT_EQ(overlay.marking.region(), QRectF(100, 100, 400, 300));
    EXPECT_EQ(overlay.marking.marks().size(), 1u);
    EXPECT_FALSE(overlay.marking.still().isNull());
}

TEST(MarkingMarks, AClickSelectsWithoutAnUndoStepAndAMoveAddsExactlyOne) {
    Overlay overlay;
    overlay.pick({0, 0, 600, 600});
    overlay.drag({100, 100}, {{200, 100}});
    overlay.drag({100, 300}, {{200, 300}});
    ASSERT_EQ(overlay.marking.history().size(), 2u);

    // Five points beside the stroke still counts as on it. The press adds an undo step and the
    // release takes it away again, so the count stays at 2.
    overlay.click({150, 105});
    EXPECT_EQ(overlay.marking.selected(), 0);
    EXPECT_EQ(overlay.marking.history().size(), 2u);

    const auto before = overlay.marking.marks();
    // Three drag calls make one undo step, because only the first one saves the marks. The steps
    // add up to (160, 120) - (150, 100) = (10, 20), which takes the first point from (100, 100) to
    // (110, 120).
    overlay.drag({150, 100}, {{151, 100}, {160, 120}});
    EXPECT_EQ(overlay.marking.history().size(), 3u);
    EXPECT_EQ(overlay.marking.marks()[0].points[0], QPointF(110, 120));
    EXPECT_EQ(overlay.marking.selected(), 0);

    overlay.marking.undo();
    EXPECT_EQ(overlay.marking.marks(), before);
    EXPECT_FALSE(overlay.marking.selected());
}

TEST(MarkingMarks, DeleteRemovesTheSelectedMarkAsOneUndoStep) {
    Overlay overlay;
    overlay.pick({0, 0, 600, 600});
    overlay.drag({100, 100}, {{200, 100}});
    overlay.drag({100, 300}, {{200, 300}});
    // Drawing clears the selection, so after two strokes there is nothing to delete.
    overlay.marking.deleteSelected();
    EXPECT_EQ(overlay.marking.marks().size(), 2u) << "nothing selected";
    overlay.click({150, 300});
    EXPECT_TRUE(overlay.marking.key(Qt::Key_Backspace, Qt::NoModifier));
    ASSERT_EQ(overlay.marking.marks().size(), 1u);
    EXPECT_EQ(overlay.marking.marks()[0].points[0], QPointF(100, 100));
    overlay.marking.undo();
    EXPECT_EQ(overlay.marking.marks().size(), 2u);
}

TEST(MarkingMarks, AHoverNamesNoMarkOnceTheMarksAreReplaced) {
    Overlay overlay;
    overlay.pick({0, 0, 600, 600});
    overlay.drag({100, 100}, {{200, 100}});
    // No hover call was made: dragEnded looks up the mark at the release point itself.
    EXPECT_EQ(overlay.marking.hovered(), 0) << "the stroke just drawn is under the pointer";
    overlay.marking.undo();
    EXPECT_FALSE(overlay.marking.hovered());
    overlay.drag({300, 300}, {{400, 300}});
    overlay.click({350, 300});
    // The click left mark 0 both selected and hovered, and deleting it has to clear the hover
    // without any pointer movement.
    overlay.marking.deleteSelected();
    EXPECT_FALSE(overlay.marking.hovered());
}

TEST(MarkingMarks, TheUndoHistoryIsCapped) {
    Overlay overlay;
    overlay.pick({0, 0, 600, 600});
    const int strokes = int(Marking::historyLimit) + 20;
    // The dots sit 30 points apart, 19 to a row, so that no click lands on an earlier dot and
    // selects it instead of drawing.
    for (int i = 0; i < strokes; ++i) overlay.click({10.0 + (i % 19) * 30, 10.0 + (i / 19) * 30});
    EXPECT_EQ(overlay.marking.history().size(), Marking::historyLimit);
    // With 70 strokes and 50 steps kept, fifty undos leave 20 strokes. The five extra calls find
    // an empty history and change nothing.
    for (std::size_t i = 0; i < Marking::historyLimit + 5; ++i) overlay.marking.undo();
    // The oldest steps went: undoing all that is kept leaves the strokes drawn before them.
    EXPECT_EQ(overlay.marking.marks().size(), 20u);
    EXPECT_TRUE(overlay.marking.history().empty());
}

TEST(MarkingKeys, EachKeyDoesWhatItsModifiersSay) {
    struct Case {
        const char* name;
        // The state before the key: whether a region was picked, whether its still has arrived,
        // and whether a dot with its undo step was drawn.
        bool region, still, history;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool swallowed;
        const char* effect;  // "take-all", "done", "undo", "cancel" or "none"
    };
    const Case cases[] = {
        {"Return with no region takes the whole screen",
         false,
         false,
         false,
         Qt::Key_Return,
         {},
         true,
         "take-all"},
        {"Enter too", false, false, false, Qt::Key_Enter, Qt::KeypadModifier, true, "take-all"},
        {"Return before the still changes nothing", true, false, false, Qt::Key_Return, {}, true, "none"},
        {"Return with the still is Done", true, true, false, Qt::Key_Return, {}, true, "done"},
        {"Shift-Return passes", true, true, false, Qt::Key_Return, Qt::ShiftModifier, false, "none"},
        {"Escape with anything cancels", true, true, false, Qt::Key_Escape, Qt::ControlModifier, true,
         "cancel"},
        {"Ctrl-Z with no history is swallowed", true, true, false, Qt::Key_Z, Qt::ControlModifier, true,
         "none"},
        {"Ctrl-Z undoes", true, true, true, Qt::Key_Z, Qt::ControlModifier, true, "undo"},
        {"Ctrl-Shift-Z passes", true, true, true, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false,
         "none"},
        {"a plain Z passes", true, true, true, Qt::Key_Z, {}, false, "none"},
        {"Delete with Alt passes", true, true, true, Qt::Key_Delete, Qt::AltModifier, false, "none"},
        {"another key passes", true, true, true, Qt::Key_A, {}, false, "none"},
    };
    for (const auto& c : cases) {
        // Without `still` the grab is left waiting, which gives a region that cannot be finished
        // yet.
        Overlay overlay(c.still);
        if (c.region) overlay.pick({100, 100, 200, 200});
        if (c.history) overlay.click({150, 150});
        // These are copies, since the key may change what the accessors refer to.
        const auto marks = overlay.marking.marks();
        const auto region = overlay.marking.region();
        EXPECT_EQ(overlay.marking.key(c.key, c.modifiers), c.swallowed) << c.name;
        drainEvents();
        const std::string effect = c.effect;
        if (effect == "take-all") {
            EXPECT_EQ(overlay.marking.region(), QRectF(0, 0, 1000, 800)) << c.name;
        } else {
            EXPECT_EQ(overlay.marking.region(), region) << c.name;
        }
        // Done and cancel both call finish once; only done passes a value, which the next line
        // checks.
        EXPECT_EQ(overlay.finishes, effect == "done" || effect == "cancel" ? 1 : 0) << c.name;
        EXPECT_EQ(overlay.finished.has_value(), effect == "done") << c.name;
        EXPECT_EQ(overlay.marking.marks().size(), marks.size() - (effect == "undo" ? 1 : 0)) << c.name;
    }
}

TEST(MarkingDone, HandsBackTheStillWithItsMarksAndTheRegion) {
    Overlay overlay;
    overlay.pick({100, 100, 200, 100});
    overlay.marking.done();
    ASSERT_EQ(overlay.finishes, 1);
    ASSERT_TRUE(overlay.finished);
    EXPECT_EQ(overlay.finished->region, QRectF(100, 100, 200, 100));
    EXPECT_EQ(overlay.finished->image.size(), QSize(200, 100));

    // Before the still arrives finish must not be called at all, not even with an empty result, as
    // that would read as a cancel.
    Overlay before(false);
    before.pick({100, 100, 200, 100});
    before.marking.done();
    EXPECT_EQ(before.finishes, 0) << "no still yet";
}

TEST(MarkingDamage, ADrawnPieceOfStrokeRedrawsOnlyAroundItself) {
    Overlay overlay;
    overlay.pick({0, 0, 1000, 800});
    std::vector<QRectF> damage;
    QObject::connect(&overlay.marking, &Marking::changed, [&](QRectF rect) { damage.push_back(rect); });
    overlay.marking.dragChanged({100, 100}, {100, 100});
    // The press redraws everything once, so its signals are dropped and only the next piece is
    // measured.
    damage.clear();
    overlay.marking.dragChanged({100, 100}, {110, 104});
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_FALSE(damage[0].isNull());
    EXPECT_TRUE(damage[0].contains(QRectF(100, 100, 10, 4)));
    // The piece is 10 by 4 and gets 6 points on each side, which makes 22 by 16, far below the
    // region's 1000 by 800.
    EXPECT_LE(damage[0].width(), 30);
    EXPECT_LE(damage[0].height(), 30);
}

TEST(MarkingChrome, TheToolbarsAndLabelStayOnScreenAndClearOfTheNotch) {
    const QSizeF screen(1440, 900);
    EXPECT_EQ(fullScreenBarCentre(screen), QPointF(720, 852));
    EXPECT_EQ(sizeLabelCentre({100, 100, 200, 100}, screen), QPointF(300, 220));
    // Both limits apply here: the right edge 1440 is held to 1440 - 50, and 900 + 20 is held to
    // 900 - 14.
    EXPECT_EQ(sizeLabelCentre({1300, 800, 140, 100}, screen), QPointF(1390, 886));
    struct Case {
        const char* name;
        QRectF region;
        double notch;
        QPointF centre;
    };
    // In the notch case the bottom at 860 leaves no room below, and above it 80 - 48 = 32 is not
    // more than 32 + 8, so the bar goes inside at 860 - 32 = 828. The last two cases have centres
    // at 25 and 1420, which are held to 120 and 1320.
    const Case cases[] = {
        {"below the region", {100, 100, 400, 300}, 0, {300, 424}},
        {"above when the bottom is 48 or less from the screen's", {100, 400, 400, 452}, 0, {300, 376}},
        {"inside when neither fits", {100, 50, 400, 802}, 0, {300, 820}},
        {"inside when above would reach the notch", {100, 80, 400, 780}, 32, {300, 828}},
        {"far left keeps 120 points", {0, 100, 50, 50}, 0, {120, 174}},
        {"far right keeps 120 points", {1400, 100, 40, 50}, 0, {1320, 174}},
    };
    for (const auto& c : cases) EXPECT_EQ(regionBarCentre(c.region, screen, c.notch), c.centre) << c.name;
}

}  // namespace
}  // namespace island::capture
