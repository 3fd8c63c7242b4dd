// The island as a screen reader meets it: the real vorn-island against the stand-in server on the private
// desktop (scripts/desktop), with the accessibility bus turned on as a screen reader turns it on. A small
// reader (island/testing/accessible_tree.py, over pyatspi) reads the island's elements and presses them
// through AT-SPI; keys go in through XTest; the test reads the calls the stand-in logged.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

// Turns the desktop's accessibility on or off, as a screen reader starting or leaving does. Programs read it
// when they start.
void accessibilityEnabled(bool on) {
    runTool("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                          "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                          QStringLiteral("variant:boolean:%1").arg(on ? "true" : "false")});
}

QString reader() {
    return QStringLiteral(VORN_ACCESSIBLE_TREE);
}

// Debian's own Python, which python3-pyatspi is installed for (a python3 earlier on PATH may lack it).
const QString python = QStringLiteral("/usr/bin/python3");

// The island's showing windows as the reader reads them (a fresh reader each time: pyatspi keeps what it
// read).
QJsonArray readTree(qint64 pid) {
    return QJsonDocument::fromJson(runTool(python, {reader(), "dump", QString::number(pid)}).toUtf8())
        .array();
}

// Every element, depth first.
void eachElement(const QJsonArray& elements, const std::function<void(const QJsonObject&)>& visit) {
    for (const QJsonValue& value : elements) {
        const QJsonObject element = value.toObject();
        visit(element);
        eachElement(element.value("children").toArray(), visit);
    }
}

bool hasState(const QJsonObject& element, const QString& state) {
    return element.value("states").toArray().contains(state);
}

std::optional<QJsonObject> first(const QJsonArray& tree,
                                 const std::function<bool(const QJsonObject&)>& match) {
    std::optional<QJsonObject> found;
    eachElement(tree, [&](const QJsonObject& element) {
        if (!found && match(element)) found = element;
    });
    return found;
}

// The focused element inside the window (the window itself has the focus too).
std::optional<QJsonObject> focused(const QJsonArray& tree) {
    return first(tree,
                 [](const QJsonObject& e) { return hasState(e, "focused") && e.value("role") != "frame"; });
}

QJsonObject option(const QString& id, const QString& label, const QString& behavior) {
    return {{"id", id}, {"label", label}, {"behavior", behavior}};
}

class ScreenReader : public ::testing::Test {
  protected:
    void SetUp() override { accessibilityEnabled(true); }
    void TearDown() override {
        accessibilityEnabled(false);
        if (HasFailure()) {
            island.printCalls();
            std::cerr << "last reading: " << QJsonDocument(last).toJson().toStdString() << "\n";
        }
    }

    void serve(const QJsonValue& respond = QJsonObject{{"ok", QJsonValue()}}) {
        QJsonObject scene = readScene(VORN_SAMPLE_SCENE);
        ASSERT_FALSE(scene.isEmpty()) << VORN_SAMPLE_SCENE;
        QJsonObject answers = scene.value("answers").toObject();
        answers.insert("respond_permission", respond);
        scene.insert("answers", answers);
        ASSERT_EQ(island.serve(scene, QFileInfo(VORN_SAMPLE_SCENE).absoluteDir()), "");
    }

    // Reads the tree until `holds` says it shows what is awaited.
    bool readUntil(const std::function<bool(const QJsonArray&)>& holds) {
        return pollUntil(
            [&] {
                last = readTree(island.process().processId());
                return holds(last);
            },
            std::chrono::seconds(15), std::chrono::milliseconds(100));
    }

    DesktopIsland island;
    QJsonArray last;
};

TEST_F(ScreenReader, TheCardNamesItsTargetAndTabReachesSendWhichReturnPresses) {
    serve();
    ASSERT_EQ(island.launch(), "");
    ASSERT_EQ(island.show(), "");
    runTool("xdotool", {"type", "--delay", "15", "hello there"});
    ASSERT_TRUE(readUntil([](const QJsonArray& tree) {
        auto field = focused(tree);
        return field && field->value("text").toString() == "hello there";
    })) << "a focused field holding what was typed";
    const QJsonObject field = *focused(last);
    EXPECT_EQ(field.value("role").toString(), "text");
    EXPECT_TRUE(hasState(field, "editable"));
    EXPECT_EQ(field.value("caret").toInt(), 11);
    EXPECT_TRUE(first(last, [](const QJsonObject& e) {
        return e.value("name").toString() == "Fix the login redirect loop";
    })) << "the card names the task it sends to";

    // Tab moves on until the send button has the focus; Return on it sends once.
    for (int i = 0; i < 8; ++i) {
        runTool("xdotool", {"key", "Tab"});
        if (readUntil([](const QJsonArray& tree) { return focused(tree).has_value(); }) &&
            focused(last)->value("name").toString() == "Send")
            break;
    }
    ASSERT_EQ(focused(last).value_or(QJsonObject()).value("name").toString(), "Send");
    EXPECT_EQ(focused(last)->value("role").toString(), "push button");
    runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(pollUntil([&] { return !island.logged("send_msg").isEmpty(); }));
    linger(std::chrono::milliseconds(300));
    const auto sent = island.logged("send_msg");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().value("args").toObject().value("prompt").toString(), "hello there");
    EXPECT_EQ(sent.front().value("args").toObject().value("sessionId").toString(), "s-fix-login");
}

