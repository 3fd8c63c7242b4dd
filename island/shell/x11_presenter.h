#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <vector>

class QWidget;

namespace island {

// Puts pixels of a frame straight into an X11 window. Qt's own path for a small change (its backing store's
// paint, a shared-memory image, and a round trip to the server on every flush before the next) costs several
// times the drawing itself, which a panel animating at 30 frames a second pays every frame.
class X11Presenter {
  public:
    X11Presenter() = default;
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Puts `pixels` (device pixels) of `frame`, an ARGB32 premultiplied picture of the whole window, into
    // `window`. False, having put nothing, off X11, before the window exists, for a window whose pixels are
    // not laid out as the frame's, or for a rectangle too large for one request: the caller then paints
    // through Qt.
    bool present(QWidget& window, const QImage& frame, const QRegion& pixels);

  private:
    bool prepare(xcb_connection_t* connection, xcb_window_t window);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_gcontext_t gc_ = XCB_NONE;
    bool usable_ = false;
    std::uint8_t depth_ = 0;
    std::size_t largestImage_ = 0;  // bytes of pixels one request may carry
    std::vector<std::uint8_t> rows_;
};

}  // namespace island
