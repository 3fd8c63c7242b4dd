// Drawing on the screen while dictating, on a fake desktop and a Composer against a scripted server.
#include "island/capture/annotation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include "island/capture/fake_capture_desktop.h"
#include "island/composer/composer_fixture.h"
#include "island/shell/capture_hand_off.h"
#include "island/testing/pump.h"

namespace island::capture {
namespace {

using std::chrono::milliseconds;

// Sends the event straight to the window, so no real pointer or grab is involved. A move names no
// button of its own but reports the left one as held, and a release reports none held, as Qt does.
void mouse(QWidget* window, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, window->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Runs an Annotation on a fake desktop, with its rows in a real Composer and its time from the
// fixture's clock. Tests draw with stroke(), advance the clock past the rest and the settle time,
// and then pump events until the file is back from its worker.
class AnnotationTest : public ComposerTest {
  protected:
    void SetUp() override {
        // The base comes first, since make() takes its rows from the composer.
        ComposerTest::SetUp();
        start();
        server.on("transcription_level", Answer::ok(0.1));
        // The fake picture is as large as the primary screen, so the expected crops can be given
        // in screen points.
        const QRect geometry = QGuiApplication::primaryScreen()->geometry();
        desktop.screen = QImage(geometry.size(), QImage::Format_RGB32);
        desktop.screen.fill(QColor(30, 160, 90));
        annotation = make();
        ASSERT_TRUE(annotation);
    }
    void TearDown() override {
        // The destructor may still remove a row from the draft, so the annotation goes while the
        // composer stands.
        annotation.reset();
        settle();
        ComposerTest::TearDown();
    }
    std::unique_ptr<Annotation> make() {
        const ShotRows rows =
            CaptureHandOff::rowsOf({composer->islandPart(), composer->draftPart(), composer->voicePart()});
        return Annotation::make(
            {rows, desktop, clock, ShotFolder(root.path() + "/shots"), [this](Shot shot) -> QCoro::Task<> {
                 // Finishes at once, so a take passes the landing without waiting and its shot can
                 // be counted here.
                 landed.push_back(shot);
                 co_return;
             }});
    }
    void record() {
        server.on("start_transcription", Answer::null());
        finish(composer->toggleDictation());
        ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    }
    // A stroke with Shift alone held through it.
    void stroke(QPointF from, QPointF to) {
        // Leaves a mark of four points: two from the press, then the middle and the end. The
        // release adds none, but starts the rest.
        annotation->setArmed(true);
        QWidget* canvas = annotation->canvas();
        mouse(canvas, QEvent::MouseButtonPress, from);
        mouse(canvas, QEvent::MouseMove, (from + to) / 2);
        mouse(canvas, QEvent::MouseMove, to);
        mouse(canvas, QEvent::MouseButtonRelease, to);
        annotation->setArmed(false);
    }
    // Lets the written files come back from the worker thread.
    void written(std::size_t rows) {
        // The write happens on a worker thread that the fake clock does not drive, so real events
        // are pumped until the rows have their files.
        ASSERT_TRUE(pumpUntil([&] {
            std::size_t filled = 0;
            for (const auto& row : composer->draftPart().rows()) filled += row.file ? 1 : 0;
            return filled == rows;
        }));
        settle();
    }
    std::vector<Row> pending() const {
        std::vector<Row> rows;
        for (const auto& row : composer->draftPart().rows()) {
            if (row.pending) rows.push_back(row);
        }
        return rows;
    }
    bool clickThrough() const {
        QWindow* window = annotation->canvas()->windowHandle();
        // A hidden canvas cannot catch a click either, so it counts as click-through.
        return !annotation->canvas()->isVisible() ||
               (window && window->flags().testFlag(Qt::WindowTransparentForInput));
    }

    QTemporaryDir root;
    FakeCaptureDesktop desktop;
    std::unique_ptr<Annotation> annotation;
    std::vector<Shot> landed;
};

TEST_F(AnnotationTest, ShiftAloneTakesThePointerAndAStrokeBecomesAScreenshotRowAfterItsRest) {
    // Turned on so that the first stroke can be seen to turn it off, through the rows' drew().
    composer->voicePart().setDrawHint(true);
    EXPECT_TRUE(clickThrough());
    annotation->setArmed(true);
    EXPECT_TRUE(annotation->pointerHeld());
    EXPECT_FALSE(clickThrough());
    annotation->setArmed(false);
    EXPECT_FALSE(annotation->pointerHeld());
    EXPECT_TRUE(clickThrough());

    stroke({300, 200}, {340, 230});
    settle();
    EXPECT_FALSE(composer->voicePart().drawHint());
    ASSERT_EQ(pending().size(), 1u) << "reserved at the first stroke";
    EXPECT_EQ(annotation->marks().size(), 1u);
    EXPECT_TRUE(clickThrough());

    // One millisecond short of the rest nothing is taken; the next one starts the take, which then
    // waits out the settle time with the canvas hidden.
    clock.advance(Annotation::rest - milliseconds(1));
    EXPECT_TRUE(desktop.grabbed.empty());
    clock.advance(milliseconds(1));
    clock.advance(Annotation::settle);
    written(1);
    ASSERT_EQ(desktop.grabbed.size(), 1u);
    // The stroke's points grown by 4, then by 160, within the screen.
    EXPECT_EQ(desktop.grabbed[0], QRect(136, 36, 368, 358));
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    const QString path = QString::fromStdString(*composer->draftPart().rows()[0].file);
    EXPECT_EQ(QImage(path).size(), QSize(368, 358));
    EXPECT_TRUE(annotation->marks().empty()) << "the strokes leave the canvas";
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].frame,
              QRectF(136, 36, 368, 358).translated(QGuiApplication::primaryScreen()->geometry().topLeft()));
    EXPECT_TRUE(server.calls("cut_transcription").empty()) << "not recording: no cut";
}

TEST_F(AnnotationTest, StrokesLessThanTheRestApartMakeOneScreenshot) {
    stroke({100, 100}, {120, 110});
    clock.advance(milliseconds(1000));
    stroke({400, 300}, {420, 310});
    // 2000 ms is past the rest of 1500 ms, so the third stroke finds the first burst taken and
    // reserves a row of its own.
    clock.advance(milliseconds(2000));
    stroke({200, 400}, {220, 410});
    clock.advance(Annotation::rest + Annotation::settle);
    written(2);
    ASSERT_EQ(desktop.grabbed.size(), 2u);
    // The strokes span x 100 to 420 and y 100 to 310. Growing them by 164 gives -64 to 584 and -64
    // to 474, and the screen's edge cuts both at 0.
    EXPECT_EQ(desktop.grabbed[0], QRect(0, 0, 584, 474))
        << "both strokes of the first burst, cut at the screen's edge";
    EXPECT_EQ(composer->draftPart().rows().size(), 2u);
}

// A stroke begun within the rest after the last one holds the screenshot back for as long as it is drawn,
// however long past that rest: the burst is taken whole, once, a rest after its last stroke ends.
TEST_F(AnnotationTest, AStrokeBegunDuringTheRestHoldsTheScreenshotUntilItEnds) {
    stroke({100, 100}, {120, 110});
    clock.advance(milliseconds(1000));
    annotation->setArmed(true);
    QWidget* canvas = annotation->canvas();
    mouse(canvas, QEvent::MouseButtonPress, {400, 300});
    // 2000 ms have now passed since the first stroke ended, so its timer would have fired had the
    // second press not cancelled it.
    clock.advance(milliseconds(1000) + Annotation::settle);
    settle();
    EXPECT_TRUE(desktop.grabbed.empty()) << "nothing taken while the second stroke is drawn";
    mouse(canvas, QEvent::MouseMove, {420, 310});
    mouse(canvas, QEvent::MouseButtonRelease, {420, 310});
    annotation->setArmed(false);
    // The rest starts over at this release and is measured to the millisecond, as the first
    // stroke's timer no longer counts.
    clock.advance(Annotation::rest - milliseconds(1));
    settle();
    EXPECT_TRUE(desktop.grabbed.empty());
    clock.advance(milliseconds(1) + Annotation::settle);
    written(1);
    ASSERT_EQ(desktop.grabbed.size(), 1u);
    EXPECT_EQ(desktop.grabbed[0], QRect(0, 0, 584, 474)) << "both strokes";
    EXPECT_EQ(composer->draftPart().rows().size(), 1u);
}

TEST_F(AnnotationTest, EndingTakesAWaitingBurstAtOnceAndRemovesTheCanvas) {
    stroke({20, 300}, {60, 320});
    // Less than the rest, so the burst is still waiting when end() is called.
    clock.advance(milliseconds(500));
    bool ended = false;
    // Spawned instead of awaited, because end() waits for the settle time and the clock moves only
    // when the test advances it.
    spawn([&]() -> QCoro::Task<> {
        co_await annotation->end();
        ended = true;
    });
    settle();
    clock.advance(Annotation::settle);
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    ASSERT_EQ(desktop.grabbed.size(), 1u);
    // 20 less the 4 of the bounds and the 160 of the margin is -144, which is cut to 0.
    EXPECT_EQ(desktop.grabbed[0].x(), 0) << "a stroke 20 points from the left edge";
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_TRUE(composer->draftPart().rows()[0].file);
    EXPECT_FALSE(annotation->canvas()->isVisible());
    annotation->setArmed(true);
    EXPECT_FALSE(annotation->pointerHeld()) << "an ended canvas never takes the pointer again";
}

TEST_F(AnnotationTest, EndingWithoutStrokesTakesNothing) {
    bool ended = false;
    spawn([&]() -> QCoro::Task<> {
        co_await annotation->end();
        ended = true;
    });
    settle();
    // With no burst there is nothing to wait for, so end() finishes without the clock being
    // advanced.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(desktop.grabbed.empty());
    EXPECT_TRUE(composer->draftPart().rows().empty());
}

TEST_F(AnnotationTest, LetGoWithoutItsEndItRemovesItsReservedRowAndStopsItsTimer) {
    stroke({300, 200}, {340, 230});
    settle();
    ASSERT_EQ(pending().size(), 1u);
    annotation.reset();
    EXPECT_TRUE(composer->draftPart().rows().empty()) << "no pending row left to block sending";
    // Twice the rest, so a timer that outlived the annotation would have fired by now.
    clock.advance(Annotation::rest * 2);
    EXPECT_TRUE(desktop.grabbed.empty());
}

TEST_F(AnnotationTest, WhileRecordingTheWordsSoFarLandBeforeTheScreenshot) {
    record();
    // The held answer keeps the cut open, so the order of words and screenshot depends on the take
    // and not on a quick reply.
    server.on("cut_transcription", Answer::hold());
    stroke({300, 200}, {340, 230});
    settle();
    ASSERT_EQ(server.calls("cut_transcription").size(), 1u);
    clock.advance(Annotation::rest + Annotation::settle);
    // The shot is written and lands while the cut is still open; only filling the row waits for
    // it.
    ASSERT_TRUE(pumpUntil([&] { return landed.size() == 1; }));
    settle();
    ASSERT_EQ(pending().size(), 1u) << "the screenshot waits for the words before it";
    server.reply(server.calls("cut_transcription")[0],
                 Answer::ok(QJsonObject{{"kind", "text"}, {"value", "look"}}));
    settle();
    // The words take the place before the reserved row, so the text comes first and the screenshot
    // second.
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "look");
    EXPECT_TRUE(composer->draftPart().rows()[1].file);
}

