// The shell on a real X11 desktop: scripts/test runs these inside a private Xvfb with openbox and its own
// session bus. They read what the window manager and other clients see (xprop, xwininfo) and type through
// XTest, so they prove the hints, places and keys as a desktop meets them.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "island/platform/defaults.h"
#include "island/shell/app_signals.h"
#include "island/shell/island_shell.h"
#include "island/shell/key_codes.h"
#include "island/shell/panel_shape.h"
#include "island/shell/x11_keys.h"
#include "island/testing/desktop_island.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"
#include "island/ui/drawn_area.h"

// Rectangles in failure messages as x,y widthxheight.
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace island {
namespace {

QString windowId(Panel& panel) {
    return "0x" + QString::number(panel.widget()->winId(), 16);
}

QString properties(Panel& panel) {
    return runTool("xprop", {"-id", windowId(panel), "WM_HINTS"});
}

QPoint placeOf(Panel& panel) {
    return windowGeometry(windowId(panel)).topLeft();
}

bool viewable(Panel& panel) {
    return runTool("xwininfo", {"-id", windowId(panel)}).contains("Map State: IsViewable");
}

QString activeWindow() {
    auto line = runTool("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    auto match = QRegularExpression("# (0x[0-9a-f]+)").match(line);
    return match.hasMatch() ? QString::number(match.captured(1).toULongLong(nullptr, 16)) : QString();
}

// A window no window manager handles: a child of the root, with no frame or title strip of a manager's
// around it, in no list of managed windows (which task bars and pagers show).
bool unmanaged(const QString& window) {
    bool override = runTool("xwininfo", {"-id", window}).contains("Override Redirect State: yes");
    bool onRoot = QRegularExpression("Parent window id: \\S+ \\(the root window\\)")
                      .match(runTool("xwininfo", {"-id", window, "-children"}))
                      .hasMatch();
    auto clients = runTool("xprop", {"-root", "_NET_CLIENT_LIST"});
    bool listed = clients.contains(
        QRegularExpression("0x" + QString::number(window.toULongLong(nullptr, 0), 16) + "\\b"));
    return override && onRoot && !listed;
}

// The window that has the keyboard, in decimal.
QString focusWindow() {
    return runTool("xdotool", {"getwindowfocus", "-f"}).trimmed();
}

// Waits for what another connection receives: the event loop hears nothing of it, so it looks every 10 ms.
bool pumpPolling(const std::function<bool()>& condition) {
    QTimer tick;
    tick.start(10);
    return pumpUntil(condition, std::chrono::seconds(5));
}

// Whether the X server holds any key down, as a client would have left it.
bool anyKeyDown() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    bool down = keymap && std::any_of(std::begin(keymap->keys), std::end(keymap->keys),
                                      [](std::uint8_t keys) { return keys != 0; });
    std::free(keymap);
    xcb_disconnect(connection);
    return down;
}

// Another client on the same display: types through XTest and holds grabs of its own.
class OtherClient {
  public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    // A key release sent with a delay puts this client to sleep in the server until it is due, and a client
    // that disconnects meanwhile loses the rest of what it sent: its keys would stay down for the tests
    // after it (a held Ctrl, Shift and 2 make the capture key repeat and grab the keyboard). So it leaves
    // only once the server has answered a request sent after them all.
    ~OtherClient() {
        xcb_aux_sync();
        xcb_disconnect(connection_);
    }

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
    // Moves the pointer to a point of the screen and clicks the first button there.
    void click(QPoint where) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, 0, root_, std::int16_t(where.x()),
                            std::int16_t(where.y()), 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, 0, root_, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, 0, root_, 0, 0, 0);
        xcb_flush(connection_);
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

    explicit OtherWindow(QRect frame = {100, 100, 300, 200}) : connection_(xcb_connect(nullptr, nullptr)) {
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        std::uint32_t events =
            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(frame.x()),
                          std::int16_t(frame.y()), std::uint16_t(frame.width()),
                          std::uint16_t(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~OtherWindow() { xcb_disconnect(connection_); }

    QString id() const { return QString::number(window_); }
    // Moves the window through the window manager (which may have placed it where it liked).
    void move(QPoint to) const {
        runTool("xdotool", {"windowmove", "--sync", id(), QString::number(to.x()), QString::number(to.y())});
    }
    // Makes it the window the user works in, as a click on it would.
    bool activate() const {
        return pumpUntil(
            [&] {
                runTool("xdotool", {"windowactivate", id()});
                return activeWindow() == id() && focusWindow() == id();
            },
            std::chrono::seconds(5));
    }
    const std::vector<Key>& keys() {
        while (auto* event = xcb_poll_for_event(connection_)) {
            auto type = event->response_type & 0x7F;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                keys_.push_back(
                    {type == XCB_KEY_PRESS, key->detail, key->state, (event->response_type & 0x80) != 0});
            }
            if (type == XCB_BUTTON_PRESS) ++clicks_;
            std::free(event);
        }
        return keys_;
    }

    int clicks() {
        keys();
        return clicks_;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::vector<Key> keys_;
    int clicks_ = 0;
};

// The pixels the X server holds of `rect` of a window, read on a connection of their own.
QImage serverPixels(std::uint32_t window, const QRect& rect) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(rect.x()),
                      std::int16_t(rect.y()), std::uint16_t(rect.width()), std::uint16_t(rect.height()), ~0u),
        nullptr);
    QImage image;
    if (reply && xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4)
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), QImage::Format_RGB32).copy();
    std::free(reply);
    xcb_disconnect(connection);
    return image;
}

