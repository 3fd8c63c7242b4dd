#include "island/orbs/backdrop.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace island::orbs {
namespace {

using std::chrono::milliseconds;

// Hands out a numbered picture per grab, or nothing while `blind`.
class FakeGrabber final : public ScreenGrabber {
  public:
    QImage grab(QScreen&, const QRect& rect) override {
        rects.push_back(rect);
        if (blind) return {};
        QImage picture(rect.size(), QImage::Format_RGB32);
        picture.fill(QColor(static_cast<int>(rects.size()) % 256, 0, 0));
        return picture;
    }
    std::vector<QRect> rects;
    bool blind = false;
};

// Answers squares in green and keeps each still asked for until the test hands it over.
class FakeReader final : public ScreenReader {
  public:
    QImage square(QScreen&, const QRect& rect) override {
        squares.push_back(rect);
        return filled(rect.size(), Qt::green);
    }
    void still(QScreen&, const QRect& region, std::function<void(QImage)> done) override {
        stills.push_back({region, std::move(done)});
    }
    static QImage filled(const QSize& size, QColor colour) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        return picture;
    }
    struct Asked {
        QRect region;
        std::function<void(QImage)> done;
    };
    std::vector<QRect> squares;
    std::vector<Asked> stills;
};

class BackdropTest : public ::testing::Test {
  protected:
    BackdropTest() {
        // The island panel's frame on the offscreen screen: 568 x 680 at (472, 0).
        window.setGeometry(472, 0, 568, 680);
        QObject::connect(&backdrop, &Backdrop::changed, [this] { ++changes; });
    }
    ManualClock clock;
    FakeGrabber grabber;
    QWindow window;
    Backdrop backdrop{clock, grabber};
    int changes = 0;

    QPoint screenOrigin() const { return window.screen()->geometry().topLeft(); }
};

TEST_F(BackdropTest, TheSquareIsTheOrbWidenedByAFifthAroundItsCentre) {
    backdrop.setWindow(&window);
    backdrop.setDictation(Dictation::recording);
    // An orb 40 points wide centred at window point (520, 60).
    backdrop.follow(QRectF(500, 40, 40, 40));
    EXPECT_EQ(backdrop.rect(), QRect(968, 36, 48, 48).translated(-screenOrigin()));
    EXPECT_TRUE(backdrop.live());
    ASSERT_EQ(grabber.rects.size(), 1u);
    EXPECT_EQ(grabber.rects[0], backdrop.rect());
    EXPECT_EQ(backdrop.image().size(), QSize(48, 48));
    // 41 wide: side round(49.2) = 49, x = round(967.5) = 968.
    backdrop.follow(QRectF(499.5, 39.5, 41, 41));
    EXPECT_EQ(backdrop.rect(), QRect(968, 36, 49, 49).translated(-screenOrigin()));
}

TEST_F(BackdropTest, GrabsTenTimesASecondAndFollowsMovesWithoutRestarting) {
    backdrop.setWindow(&window);
    backdrop.setDictation(Dictation::starting);
    backdrop.follow(QRectF(500, 40, 40, 40));
    clock.advance(milliseconds(1000));
    EXPECT_EQ(grabber.rects.size(), 11u);
    EXPECT_EQ(clock.pendingTimers(), 1);
    backdrop.follow(QRectF(500.2, 40.1, 40, 40));  // rounds to the same square: nothing
    EXPECT_EQ(grabber.rects.size(), 11u);
    backdrop.follow(QRectF(510, 40, 40, 40));  // a real move: the next grab takes the new square
    EXPECT_EQ(grabber.rects.size(), 11u);
    clock.advance(milliseconds(100));
    EXPECT_EQ(grabber.rects.back().x(), 978 - screenOrigin().x());
    EXPECT_EQ(clock.pendingTimers(), 1);
}

TEST_F(BackdropTest, StartingBeforeTheWindowIsKnownWaitsForIt) {
    backdrop.setDictation(Dictation::starting);
    backdrop.follow(QRectF(500, 40, 40, 40));
    EXPECT_FALSE(backdrop.live());
    EXPECT_TRUE(grabber.rects.empty());
    backdrop.setWindow(&window);
    EXPECT_TRUE(backdrop.live());
    EXPECT_EQ(grabber.rects.size(), 1u);
}

