// Capture on a real X11 desktop: scripts/test runs these inside a private Xvfb with openbox. The real island
// runs against the stand-in for the desktop app's server; input comes through XTest (xdotool), and every
// wait is on a condition (the window shown, the file there, the call made).
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Presses or lets go of a key through XTest from a client that leaves at once: a key that a client still
// connected holds down is let go by the X server when another client grabs the pointer (as the drawing
// canvas does), which a keyboard's own keys are not.
void setKey(std::uint32_t keysym, bool down) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_test_fake_input(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, 0, XCB_NONE, 0, 0, 0);
    // Gone only once the server has run it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

QJsonObject item() {
    return {{"sessionId", "s-1"},
            {"harness", "claude_code"},
            {"cwd", "/home/me/shop"},
            {"projectPath", "/home/me/shop"},
            {"title", "Fix the login"},
            {"model", "opus"},
            {"permissionMode", "default"},
            {"status", "in_progress"},
            {"modified", "2026-12-17T09:41:00Z"}};
}

QJsonObject scene() {
    QJsonObject answers{
        {"list_session_index_items", QJsonObject{{"ok", QJsonArray{item()}}}},
        {"get_session_by_id", QJsonObject{{"ok", item()}}},
        {"list_projects", QJsonObject{{"ok", QJsonArray{}}}},
        {"list_bots", QJsonObject{{"ok", QJsonArray{}}}},
        {"bot_previews", QJsonObject{{"ok", QJsonObject{}}}},
        {"pr_marks", QJsonObject{{"ok", QJsonArray{}}}},
        {"island_links", QJsonObject{{"ok", QJsonArray{}}}},
        {"island_opened", QJsonObject{{"ok", QJsonValue()}}},
        {"send_msg", QJsonObject{{"ok", QJsonObject{{"snapshot", QJsonValue()}, {"queued", QJsonValue()}}}}},
        {"start_transcription", QJsonObject{{"ok", QJsonValue()}}},
        {"transcription_level", QJsonObject{{"ok", 0.1}}},
        {"cut_transcription", QJsonObject{{"ok", QJsonObject{{"kind", "empty"}}}}},
        {"stop_transcription", QJsonObject{{"ok", QJsonObject{{"kind", "empty"}}}}},
        {"cancel_transcription", QJsonObject{{"ok", QJsonValue()}}},
    };
    return {{"token", "stand-in"}, {"answers", answers}};
}

class CaptureOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(island.serve(scene(), QDir(island.home())), ""); }
    void TearDown() override {
        if (HasFailure()) island.printCalls();
    }
    void launch() {
        island.setVariable("TMPDIR", temporary.path());
        ASSERT_EQ(island.launch(), "");
    }
    QList<QJsonObject> calls(const QString& command) const { return island.logged(command); }
    QString shots() const { return island.cacheHome() + "/vorn-island/screenshots"; }
    QStringList shotFiles() const { return QDir(shots()).entryList(QDir::Files); }
    static QString overlay() {
        return runTool("xdotool", {"search", "--onlyvisible", "--name", "^Screen capture$"})
            .section('\n', 0, 0)
            .trimmed();
    }
    static void key(const QString& keys) { runTool("xdotool", {"key", "--clearmodifiers", keys}); }
    static QString focus() { return runTool("xdotool", {"getwindowfocus", "-f"}).trimmed(); }
    // A drag with the first button, through a point on the way.
    static void drag(QPoint from, QPoint to) {
        runTool("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                            "1", "mousemove", QString::number((from.x() + to.x()) / 2),
                            QString::number((from.y() + to.y()) / 2), "mousemove", QString::number(to.x()),
                            QString::number(to.y()), "mouseup", "1"});
    }
    // The capture key, then the overlay over the whole screen.
    void openOverlay() {
        key("ctrl+shift+2");
        ASSERT_TRUE(pollUntil([] { return !overlay().isEmpty(); })) << "the capture key maps the overlay";
        EXPECT_EQ(windowGeometry(overlay()), QRect(0, 0, 1920, 1080));
        EXPECT_TRUE(runTool("xwininfo", {"-id", overlay()}).contains("Override Redirect State: yes"));
    }

    QTemporaryDir temporary;
    DesktopIsland island;
};

