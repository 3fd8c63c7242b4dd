// The transcript and the image viewer as a user meets them: the real vorn-island against the stand-in server
// and its transcript scene, on the private desktop (scripts/desktop). The scene's screenshot call brings
// three pictures, each one flat colour, which the stand-in serves; what the card draws is read back from the
// screen by those colours, keys go through XTest and the click through xdotool.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

void keys(const QStringList& names) {
    for (const QString& name : names) runTool("xdotool", {"key", "--delay", "40", name});
}

// The pictures of the screenshot call, in order: where the server holds them and their colour.
struct Picture {
    const char* path;
    QColor colour;
};
const Picture pictures[] = {{"/tmp/login-page.png", QColor(230, 40, 40)},
                            {"/tmp/login-form.png", QColor(40, 200, 60)},
                            {"/tmp/login-error.png", QColor(50, 80, 230)}};

// Where the pixels of one colour (within a few steps) lie in `image`: how many, and their bounds.
struct Found {
    int count = 0;
    QRect bounds;
};
Found pixelsOf(const QImage& image, QColor colour) {
    Found found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 10 && std::abs(pixel.green() - colour.green()) < 10 &&
                std::abs(pixel.blue() - colour.blue()) < 10) {
                ++found.count;
                found.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

// A thumbnail is 44 points square; a picture in the viewer spans most of the card.
constexpr int thumbnailAtMost = 44 * 44 + 200;
constexpr int viewedAtLeast = 100 * 100;

class TranscriptOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        QJsonObject scene = readScene(VORN_TRANSCRIPT_SCENE);
        ASSERT_FALSE(scene.isEmpty());
        // The screenshot call's result brings the three pictures, which the stand-in serves from here.
        QJsonArray images;
        QJsonObject served;
        for (const Picture& picture : pictures) {
            const QString name = QFileInfo(picture.path).fileName();
            QImage image(320, 200, QImage::Format_RGB32);
            image.fill(picture.colour);
            ASSERT_TRUE(image.save(files.filePath(name)));
            images.append(QJsonObject{{"path", picture.path}});
            served.insert(picture.path, name);
        }
        QJsonObject answers = scene.value("answers").toObject();
        QJsonObject session = answers.value("get_session_by_id").toObject();
        QJsonObject page = session.value("ok").toObject();
        QJsonArray events = page.value("events").toArray();
        bool placed = false;
        for (qsizetype i = 0; i < events.size(); ++i) {
            QJsonObject event = events[i].toObject();
            QJsonObject payload = event.value("payload").toObject();
            QJsonObject result = payload.value("result").toObject();
            if (!result.contains("images")) continue;
            result.insert("images", images);
            payload.insert("result", result);
            event.insert("payload", payload);
            events[i] = event;
            placed = true;
        }
        ASSERT_TRUE(placed) << "the scene has a call whose result brings an image";
        page.insert("events", events);
        session.insert("ok", page);
        answers.insert("get_session_by_id", session);
        scene.insert("answers", answers);
        scene.insert("files", served);
        ASSERT_EQ(island.serve(scene, QDir(files.path())), "");
    }
    void TearDown() override {
        if (HasFailure()) island.printCalls();
    }

    // Starts the island and shows it on the newest task, whose transcript it reads.
    void open() {
        ASSERT_EQ(island.launch(), "");
        ASSERT_EQ(island.show(), "");
        ASSERT_TRUE(pollUntil([&] {
            for (const QJsonObject& call : island.logged("get_session_by_id")) {
                const QJsonObject args = call.value("args").toObject();
                if (args.value("sessionId").toString() == "s-fix-login" && args.value("turns").toInt() > 0)
                    return true;
            }
            return false;
        })) << "the newest task's transcript is read";
    }
    // The transcript is taller than its 240 points and starts at its bottom, where the screenshot's row sits
    // under the top fade: once the row shows there, a notch of the wheel over the transcript brings it fully
    // into view. Answers where the thumbnail of `picture` is then drawn.
    Found scrolledTo(int picture) {
        Found found;
        if (!pollUntil([&] { return pixelsOf(panel(), pictures[picture].colour).count > 0; })) return found;
        for (int notch = 0; notch < 3 && found.count <= 30 * 30; ++notch) {
            const QRect at = frame();
            runTool("xdotool", {"mousemove", QString::number(at.x() + at.width() / 2),
                                QString::number(at.y() + 150), "sleep", "0.2", "click", "4"});
            pollUntil(
                [&] {
                    found = pixelsOf(panel(), pictures[picture].colour);
                    return found.count > 30 * 30;
                },
                std::chrono::seconds(2));
        }
        return found;
    }
    // The island's window on the screen, and what it shows.
    QRect frame() const {
        const QStringList shown = visibleIslandWindows();
        return shown.size() == 1 ? windowGeometry(shown.front()) : QRect();
    }
    QImage panel() const {
        const QRect at = frame();
        if (at.isEmpty()) return {};
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
            .toImage();
    }
    // Waits until the picture at `index` fills the viewer and the other two show only dimmed or as small
    // thumbnails.
    bool viewing(int index) const {
        return pollUntil([&] {
            const QImage shown = panel();
            for (int i = 0; i < 3; ++i) {
                const int count = pixelsOf(shown, pictures[i].colour).count;
                if (i == index ? count < viewedAtLeast : count > thumbnailAtMost) return false;
            }
            return true;
        });
    }
    // Waits until no picture is larger than a thumbnail: the viewer is closed.
    bool thumbnailsOnly() const {
        return pollUntil([&] {
            const QImage shown = panel();
            for (const Picture& picture : pictures) {
                if (pixelsOf(shown, picture.colour).count > thumbnailAtMost) return false;
            }
            return true;
        });
    }

    QTemporaryDir files;
    DesktopIsland island;
};