TEST_F(BackdropTest, NothingIsGrabbedUnlessDictationStartsOrRecords) {
    backdrop.setWindow(&window);
    for (auto state : {Dictation::idle, Dictation::transcribing}) {
        backdrop.setDictation(state);
        backdrop.follow(QRectF(500, 40, 40, 40));
        clock.advance(milliseconds(500));
    }
    EXPECT_TRUE(grabber.rects.empty());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(BackdropTest, LeavingRecordingStopsClearsThePictureAndForgetsTheSquare) {
    backdrop.setWindow(&window);
    backdrop.setDictation(Dictation::recording);
    backdrop.follow(QRectF(500, 40, 40, 40));
    clock.advance(milliseconds(250));
    int before = changes;
    backdrop.setDictation(Dictation::transcribing);
    EXPECT_FALSE(backdrop.live());
    EXPECT_TRUE(backdrop.image().isNull());
    EXPECT_EQ(changes, before + 1);
    EXPECT_TRUE(backdrop.rect().isNull());
    EXPECT_EQ(clock.pendingTimers(), 0);
    auto grabs = grabber.rects.size();
    clock.advance(milliseconds(1000));
    EXPECT_EQ(grabber.rects.size(), grabs);
    backdrop.stop();  // a second stop wakes nobody
    EXPECT_EQ(changes, before + 1);

    backdrop.setDictation(Dictation::recording);  // the stored frame is followed anew
    EXPECT_TRUE(backdrop.live());
    backdrop.detach();
    EXPECT_FALSE(backdrop.live());
    backdrop.follow(QRectF(500, 40, 40, 40));
    EXPECT_FALSE(backdrop.live()) << "a detached orb wants no picture";
}

TEST_F(BackdropTest, AGrabWithoutAPictureKeepsThePreviousOne) {
    backdrop.setWindow(&window);
    backdrop.setDictation(Dictation::recording);
    backdrop.follow(QRectF(500, 40, 40, 40));
    QImage first = backdrop.image();
    grabber.blind = true;
    clock.advance(milliseconds(300));
    EXPECT_EQ(backdrop.image(), first);
    EXPECT_TRUE(backdrop.live());
}

TEST_F(BackdropTest, AHiddenIslandGrabsNothingAndResumesWhenShown) {
    backdrop.setWindow(&window);
    backdrop.setDictation(Dictation::recording);
    backdrop.follow(QRectF(500, 40, 40, 40));
    backdrop.setHidden(true);
    EXPECT_EQ(clock.pendingTimers(), 0);
    auto grabs = grabber.rects.size();
    clock.advance(milliseconds(5000));
    EXPECT_EQ(grabber.rects.size(), grabs);
    EXPECT_TRUE(backdrop.live()) << "still wanted, only paused";
    backdrop.setHidden(false);
    EXPECT_EQ(grabber.rects.size(), grabs + 1);
    clock.advance(milliseconds(100));
    EXPECT_EQ(grabber.rects.size(), grabs + 2);
}

TEST(PictureSource, TheIslandsOwnWindowsAreNeverGrabbedLive) {
    QRect screen(1920, 0, 1920, 1080);  // a second monitor
    std::vector<QRect> island{QRect(2600, 0, 568, 680)};
    struct Case {
        QRect square;
        bool haveStill;
        PictureSource source;
    };
    const Case cases[] = {
        {QRect(700, 30, 96, 96), true, PictureSource::still},
        {QRect(700, 30, 96, 96), false, PictureSource::none},
        {QRect(100, 30, 96, 96), false, PictureSource::live},  // clear of the island
        {QRect(700, 700, 96, 96), true, PictureSource::live},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureSource(c.square, screen, island, c.haveStill), c.source);
}

TEST(X11ScreenGrabber, CutsTheSquareFromTheStillUnderTheIsland) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QRect geometry = screen->geometry();
    X11ScreenGrabber grabber(
        [geometry] { return std::vector<QRect>{geometry}; });  // the island covers it all
    EXPECT_TRUE(grabber.grab(*screen, QRect(10, 10, 20, 20)).isNull()) << "no still: no picture";
    QImage still(geometry.size() * 2, QImage::Format_RGB32);  // a 2x screen
    still.fill(Qt::blue);
    still.setPixelColor(20, 20, Qt::yellow);
    grabber.setStill(screen, still);
    QImage cut = grabber.grab(*screen, QRect(10, 10, 20, 20));
    ASSERT_EQ(cut.size(), QSize(40, 40));
    EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::yellow));
    EXPECT_EQ(cut.pixelColor(5, 5), QColor(Qt::blue));

    // A still as the server wrote it, its unused byte left at zero: the square cut from it is opaque, the
    // rest of the still is not read.
    QImage raw(geometry.size(), QImage::Format_RGB32);
    for (int y = 0; y < raw.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(raw.scanLine(y));
        std::fill(row, row + raw.width(), QRgb(0x00336699));
    }
    grabber.setStill(screen, raw);
    QImage square = grabber.grab(*screen, QRect(4, 6, 8, 8));
    ASSERT_EQ(square.size(), QSize(8, 8));
    for (int y = 0; y < 8; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        for (int x = 0; x < 8; ++x) EXPECT_EQ(row[x], QRgb(0xff336699)) << x << "," << y;
    }
    EXPECT_EQ(reinterpret_cast<const QRgb*>(grabber.still().constScanLine(0))[0], QRgb(0x00336699));
}

