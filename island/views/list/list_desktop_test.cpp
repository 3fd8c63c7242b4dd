// The task list, the card's menu and file drops as a user meets them: the real vorn-island against the
// stand-in server and its sample scene, on the private desktop (scripts/desktop). Keys go through XTest,
// the menu is a real Qt menu, and files are dragged from vorn-drag-files, a program that speaks the
// desktop's drag-and-drop protocol; the test reads the calls the stand-in logged, the panel's place and the
// settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "island/testing/pump.h"
#include "island/testing/stand_in.h"

namespace island {
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void keys(const QStringList& names) {
    for (const QString& name : names) run("xdotool", {"key", "--delay", "40", name});
}

void type(const QString& text) {
    run("xdotool", {"type", "--delay", "20", text});
}

class ListOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        QFile file(VORN_SAMPLE_SCENE);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << VORN_SAMPLE_SCENE;
        const QJsonObject scene = QJsonDocument::fromJson(file.readAll()).object();
        ASSERT_FALSE(scene.isEmpty());
        standIn.emplace(scene, QFileInfo(file).absoluteDir(), QDir(home.filePath("uploads")),
                        [this](const QJsonObject& line) { calls.push_back(line); });
        ASSERT_EQ(standIn->announce(QDir(home.path())), QString());
    }
    void TearDown() override {
        for (QProcess* process : {&dragger, &island}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(5000);
        }
        if (HasFailure()) {
            for (const QJsonObject& line : calls)
                std::fprintf(stderr, "logged: %s\n",
                             QJsonDocument(line).toJson(QJsonDocument::Compact).data());
        }
    }

    // Starts the island and waits until it has read the sessions and listens to the desktop app's signals.
    void launch() {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VORN_HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
        environment.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
        environment.remove("QT_QPA_PLATFORM");
        island.setProcessEnvironment(environment);
        island.setProcessChannelMode(QProcess::ForwardedChannels);
        island.start(VORN_ISLAND_PROGRAM, {});
        ASSERT_TRUE(island.waitForStarted());
        ASSERT_TRUE(
            pumpUntil([&] { return !standIn->server().handshakes().isEmpty(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(
            pumpUntil([&] { return QFile::exists(xdg.path() + "/cache/com.tessik.vorn.island/events-pid"); },
                      std::chrono::seconds(5)));
        // The marks are asked for once the index is read: from then on the island opens on the newest task.
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (const QJsonObject& line : calls) {
                    if (line.value("cmd").toString() == "pr_marks" &&
                        line.value("args").toObject().contains("cwd"))
                        return true;
                }
                return false;
            },
            std::chrono::seconds(10)));
    }
    QString islandWindow() {
        const QStringList shown = run("xdotool", {"search", "--onlyvisible", "--classname", "vorn-island"})
                                      .split('\n', Qt::SkipEmptyParts);
        return shown.size() == 1 ? shown.front() : QString();
    }
    void show() {
        ASSERT_TRUE(QDBusConnection::sessionBus().send(
            QDBusMessage::createSignal("/com/tessik/vorn/island", "com.tessik.vorn.island", "show")));
        ASSERT_TRUE(polling([&] {
            const QString window = islandWindow();
            return !window.isEmpty() && run("xdotool", {"getwindowfocus", "-f"}).trimmed() == window;
        }));
        // The card grows in over a third of a second.
        wait(std::chrono::milliseconds(600));
    }
    std::vector<QJsonObject> logged(const QString& cmd) const {
        std::vector<QJsonObject> found;
        for (const QJsonObject& line : calls)
            if (line.value("cmd").toString() == cmd) found.push_back(line.value("args").toObject());
        return found;
    }
    // Waits for the n-th send and answers its arguments.
    QJsonObject sent(size_t n) {
        EXPECT_TRUE(pumpUntil([&] { return logged("send_msg").size() >= n; }, std::chrono::seconds(10)));
        const auto sends = logged("send_msg");
        return sends.size() >= n ? sends[n - 1] : QJsonObject();
    }
    static bool polling(const std::function<bool()>& condition) {
        QTimer tick;
        tick.start(20);
        return pumpUntil(condition, std::chrono::seconds(10));
    }
    static void wait(std::chrono::milliseconds time) {
        bool done = false;
        QTimer::singleShot(time, [&] { done = true; });
        pumpUntil([&] { return done; }, time + std::chrono::seconds(1));
    }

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
        run("xdotool",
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

    QTemporaryDir home, xdg, files;
    QList<QJsonObject> calls;
    std::optional<StandIn> standIn;
    QProcess island;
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
    const auto top = [&] {
        const QString info = run("xwininfo", {"-id", window});
        return QRegularExpression("Absolute upper-left Y:\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    EXPECT_EQ(top(), 0) << "at the notch the panel hangs from the top edge";
    run("xdotool", {"mousemove", "960", "40", "sleep", "0.2", "click", "3"});
    wait(std::chrono::milliseconds(400));
    // The first checkable item is "Notch", the next "Bottom".
    keys({"Down", "Down", "Return"});
    EXPECT_TRUE(polling([&] { return top() > 200; })) << "the panel stands at the bottom";
    const QString settings = xdg.path() + "/config/vorn-island/defaults.json";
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
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // On CI a missing desktop is a broken test step, never a reason to skip.
        const bool ci = qgetenv("CI") == "true";
        std::fprintf(stderr, "list desktop tests: no DISPLAY (scripts/test starts a private desktop)%s\n",
                     ci ? "" : "; skipped");
        return ci ? 1 : 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