// The card shows the task's title row and under it the transcript, whose settled turn holds the
// screenshot's thumbnails, each loaded from the server.
TEST_F(TranscriptOnTheDesktop, TheTranscriptStandsUnderTheCardsHeader) {
    open();
    const Found first = scrolledTo(0);
    ASSERT_GT(first.count, 30 * 30) << "the first thumbnail is drawn";
    EXPECT_LE(first.count, thumbnailAtMost) << "as a thumbnail";
    // The card hangs from the top of the screen; its header row takes the first few dozen points.
    EXPECT_GT(first.bounds.top(), 40) << "under the header";
    const Found second = pixelsOf(panel(), pictures[1].colour);
    EXPECT_GT(second.count, 30 * 30) << "the second thumbnail beside it";
    EXPECT_GT(second.bounds.left(), first.bounds.right());
    EXPECT_NEAR(second.bounds.top(), first.bounds.top(), 2) << "in the same row";
    for (const Picture& picture : pictures) {
        bool asked = false;
        for (const QJsonObject& line : island.calls())
            asked = asked || (line.value("path").toString() == "/file" &&
                              line.value("file").toString() == picture.path);
        EXPECT_TRUE(asked) << picture.path;
    }
}

// A click on the second thumbnail opens the viewer on it; Right and Left step through the three pictures
// and wrap at both ends; Escape closes the viewer and leaves the transcript.
TEST_F(TranscriptOnTheDesktop, AThumbnailOpensTheViewerWhichStepsWrapsAndCloses) {
    open();
    const Found second = scrolledTo(1);
    ASSERT_GT(second.count, 30 * 30);
    const QPoint click = frame().topLeft() + second.bounds.center();
    runTool("xdotool", {"mousemove", QString::number(click.x()), QString::number(click.y()), "sleep", "0.2",
                        "click", "1"});
    EXPECT_TRUE(viewing(1)) << "the viewer opens on the clicked picture";

    keys({"Right"});
    EXPECT_TRUE(viewing(2));
    keys({"Right"});
    EXPECT_TRUE(viewing(0)) << "past the last, the first";
    keys({"Left"});
    EXPECT_TRUE(viewing(2)) << "before the first, the last";
    keys({"Left"});
    EXPECT_TRUE(viewing(1));

    keys({"Escape"});
    EXPECT_TRUE(thumbnailsOnly()) << "the viewer is closed";
    EXPECT_FALSE(visibleIslandWindows().isEmpty()) << "the first Escape closes only the viewer";
    EXPECT_GT(pixelsOf(panel(), pictures[0].colour).count, 30 * 30) << "the transcript's thumbnails again";
}

// The wheel up to the transcript's top asks the server for the page before the newest turns, once: the
// older turns it brings are revealed where the reader is, so staying up there asks for nothing more (the
// page tells of nothing older).
TEST_F(TranscriptOnTheDesktop, ReachingTheTopAsksForTheOlderPageOnce) {
    open();
    ASSERT_GT(scrolledTo(0).count, 30 * 30);
    EXPECT_TRUE(island.logged("get_session_page").isEmpty()) << "nothing older is asked before the top";
    const QRect at = frame();
    for (int notch = 0; notch < 8 && island.logged("get_session_page").isEmpty(); ++notch) {
        runTool("xdotool", {"mousemove", QString::number(at.x() + at.width() / 2),
                            QString::number(at.y() + 150), "click", "4"});
        linger(std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(pollUntil([&] { return !island.logged("get_session_page").isEmpty(); }));
    const QJsonObject args = island.logged("get_session_page").front().value("args").toObject();
    EXPECT_EQ(args.value("sessionId").toString(), "s-fix-login");
    EXPECT_EQ(args.value("before").toInt(), 40) << "the cursor of the first page";
    for (int notch = 0; notch < 4; ++notch) {
        runTool("xdotool", {"click", "4"});
        linger(std::chrono::milliseconds(150));
    }
    linger(std::chrono::milliseconds(300));
    EXPECT_EQ(island.logged("get_session_page").size(), 1);
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "transcript desktop tests");
}
