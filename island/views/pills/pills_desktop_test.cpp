// The pills panel of the real program against the stand-in server, on the private desktop (scripts/desktop):
// with the island hidden, an ask maps the panel with the amber dot, a boat's countdown moves on, and the done
// signal brings the done pill. What is drawn is read back from the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "island/testing/pump.h"
#include "island/testing/stand_in.h"

namespace island {
namespace {

using namespace std::chrono_literals;

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where the window is on the screen, and its size, as the X server has it.
QRect geometryOf(const QString& window) {
    const auto info = run("xwininfo", {"-id", window});
    auto number = [&](const char* label) {
        return QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
            number("Height")};
}

// Looks again every 50 ms, reading the screen each time, until the condition holds; bounded only against a
// broken test.
bool waitFor(const std::function<bool()>& condition) {
    QTimer tick;
    tick.start(50);
    return pumpUntil(condition, 10s);
}

// How many pixels of `image` are within a few steps of `colour`.
int pixelsOf(const QImage& image, QColor colour) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            found += std::abs(pixel.red() - colour.red()) < 14 &&
                     std::abs(pixel.green() - colour.green()) < 14 &&
                     std::abs(pixel.blue() - colour.blue()) < 14;
        }
    }
    return found;
}

// The status dot's colours as drawn (sRGB).
const QColor amber = QColor::fromRgbF(0.897f, 0.753f, 0.34f);
const QColor green = QColor::fromRgbF(0.036f, 0.732f, 0.514f);

QJsonObject item(const QString& id) {
    return {{"sessionId", id},
            {"harness", "claude_code"},
            {"cwd", "/src/app"},
            {"projectPath", "/src/app"},
            {"title", "Task " + id},
            {"model", "opus"},
            {"permissionMode", "default"},
            {"status", "completed"},
            {"modified", "2026-12-17T09:00:00Z"}};
}

class PillsOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        const QJsonObject scene{
            {"token", "stand-in"},
            {"answers", QJsonObject{{"list_session_index_items",
                                     QJsonObject{{"ok", QJsonArray{item("S1"), item("S2")}}}},
                                    {"list_projects", QJsonObject{{"ok", QJsonArray{}}}},
                                    {"list_bots", QJsonObject{{"ok", QJsonArray{}}}},
                                    {"bot_previews", QJsonObject{{"ok", QJsonObject{}}}},
                                    {"pr_marks", QJsonObject{{"ok", QJsonArray{}}}},
                                    {"island_links", QJsonObject{{"ok", QJsonArray{}}}}}}};
        standIn = std::make_unique<StandIn>(scene, QDir(home.path()), QDir(uploads.path()),
                                            [](const QJsonObject&) {});
        ASSERT_EQ(standIn->announce(QDir(home.path())), "");
    }
    void TearDown() override {
        if (island.state() != QProcess::NotRunning) {
            island.kill();
            island.waitForFinished(5000);
        }
    }
    // Starts the island hidden and waits until it has read the session index and listens to the app's
    // signals.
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
            pumpUntil([&] { return !standIn->server().calls("list_session_index_items").isEmpty(); }, 10s));
        ASSERT_TRUE(pumpUntil([&] { return QFile::exists(cache() + "/events-pid"); }, 5s));
        EXPECT_TRUE(visibleWindows().isEmpty()) << "nothing shows at start";
    }
    QString cache() const { return xdg.path() + "/cache/com.tessik.vorn.island"; }
    static QStringList visibleWindows() {
        return run("xdotool", {"search", "--onlyvisible", "--classname", "vorn-island"})
            .split('\n', Qt::SkipEmptyParts);
    }
    // What the one visible panel shows on the screen; empty while none is.
    static QImage panel() {
        const auto windows = visibleWindows();
        if (windows.size() != 1) return {};
        const QRect frame = geometryOf(windows.front());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage();
    }
    void push(const QString& event, const QJsonValue& payload) {
        ASSERT_EQ(standIn->control({{"push", event}, {"payload", payload}}), "");
    }

    QTemporaryDir home, uploads, xdg;
    std::unique_ptr<StandIn> standIn;
    QProcess island;
};

TEST_F(PillsOnTheDesktop, AnAskMapsThePillsPanelWithTheAmberDot) {
    launch();
    push("agent_event",
         QJsonObject{{"id", "e1"},
                     {"sessionId", "S1"},
                     {"payload", QJsonObject{{"type", "permission_requested"},
                                             {"requestId", "r1"},
                                             {"toolName", "Bash"},
                                             {"options", QJsonArray{QJsonObject{{"id", "allow"},
                                                                                {"label", "Allow"},
                                                                                {"behavior", "once"}}}}}}});
    EXPECT_TRUE(waitFor([] { return pixelsOf(panel(), amber) >= 12; })) << "the waiting dot";
}

TEST_F(PillsOnTheDesktop, ABoatsCountdownMovesOnEverySecond) {
    launch();
    const QString stop = QDateTime::currentDateTimeUtc().addSecs(30 * 60).toString(Qt::ISODate);
    push("boat_alerts",
         QJsonObject{{"alerts",
                      QJsonArray{QJsonObject{{"server", "m1"}, {"name", "build-box"}, {"stopsAt", stop}}}}});
    ASSERT_TRUE(waitFor([] { return !panel().isNull(); }));
    // Between two ticks the pill stands still; the next change is a tick. The announcement's glow also fades
    // once, a change of the whole pill: a few rounds find a tick that moved only the digits.
    bool digitsOnly = false;
    for (int round = 0; round < 5 && !digitsOnly; ++round) {
        QImage still;
        ASSERT_TRUE(waitFor([&] {
            const QImage now = panel();
            const bool steady = !now.isNull() && now == still;
            still = now;
            return steady;
        }));
        QImage ticked;
        ASSERT_TRUE(waitFor([&] {
            ticked = panel();
            return !ticked.isNull() && ticked != still;
        })) << "the countdown moves on";
        QRect changed;
        for (int y = 0; y < still.height(); ++y) {
            for (int x = 0; x < still.width(); ++x) {
                if (still.pixel(x, y) != ticked.pixel(x, y)) changed |= QRect(x, y, 1, 1);
            }
        }
        digitsOnly = changed.width() < 90 && changed.height() < 30;
    }
    EXPECT_TRUE(digitsOnly) << "a tick changes only the digits";
}

TEST_F(PillsOnTheDesktop, TheDoneSignalShowsTheDonePill) {
    launch();
    QFile note(cache() + "/done/S2");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    ASSERT_TRUE(QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal("/com/tessik/vorn/island", "com.tessik.vorn.island", "done")));
    EXPECT_TRUE(waitFor([] { return pixelsOf(panel(), green) >= 12; })) << "the done pill's green dot";
    EXPECT_EQ(pixelsOf(panel(), amber), 0) << "no note, no ask: nothing amber";
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // On CI a missing desktop is a broken test step, never a reason to skip.
        const bool ci = qgetenv("CI") == "true";
        std::fprintf(stderr, "pills desktop tests: no DISPLAY (scripts/test starts a private desktop)%s\n",
                     ci ? "" : "; skipped");
        return ci ? 1 : 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
