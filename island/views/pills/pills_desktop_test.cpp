// The pills panel of the real program against the stand-in server, on the private desktop (scripts/desktop):
// with the island hidden, an ask maps the panel with the amber dot, a boat's countdown moves on, and the done
// signal brings the done pill, whose keys dismiss it or open its session. What is drawn is read back from
// the screen.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

using namespace std::chrono_literals;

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
                                    {"island_links", QJsonObject{{"ok", QJsonArray{}}}},
                                    {"show_session", QJsonObject{{"ok", QJsonValue::Null}}}}}};
        ASSERT_EQ(island.serve(scene, QDir(island.home())), "");
    }
    // Starts the island hidden and waits until it has read the session index and listens to the app's
    // signals.
    void launch() {
        ASSERT_EQ(island.launch(), "");
        EXPECT_TRUE(visibleIslandWindows().isEmpty()) << "nothing shows at start";
    }
    // What the one visible panel shows on the screen; empty while none is.
    static QImage panel() {
        const auto windows = visibleIslandWindows();
        if (windows.size() != 1) return {};
        const QRect frame = windowGeometry(windows.front());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .toImage();
    }
    void push(const QString& event, const QJsonValue& payload) {
        ASSERT_EQ(island.standIn().control({{"push", event}, {"payload", payload}}), "");
    }

    DesktopIsland island;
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
    EXPECT_TRUE(pollUntil([] { return pixelsOf(panel(), amber) >= 12; })) << "the waiting dot";
}

TEST_F(PillsOnTheDesktop, ABoatsCountdownMovesOnEverySecond) {
    launch();
    const QString stop = QDateTime::currentDateTimeUtc().addSecs(30 * 60).toString(Qt::ISODate);
    push("boat_alerts",
         QJsonObject{{"alerts",
                      QJsonArray{QJsonObject{{"server", "m1"}, {"name", "build-box"}, {"stopsAt", stop}}}}});
    ASSERT_TRUE(pollUntil([] { return !panel().isNull(); }));
    // Between two ticks the pill stands still; the next change is a tick. The announcement's glow also fades
    // once, a change of the whole pill: a few rounds find a tick that moved only the digits.
    bool digitsOnly = false;
    for (int round = 0; round < 5 && !digitsOnly; ++round) {
        QImage still;
        ASSERT_TRUE(pollUntil([&] {
            const QImage now = panel();
            const bool steady = !now.isNull() && now == still;
            still = now;
            return steady;
        }));
        QImage ticked;
        ASSERT_TRUE(pollUntil([&] {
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
    QFile note(island.cache() + "/done/S2");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    ASSERT_EQ(island.signal("done"), "");
    EXPECT_TRUE(pollUntil([] { return pixelsOf(panel(), green) >= 12; })) << "the done pill's green dot";
    EXPECT_EQ(pixelsOf(panel(), amber), 0) << "no note, no ask: nothing amber";
}

// Escape dismisses the pill; Ctrl+Return opens the newest finished session, which emptying the pill must not
// lose. Round after round, the island lives on and asks the app for that session.
TEST_F(PillsOnTheDesktop, EscapeDismissesTheDonePillAndCtrlReturnOpensItsSessionRoundAfterRound) {
    launch();
    const auto finish = [this](const QString& id) {
        QFile note(island.cache() + "/done/" + id);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.close();
        ASSERT_EQ(island.signal("done"), "");
        ASSERT_TRUE(pollUntil([] { return pixelsOf(panel(), green) >= 12; }))
            << "the done pill of " << id.toStdString();
    };
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        finish("S1");
        runTool("xdotool", {"key", "Escape"});
        ASSERT_TRUE(pollUntil([] { return pixelsOf(panel(), green) < 12; }))
            << "Escape dismisses, round " << round;
        finish("S2");
        runTool("xdotool", {"key", "ctrl+Return"});
        ASSERT_TRUE(pollUntil([&] { return island.logged("show_session").size() == round + 1; }))
            << "round " << round;
        ASSERT_EQ(island.process().state(), QProcess::Running) << "round " << round;
        EXPECT_EQ(island.logged("show_session").back()["args"].toObject()["sessionId"], "S2");
        ASSERT_TRUE(pollUntil([] { return pixelsOf(panel(), green) < 12; }))
            << "the pill goes, round " << round;
    }
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "pills desktop tests");
}
