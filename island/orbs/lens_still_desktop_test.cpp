// The lens's stills as the X server gives them, on a real display: what is under the island before it maps,
// through the shared memory where the server offers it, and no segment left behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <cerrno>
#include <cstring>

#include "island/orbs/backdrop.h"
#include "island/testing/pump.h"

namespace island::orbs {
namespace {

// A frameless window of one colour at a fixed place, above everything.
class Swatch final : public QRasterWindow {
  public:
    Swatch(const QRect& where, QColor colour) : colour_(colour) {
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(where);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), colour_);
        painted = true;
    }

  public:
    bool painted = false;

  private:
    QColor colour_;
};

// The System V segments this process made that are still there.
int segmentsOfOurs() {
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly)) return -1;
    table.readLine();  // the heading
    int ours = 0;
    const QByteArray pid = QByteArray::number(getpid());
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // key shmid perms size cpid ...
        if (fields.size() > 4 && fields[4] == pid) ++ours;
    }
    return ours;
}

// Every pixel of `square` is `colour`, opaque.
::testing::AssertionResult allOf(const QImage& square, QRgb colour) {
    if (square.isNull()) return ::testing::AssertionFailure() << "no picture";
    for (int y = 0; y < square.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        for (int x = 0; x < square.width(); ++x) {
            if (row[x] != colour)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << std::hex << row[x] << ", not " << colour;
        }
    }
    return ::testing::AssertionSuccess();
}

// The screen shows `colour` at `point`: what X has drawn is what a grab sees.
bool screenShows(QScreen& screen, QPoint point, QRgb colour) {
    return pumpUntil(
        [&] { return screen.grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixel(0, 0) == colour; });
}

// Shows `window` and waits until it is on the screen and has painted.
bool shownAndPainted(Swatch& window) {
    window.show();
    return pumpUntil([&] { return window.isExposed() && window.painted; });
}

TEST(LensStillOnTheDesktop, ShowsWhatWasUnderTheIslandBeforeItMappedOpaque) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect place(40, 50, 160, 120);
    const QRgb red = qRgb(200, 30, 40);
    Swatch below(place, QColor(red));
    ASSERT_TRUE(shownAndPainted(below));
    Swatch island(place, QColor(20, 160, 60));
    // Qt's own picture of the window lives in shared memory too: made before the count.
    ASSERT_TRUE(shownAndPainted(island));
    island.hide();
    island.painted = false;
    // Where the island was, the window below draws itself again.
    ASSERT_TRUE(screenShows(*screen, QPoint(60, 70), red));
    const int segmentsBefore = segmentsOfOurs();
    X11ScreenGrabber grabber([&] { return std::vector<QRect>{island.geometry()}; });
    for (int take = 0; take < 2; ++take) {
        // Asked for, then the island maps at once, as the shell does.
        grabber.takeStill(*screen, place);
        island.show();
        ASSERT_TRUE(
            pumpUntil([&] { return !grabber.still().isNull() && island.isExposed() && island.painted; }));
        EXPECT_TRUE(allOf(grabber.grab(*screen, QRect(60, 70, 24, 24)), red)) << "take " << take;
        // A square that reaches past the still's edge: the part inside is opaque to its last column.
        EXPECT_TRUE(allOf(grabber.grab(*screen, QRect(190, 60, 20, 10)).copy(0, 0, 10, 10), red));
        island.hide();
        island.painted = false;
        grabber.dropStill();
        ASSERT_TRUE(screenShows(*screen, QPoint(60, 70), red));
    }
    // The server lets go of a segment when it reads our detach.
    EXPECT_TRUE(pumpUntil([&] { return segmentsOfOurs() == segmentsBefore; }, std::chrono::seconds(5)))
        << "a still's shared memory outlived it: " << segmentsOfOurs() << " segments, " << segmentsBefore
        << " before";
}

// Where the server offers MIT-SHM but cannot reach the island's memory (over ssh, or from a container with
// its own IPC namespace, made here), the stills come through the socket instead. Last in this program: the
// process keeps the namespace.
TEST(LensStillOnTheDesktop, AServerThatCannotReachOurMemoryStillGivesStills) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect place(240, 50, 80, 60);
    const QRgb blue = qRgb(30, 60, 200);
    Swatch below(place, QColor(blue));
    ASSERT_TRUE(shownAndPainted(below));
    ASSERT_TRUE(screenShows(*screen, QPoint(250, 60), blue));
    if (unshare(CLONE_NEWIPC) != 0)
        GTEST_SKIP() << "no IPC namespace of our own here: " << std::strerror(errno);
    std::vector<QImage> stills;
    for (int take = 0; take < 3; ++take) {
        bool delivered = false;
        x11ScreenReader().still(*screen, place, [&](QImage image) {
            stills.push_back(std::move(image));
            delivered = true;
        });
        ASSERT_TRUE(pumpUntil([&] { return delivered; }));
    }
    // The first may come back empty, found refused only when the server answers; the later ones may not.
    for (int take = 1; take < 3; ++take) {
        ASSERT_FALSE(stills[take].isNull()) << "take " << take;
        EXPECT_EQ(stills[take].pixel(10, 10) & 0xffffff, blue & 0xffffff) << "take " << take;
    }
}

}  // namespace
}  // namespace island::orbs
