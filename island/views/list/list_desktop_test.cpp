// The task list, the card's menu and file drops as a user meets them: the real vorn-island against the
// stand-in server and its sample scene, on the private desktop (scripts/desktop). Keys go through XTest,
// the menu is a real Qt menu, and files are dragged from vorn-drag-files, a program that speaks the
// desktop's drag-and-drop protocol; the test reads the calls the stand-in logged, the panel's place and the
// settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

void keys(const QStringList& names) {
    for (const QString& name : names) runTool("xdotool", {"key", "--delay", "40", name});
}

void type(const QString& text) {
    runTool("xdotool", {"type", "--delay", "20", text});
}

class ListOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(island.serve(readScene(VORN_SAMPLE_SCENE), QFileInfo(VORN_SAMPLE_SCENE).absoluteDir()), "");
    }
    void TearDown() override {
        if (dragger.state() != QProcess::NotRunning) {
            dragger.kill();
            dragger.waitForFinished(5000);
        }
        if (HasFailure()) island.printCalls();
    }

    // Starts the island and waits until it has read the sessions and listens to the desktop app's signals:
    // from then on it opens on the newest task.
    void launch() { ASSERT_EQ(island.launch(), ""); }
    QString islandWindow() {
        const QStringList shown = visibleIslandWindows();
        return shown.size() == 1 ? shown.front() : QString();
    }
    void show() {
        ASSERT_EQ(island.show(), "");
        // The card grows in over a third of a second.
        wait(std::chrono::milliseconds(600));
    }
    // Waits for the n-th send and answers its arguments.
    QJsonObject sent(qsizetype n) {
        EXPECT_TRUE(pollUntil([&] { return island.logged("send_msg").size() >= n; }));
        const auto sends = island.logged("send_msg");
        return sends.size() >= n ? sends[n - 1].value("args").toObject() : QJsonObject();
    }
    static bool polling(const std::function<bool()>& condition) { return pollUntil(condition); }
    static void wait(std::chrono::milliseconds time) { linger(time); }

    // Drags `files` from vorn-drag-files' window onto the card and answers what the drag source heard.
    QString drag(const QStringList& files) {
        dragger.setProcessChannelMode(QProcess::SeparateChannels);
        dragger.start(VORN_DRAG_FILES, QStringList{"100", "700"} + files);
        if (!dragger.waitForStarted()) return "not started";
        QString output;
        polling([&] {
            output += QString::fromUtf8(dragger.readAllStandardOutput());
            return output.contains("ready");
        });
        runTool("xdotool",
                {"mousemove", "130",       "730", "sleep",     "0.2",   "mousedown", "1",         "sleep",
                 "0.2",       "mousemove", "160", "720",       "sleep", "0.2",       "mousemove", "600",
                 "300",       "sleep",     "0.2", "mousemove", "950",   "70",        "sleep",     "0.2",
                 "mousemove", "960",       "60",  "sleep",     "0.4",   "mouseup",   "1"});
        polling([&] {
            output += QString::fromUtf8(dragger.readAllStandardOutput());
            return dragger.state() == QProcess::NotRunning && !output.trimmed().endsWith("ready");
        });
        dragger.waitForFinished(2000);
        output += QString::fromUtf8(dragger.readAllStandardOutput());
        return output.section('\n', 1, 1).trimmed();
    }

    DesktopIsland island;
    QTemporaryDir files;
    QProcess dragger;
};

// Ctrl+F opens the list with its field focused; Down Down Return picks the third task, and the next message
// goes to it.
TEST_F(ListOnTheDesktop, TheArrowsPickTheThirdTaskAndTheNextSendGoesThere) {
    launch();
    show();
    keys({"ctrl+f"});
    wait(std::chrono::milliseconds(300));
    keys({"Down", "Down", "Return"});
    wait(std::chrono::milliseconds(300));
    type("to the third");
    keys({"Return"});
    const QJsonObject args = sent(1);
    EXPECT_EQ(args.value("sessionId").toString(), "s-bench");
    EXPECT_EQ(args.value("prompt").toString(), "to the third");
}

// What is typed after Ctrl+F goes to the search field and filters the list: Return takes the one match.
TEST_F(ListOnTheDesktop, TypingInTheSearchFieldFiltersTheList) {
    launch();
    show();
    keys({"ctrl+f"});
    wait(std::chrono::milliseconds(300));
    type("guide");
    wait(std::chrono::milliseconds(200));
    keys({"Return"});
    wait(std::chrono::milliseconds(300));
    type("about the guide");
    keys({"Return"});
    const QJsonObject args = sent(1);
    EXPECT_EQ(args.value("sessionId").toString(), "s-docs");
    EXPECT_EQ(args.value("prompt").toString(), "about the guide");
}

// The card's menu is a real menu: its "Bottom" moves the panel to the bottom of the screen and writes the
// setting.
TEST_F(ListOnTheDesktop, TheMenusBottomMovesThePanelAndWritesTheSetting) {
    launch();
    show();
    const QString window = islandWindow();
    ASSERT_FALSE(window.isEmpty());
    const auto top = [&] { return windowGeometry(window).y(); };
    EXPECT_EQ(top(), 0) << "at the notch the panel hangs from the top edge";
    runTool("xdotool", {"mousemove", "960", "40", "sleep", "0.2", "click", "3"});
    wait(std::chrono::milliseconds(400));
    // The first checkable item is "Notch", the next "Bottom".
    keys({"Down", "Down", "Return"});
    EXPECT_TRUE(polling([&] { return top() > 200; })) << "the panel stands at the bottom";
    const QString settings = island.configFolder() + "/vorn-island/defaults.json";
    EXPECT_TRUE(polling([&] {
        QFile file(settings);
        if (!file.open(QIODevice::ReadOnly)) return false;
        return QJsonDocument::fromJson(file.readAll()).object().value("island.placement").toString() ==
               "bottom";
    })) << settings.toStdString();
}

// A dropped picture and folder give one row, which the next send carries.
TEST_F(ListOnTheDesktop, ADroppedPictureAndFolderGiveOneRow) {
    const QString picture = files.filePath("shot.png");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    ASSERT_TRUE(QDir().mkpath(files.filePath("folder")));
    launch();
    show();
    EXPECT_EQ(drag({picture, files.filePath("folder")}), "copy");
    wait(std::chrono::milliseconds(300));
    type("with a picture");
    keys({"Return"});
    const QJsonObject args = sent(1);
    // The picture's row is named in the prompt where it stands, and its file goes along.
    EXPECT_TRUE(args.value("prompt").toString().contains("with a picture"))
        << args.value("prompt").toString().toStdString();
    EXPECT_EQ(args.value("attachmentPaths").toArray(), QJsonArray{picture});
}

// A FIFO named like a picture is refused at the drop (while the drag moves the card can only see that files
// come, so the source hears it would take them), and the island goes on answering.
TEST_F(ListOnTheDesktop, ADroppedFifoGivesNoRowAndTheIslandStillAnswers) {
    const QString fifo = files.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    launch();
    show();
    EXPECT_EQ(drag({fifo}), "copy");
    wait(std::chrono::milliseconds(300));
    type("still here");
    keys({"Return"});
    const QJsonObject args = sent(1);
    EXPECT_EQ(args.value("prompt").toString(), "still here");
    EXPECT_TRUE(args.value("attachmentPaths").toArray().isEmpty());
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "list desktop tests");
}
