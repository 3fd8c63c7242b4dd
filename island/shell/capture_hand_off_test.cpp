// The capture hand-off on a Composer and a scripted local server, with a capture the test finishes.
#include "island/shell/capture_hand_off.h"

#include "island/composer/composer_fixture.h"
#include "island/support/deferred.h"
#include "island/support/spawn.h"
#include "island/ui/transaction.h"

using ::testing::ElementsAre;

namespace island {
namespace {

// A capture that stays running until the test resolves `result`, and whose flights finish at once,
// leaving only a record of the path and the target point.
class FakeCapture final : public Capture {
  public:
    QCoro::Task<Outcome> run() override {
        ++runs;
        // Awaits a copy of `result` that shares its outcome, so a test can resolve the member
        // after the run has begun.
        co_return co_await Deferred<Outcome>(result);
    }
    QCoro::Task<> fly(const Shot& shot, QPointF target) override {
        flights.push_back({shot.path, target});
        co_return;
    }
    int runs = 0;
    Deferred<Outcome> result;
    std::vector<std::pair<std::string, QPointF>> flights;
};

// Logs each call to a list that the fixture owns, because the last entry, "gone", is written by
// the destructor and read after the overlay no longer exists.
class FakeOverlay final : public DrawingOverlay {
  public:
    explicit FakeOverlay(std::vector<std::string>& log) : log_(log) {}
    ~FakeOverlay() override { log_.push_back("gone"); }
    void setArmed(bool alone) override { log_.push_back(alone ? "armed" : "disarmed"); }
    QCoro::Task<> end() override {
        log_.push_back("end");
        if (hold) co_await Deferred<>(ended);
        log_.push_back("ended");
    }
    // Whether its end waits for `ended`.
    bool hold = false;
    Deferred<> ended;

  private:
    std::vector<std::string>& log_;
};

class CaptureHandOffTest : public ComposerTest {
  protected:
    void SetUp() override {
        ComposerTest::SetUp();
        start();
        server.on("transcription_level", Answer::ok(0.1));
        // The hand-off keeps references to the composer's parts, so the composer has to exist by
        // now. The shell's callbacks only record, which lets the tests compare order and levels;
        // hiding is counted in `hides` and so does not appear in `steps`.
        handOff = std::make_unique<CaptureHandOff>(
            CaptureHandOff::Parts{composer->islandPart(), composer->draftPart(), composer->voicePart()},
            capture,
            CaptureHandOff::Shell{
                .show = [this] { steps.push_back("show"); },
                .hide = [this] { ++hides; },
                .place = [this] { steps.push_back("place"); },
                .takeKeys = [this] { steps.push_back("keys"); },
                .setLevel = [this](int level) { levels.push_back(level); },
                .panelFrame = [] { return QRectF(676, 0, 568, 680); },
                .capturingChanged = [this](bool on) { steps.push_back(on ? "started" : "ended"); },
                .annotate = [this](ShotRows rows, std::function<QCoro::Task<>(Shot)> land)
                    -> std::unique_ptr<DrawingOverlay> {
                    // Stands for a shell with no screen to draw on: the hand-off then gets no
                    // overlay.
                    if (!screen) return nullptr;
                    // Kept so that a test can call the row callbacks and the landing itself, as a
                    // real overlay would.
                    this->rows = std::move(rows);
                    this->land = std::move(land);
                    auto made = std::make_unique<FakeOverlay>(overlayLog);
                    overlay = made.get();
                    return made;
                },
            });
    }
    void TearDown() override {
        // Goes before the base fixture tears down, since the hand-off refers to the composer's
        // parts.
        handOff.reset();
        ComposerTest::TearDown();
    }
    // Brings dictation to recording. The assertion inside ends only this helper when it fails, not
    // the test that called it.
    void record() {
        server.on("start_transcription", Answer::null());
        finish(composer->toggleDictation());
        ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    }
    Shot shot(const std::string& path) { return {path, QImage(), QRectF(0, 0, 10, 10)}; }