TEST_F(CaptureOnTheDesktop, ADragAndReturnWriteOnePrivatePngThatTheNextSendCarries) {
    // Another user's link at the old shared place, to a folder with an old screenshot of ours.
    QTemporaryDir victim;
    const QString old = victim.path() + "/Screenshot 0LD0LD00.png";
    QFile(old).open(QIODevice::WriteOnly);
    timeval times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ::utimes(QFile::encodeName(old).constData(), times);
    ASSERT_TRUE(QFile::link(victim.path(), temporary.path() + "/vorn-island"));

    launch();
    openOverlay();
    drag({200, 150}, {420, 310});
    // Return takes the region's still once it is there; a Return before it is swallowed, so it is pressed
    // until the file comes.
    ASSERT_TRUE(pollUntil([&] {
        if (shotFiles().isEmpty()) key("Return");
        return !shotFiles().isEmpty();
    }));
    ASSERT_TRUE(pollUntil([] { return overlay().isEmpty(); }));
    ASSERT_EQ(shotFiles().size(), 1);
    const QString path = shots() + "/" + shotFiles().front();
    EXPECT_TRUE(path.endsWith(".png"));
    EXPECT_EQ(QImage(path).size(), QSize(220, 160));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(shots()), 0700u);
    EXPECT_TRUE(QFile::exists(old)) << "the old shared place is left alone";
    EXPECT_TRUE(QFileInfo(temporary.path() + "/vorn-island").isSymLink());

    // The island opens with the row; Return sends it.
    key("ctrl");
    ASSERT_TRUE(pollUntil([&] { return !calls("island_opened").empty(); }));
    ASSERT_TRUE(pollUntil([&] {
        if (calls("send_msg").empty()) key("Return");
        return !calls("send_msg").empty();
    }));
    EXPECT_EQ(calls("send_msg").front()["args"].toObject()["attachmentPaths"], QJsonArray{path});
}

TEST_F(CaptureOnTheDesktop, EscapeWritesNothingAndGivesTheKeyboardBack) {
    QWidget other;
    other.setWindowTitle("Other");
    other.setGeometry(100, 100, 300, 200);
    other.show();
    const QString id = QString::number(other.winId());
    ASSERT_TRUE(pollUntil([&] {
        runTool("xdotool", {"windowactivate", id});
        return focus() == id;
    }));
    launch();
    openOverlay();
    ASSERT_TRUE(pollUntil([&] { return focus() == overlay(); })) << "the overlay has the keyboard";
    key("Escape");
    ASSERT_TRUE(pollUntil([] { return overlay().isEmpty(); }));
    EXPECT_TRUE(pollUntil([&] { return focus() == id; })) << focus().toStdString();
    EXPECT_TRUE(shotFiles().isEmpty());
}

TEST_F(CaptureOnTheDesktop, WhileDictatingShiftAndADragGiveAScreenshotRow) {
    launch();
    key("ctrl");
    ASSERT_TRUE(pollUntil([&] { return !calls("island_opened").empty(); }));
    key("ctrl");
    // Recording: its level is polled.
    ASSERT_TRUE(pollUntil([&] { return !calls("transcription_level").empty(); }));
    // Shift held, a stroke, Shift let go; away from the island's panel, which stays above the canvas and
    // takes its own clicks. Under Xvfb the server now and then lets go of a Shift held through XTest as the
    // canvas grabs the pointer, and the press then finds the canvas disarmed: the gesture is made again then.
    auto gesture = [&] {
        runTool("xdotool", {"mousemove", "300", "800"});
        setKey(XK_Shift_L, true);
        // Armed: the canvas is up and holds the pointer.
        bool armed = pollUntil([] {
            return !runTool("xdotool", {"search", "--onlyvisible", "--name", "^Drawing on the screen$"})
                        .trimmed()
                        .isEmpty();
        });
        runTool("xdotool",
                {"mousedown", "1", "mousemove", "350", "840", "mousemove", "400", "900", "mouseup", "1"});
        setKey(XK_Shift_L, false);
        return armed && pollUntil([&] { return !shotFiles().isEmpty(); }, std::chrono::seconds(4));
    };
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) taken = gesture();
    ASSERT_TRUE(taken) << "a screenshot 1.5 s after the stroke";
    EXPECT_EQ(shotFiles().size(), 1);
    const QString path = shots() + "/" + shotFiles().front();
    // The stroke's box grown by 4 and then 160 points.
    EXPECT_EQ(QImage(path).size(), QSize(100 + 8 + 320, 100 + 8 + 320));
    ASSERT_TRUE(pollUntil([&] { return !calls("cut_transcription").empty(); }));
    ASSERT_TRUE(pollUntil([&] {
        if (calls("send_msg").empty()) key("Return");
        return !calls("send_msg").empty();
    }));
    EXPECT_EQ(calls("send_msg").front()["args"].toObject()["attachmentPaths"], QJsonArray{path});
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "capture desktop tests");
}