TEST_F(AnnotationTest, ReleasingShiftMidStrokeKeepsThePointerUntilTheStrokeEnds) {
    annotation->setArmed(true);
    QWidget* canvas = annotation->canvas();
    mouse(canvas, QEvent::MouseButtonPress, {100, 100});
    // armed_ goes false here, but drawing_ still holds the pointer; the release then lets it go.
    annotation->setArmed(false);
    EXPECT_TRUE(annotation->pointerHeld());
    mouse(canvas, QEvent::MouseMove, {150, 120});
    mouse(canvas, QEvent::MouseButtonRelease, {150, 120});
    EXPECT_FALSE(annotation->pointerHeld());
    EXPECT_TRUE(clickThrough());
    ASSERT_EQ(annotation->marks().size(), 1u);
    // The press counts twice and the single move once; the release adds no point.
    EXPECT_EQ(annotation->marks()[0].points.size(), 3u);
}

TEST_F(AnnotationTest, AFailedGrabRemovesTheRowQuietlyAndAFailedWriteSaysWhy) {
    // A null picture makes the grab fail, and the take then removes its row without setting a
    // problem.
    desktop.screen = QImage();
    stroke({300, 200}, {340, 230});
    clock.advance(Annotation::rest + Annotation::settle);
    settle();
    EXPECT_TRUE(composer->draftPart().rows().empty());
    EXPECT_FALSE(composer->islandPart().notice());

    // With a picture again, the take gets as far as the write and fails there.
    desktop.screen = QImage(100, 100, QImage::Format_RGB32);
    desktop.screen.fill(Qt::white);
    QDir().mkpath(root.path() + "/shots");
    // Others may read and enter the folder, which is what makes saveShot refuse it.
    QFile::setPermissions(root.path() + "/shots", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther);
    stroke({30, 20}, {40, 30});
    clock.advance(Annotation::rest + Annotation::settle);
    // The refusal comes back through the awaited save, so events are pumped until the notice
    // appears.
    ASSERT_TRUE(pumpUntil([&] { return composer->islandPart().notice().has_value(); }));
    EXPECT_TRUE(composer->draftPart().rows().empty());
    EXPECT_NE(composer->islandPart().notice()->find("not a private folder"), std::string::npos);
}