    FakeCapture capture;
    bool screen = true;
    // Not owned: the hand-off holds the overlay, so this pointer is good only until "gone" is
    // logged.
    FakeOverlay* overlay = nullptr;
    std::vector<std::string> overlayLog;
    ShotRows rows;
    std::function<QCoro::Task<>(Shot)> land;
    std::unique_ptr<CaptureHandOff> handOff;
    std::vector<std::string> steps;
    std::vector<int> levels;
};

TEST_F(CaptureHandOffTest, TheShownIslandHidesForTheCaptureAndTheShotFillsTheRow) {
    composer->setShown(true);
    composer->setRows({Row::typed("look")});
    // How the change that gives the reserved row its file is to be shown.
    std::optional<std::optional<ui::Animation>> filledWith;
    // The transaction has to be read inside the signal, because the fill runs within
    // `withAnimation`. The outer optional of `filledWith` says whether the filled row was seen,
    // the inner one whether an animation came with it; only the first sighting is kept.
    QObject::connect(&composer->draftPart(), &ComposerPart::changed, [&] {
        const bool filled =
            std::any_of(composer->draftPart().rows().begin(), composer->draftPart().rows().end(),
                        [](const Row& row) { return row.file == "/tmp/shot.png"; });
        if (!filled || filledWith) return;
        const ui::Transaction* now = ui::currentTransaction();
        filledWith = now ? now->animation : std::nullopt;
    });
    handOff->capture();
    settle();
    EXPECT_TRUE(composer->draftPart().capturing());
    EXPECT_EQ(hides, 1);
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_TRUE(composer->draftPart().rows()[1].pending) << "the reserved row";

    // Returns at the `capturing()` check, before a row is reserved, so both the run count and the
    // row count stay as they were.
    handOff->capture();  // a second one while it runs
    settle();
    EXPECT_EQ(capture.runs, 1);
    EXPECT_EQ(composer->draftPart().rows().size(), 2u);

    capture.result.resolve({shot("/tmp/shot.png"), std::nullopt});
    settle();
    EXPECT_THAT(steps, ElementsAre("started", "show", "ended"));
    ASSERT_EQ(capture.flights.size(), 1u);
    EXPECT_EQ(capture.flights[0].first, "/tmp/shot.png");
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_FALSE(composer->draftPart().rows()[1].pending);
    EXPECT_EQ(composer->draftPart().rows()[1].file, "/tmp/shot.png");
    EXPECT_FALSE(composer->draftPart().capturing());
    // Dictation was idle, so the hand-off had no words to cut and resolved its wait at once.
    EXPECT_TRUE(server.calls("cut_transcription").empty());
    // The shot's tile springs into its place.
    ASSERT_TRUE(filledWith);
    EXPECT_EQ(*filledWith, ui::Animation::spring(0.4, 0.5));
}

TEST_F(CaptureHandOffTest, ACancelledOrFailedCaptureLeavesTheDraftAsItWas) {
    struct Case {
        std::optional<std::string> failure;
        std::optional<std::string> notice;
    };
    // The first case is a cancelled capture, with neither shot nor failure; the second carries a
    // failure, whose text becomes the notice.
    for (const Case& c :
         {Case{std::nullopt, std::nullopt}, Case{"No display to capture.", "No display to capture."}}) {
        composer->setRows({Row::typed("kept")});
        composer->setNotice(std::nullopt);
        // A fresh result for each pass: the one resolved in the pass before would end the new
        // capture immediately.
        capture.result = {};
        steps.clear();
        handOff->capture();
        settle();
        capture.result.resolve({std::nullopt, c.failure});
        settle();
        // Two rows while the capture ran, one now: filling the reserved row with no path takes it
        // out again.
        ASSERT_EQ(composer->draftPart().rows().size(), 1u);
        EXPECT_EQ(composer->draftPart().rows()[0].text, "kept");
        EXPECT_EQ(composer->islandPart().notice(), c.notice);
        EXPECT_THAT(steps, ElementsAre("started", "place", "ended")) << "hidden: placed, not shown";
        EXPECT_FALSE(composer->draftPart().capturing());
    }
}

TEST_F(CaptureHandOffTest, WhileRecordingTheWordsSoFarLandBeforeTheScreenshot) {
    record();
    composer->setShown(true);
    // Holding the answer keeps the cut open past the end of the capture, which separates the two
    // things the fill waits for.
    server.on("cut_transcription", Answer::hold());
    handOff->capture();
    settle();
    EXPECT_EQ(hides, 0) << "the island stays up above the overlay";
    EXPECT_THAT(levels, ElementsAre(CaptureHandOff::aboveOverlay));
    // The cut is asked for when the capture starts, not when it ends.
    ASSERT_EQ(server.calls("cut_transcription").size(), 1u);

    capture.result.resolve({shot("/tmp/shot.png"), std::nullopt});
    settle();
    // The island was never hidden, so it takes the keys back instead of being shown. "ended" is
    // absent because the hand-off still waits for the cut.
    EXPECT_THAT(steps, ElementsAre("started", "keys"));
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_TRUE(composer->draftPart().rows()[0].pending) << "the screenshot waits for the words before it";
    EXPECT_TRUE(composer->draftPart().capturing());

    server.reply(server.calls("cut_transcription")[0],
                 Answer::ok(QJsonObject{{"kind", "text"}, {"value", "spoken"}}));
    settle();
    EXPECT_THAT(steps, ElementsAre("started", "keys", "ended"));
    // The cut put its words ahead of the reserved row, and only then was that row filled, giving
    // "spoken" first and the file second.
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "spoken");
    EXPECT_EQ(composer->draftPart().rows()[1].file, "/tmp/shot.png");
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::recording);
    EXPECT_EQ(levels.back(), CaptureHandOff::normalLevel);
}

