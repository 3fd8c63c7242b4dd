// The shell on a real X11 desktop: scripts/test runs these inside a private Xvfb with openbox and its own
// session bus. They read what the window manager and other clients see (xprop, xwininfo) and type through
// XTest, so they prove the hints, places and keys as a desktop meets them.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

#include "island/platform/defaults.h"
#include "island/shell/app_signals.h"
#include "island/shell/island_shell.h"
#include "island/shell/key_codes.h"
#include "island/shell/x11_keys.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

namespace island {
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString windowId(Panel& panel) {
    return "0x" + QString::number(panel.widget()->winId(), 16);
}

QString properties(Panel& panel) {
    return run("xprop", {"-id", windowId(panel), "_NET_WM_STATE", "_NET_WM_DESKTOP", "WM_HINTS"});
}

// openbox shows stickiness only as the desktop 0xFFFFFFFF and drops the state it does not know.
bool windowManagerKnowsSticky() {
    static bool knows = run("xprop", {"-root", "_NET_SUPPORTED"}).contains("_NET_WM_STATE_STICKY");
    return knows;
}

bool hasFloatingHints(const QString& props) {
    return (props.contains("_NET_WM_STATE_STICKY") || !windowManagerKnowsSticky()) &&
           props.contains("_NET_WM_STATE_SKIP_TASKBAR") && props.contains("_NET_WM_STATE_SKIP_PAGER") &&
           props.contains("_NET_WM_STATE_ABOVE") && props.contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
}

// Where the window manager put the window.
QPoint placeOf(Panel& panel) {
    auto info = run("xwininfo", {"-id", windowId(panel)});
    auto x = QRegularExpression("Absolute upper-left X:\\s+(-?\\d+)").match(info);
    auto y = QRegularExpression("Absolute upper-left Y:\\s+(-?\\d+)").match(info);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

// Another client on the same display: types through XTest and holds grabs of its own.
class OtherClient {
  public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    // Presses and releases a key, the release `holdMs` after the press by the server's own clock.
    void tap(std::uint32_t keycode, std::uint32_t holdMs) {
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, std::uint8_t(keycode), 0, root_, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, std::uint8_t(keycode), holdMs, root_, 0, 0, 0);
        xcb_flush(connection_);
    }
    void press(std::uint32_t keycode, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, std::uint8_t(keycode), 0,
                            root_, 0, 0, 0);
        xcb_flush(connection_);
    }
    // Types a key with modifiers held around it.
    void chord(std::initializer_list<std::uint32_t> modifiers, std::uint32_t keycode) {
        for (auto modifier : modifiers) press(modifier, true);
        tap(keycode, 20);
        for (auto modifier : modifiers) press(modifier, false);
    }
    void grab(std::uint32_t keycode, std::uint16_t modifiers) {
        xcb_grab_key(connection_, 1, root_, modifiers, std::uint8_t(keycode), XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
        xcb_aux_sync();
    }

  private:
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// A plain window of another client that records the keys sent to it.
class OtherWindow {
  public:
    struct Key {
        bool press;
        std::uint8_t keycode;
        std::uint16_t state;
        bool synthetic;
        bool operator==(const Key&) const = default;
    };

    OtherWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~OtherWindow() { xcb_disconnect(connection_); }

    QString id() const { return QString::number(window_); }
    const std::vector<Key>& keys() {
        while (auto* event = xcb_poll_for_event(connection_)) {
            auto type = event->response_type & 0x7F;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                keys_.push_back(
                    {type == XCB_KEY_PRESS, key->detail, key->state, (event->response_type & 0x80) != 0});
            }
            std::free(event);
        }
        return keys_;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::vector<Key> keys_;
};

QString activeWindow() {
    auto line = run("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    auto match = QRegularExpression("# (0x[0-9a-f]+)").match(line);
    return match.hasMatch() ? QString::number(match.captured(1).toULongLong(nullptr, 16)) : QString();
}

class ShellDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cache.isValid());
        shell = std::make_unique<IslandShell>(defaults, cache.path(), QString(), clock);
    }
    void TearDown() override {
        shell.reset();
        // The events-pid file is written off the main thread; let it land before the folder goes.
        QThreadPool::globalInstance()->waitForDone();
    }
    void start() {
        shell->start();
        ASSERT_TRUE(shell->hearsTaps()) << "the X server delivers no raw key events";
    }
    std::uint32_t keycode(std::uint32_t keysym) { return X11Keys().keycodesOf(keysym).front(); }
    // Lets the X server, the window manager and the bus answer; the shell's own delays run on `clock`.
    void settle(int ms = 300) {
        pumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    }