// Tells a window, as the server does when a window over it goes away, that its pixels must be shown again.
void expose(std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_clear_area(connection, 1, window, 0, 0, 0, 0);
    xcb_flush(connection);
    xcb_disconnect(connection);
}

class ShellDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cache.isValid());
        shell = std::make_unique<IslandShell>(defaults, cache.path(), QString(), clock);
    }
    void TearDown() override {
        EXPECT_FALSE(anyKeyDown()) << "a key this test pressed is still down for the tests after it";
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

// What must hold under every window manager; scripts/desktop runs these under openbox (a stacking manager)
// and, as their own test, under i3 (a tiling one that frames and tiles whatever it manages).
class PanelsOnAnyWindowManager : public ShellDesktopTest {};

TEST_F(PanelsOnAnyWindowManager, TheIslandSitsUnframedWhereItIsPutAndTakesTheKeyboardUntilItGoes) {
    int keysSeen = 0;
    ShellHooks hooks;
    hooks.keyContext = [&] {
        ++keysSeen;
        return KeyContext{};
    };
    shell->setHooks(hooks);
    start();
    OtherWindow other;
    ASSERT_TRUE(other.activate());

    shell->show();
    Panel& island = *shell->islandPanel();
    QString window = QString::number(island.widget()->winId());
    // The private desktop's screen is 1920 by 1080: the client area itself is at the top centre.
    ASSERT_TRUE(pumpUntil([&] { return viewable(island); }, std::chrono::seconds(5)));
    EXPECT_EQ(windowGeometry(window), QRect(676, 0, 568, 680));
    EXPECT_TRUE(unmanaged(window));
    EXPECT_TRUE(pumpUntil([&] { return focusWindow() == window; }, std::chrono::seconds(5)))
        << focusWindow().toStdString();
    OtherClient typist;
    typist.tap(keycode(XK_a), 20);
    typist.tap(keycode(XK_b), 20);
    EXPECT_TRUE(pumpUntil([&] { return keysSeen == 2; }, std::chrono::seconds(5))) << keysSeen;
    EXPECT_TRUE(other.keys().empty());

    shell->hide();
    EXPECT_TRUE(island.isVisible()) << "the panel stays until the hide settles";
    clock.advance(IslandShell::settleDelay);
    EXPECT_FALSE(island.isVisible());
    EXPECT_TRUE(pumpUntil([&] { return focusWindow() == other.id(); }, std::chrono::seconds(5)))
        << "the keyboard goes back to the window it came from, not " << focusWindow().toStdString();
    typist.tap(keycode(XK_c), 20);
    EXPECT_TRUE(pumpPolling([&] { return other.keys().size() == 2; }));
    EXPECT_EQ(keysSeen, 2);

    shell->show();
    EXPECT_TRUE(
        pumpUntil([&] { return viewable(island) && focusWindow() == window; }, std::chrono::seconds(5)));
    EXPECT_EQ(windowGeometry(window), QRect(676, 0, 568, 680));
}

TEST_F(PanelsOnAnyWindowManager, ThePillsPanelNeverTakesTheKeyboard) {
    start();
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    Panel& pills = *shell->pillsPanel();
    pills.setFrame({676, 0, 568, 680});
    pills.showFront();
    QString window = QString::number(pills.widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return viewable(pills); }, std::chrono::seconds(5)));
    EXPECT_EQ(windowGeometry(window), QRect(676, 0, 568, 680));
    EXPECT_TRUE(unmanaged(window));
    EXPECT_TRUE(properties(pills).contains("Client accepts input or input focus: False"));
    // A click on it acts without taking the keyboard from the window the user types in.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(284, 40), QPointF(960, 40), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pills.widget(), &press);
    OtherClient typist;
    typist.tap(keycode(XK_a), 20);
    EXPECT_TRUE(pumpPolling([&] { return other.keys().size() == 2; }));
    EXPECT_EQ(focusWindow(), other.id());
}