TEST_F(CaptureHandOffTest, NoCaptureWhileDictationStartsOrTranscribes) {
    // The unanswered request keeps dictation in `starting`, where `capture()` returns before it
    // reserves a row or marks the draft as capturing.
    server.on("start_transcription", Answer::hold());
    begin(composer->toggleDictation());
    ASSERT_EQ(composer->voicePart().dictation(), Dictation::starting);
    handOff->capture();
    settle();
    EXPECT_EQ(capture.runs, 0);
    EXPECT_TRUE(composer->draftPart().rows().empty());
    EXPECT_FALSE(composer->draftPart().capturing());
}

TEST_F(CaptureHandOffTest, TheDrawingOverlayLivesFromRecordingToItsEndWithTheIslandAboveIt) {
    handOff->shiftAlone(true);  // nothing to arm yet
    handOff->startAnnotation();
    ASSERT_TRUE(handOff->annotating());
    EXPECT_THAT(levels, ElementsAre(CaptureHandOff::overOverlay));
    // Returns early because an overlay exists.
    handOff->startAnnotation();  // one at a time
    handOff->shiftAlone(true);
    handOff->shiftAlone(false);

    // A shot of the drawing flies to the island.
    spawn([this]() -> QCoro::Task<> { co_await land(shot("/tmp/drawn.png")); });
    settle();
    ASSERT_EQ(capture.flights.size(), 1u);
    // x is the panel's middle, 676 + 568 / 2 = 960. y is 0 because the hidden island at the notch
    // takes the panel's top plus half the notch height, here zero.
    EXPECT_EQ(capture.flights[0].second, QPointF(960, 0));

    // Set before `endAnnotation`, since `end()` reads it when it runs.
    overlay->hold = true;
    handOff->endAnnotation();
    // The hand-off lets go of the overlay at once, while the coroutine running `end()` still owns
    // it; that is why `overlay` can be used below.
    EXPECT_FALSE(handOff->annotating());
    EXPECT_EQ(levels.back(), CaptureHandOff::normalLevel);
    settle();
    EXPECT_THAT(overlayLog, ElementsAre("armed", "disarmed", "end"));
    overlay->ended.resolve();
    settle();
    EXPECT_THAT(overlayLog, ElementsAre("armed", "disarmed", "end", "ended", "gone"))
        << "kept until its end has run";
}