    QTemporaryDir cache;
    MemoryDefaults defaults;
    ManualClock clock;
    std::unique_ptr<IslandShell> shell;
};

TEST_F(ShellDesktopTest, FloatingHintsSurviveHidingAndShowingAgain) {
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(pumpUntil([&] { return hasFloatingHints(properties(island)); }, std::chrono::seconds(5)))
        << properties(island).toStdString();
    EXPECT_TRUE(properties(island).contains("Client accepts input or input focus: True"));

    shell->hide();
    EXPECT_TRUE(island.isVisible()) << "the panel stays until the hide settles";
    clock.advance(IslandShell::settleDelay);
    EXPECT_FALSE(island.isVisible());
    // Withdrawing the window makes the window manager drop its state.
    ASSERT_TRUE(pumpUntil([&] { return !properties(island).contains("_NET_WM_STATE_SKIP_TASKBAR"); },
                          std::chrono::seconds(5)));

    shell->show();
    EXPECT_TRUE(pumpUntil([&] { return hasFloatingHints(properties(island)); }, std::chrono::seconds(5)))
        << properties(island).toStdString();
}

TEST_F(ShellDesktopTest, ThePillsPanelNeverTakesTheFocus) {
    start();
    Panel& pills = *shell->pillsPanel();
    pills.showFront();
    ASSERT_TRUE(pumpUntil([&] { return hasFloatingHints(properties(pills)); }, std::chrono::seconds(5)))
        << properties(pills).toStdString();
    EXPECT_TRUE(properties(pills).contains("Client accepts input or input focus: False"));
}

TEST_F(ShellDesktopTest, PanelsSitAtTheTopOrAboveTheBottomOfTheScreen) {
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    // The private desktop's screen is 1920 by 1080.
    EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(676, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x() << "," << placeOf(island).y();
    defaults.setString(keys::placement, "bottom");
    shell->handle(AppSignal::prefs);
    EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(676, 412); }, std::chrono::seconds(5)))
        << placeOf(island).x() << "," << placeOf(island).y();
    EXPECT_EQ(shell->pillsPanel()->frame(), island.frame());
}