TEST_F(PanelsOnAnyWindowManager, AClickOnTheShownIslandTakesTheKeyboardBack) {
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    QString window = QString::number(island.widget()->winId());
    ASSERT_TRUE(
        pumpUntil([&] { return viewable(island) && focusWindow() == window; }, std::chrono::seconds(5)));
    // The user types in another window for a while, then clicks into the island again.
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(284, 40), QPointF(960, 40), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(island.widget(), &press);
    EXPECT_TRUE(pumpUntil([&] { return focusWindow() == window; }, std::chrono::seconds(5)));

    // Hidden now, the island gives the keyboard back to the window it took it from this time.
    shell->hide();
    clock.advance(IslandShell::settleDelay);
    EXPECT_TRUE(pumpUntil([&] { return focusWindow() == other.id(); }, std::chrono::seconds(5)));
}

TEST_F(PanelsOnAnyWindowManager, AHiddenIslandLeavesAKeyboardTheUserTookElsewhere) {
    start();
    OtherWindow first;
    ASSERT_TRUE(first.activate());
    shell->show();
    QString window = QString::number(shell->islandPanel()->widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return focusWindow() == window; }, std::chrono::seconds(5)));
    OtherWindow second;
    ASSERT_TRUE(second.activate());
    shell->hide();
    clock.advance(IslandShell::settleDelay);
    settle();
    EXPECT_EQ(focusWindow(), second.id());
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

