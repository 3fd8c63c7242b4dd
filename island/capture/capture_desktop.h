#pragma once

#include <QImage>
#include <cstdint>
#include <optional>

class QScreen;
class QWidget;

namespace island::capture {

// What a capture needs of the desktop: the screen under the pointer and its picture, the window the user
// works in and giving it back the keyboard, and the grabs that let the overlay and the drawing canvas have
// the keys or the pointer. `X11CaptureDesktop` is the real one; tests use a fake.
class CaptureDesktop {
  public:
    virtual ~CaptureDesktop() = default;
    virtual QScreen* screenUnderPointer() = 0;
    // The whole screen as it shows now, in device pixels; a null image when the session allows no grab.
    virtual QImage picture(QScreen& screen) = 0;
    // A rectangle of the screen (its own points, origin at its top left), in device pixels; null when
    // there is no picture to be had.
    virtual QImage picture(QScreen& screen, const QRect& rect) = 0;
    // The window the user works in, unless it is one of the island's own.
    virtual std::optional<std::uint32_t> activeWindow() = 0;
    // Makes that window the active one again, with the keyboard.
    virtual void activate(std::uint32_t window) = 0;
    // Every key to `window`; false while another client holds the keyboard (a hot key still held).
    virtual bool grabKeyboard(QWidget& window) = 0;
    virtual void ungrabKeyboard() = 0;
    // Every press and move to `window` until let go.
    virtual bool grabPointer(QWidget& window) = 0;
    virtual void ungrabPointer() = 0;
    // Where the pointer is, in global points.
    virtual QPoint pointer() = 0;
    // Whether a compositing manager runs (translucent windows then show what lies below them).
    virtual bool compositing() = 0;
};

}  // namespace island::capture
