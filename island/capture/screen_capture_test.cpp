// The capture with its overlay on a fake desktop: what is written, what the user gets back, and where the
// keyboard goes.
#include "island/capture/screen_capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include "island/capture/fake_capture_desktop.h"
#include "island/testing/pump.h"

namespace island::capture {
namespace {

// Keeps the cues in the order played, so a test can check that the shutter sounded just once.
class RecordedSounds final : public Sounds {
  public:
    void play(Cue cue) override { played.push_back(cue); }
    void keepAwake(bool) override {}
    std::vector<Cue> played;
};

// Sent straight to the window and handled before the call returns, so the tests need no real
// keyboard focus.
void key(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window, &press);
}

// Follows Qt's own reporting: a move names no button as its cause, and a release no longer counts
// the left button among those held.
void sendMouse(QWidget* window, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, window->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Passes through the midpoint, so the overlay sees movement on the way and not just a jump to the
// end.
void drag(QWidget* window, QPointF from, QPointF to) {
    sendMouse(window, QEvent::MouseButtonPress, from);
    sendMouse(window, QEvent::MouseMove, (from + to) / 2);
    sendMouse(window, QEvent::MouseMove, to);
    sendMouse(window, QEvent::MouseButtonRelease, to);
}

// Runs a capture against a fake desktop, a clock moved by hand and a temporary folder. A test
// calls `start`, drives the overlay with keys and drags, then waits in `ended` until `outcome` is
// filled. `steps` records the order in which the panels were called.
class ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QRect geometry = QGuiApplication::primaryScreen()->geometry();
        // As large as the screen's geometry, so the ratio in `run` is 1 and a region of 160 by 120
        // points gives a file of 160 by 120 pixels.
        desktop.screen = QImage(geometry.size(), QImage::Format_RGB32);
        desktop.screen.fill(QColor(20, 120, 220));
        desktop.active = 0x1400007;
        capture = std::make_unique<ScreenCapture>(
            desktop, clock, sounds,
            ScreenCapture::Panels{.hide =
                                      [this] {
                                          steps.push_back("hide");
                                          // While this is false, `run` skips the settling sleep,
                                          // so most tests get their overlay without moving the
                                          // clock.
                                          return panelsUp;
                                      },
                                  .overlayShown = [this] { steps.push_back("above"); },
                                  .overlayGone = [this] { steps.push_back("back"); }},
            ShotFolder(folder()));
    }
    // Inside the temporary folder but not created here: the first save makes it, with the
    // permissions the tests check.
    QString folder() const { return root.path() + "/screenshots"; }
    QStringList written() const { return QDir(folder()).entryList(QDir::Files); }
    // A member, not a lambda: a lambda's captures would go with the temporary before the task ends.
    QCoro::Task<> running() { outcome = co_await capture->run(); }
    // The task is kept in a member so that it outlives this call. It runs at once up to its first
    // wait, which is why some tests use the overlay right after `start`.
    void start() { runner = running(); }
    // Saving happens on a worker thread, so events have to be pumped until the result is back.
    bool ended() {
        return pumpUntil([this] { return outcome.has_value(); });
    }

    QTemporaryDir root;
    FakeCaptureDesktop desktop;
    ManualClock clock;
    RecordedSounds sounds;
    std::vector<std::string> steps;
    bool panelsUp = false;
    // Declared after the desktop, clock and sounds it refers to, so it is destroyed before them.
    std::unique_ptr<ScreenCapture> capture;
    std::optional<QCoro::Task<>> runner;
    std::optional<Capture::Outcome> outcome;
};

