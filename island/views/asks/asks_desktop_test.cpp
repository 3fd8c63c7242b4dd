// Ask cards as a user meets them: the real vorn-island against the stand-in server on the private desktop
// (scripts/desktop). An agent's ask is pushed as the desktop app pushes it, the island is shown over the
// session bus, and the card is answered with the digit keys, Return and clicks through XTest; the test reads
// the calls the stand-in logged and the screen's pixels.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QScreen>
#include <optional>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

QImage screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The card's 520 points centred on the 1920-pixel screen.
constexpr int cardLeft = 960 - 260;
constexpr int cardRight = 960 + 260;

// The answer rows on a screenshot, top to bottom: the bands where a column just inside the rows' left edge
// shows their faint grey fill (white at 8% on the black card) rather than the card's black.
std::vector<std::pair<int, int>> answerRows(const QImage& shot) {
    std::vector<std::pair<int, int>> rows;
    const int x = cardLeft + 12 + 4;
    int start = -1;
    for (int y = 0; y < 500; ++y) {
        const QRgb p = shot.pixel(x, y);
        const bool grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 12 && qRed(p) <= 40;
        if (grey && start < 0) start = y;
        if (!grey && start >= 0) {
            if (y - start >= 20) rows.push_back({start, y - 1});
            start = -1;
        }
    }
    return rows;
}

// Whether the card shows red text below `top`: a refusal's reason under the options.
bool showsRedBelow(const QImage& shot, int top) {
    for (int y = top; y < 500; ++y) {
        for (int x = cardLeft; x < cardRight; ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110) return true;
        }
    }
    return false;
}

// Where the card's primary button (a white capsule) is: the start of the first run of 30 white pixels on a
// row of the card. Text draws no such run.
std::optional<QPoint> primaryButton(const QImage& shot) {
    for (int y = 0; y < 500; ++y) {
        int run = 0;
        for (int x = cardLeft; x < cardRight; ++x) {
            run = shot.pixel(x, y) == qRgb(255, 255, 255) ? run + 1 : 0;
            if (run == 30) return QPoint(x - 29, y);
        }
    }
    return std::nullopt;
}

QJsonObject option(const QString& id, const QString& label, const QString& behavior) {
    return {{"id", id}, {"label", label}, {"behavior", behavior}};
}

QJsonObject askEvent(const QString& id, const QJsonObject& payload) {
    return {{"id", id}, {"sessionId", "s-fix-login"}, {"payload", payload}};
}

QJsonObject threeOptions(const QString& requestId) {
    return {{"type", "permission_requested"},
            {"requestId", requestId},
            {"toolName", "Bash"},
            {"description", "Run the tests"},
            {"input", QJsonObject{{"command", "make test"}}},
            {"options", QJsonArray{option("opt-once", "Yes", "allow"),
                                   option("opt-always", "Always", "allow"), option("opt-no", "No", "deny")}}};
}

class AsksOnTheDesktop : public ::testing::Test {
  protected:
    void TearDown() override {
        if (HasFailure()) island.printCalls();
    }

    // Serves the sample scene, with these answers to the answering commands.
    void serve(const QJsonValue& respond, const QJsonValue& answer = QJsonObject{{"ok", QJsonValue()}}) {
        QJsonObject scene = readScene(VORN_SAMPLE_SCENE);
        ASSERT_FALSE(scene.isEmpty()) << VORN_SAMPLE_SCENE;
        QJsonObject answers = scene.value("answers").toObject();
        answers.insert("respond_permission", respond);
        answers.insert("answer_questions", answer);
        scene.insert("answers", answers);
        // Other calls of a busy island (session pages, models) are answered with an error, as by default.
        ASSERT_EQ(island.serve(scene, QFileInfo(VORN_SAMPLE_SCENE).absoluteDir()), "");
    }

    void launch() { ASSERT_EQ(island.launch(), ""); }

    void push(const QJsonObject& event) {
        ASSERT_EQ(island.standIn().control({{"push", "agent_event"}, {"payload", event}}), QString());
    }

    void show() {
        ASSERT_EQ(island.show(), "");
        islandWindow = runTool("xdotool", {"getwindowfocus", "-f"}).trimmed();
    }

    // Waits until the island's panel is unmapped, which it is once it has hidden and settled.
    bool hidden() {
        return pollUntil([&] { return !visibleIslandWindows().contains(islandWindow); });
    }

    // Waits until the card shows `count` answer rows and stands still: the same rows on two screenshots.
    std::vector<std::pair<int, int>> settledRows(std::size_t count) {
        std::vector<std::pair<int, int>> last, now;
        pollUntil([&] {
            now = answerRows(screen());
            const bool still = now.size() == count && now == last;
            last = now;
            return still;
        });
        return now;
    }

    // Waits until the card shows its primary button and stands still: the button in the same place on two
    // screenshots. The card then takes the keys.
    bool primaryButtonSettled() {
        std::optional<QPoint> last, now;
        return pollUntil([&] {
            now = primaryButton(screen());
            const bool still = now && now == last;
            last = now;
            return still;
        });
    }

    QList<QJsonObject> logged(const QString& cmd) const { return island.logged(cmd); }

    DesktopIsland island;
    // The island panel's window, as it took the keyboard when shown.
    QString islandWindow;
};