TEST_F(AnnotationTest, AStrokeWhileAnEarlierTakeWaitsStartsANewBurstAndLeavesTheEarlierMarks) {
    record();
    server.on("cut_transcription", Answer::hold());
    stroke({100, 100}, {120, 110});
    clock.advance(Annotation::rest + Annotation::settle);
    // A take forgets its marks before it lands the shot, so the first stroke has left the canvas
    // here while its row still waits for the cut.
    ASSERT_TRUE(pumpUntil([&] { return landed.size() == 1; }));
    stroke({500, 400}, {520, 410});
    settle();
    // The first moment went with its take, so the second stroke reserved a second row.
    EXPECT_EQ(pending().size(), 2u);
    clock.advance(Annotation::rest + Annotation::settle);
    ASSERT_TRUE(pumpUntil([&] { return landed.size() == 2; }));
    // The stroke from (500, 400) to (520, 410) grows by 164 on each side, to x 336 to 684 and y
    // 236 to 574.
    EXPECT_EQ(desktop.grabbed[1], QRect(336, 236, 348, 338)) << "only the new burst's stroke";
    // Each burst made its own cut, and each row stays pending until its cut is answered. An empty
    // answer adds no text row, so two screenshot rows remain.
    for (const auto& call : server.calls("cut_transcription")) {
        server.reply(call, Answer::ok(QJsonObject{{"kind", "empty"}}));
    }
    settle();
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(composer->draftPart().rows().size(), 2u);
}

TEST_F(AnnotationTest, WithoutAScreenThereIsNoCanvas) {
    // SetUp made its annotation while there was a screen; this second make() finds none under the
    // pointer and returns null.
    desktop.hasScreen = false;
    EXPECT_FALSE(make());
}

}  // namespace
}  // namespace island::capture
