#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeyEvent>
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>

#include "island/shell/front_app.h"
#include "island/shell/work_area.h"

struct xcb_connection_t;

namespace island {

// What the window manager says about desktops and the active window, through Qt's own X11 connection:
// whether a window is on the desktop the user looks at, asking that it be on every desktop again, the
// window the user works in, handing that window a key, and the screens waking. Off X11 (the offscreen
// platform of tests) it knows nothing and does nothing.
class X11Desktop : public QObject, public QAbstractNativeEventFilter, public FrontApp {
    Q_OBJECT
  public:
    X11Desktop();
    ~X11Desktop() override;

    bool available() const { return connection_ != nullptr; }

    // Whether the window is on every desktop or on the current one; true when the window manager does not
    // say (nothing to re-join then).
    bool onCurrentDesktop(std::uint32_t window) const;
    // Asks the window manager to show the (mapped) window on every desktop.
    void joinAllDesktops(std::uint32_t window) const;

    // The window the user works in, when the window manager names one.
    std::optional<std::uint32_t> activeWindow() const;
    // The centre of a window on the screen, in the display's own pixels; nothing when it is gone.
    std::optional<QPoint> windowCentre(std::uint32_t window) const;
    // Where the pointer is, in the display's own pixels.
    std::optional<QPoint> pointer() const;
    // The process that owns a window, as the window says (_NET_WM_PID).
    std::optional<std::uint32_t> windowProcess(std::uint32_t window) const;
    // The active window's class (WM_CLASS).
    std::optional<WindowClass> frontClass() const override;
    // The struts of the mapped windows on the screen, unless the window manager publishes its work area
    // (then only that it does); off X11, a published one (Qt knows the screens' areas there).
    DockStruts dockStruts() const;
    // Sends the key's press and then its release to the window, as the X server would deliver them.
    bool sendKey(std::uint32_t window, const QKeyEvent& event) const;

    // Called when the user moves to another desktop.
    std::function<void()> onDesktopChanged;
    // Called when the screens come back from the screen saver (or from power saving, which the X server
    // treats as the screen saver too).
    std::function<void()> onScreensWake;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  private:
    std::uint32_t atom(const char* name) const;
    std::optional<std::uint32_t> cardinal(std::uint32_t window, std::uint32_t property,
                                          std::uint32_t type) const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t currentDesktop_ = 0;
    std::uint32_t workArea_ = 0, strutPartial_ = 0, strut_ = 0;
    // The screen saver extension's first event code; 0 without the extension.
    std::uint8_t screenSaverEvent_ = 0;
};

}  // namespace island