TEST_F(ScreenReader, AnAsksOptionsAreButtonsNamedByTheirLabelsAndPressingOneAnswersOnce) {
    serve(QJsonObject{{"hold", true}});
    ASSERT_EQ(island.launch(), "");
    ASSERT_EQ(island.standIn().control(
                  {{"push", "agent_event"},
                   {"payload",
                    QJsonObject{{"id", "ev-1"},
                                {"sessionId", "s-fix-login"},
                                {"payload",
                                 QJsonObject{{"type", "permission_requested"},
                                             {"requestId", "req-1"},
                                             {"toolName", "Bash"},
                                             {"description", "Run the tests"},
                                             {"input", QJsonObject{{"command", "make test"}}},
                                             {"options", QJsonArray{option("opt-once", "Yes", "allow"),
                                                                    option("opt-always", "Always", "allow"),
                                                                    option("opt-no", "No", "deny")}}}}}}}),
              QString());
    ASSERT_EQ(island.show(), "");
    ASSERT_TRUE(readUntil([](const QJsonArray& tree) {
        for (const char* label : {"Yes", "Always", "No"}) {
            if (!first(tree, [&](const QJsonObject& e) {
                    return e.value("name").toString() == label && e.value("role").toString() == "push button";
                }))
                return false;
        }
        return true;
    })) << "the options as push buttons named by their labels";
    EXPECT_TRUE(first(last, [](const QJsonObject& e) { return e.value("role").toString() == "alert"; }))
        << "the ask is announced";

    ASSERT_EQ(runTool(python, {reader(), "press", QString::number(island.process().processId()), "Always"}),
              "");
    ASSERT_TRUE(pollUntil([&] { return !island.logged("respond_permission").isEmpty(); }));
    // Pressed again while the answer is held: still one answer, as for clicks.
    runTool(python, {reader(), "press", QString::number(island.process().processId()), "Always"});
    linger(std::chrono::milliseconds(500));
    const auto answered = island.logged("respond_permission");
    ASSERT_EQ(answered.size(), 1);
    const QJsonObject args = answered.front().value("args").toObject();
    EXPECT_EQ(args.value("optionId").toString(), "opt-always");
    EXPECT_EQ(args.value("requestId").toString(), "req-1");
}

// The card's context menu takes the keyboard while it is open. Once it closes the island has it back: the
// title row's close hint names plain Escape again, and plain Escape hides the island.
TEST_F(ScreenReader, AfterTheCardsMenuClosesTheTitleRowNamesEscAndEscapeHides) {
    serve();
    ASSERT_EQ(island.launch(), "");
    ASSERT_EQ(island.show(), "");
    const auto named = [](const QString& name) {
        return [name](const QJsonArray& tree) {
            return first(tree, [&](const QJsonObject& e) { return e.value("name").toString() == name; })
                .has_value();
        };
    };
    ASSERT_TRUE(readUntil(named("Esc"))) << "the shown island has the keyboard";
    const QStringList shown = visibleIslandWindows();
    ASSERT_EQ(shown.size(), 1);

    runTool("xdotool", {"mousemove", "960", "40", "sleep", "0.2", "click", "3"});
    ASSERT_TRUE(readUntil(named("Ctrl+Esc"))) << "the open menu has the keyboard";
    runTool("xdotool", {"key", "Escape"});
    ASSERT_TRUE(readUntil(named("Esc"))) << "the menu closed: the title row names plain Escape";
    EXPECT_FALSE(named("Ctrl+Esc")(last));
    EXPECT_EQ(visibleIslandWindows(), shown) << "closing the menu leaves the island shown";

    runTool("xdotool", {"key", "Escape"});
    EXPECT_TRUE(pollUntil([] { return visibleIslandWindows().isEmpty(); }))
        << "plain Escape hides the island";
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "screen reader desktop tests");
}