TEST_F(CaptureHandOffTest, ACaptureDuringTheDrawingKeepsTheIslandAboveTheDrawingAfterIt) {
    record();
    server.on("cut_transcription", Answer::ok(QJsonObject{{"kind", "empty"}}));
    handOff->startAnnotation();
    handOff->capture();
    settle();
    // The capture moves the island from 1001 to 1000, its level while a recording's capture runs.
    EXPECT_THAT(levels, ElementsAre(CaptureHandOff::overOverlay, CaptureHandOff::aboveOverlay));
    // With a capture running, `endAnnotation` leaves the level alone; setting 25 here would drop
    // the island from its capture level too early. The capture works out the resting level when it
    // finishes, and by then no overlay is left, so it is 25.
    handOff->endAnnotation();  // recording stops while the capture runs
    EXPECT_EQ(levels.back(), CaptureHandOff::aboveOverlay) << "the capture puts it back itself";
    capture.result.resolve({std::nullopt, std::nullopt});
    settle();
    EXPECT_EQ(levels.back(), CaptureHandOff::normalLevel);
}

TEST_F(CaptureHandOffTest, TheDrawingsShotsLandInTheDraft) {
    record();
    composer->voicePart().setDrawHint(true);
    handOff->startAnnotation();
    ASSERT_TRUE(handOff->annotating());

    rows.drew();
    EXPECT_FALSE(composer->voicePart().drawHint());
    // Reserved before the cut, because the cut needs the row that its words must precede.
    const QUuid row = rows.reserve();
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_TRUE(composer->draftPart().rows()[0].pending);
    server.on("cut_transcription", Answer::ok(QJsonObject{{"kind", "text"}, {"value", "spoken"}}));
    EXPECT_TRUE(finish(rows.cutBefore(row)));
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "spoken") << "the words so far go before the shot";
    rows.fill(row, "/tmp/drawn.png");
    EXPECT_EQ(composer->draftPart().rows()[1].file, "/tmp/drawn.png");
    rows.tell("Could not draw the marks into the screenshot.");
    EXPECT_EQ(composer->islandPart().notice(), "Could not draw the marks into the screenshot.");

    // Once dictation stopped there is nothing to cut; a shot with no file leaves no row.
    server.on("cancel_transcription", Answer::null());
    finish(composer->cancelDictation());
    ASSERT_EQ(composer->voicePart().dictation(), Dictation::idle);
    const QUuid late = rows.reserve();
    // The dictation state is looked at when the cut is asked for: idle now, so it completes
    // without a call and the count stays at one.
    EXPECT_TRUE(finish(rows.cutBefore(late)));
    EXPECT_EQ(server.calls("cut_transcription").size(), 1u);
    rows.fill(late, std::nullopt);
    // The late row was the third; filling it with no path removed it.
    EXPECT_EQ(composer->draftPart().rows().size(), 2u);
}

TEST_F(CaptureHandOffTest, WithoutAScreenToDrawOnThereIsNoOverlayAndTheLevelStays) {
    screen = false;
    handOff->startAnnotation();
    EXPECT_FALSE(handOff->annotating());
    EXPECT_TRUE(levels.empty());
    // Nothing to end, so it returns before touching the level.
    handOff->endAnnotation();
    EXPECT_TRUE(levels.empty());
}

TEST(FlyTarget, IntoTheCardOrToTheHiddenIslandsEdge) {
    const QRectF panel(676, 0, 568, 680);
    // At the notch, a shown island gives 0 + 32 + 40 = 72, a hidden one half the notch height, 16.
    // At the bottom, a shown island gives 680 - 12 - 60 = 608, a hidden one 680 - 12 = 668.
    EXPECT_EQ(flyTarget(panel, Placement::notch, true, 32), QPointF(960, 72));
    EXPECT_EQ(flyTarget(panel, Placement::notch, false, 32), QPointF(960, 16));
    EXPECT_EQ(flyTarget(panel, Placement::bottom, true, 0), QPointF(960, 680 - 72));
    EXPECT_EQ(flyTarget(panel, Placement::bottom, false, 0), QPointF(960, 680 - 12));
}

}  // namespace
}  // namespace island