TEST_F(ShellDesktopTest, ThePanelsFollowTheMainScreenAsMonitorsComeAndGo) {
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(676, 0); }, std::chrono::seconds(5)));
    // Two monitors side by side on the one X screen; the island moves to the middle of the main one.
    run("xrandr", {"--setmonitor", "LEFT", "960/254x1080/286+0+0", "screen"});
    run("xrandr", {"--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none"});
    ASSERT_TRUE(pumpUntil([] { return QGuiApplication::screens().size() == 2; }, std::chrono::seconds(5)));
    int expectedX = QGuiApplication::primaryScreen()->geometry().center().x() + 1 - 284;
    EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(expectedX, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x() << " wanted " << expectedX;
    EXPECT_TRUE(expectedX == 196 || expectedX == 1156) << expectedX;

    run("xrandr", {"--delmonitor", "LEFT"});
    run("xrandr", {"--delmonitor", "RIGHT"});
    ASSERT_TRUE(pumpUntil([] { return QGuiApplication::screens().size() == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(676, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();
}

TEST_F(ShellDesktopTest, ALoneControlTapOpensTheIslandAndAHeldControlDoesNot) {
    start();
    OtherClient typist;
    std::uint32_t control = keycode(XK_Control_L);
    typist.tap(control, 502);
    settle(900);
    EXPECT_FALSE(shell->shown()) << "held for half a second";

    typist.press(keycode(XK_Shift_L), true);
    typist.tap(control, 100);
    typist.press(keycode(XK_Shift_L), false);
    settle();
    EXPECT_FALSE(shell->shown()) << "with Shift";

    typist.tap(control, 302);
    EXPECT_TRUE(pumpUntil([&] { return shell->shown(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(pumpUntil([&] { return shell->islandPanel()->isVisible(); }, std::chrono::seconds(5)));
}

TEST_F(ShellDesktopTest, ControlEscapeHidesTheShownIsland) {
    start();
    shell->show();
    OtherClient typist;
    settle();
    typist.press(keycode(XK_Control_L), true);
    typist.tap(keycode(XK_Escape), 20);
    typist.press(keycode(XK_Control_L), false);
    EXPECT_TRUE(pumpUntil([&] { return !shell->shown(); }, std::chrono::seconds(5)));
}

TEST_F(ShellDesktopTest, ACaptureKeyHeldByAnotherClientIsReportedTaken) {
    OtherClient other;
    // Command-Shift-2 is Control-Shift-2 here.
    other.grab(keycode(XK_2), xModifiersForHotKeyMods(defaultCaptureKey.mods));
    start();
    ASSERT_TRUE(shell->captureKey());
    EXPECT_FALSE(shell->captureKey()->registered());
    EXPECT_EQ(defaults.boolean(keys::captureTaken), true);

    // Another key is free: the next prefs signal registers it.
    defaults.setString(keys::captureKey, "18 4352");
    shell->handle(AppSignal::prefs);
    ASSERT_TRUE(shell->captureKey());
    EXPECT_TRUE(shell->captureKey()->registered());
    EXPECT_EQ(defaults.boolean(keys::captureTaken), false);

    defaults.setString(keys::captureKey, "none");
    shell->handle(AppSignal::prefs);
    EXPECT_EQ(shell->captureKey(), nullptr);
    EXPECT_EQ(defaults.boolean(keys::captureTaken), false);
}

TEST_F(ShellDesktopTest, TheCaptureKeyStartsACapture) {
    int captures = 0;
    ShellHooks hooks;
    hooks.capture = [&] { ++captures; };
    shell->setHooks(hooks);
    start();
    ASSERT_TRUE(shell->captureKey() && shell->captureKey()->registered());
    OtherClient typist;
    typist.chord({keycode(XK_Control_L), keycode(XK_Shift_L)}, keycode(XK_2));
    EXPECT_TRUE(pumpUntil([&] { return captures == 1; }, std::chrono::seconds(5)));
}

TEST_F(ShellDesktopTest, ShortcutsForTheAppInFrontReachItAndEditingKeysDoNot) {
    start();
    ShellHooks hooks;
    hooks.keyContext = [] { return KeyContext{}; };
    shell->setHooks(hooks);
    OtherWindow other;
    ASSERT_TRUE(pumpUntil(
        [&] {
            run("xdotool", {"windowactivate", other.id()});
            return activeWindow() == other.id();
        },
        std::chrono::seconds(5)));
    shell->show();
    QString island = QString::number(shell->islandPanel()->widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return activeWindow() == island; }, std::chrono::seconds(5)));

    OtherClient typist;
    std::uint32_t control = keycode(XK_Control_L), alt = keycode(XK_Alt_L), c = keycode(XK_c);
    typist.chord({control}, c);  // copies in the island's field
    typist.chord({control, alt}, c);
    ASSERT_TRUE(pumpUntil([&] { return other.keys().size() >= 2; }, std::chrono::seconds(5)));
    settle();
    const auto& keys = other.keys();
    ASSERT_EQ(keys.size(), 2u) << "only Ctrl-Alt-C leaves the island";
    EXPECT_TRUE(keys[0].press);
    EXPECT_FALSE(keys[1].press);
    for (const auto& key : keys) {
        EXPECT_EQ(key.keycode, c);
        EXPECT_EQ(key.state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
        EXPECT_TRUE(key.synthetic);
    }
}

TEST_F(ShellDesktopTest, TheIslandTellsWhenItIsSeenAndWhenItLosesTheKeyboard) {
    std::optional<bool> seen;
    int resigned = 0;
    ShellHooks hooks;
    hooks.onScreen = [&](bool on) { seen = on; };
    hooks.resignedKey = [&] { ++resigned; };
    shell->setHooks(hooks);
    start();
    shell->show();
    QString island = QString::number(shell->islandPanel()->widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return seen == true && activeWindow() == island; }, std::chrono::seconds(5)));
    EXPECT_EQ(resigned, 0);

    OtherWindow other;
    run("xdotool", {"windowactivate", other.id()});
    EXPECT_TRUE(pumpUntil([&] { return resigned > 0; }, std::chrono::seconds(5)));

    shell->hide();
    clock.advance(IslandShell::settleDelay);
    EXPECT_TRUE(pumpUntil([&] { return seen == false; }, std::chrono::seconds(5)));
}

TEST_F(ShellDesktopTest, TheShownIslandFollowsTheUserToAnotherDesktop) {
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(pumpUntil([&] { return hasFloatingHints(properties(island)); }, std::chrono::seconds(5)));
    // Something pins the island to the first desktop; the user then moves to the second.
    run("xdotool", {"set_desktop_for_window", windowId(island), "0"});
    ASSERT_TRUE(pumpUntil([&] { return properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 0"); },
                          std::chrono::seconds(5)));
    run("xdotool", {"set_desktop", "1"});
    EXPECT_TRUE(
        pumpUntil([&] { return properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295"); },
                  std::chrono::seconds(5)))
        << properties(island).toStdString();
    run("xdotool", {"set_desktop", "0"});
}

TEST_F(ShellDesktopTest, ATapBringsBackAShownIslandLeftOnAnotherDesktopAndDoesNothingElse) {
    int toggles = 0;
    ShellHooks hooks;
    hooks.toggleDictation = [&] { ++toggles; };
    shell->setHooks(hooks);
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(pumpUntil([&] { return hasFloatingHints(properties(island)); }, std::chrono::seconds(5)));
    // Moved away without the user changing desktops: nothing but a tap notices.
    run("xdotool", {"set_desktop_for_window", windowId(island), "1"});
    ASSERT_TRUE(pumpUntil([&] { return properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 1"); },
                          std::chrono::seconds(5)));
    shell->pressed();
    EXPECT_TRUE(
        pumpUntil([&] { return properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295"); },
                  std::chrono::seconds(5)));
    EXPECT_EQ(toggles, 0);
    shell->pressed();
    EXPECT_EQ(toggles, 1) << "back on the desktop, a tap dictates";
}

TEST_F(ShellDesktopTest, ScreensWakingFromTheScreenSaverBringBackAShownIslandLeftOnAnotherDesktop) {
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(pumpUntil([&] { return hasFloatingHints(properties(island)); }, std::chrono::seconds(5)));
    // A desktop switch an earlier test made may still be on its way; it must not be what brings it back.
    settle();
    run("xdotool", {"set_desktop_for_window", windowId(island), "1"});
    ASSERT_TRUE(pumpUntil([&] { return properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 1"); },
                          std::chrono::seconds(5)));
    // The saver coming on leaves the panel where it is; its going off is the screens waking.
    run("xset", {"s", "activate"});
    settle();
    EXPECT_TRUE(properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 1"))
        << properties(island).toStdString();
    run("xset", {"s", "reset"});
    EXPECT_TRUE(
        pumpUntil([&] { return properties(island).contains("_NET_WM_DESKTOP(CARDINAL) = 4294967295"); },
                  std::chrono::seconds(5)))
        << properties(island).toStdString();
}

TEST_F(ShellDesktopTest, TheAppsShowSignalShowsTheIsland) {
    start();
    ASSERT_TRUE(shell->listeningToApp()) << "no session bus";
    auto signal = QDBusMessage::createSignal(AppSignals::path, AppSignals::interface, "show");
    ASSERT_TRUE(QDBusConnection::sessionBus().send(signal));
    EXPECT_TRUE(pumpUntil([&] { return shell->shown(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(shell->islandPanel()->isVisible());
}

// The real program against a scripted server, on the private desktop.
TEST(IslandOnTheDesktop, ShowsOnTheAppsSignalTakesHandOffsAndQuitsOnTerm) {
    FakeServer server;
    server.requireToken("secret");
    server.on("list_session_index_items", FakeServer::Answer::ok(QJsonArray{}));
    server.on("list_projects", FakeServer::Answer::ok(QJsonArray{}));
    server.on("list_bots", FakeServer::Answer::ok(QJsonArray{}));
    server.on("pr_marks", FakeServer::Answer::ok(QJsonArray{}));
    server.on("bot_previews", FakeServer::Answer::ok(QJsonObject{}));
    QTemporaryDir home, xdg;
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(home.path() + "/serve-port", QByteArray::number(server.port()) + "\n");
    write(home.path() + "/serve-token", "secret\n");

    QProcess island;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VORN_HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
    environment.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
    environment.remove("QT_QPA_PLATFORM");
    island.setProcessEnvironment(environment);
    island.setProcessChannelMode(QProcess::ForwardedChannels);
    island.start(VORN_ISLAND_PROGRAM, {});
    ASSERT_TRUE(island.waitForStarted());
    ASSERT_TRUE(pumpUntil([&] { return !server.handshakes().isEmpty(); }, std::chrono::seconds(10)));
    QString cache = xdg.path() + "/cache/com.tessik.vorn.island";
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(cache + "/events-pid"); }, std::chrono::seconds(5)));
    QFile pid(cache + "/events-pid");
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    EXPECT_EQ(pid.readAll().toLongLong(), island.processId());

    auto visibleWindows = [] {
        return run("xdotool", {"search", "--onlyvisible", "--classname", "vorn-island"})
            .split('\n', Qt::SkipEmptyParts);
    };
    EXPECT_TRUE(visibleWindows().isEmpty()) << "nothing shows at start";
    ASSERT_TRUE(QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal(AppSignals::path, AppSignals::interface, "show")));
    ASSERT_TRUE(pumpUntil([&] { return visibleWindows().size() == 1; }, std::chrono::seconds(5)));
    QString window = visibleWindows().front();
    EXPECT_TRUE(pumpUntil(
        [&] {
            return hasFloatingHints(run("xprop", {"-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP"}));
        },
        std::chrono::seconds(5)));

    write(cache + "/done/S1", "finished");
    ASSERT_TRUE(QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal(AppSignals::path, AppSignals::interface, "done")));
    EXPECT_TRUE(pumpUntil([&] { return !QFile::exists(cache + "/done/S1"); }, std::chrono::seconds(5)));

    island.terminate();
    ASSERT_TRUE(island.waitForFinished(5000));
    EXPECT_EQ(island.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(island.exitCode(), 0);
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // On CI a missing desktop is a broken test step, never a reason to skip.
        bool ci = qgetenv("CI") == "true";
        std::fprintf(stderr, "shell desktop tests: no DISPLAY (scripts/test starts a private desktop)%s\n",
                     ci ? "" : "; skipped");
        return ci ? 1 : 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