// `2` twice and a click on option 2, all within a few milliseconds, while the answer is held: one answer.
// Nothing is waited for by time: the island answers over one link in order, so a second answer to the first
// card would be logged before the answer to the next card, which the test waits for.
TEST_F(AsksOnTheDesktop, TwoKeysAndAClickOnOneCardAnswerItOnce) {
    ASSERT_NO_FATAL_FAILURE(serve(QJsonObject{{"hold", true}}));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(push(askEvent("ev-1", threeOptions("req-1"))));
    ASSERT_NO_FATAL_FAILURE(show());
    const auto rows = settledRows(3);
    ASSERT_EQ(rows.size(), 3u) << "the card's three options";
    const int optionTwo = (rows[1].first + rows[1].second) / 2;
    runTool("xdotool", {"key", "2", "key", "2", "mousemove", QString::number(cardLeft + 200),
                        QString::number(optionTwo), "click", "1"});
    ASSERT_TRUE(pollUntil([&] { return !logged("respond_permission").isEmpty(); }));
    const auto answered = logged("respond_permission");
    const QJsonObject args = answered.front().value("args").toObject();
    EXPECT_EQ(args.value("optionId").toString(), "opt-always");
    EXPECT_EQ(args.value("requestId").toString(), "req-1");
    EXPECT_EQ(args.value("sessionId").toString(), "s-fix-login");

    // The server takes it: the card goes and the island hides. A digit pressed meanwhile (on the card leaving,
    // on the confirmation, or on the hiding panel that still has the keyboard) answers nothing and types
    // nothing: a typed draft would hold the next ask back.
    ASSERT_EQ(
        island.standIn().control({{"reply", answered.front().value("n").toInt()}, {"ok", QJsonValue()}}),
        QString());
    runTool("xdotool", {"key", "2"});
    ASSERT_TRUE(hidden()) << "the island hides after its last card";

    // A click alone answers the option under the pointer, on the next ask.
    ASSERT_NO_FATAL_FAILURE(push(askEvent("ev-2", threeOptions("req-2"))));
    ASSERT_NO_FATAL_FAILURE(show());
    const auto next = settledRows(3);
    ASSERT_EQ(next.size(), 3u);
    if (qEnvironmentVariableIsSet("VORN_ASKS_SHOT")) screen().save(qEnvironmentVariable("VORN_ASKS_SHOT"));
    runTool("xdotool", {"mousemove", QString::number(cardLeft + 200),
                        QString::number((next[2].first + next[2].second) / 2), "click", "1"});
    ASSERT_TRUE(pollUntil([&] {
        for (const auto& line : logged("respond_permission"))
            if (line.value("args").toObject().value("requestId").toString() == "req-2") return true;
        return false;
    }));
    const auto all = logged("respond_permission");
    ASSERT_EQ(all.size(), 2) << "one answer to each card";
    const QJsonObject clicked = all.back().value("args").toObject();
    EXPECT_EQ(clicked.value("optionId").toString(), "opt-no");
    EXPECT_EQ(clicked.value("requestId").toString(), "req-2");
}

TEST_F(AsksOnTheDesktop, ARefusedAnswerBringsTheCardBackWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(
        serve(QJsonArray{QJsonObject{{"err", "The agent has moved on"}}, QJsonObject{{"ok", QJsonValue()}}}));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(push(askEvent("ev-1", threeOptions("req-1"))));
    ASSERT_NO_FATAL_FAILURE(show());
    const auto rows = settledRows(3);
    ASSERT_EQ(rows.size(), 3u);
    const int belowOptions = rows.back().second + 1;
    EXPECT_FALSE(showsRedBelow(screen(), belowOptions));
    runTool("xdotool", {"key", "1"});
    ASSERT_TRUE(pollUntil([&] { return !logged("respond_permission").isEmpty(); }));
    // Back, with the reason in red under its options, and answerable again.
    ASSERT_TRUE(pollUntil([&] {
        const QImage shot = screen();
        return answerRows(shot).size() == 3 && showsRedBelow(shot, belowOptions);
    })) << "the card is back and says why";
    runTool("xdotool", {"key", "1"});
    ASSERT_TRUE(pollUntil([&] { return logged("respond_permission").size() == 2; }));
    EXPECT_EQ(logged("respond_permission").back().value("args").toObject().value("optionId").toString(),
              "opt-once");
}

TEST_F(AsksOnTheDesktop, AnAskWithoutQuestionsKeepsTheIslandAliveAndReturnSendsAnEmptyAnswer) {
    ASSERT_NO_FATAL_FAILURE(serve(QJsonObject{{"ok", QJsonValue()}}));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(push(askEvent(
        "ev-q", {{"type", "questions_asked"}, {"requestId", "req-q"}, {"questions", QJsonArray{}}})));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(primaryButtonSettled()) << "the card with its Send button alone";
    ASSERT_EQ(island.process().state(), QProcess::Running);
    runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(pollUntil([&] { return !logged("answer_questions").isEmpty(); }));
    const QJsonObject args = logged("answer_questions").front().value("args").toObject();
    EXPECT_EQ(args.value("requestId").toString(), "req-q");
    EXPECT_EQ(args.value("answers").toObject(), QJsonObject{});
    EXPECT_EQ(island.process().state(), QProcess::Running);
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "ask card desktop tests");
}