class StillTest : public ::testing::Test {
  protected:
    QScreen& screen = *QGuiApplication::primaryScreen();
    // The island panel's place, in the screen's own points, and as a window on the desktop once shown.
    const QRect island{472, 0, 568, 680};
    std::vector<QRect> shown;
    FakeReader reader;
    X11ScreenGrabber grabber{[this] { return shown; }, reader};
    // A square under the card, and one clear of the island.
    const QRect underCard{700, 30, 96, 96};
    const QRect clear{100, 700, 96, 96};

    void showIsland() { shown = {island.translated(screen.geometry().topLeft())}; }
    // A still of the island's place at two pixels a point: yellow, blue at the square under the card.
    QImage stillOfIsland(QColor colour = Qt::yellow) const {
        QImage still = FakeReader::filled(island.size() * 2, colour);
        still.setPixelColor((underCard.topLeft() - island.topLeft()) * 2, Qt::blue);
        return still;
    }
};

TEST_F(StillTest, TheStillTakenBeforeTheIslandShowsFillsItsPlaceUntilItIsDropped) {
    grabber.takeStill(screen, island);
    ASSERT_EQ(reader.stills.size(), 1u);
    EXPECT_EQ(reader.stills[0].region, island);
    showIsland();
    EXPECT_TRUE(grabber.grab(screen, underCard).isNull())
        << "until the still arrives the island has no picture";
    EXPECT_TRUE(reader.squares.empty()) << "the island itself is never grabbed live";

    reader.stills[0].done(stillOfIsland());
    const QImage cut = grabber.grab(screen, underCard);
    ASSERT_EQ(cut.size(), QSize(192, 192));
    EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::blue)) << "cut where the square lies in the still";
    EXPECT_EQ(cut.pixelColor(10, 10), QColor(Qt::yellow));
    EXPECT_TRUE(reader.squares.empty());
    EXPECT_EQ(grabber.grab(screen, clear).pixelColor(0, 0), QColor(Qt::green)) << "clear of the island: live";
    EXPECT_EQ(reader.squares, std::vector<QRect>{clear});

    grabber.dropStill();
    EXPECT_TRUE(grabber.grab(screen, underCard).isNull()) << "dropped once the island went";
    EXPECT_TRUE(grabber.still().isNull());
}

// Stills arrive on a later turn: one of an earlier showing that arrives late, or one that arrives after the
// island went, is not kept; nor does one reach a grabber that is gone.
TEST_F(StillTest, AStillOfAnEarlierShowingThatArrivesLateIsNotKept) {
    grabber.takeStill(screen, island);
    grabber.dropStill();
    grabber.takeStill(screen, island);
    showIsland();
    ASSERT_EQ(reader.stills.size(), 2u);
    reader.stills[1].done(stillOfIsland(Qt::yellow));
    reader.stills[0].done(stillOfIsland(Qt::red));
    EXPECT_EQ(grabber.grab(screen, underCard).pixelColor(10, 10), QColor(Qt::yellow));

    grabber.takeStill(screen, island);
    EXPECT_TRUE(grabber.grab(screen, underCard).isNull()) << "a new showing forgets the last still";
    grabber.dropStill();
    reader.stills[2].done(stillOfIsland(Qt::red));
    EXPECT_TRUE(grabber.still().isNull()) << "arrived after the island went";

    {
        X11ScreenGrabber gone([] { return std::vector<QRect>{}; }, reader);
        gone.takeStill(screen, island);
    }
    reader.stills.back().done(stillOfIsland());  // nothing to reach
}

// The lens orb in the island sees the screen that was there before the island showed.
TEST_F(StillTest, TheOrbInTheIslandSeesTheStill) {
    ManualClock clock;
    QWindow window;
    window.setGeometry(island.translated(screen.geometry().topLeft()));
    Backdrop backdrop(clock, grabber);
    backdrop.setWindow(&window);
    grabber.takeStill(screen, island);
    showIsland();
    backdrop.setDictation(Dictation::recording);
    // An orb 80 points wide centred at window point (276, 100): the square is 96 points on a side.
    backdrop.follow(QRectF(236, 60, 80, 80));
    ASSERT_TRUE(backdrop.live());
    EXPECT_TRUE(backdrop.image().isNull()) << "the still is on its way";
    QImage still = FakeReader::filled(island.size() * 2, Qt::yellow);
    const QPoint square = backdrop.rect().topLeft() - island.topLeft();
    still.setPixelColor(square * 2, Qt::blue);
    reader.stills[0].done(still);
    clock.advance(Backdrop::grabInterval);
    ASSERT_EQ(backdrop.image().size(), QSize(192, 192));
    EXPECT_EQ(backdrop.image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(backdrop.image().pixelColor(100, 100), QColor(Qt::yellow));
    EXPECT_TRUE(reader.squares.empty()) << "never the island itself";
}

}  // namespace
}  // namespace island::orbs