TEST_F(ScreenCaptureTest, ADragAndReturnWriteOnePrivatePngOfTheRegionAndGiveTheKeyboardBack) {
    start();
    drainEvents();
    MarkingView* overlay = capture->overlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(desktop.keyboardHeld);
    // No "back" yet: the rest of the panels return only once the overlay has gone.
    EXPECT_EQ(steps, (std::vector<std::string>{"hide", "above"}));

    drag(overlay, {100, 50}, {260, 170});
    // Lets the crop of the picked region arrive before the next drag, which is then a stroke and
    // not a new region.
    drainEvents();
    ASSERT_EQ(overlay->marking().region(), QRectF(100, 50, 160, 120));
    EXPECT_EQ(sounds.played, std::vector<Cue>{Cue::shutter});
    drag(overlay, {120, 60}, {200, 100});  // a stroke
    key(overlay, Qt::Key_Return);
    ASSERT_TRUE(ended());

    ASSERT_TRUE(outcome->shot) << outcome->failure.value_or("");
    EXPECT_FALSE(outcome->failure);
    const QString path = QString::fromStdString(outcome->shot->path);
    EXPECT_EQ(written(), QStringList{QFileInfo(path).fileName()});
    EXPECT_TRUE(path.endsWith(".png"));
    QImage file(path);
    EXPECT_EQ(file.size(), QSize(160, 120));
    // Near the crop's lower right corner, well away from the stroke.
    EXPECT_EQ(file.pixelColor(150, 110), QColor(20, 120, 220)) << "the picture taken before the overlay";
    // In the file the stroke loses the region's corner (100, 50): it runs from (20, 10) to (100,
    // 50), and (40, 20) lies on that line.
    EXPECT_EQ(file.pixelColor(40, 20).red(), strokeColor().red()) << "the stroke burnt in";
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ::stat(QFile::encodeName(folder()).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const QPoint origin = QGuiApplication::primaryScreen()->geometry().topLeft();
    // The frame is in desktop coordinates, so the screen's own corner is added to the region.
    EXPECT_EQ(outcome->shot->frame, QRectF(100, 50, 160, 120).translated(origin));

    EXPECT_FALSE(capture->overlay());
    EXPECT_FALSE(desktop.keyboardHeld);
    EXPECT_EQ(desktop.activated, std::vector<std::uint32_t>{0x1400007});
    EXPECT_EQ(steps, (std::vector<std::string>{"hide", "above", "back"}));
}

TEST_F(ScreenCaptureTest, EscapeWritesNothingAndGivesTheKeyboardBack) {
    start();
    drag(capture->overlay(), {100, 50}, {260, 170});
    drainEvents();
    key(capture->overlay(), Qt::Key_Escape);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(outcome->shot);
    // Cancelling is no error, so there is no notice either.
    EXPECT_FALSE(outcome->failure);
    EXPECT_TRUE(written().isEmpty());
    EXPECT_FALSE(desktop.keyboardHeld);
    EXPECT_EQ(desktop.activated, std::vector<std::uint32_t>{0x1400007});
}

TEST_F(ScreenCaptureTest, TheIslandsOwnWindowInFrontIsNotActivatedAgain) {
    // With no active window reported, `run` has nothing to give the keyboard back to.
    desktop.active.reset();
    start();
    key(capture->overlay(), Qt::Key_Escape);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(desktop.activated.empty());
}

TEST_F(ScreenCaptureTest, ReturnWithoutARegionTakesTheWholeScreen) {
    start();
    // The first Return picks the whole screen as the region, the second finishes with it; the
    // events in between let the crop arrive.
    key(capture->overlay(), Qt::Key_Return);
    drainEvents();
    key(capture->overlay(), Qt::Key_Return);
    ASSERT_TRUE(ended());
    ASSERT_TRUE(outcome->shot);
    EXPECT_EQ(QImage(QString::fromStdString(outcome->shot->path)).size(), desktop.screen.size());
}

TEST_F(ScreenCaptureTest, TheKeyboardIsTakenOnceTheCaptureKeysOwnGrabLetsGo) {
    // The fake desktop now refuses the grab, as if another client held the keyboard.
    desktop.keyboardFree = false;
    start();
    drainEvents();
    EXPECT_EQ(desktop.keyboardGrabs, 1);
    clock.advance(ScreenCapture::grabRetry * 3);
    // The immediate try and one after each of the three waits.
    EXPECT_EQ(desktop.keyboardGrabs, 4);
    desktop.keyboardFree = true;
    clock.advance(ScreenCapture::grabRetry);
    EXPECT_TRUE(desktop.keyboardHeld);
    clock.advance(ScreenCapture::grabRetry * 5);
    // The fifth try succeeded and ended the loop, so five more waits add none.
    EXPECT_EQ(desktop.keyboardGrabs, 5) << "no grab once held";
    key(capture->overlay(), Qt::Key_Escape);
    ASSERT_TRUE(ended());
}

TEST_F(ScreenCaptureTest, ThePanelsLeaveThePictureBeforeItIsTaken) {
    panelsUp = true;
    start();
    drainEvents();
    // `hide` answered that panels were up, so `run` is still in its settling sleep and has taken
    // nothing.
    EXPECT_EQ(desktop.pictures, 0);
    EXPECT_FALSE(capture->overlay());
    clock.advance(ScreenCapture::settle);
    EXPECT_EQ(desktop.pictures, 1);
    ASSERT_TRUE(capture->overlay());
    key(capture->overlay(), Qt::Key_Escape);
    ASSERT_TRUE(ended());
}

TEST_F(ScreenCaptureTest, ASessionWithoutPicturesOrScreensSaysSoPlainly) {
    struct Case {
        const char* name;
        bool screen;
        const char* failure;
    };
    // The picture is null in both cases, but a missing screen is noticed first and gets its own
    // message.
    for (const auto& c : {Case{"no picture", true, ScreenCapture::noPicture},
                          Case{"no screen", false, ScreenCapture::noDisplay}}) {
        // Cleared for each case, or `ended` would return at once with the previous result.
        outcome.reset();
        steps.clear();
        desktop.screen = QImage();
        desktop.hasScreen = c.screen;
        start();
        ASSERT_TRUE(ended()) << c.name;
        EXPECT_FALSE(outcome->shot) << c.name;
        EXPECT_EQ(outcome->failure, std::optional<std::string>(c.failure)) << c.name;
        EXPECT_FALSE(capture->overlay()) << c.name;
        EXPECT_TRUE(written().isEmpty()) << c.name;
    }
}

TEST_F(ScreenCaptureTest, MarksThatCannotBeDrawnInEndTheCaptureWithANotice) {
    capture->prepared = [](Marking& marking) {
        // A null image stands for marks that could not be drawn. The hook runs before the overlay
        // shows, so the replacement is in place before the first key.
        marking.ink = [](const QImage&, const std::vector<Mark>&, const QRectF&) { return QImage(); };
    };
    start();
    drainEvents();
    key(capture->overlay(), Qt::Key_Return);
    drainEvents();
    key(capture->overlay(), Qt::Key_Return);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(outcome->shot);
    EXPECT_EQ(outcome->failure, std::optional<std::string>(ScreenCapture::notInked));
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(ScreenCaptureTest, AFolderThatIsNotPrivateFailsTheCaptureWithItsReason) {
    // Made before the capture, so the save meets an existing folder. 0755 lets others read it, and
    // the save refuses any folder with permissions for group or others.
    QDir().mkpath(folder());
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    start();
    key(capture->overlay(), Qt::Key_Return);
    drainEvents();
    key(capture->overlay(), Qt::Key_Return);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(outcome->shot);
    ASSERT_TRUE(outcome->failure);
    EXPECT_NE(outcome->failure->find("not a private folder"), std::string::npos);
}

}  // namespace
}  // namespace island::capture
