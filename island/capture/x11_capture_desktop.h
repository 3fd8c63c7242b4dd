#pragma once

#include "island/capture/capture_desktop.h"

namespace island::capture {

// The capture's desktop on X11, through Qt's own connection: the root window's picture, the window
// manager's active window (`_NET_ACTIVE_WINDOW`), explicit keyboard and pointer grabs, and the owner of
// `_NET_WM_CM_S0` for a compositor. Off X11 (the offscreen platform) it grabs nothing and knows no window.
class X11CaptureDesktop final : public CaptureDesktop {
  public:
    QScreen* screenUnderPointer() override;
    QImage picture(QScreen& screen) override;
    QImage picture(QScreen& screen, const QRect& rect) override;
    std::optional<std::uint32_t> activeWindow() override;
    void activate(std::uint32_t window) override;
    bool grabKeyboard(QWidget& window) override;
    void ungrabKeyboard() override;
    bool grabPointer(QWidget& window) override;
    void ungrabPointer() override;
    QPoint pointer() override;
    bool compositing() override;
};

}  // namespace island::capture