// RandR monitors on the one X screen of the private desktop, gone again at the end of the test.
class Monitors {
  public:
    Monitors(QRect left, QRect right) {
        set("LEFT", left, "screen");
        set("RIGHT", right, "none");
    }
    ~Monitors() {
        for (const auto& name : names_) runTool("xrandr", {"--delmonitor", name});
        pumpUntil([] { return QGuiApplication::screens().size() == 1; }, std::chrono::seconds(5));
    }
    void set(const QString& name, QRect area, const QString& output = "none") {
        auto geometry =
            QString("%1/254x%2/286+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
        runTool("xrandr", {"--setmonitor", name, geometry, output});
        if (!names_.contains(name)) names_.push_back(name);
    }
    void remove(const QString& name) { runTool("xrandr", {"--delmonitor", name}); }
    static bool screensAre(std::initializer_list<QRect> areas) {
        QList<QRect> want(areas), have;
        for (auto* screen : QGuiApplication::screens()) have.push_back(screen->geometry());
        std::sort(want.begin(), want.end(), [](QRect a, QRect b) { return a.x() < b.x(); });
        std::sort(have.begin(), have.end(), [](QRect a, QRect b) { return a.x() < b.x(); });
        return want == have;
    }

  private:
    QStringList names_;
};

TEST_F(ShellDesktopTest, TheIslandOpensOnTheMonitorOfTheWindowTheUserWorksIn) {
    start();
    Monitors monitors({0, 0, 960, 1080}, {960, 0, 960, 1080});
    ASSERT_TRUE(pumpUntil(
        [] {
            return Monitors::screensAre({{0, 0, 960, 1080}, {960, 0, 960, 1080}});
        },
        std::chrono::seconds(5)));
    OtherWindow left, right;
    left.move({100, 100});
    right.move({1300, 100});
    // The pointer stays on the left: the active window decides before it.
    runTool("xdotool", {"mousemove", "10", "500"});
    Panel& island = *shell->islandPanel();

    ASSERT_TRUE(right.activate());
    shell->show();
    EXPECT_TRUE(
        pumpUntil([&] { return placeOf(island) == QPoint(960 + 480 - 284, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();
    EXPECT_EQ(shell->pillsPanel()->frame(), island.frame());
    shell->hide();
    clock.advance(IslandShell::settleDelay);

    ASSERT_TRUE(left.activate());
    shell->show();
    EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(480 - 284, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();
}

// openbox moves a window off a monitor that goes away, so here the pointer, which stays, says where the user
// works.
TEST_F(ShellDesktopTest, MonitorsAddedMovedOrRemovedWhileShownMoveTheIsland) {
    start();
    Monitors monitors({0, 0, 960, 1080}, {960, 0, 960, 1080});
    ASSERT_TRUE(pumpUntil([] { return QGuiApplication::screens().size() == 2; }, std::chrono::seconds(5)));
    ASSERT_TRUE(
        pumpUntil([] { return activeWindow().isEmpty() || activeWindow() == "0"; }, std::chrono::seconds(5)))
        << "left from an earlier test: " << activeWindow().toStdString();
    runTool("xdotool", {"mousemove", "1450", "500"});
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(
        pumpUntil([&] { return placeOf(island) == QPoint(960 + 480 - 284, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();

    // The right monitor moves 240 pixels to the right and narrows to 720. RandR moves a monitor by taking it
    // away and setting it anew, which Qt 6.4 misses when the name stays: the new one has a name of its own.
    monitors.remove("RIGHT");
    monitors.set("MOVED", {1200, 0, 720, 1080});
    EXPECT_TRUE(
        pumpUntil([&] { return placeOf(island) == QPoint(1200 + 360 - 284, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();

    // The monitor under the pointer goes: the island goes to the primary one.
    monitors.remove("MOVED");
    EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(480 - 284, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();

    // It comes back: so does the island.
    monitors.set("RIGHT", {960, 0, 960, 1080});
    EXPECT_TRUE(
        pumpUntil([&] { return placeOf(island) == QPoint(960 + 480 - 284, 0); }, std::chrono::seconds(5)))
        << placeOf(island).x();
    EXPECT_TRUE(shell->shown());
    EXPECT_TRUE(viewable(island));
}

TEST_F(ShellDesktopTest, WithoutAnActiveWindowTheIslandOpensUnderThePointer) {
    start();
    Monitors monitors({0, 0, 960, 1080}, {960, 0, 960, 1080});
    ASSERT_TRUE(pumpUntil([] { return QGuiApplication::screens().size() == 2; }, std::chrono::seconds(5)));
    ASSERT_TRUE(
        pumpUntil([] { return activeWindow().isEmpty() || activeWindow() == "0"; }, std::chrono::seconds(5)))
        << "left from an earlier test: " << activeWindow().toStdString();
    Panel& island = *shell->islandPanel();
    for (int x : {1500, 300}) {
        runTool("xdotool", {"mousemove", QString::number(x), "500"});
        shell->show();
        EXPECT_TRUE(pumpUntil([&] { return placeOf(island) == QPoint(x / 960 * 960 + 480 - 284, 0); },
                              std::chrono::seconds(5)))
            << "pointer at " << x << ": " << placeOf(island).x();
        shell->hide();
        clock.advance(IslandShell::settleDelay);
    }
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
    ASSERT_TRUE(other.activate());
    shell->show();
    QString island = QString::number(shell->islandPanel()->widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return focusWindow() == island; }, std::chrono::seconds(5)));

    OtherClient typist;
    std::uint32_t control = keycode(XK_Control_L), alt = keycode(XK_Alt_L), c = keycode(XK_c);
    typist.chord({control}, c);  // copies in the island's field
    typist.chord({control, alt}, c);
    ASSERT_TRUE(pumpPolling([&] { return other.keys().size() >= 2; }));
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

// A small change reaches the screen without Qt's backing store; an exposure afterwards (another window
// leaving) shows the change still, not what that store held before it.
TEST(PanelOnTheDesktop, ShowsEachChangeAndKeepsItThroughAnExposure) {
    const std::vector<ui::Color> colors{ui::Color(1, 0, 0), ui::Color(0, 1, 0), ui::Color(1, 1, 0)};
    std::function<void()> next;
    Panel panel(Panel::Focus::never, [&] {
        return ui::Component([&](ui::Context& context) {
            ui::State<int> shown = context.state(0);
            next = [shown] { shown.set(*shown + 1); };
            ui::View block =
                ui::ZStack({ui::View(ui::Color(0, 0, 1)).frame(200, 100),
                            ui::Circle().fill(colors[std::size_t(*shown) % colors.size()]).frame(20, 20)});
            return ui::drawnArea(std::move(block), 0).frame(568, 680, ui::Alignment::topLeading);
        });
    });
    panel.setFrame(QRect(100, 100, 568, 680));
    panel.showFront();
    const auto window = std::uint32_t(panel.widget()->winId());
    const QRect block(0, 0, 200, 100);
    // The colour at the circle's centre, as #rrggbb.
    auto centre = [&] {
        return QColor(serverPixels(window, QRect(100, 50, 1, 1)).pixel(0, 0)).name().toStdString();
    };
    ASSERT_TRUE(pumpPolling([&] { return centre() == "#ff0000"; })) << centre();

    // Each colour differs from every one shown before, so a stale picture shows.
    for (std::string expected : {"#00ff00", "#ffff00"}) {
        next();
        ASSERT_TRUE(pumpPolling([&] { return centre() == expected; })) << centre();
        const QImage frame = panel.host().frameImage().copy(block).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(serverPixels(window, block), frame);

        expose(window);
        pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(centre(), expected);
        EXPECT_EQ(serverPixels(window, block), frame);
    }
}

// A change across the panel's whole width (a card's, with its shadow's reach) reaches the screen as drawn.
TEST(PanelOnTheDesktop, ShowsAChangeAcrossTheWholeWidth) {
    const std::vector<ui::Color> colors{ui::Color(1, 0, 0), ui::Color(0, 1, 0), ui::Color(1, 0, 1)};
    std::function<void()> next;
    Panel panel(Panel::Focus::never, [&] {
        return ui::Component([&](ui::Context& context) {
            ui::State<int> shown = context.state(0);
            next = [shown] { shown.set(*shown + 1); };
            ui::View stripes = ui::VStack(
                {.spacing = 0}, {ui::View(ui::Color(0, 0, 1)).frame(568, 30),
                                 ui::View(colors[std::size_t(*shown) % colors.size()]).frame(568, 40)});
            return ui::drawnArea(std::move(stripes), 0).frame(568, 680, ui::Alignment::topLeading);
        });
    });
    panel.setFrame(QRect(100, 100, 568, 680));
    panel.showFront();
    const auto window = std::uint32_t(panel.widget()->winId());
    const QRect changing(0, 30, 568, 40);
    auto leftEnd = [&] {
        return QColor(serverPixels(window, QRect(0, 50, 1, 1)).pixel(0, 0)).name().toStdString();
    };
    ASSERT_TRUE(pumpPolling([&] { return leftEnd() == "#ff0000"; })) << leftEnd();
    for (std::string expected : {"#00ff00", "#ff00ff"}) {
        next();
        ASSERT_TRUE(pumpPolling([&] { return leftEnd() == expected; })) << leftEnd();
        EXPECT_EQ(serverPixels(window, changing),
                  panel.host().frameImage().copy(changing).convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(ShellDesktopTest, TheIslandTellsWhenItIsSeenAndWhenItLosesAndRegainsTheKeyboard) {
    std::optional<bool> seen;
    int resigned = 0;
    int regained = 0;
    ShellHooks hooks;
    hooks.onScreen = [&](bool on) { seen = on; };
    hooks.resignedKey = [&] { ++resigned; };
    hooks.becameKey = [&] { ++regained; };
    shell->setHooks(hooks);
    start();
    shell->show();
    QString island = QString::number(shell->islandPanel()->widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return seen == true && focusWindow() == island; }, std::chrono::seconds(5)));
    EXPECT_EQ(resigned, 0);

    OtherWindow other;
    runTool("xdotool", {"windowactivate", other.id()});
    EXPECT_TRUE(pumpUntil([&] { return resigned > 0; }, std::chrono::seconds(5)));

    // Back to the shown island (as when a menu over it closes): the title row's close hint reads Esc again.
    regained = 0;
    runTool("xdotool", {"windowfocus", island});
    EXPECT_TRUE(pumpUntil([&] { return regained > 0 && focusWindow() == island; }, std::chrono::seconds(5)));

    shell->hide();
    clock.advance(IslandShell::settleDelay);
    EXPECT_TRUE(pumpUntil([&] { return seen == false; }, std::chrono::seconds(5)));
}

TEST_F(ShellDesktopTest, TheShownIslandStaysOnScreenOnEveryDesktopAndATapThereDictates) {
    int toggles = 0;
    ShellHooks hooks;
    hooks.toggleDictation = [&] { ++toggles; };
    shell->setHooks(hooks);
    start();
    shell->show();
    Panel& island = *shell->islandPanel();
    ASSERT_TRUE(pumpUntil([&] { return viewable(island); }, std::chrono::seconds(5)));
    // The window manager hides the windows of the desktop the user leaves; the island is none of them.
    runTool("xdotool", {"set_desktop", "1"});
    ASSERT_TRUE(pumpUntil([] { return runTool("xdotool", {"get_desktop"}).trimmed() == "1"; },
                          std::chrono::seconds(5)));
    settle();
    EXPECT_TRUE(viewable(island));
    shell->pressed();
    EXPECT_EQ(toggles, 1) << "the island is on this desktop too: a tap dictates";
    runTool("xdotool", {"set_desktop", "0"});
}

TEST_F(ShellDesktopTest, TheAppsShowSignalShowsTheIsland) {
    start();
    ASSERT_TRUE(shell->listeningToApp()) << "no session bus";
    auto signal = QDBusMessage::createSignal(AppSignals::path, AppSignals::interface, "show");
    ASSERT_TRUE(QDBusConnection::sessionBus().send(signal));
    EXPECT_TRUE(pumpUntil([&] { return shell->shown(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(shell->islandPanel()->isVisible());
}

TEST_F(ShellDesktopTest, ATapStillOpensTheIslandAfterItsOwnHotKeys) {
    int dismissals = 0;
    bool donePill = false;
    ShellHooks hooks;
    hooks.capture = [] {};
    hooks.donePillUp = [&] { return donePill; };
    hooks.hasPill = [&] { return donePill; };
    hooks.dismissDone = [&] { ++dismissals; };
    shell->setHooks(hooks);
    start();
    OtherClient typist;
    std::uint32_t control = keycode(XK_Control_L);
    auto hidden = [&] {
        shell->hide();
        clock.advance(IslandShell::settleDelay);
        settle();
    };
    auto tapOpens = [&] {
        typist.tap(control, 100);
        return pumpUntil([&] { return shell->shown(); }, std::chrono::seconds(3));
    };

    // Escape dismisses the done pill; its grab keeps Escape's release from the raw events.
    donePill = true;
    hidden();
    typist.tap(keycode(XK_Escape), 20);
    ASSERT_TRUE(pumpUntil([&] { return dismissals == 1; }, std::chrono::seconds(5)));
    settle();
    EXPECT_TRUE(tapOpens()) << "after Escape on the done pill";
    donePill = false;

    hidden();
    ASSERT_TRUE(shell->captureKey() && shell->captureKey()->registered());
    typist.chord({control, keycode(XK_Shift_L)}, keycode(XK_2));
    settle();
    EXPECT_TRUE(tapOpens()) << "after the capture key";
}

TEST_F(ShellDesktopTest, AShowWhileShownLeavesTheKeyboardWhereTheUserPutIt) {
    start();
    shell->show();
    QString island = QString::number(shell->islandPanel()->widget()->winId());
    ASSERT_TRUE(pumpUntil([&] { return focusWindow() == island; }, std::chrono::seconds(5)));
    OtherWindow other;
    ASSERT_TRUE(other.activate());
    shell->handle(AppSignal::show);
    settle();
    EXPECT_EQ(focusWindow(), other.id());
    EXPECT_TRUE(shell->shown());
}

// Whether a compositing manager owns its selection on screen 0.
bool compositorRuns() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 13, "_NET_WM_CM_S0"), nullptr);
    auto* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    bool runs = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(connection);
    return runs;
}

// A panel whose view draws a 300 by 200 card at the top of its middle, like the island card.
class PanelShapeDesktopTest : public ::testing::Test {
  protected:
    static constexpr QRect panelFrame{400, 100, 568, 680};
    static constexpr QRect card{134, 10, 300, 200};  // in the panel

    void clicksGoWhereThePanelDraws() {
        OtherWindow below(QRect(300, 50, 900, 900));
        // The window manager places a new window where it likes; this one must lie under the whole panel.
        ASSERT_TRUE(pumpUntil(
            [&] {
                runTool("xdotool", {"windowactivate", below.id()});
                runTool("xdotool", {"windowmove", below.id(), "300", "50"});
                const QPoint place = windowGeometry(below.id()).topLeft();
                return activeWindow() == below.id() && place.x() <= panelFrame.left() &&
                       place.y() <= panelFrame.top();
            },
            std::chrono::seconds(5)));
        Panel panel(Panel::Focus::never, [] {
            return ui::drawnArea(ui::View(ui::Color::gray()).frame(card.width(), card.height()), 24)
                .position(card.center().x() + 1, card.center().y() + 1);
        });
        int panelClicks = 0;
        struct Counter : QObject {
            int& count;
            explicit Counter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::MouseButtonPress) ++count;
                return false;
            }
        } counter(panelClicks);
        panel.widget()->installEventFilter(&counter);
        panel.setFrame(panelFrame);
        panel.showFront();
        ASSERT_TRUE(pumpUntil([&] { return !panel.inputRegion().isEmpty(); }, std::chrono::seconds(5)));
        settle();

        OtherClient mouse;
        // Beside the card, inside the panel's window: the click belongs to the window below.
        mouse.click(panelFrame.topLeft() + QPoint(40, 400));
        EXPECT_TRUE(pumpUntil([&] { return below.clicks() == 1; }, std::chrono::seconds(5)));
        mouse.click(panelFrame.topLeft() + QPoint(card.right() + 5, card.top() + 5));
        EXPECT_TRUE(pumpUntil([&] { return below.clicks() == 2; }, std::chrono::seconds(5)))
            << "just right of the card";
        EXPECT_EQ(panelClicks, 0);
        // On the card: the panel's.
        mouse.click(panelFrame.topLeft() + card.center());
        EXPECT_TRUE(pumpUntil([&] { return panelClicks == 1; }, std::chrono::seconds(5)));
        settle();
        EXPECT_EQ(below.clicks(), 2);
    }

    void settle(int ms = 300) {
        pumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    }
};

TEST_F(PanelShapeDesktopTest, WithoutACompositorClicksGoWhereThePanelDraws) {
    if (compositorRuns()) GTEST_SKIP() << "the desktop runs a compositor (scripts/desktop --compositor)";
    clicksGoWhereThePanelDraws();
}

TEST_F(PanelShapeDesktopTest, UnderACompositorClicksGoWhereThePanelDraws) {
    // The desktop's own compositor when it runs one, else one of this test's.
    QProcess compositor;
    if (!compositorRuns()) {
        compositor.start("xcompmgr", {});
        ASSERT_TRUE(compositor.waitForStarted()) << "xcompmgr (scripts/setup installs it)";
    }
    ASSERT_TRUE(pumpUntil([] { return compositorRuns(); }, std::chrono::seconds(5)));
    clicksGoWhereThePanelDraws();
    if (compositor.state() != QProcess::NotRunning) {
        compositor.terminate();
        compositor.waitForFinished(5000);
        EXPECT_TRUE(pumpUntil([] { return !compositorRuns(); }, std::chrono::seconds(5)));
    }
}

// The real program against a scripted server, on the private desktop.
class IslandOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        server.requireToken("secret");
        server.on("list_session_index_items", FakeServer::Answer::ok(QJsonArray{}));
        server.on("list_projects", FakeServer::Answer::ok(QJsonArray{}));
        server.on("list_bots", FakeServer::Answer::ok(QJsonArray{}));
        server.on("pr_marks", FakeServer::Answer::ok(QJsonArray{}));
        server.on("bot_previews", FakeServer::Answer::ok(QJsonObject{}));
        write(home.path() + "/serve-port", QByteArray::number(server.port()) + "\n");
        write(home.path() + "/serve-token", "secret\n");
    }
    void TearDown() override {
        if (island.state() != QProcess::NotRunning) {
            island.kill();
            island.waitForFinished(5000);
        }
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Starts the island and waits until it has met the server and listens to the desktop app's signals.
    void launch(const QStringList& variables = {}) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VORN_HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
        environment.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
        environment.remove("QT_QPA_PLATFORM");
        for (const auto& variable : variables) {
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        }
        island.setProcessEnvironment(environment);
        island.setProcessChannelMode(QProcess::ForwardedChannels);
        island.start(VORN_ISLAND_PROGRAM, {});
        ASSERT_TRUE(island.waitForStarted());
        ASSERT_TRUE(pumpUntil([&] { return !server.handshakes().isEmpty(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(
            pumpUntil([&] { return QFile::exists(cache() + "/events-pid"); }, std::chrono::seconds(5)));
    }
    QString cache() const { return xdg.path() + "/cache/com.tessik.vorn.island"; }
    static void signal(const char* name) {
        ASSERT_TRUE(QDBusConnection::sessionBus().send(
            QDBusMessage::createSignal(AppSignals::path, AppSignals::interface, name)));
    }

    FakeServer server;
    QTemporaryDir home, xdg;
    QProcess island;
};

TEST_F(IslandOnTheDesktop, ShowsOnTheAppsSignalTakesHandOffsAndQuitsOnTerm) {
    launch();
    QFile pid(cache() + "/events-pid");
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    EXPECT_EQ(pid.readAll().toLongLong(), island.processId());

    EXPECT_TRUE(visibleIslandWindows().isEmpty()) << "nothing shows at start";
    signal("show");
    ASSERT_TRUE(pumpUntil([&] { return visibleIslandWindows().size() == 1; }, std::chrono::seconds(5)));
    QString window = visibleIslandWindows().front();
    EXPECT_TRUE(unmanaged(window));

    write(cache() + "/done/S1", "finished");
    signal("done");
    EXPECT_TRUE(pumpUntil([&] { return !QFile::exists(cache() + "/done/S1"); }, std::chrono::seconds(5)));

    island.terminate();
    ASSERT_TRUE(island.waitForFinished(5000));
    EXPECT_EQ(island.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(island.exitCode(), 0);
}

// The card draws at twice the size there, so the panel must be twice as large in the display's pixels, at
// the same place.
TEST_F(IslandOnTheDesktop, AtScaleTwoThePanelIsTwiceAsLargeAtTheTopCentre) {
    launch({"QT_SCALE_FACTOR=2"});
    signal("show");
    ASSERT_TRUE(pumpUntil([&] { return visibleIslandWindows().size() == 1; }, std::chrono::seconds(5)));
    QString window = visibleIslandWindows().front();
    // The private desktop's screen is 1920 by 1080 pixels, 960 by 540 at scale 2.
    EXPECT_TRUE(pumpUntil([&] { return windowGeometry(window) == QRect(392, 0, 1136, 1360); },
                          std::chrono::seconds(5)))
        << windowGeometry(window).x() << "," << windowGeometry(window).y() << " "
        << windowGeometry(window).width() << "x" << windowGeometry(window).height();
    EXPECT_TRUE(unmanaged(window));
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "shell desktop tests");
}
