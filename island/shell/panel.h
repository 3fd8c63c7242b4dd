#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "island/shell/x11_presenter.h"
#include "island/ui/host.h"

namespace island {

// A borderless, translucent window that floats above every other window on every desktop. The window
// manager never handles it (override-redirect): tiling managers would frame and tile a managed window
// whatever hints it carries, and stacking ones may move it into their work area. So the panel sits exactly
// where it is put and no task bar or pager lists it; a panel that takes the keyboard takes it itself, and
// gives it back to the window it took it from when it goes. The panel takes clicks only where its view draws
// (what the views report as `ui::DrawnArea`): nowhere until a view reports something.
class Panel {
  public:
    enum class Focus { takes, never };

    Panel(Focus focus, std::function<ui::View()> content);
    ~Panel();

    void setFrame(const QRect& frame);
    QRect frame() const;
    // Maps the panel above our other windows; a panel that takes focus also takes the keyboard.
    void showFront();
    void hide();
    bool isVisible() const;
    QWidget* widget() const { return host_.get(); }
    // Where the panel takes clicks, and where it draws, in device pixels of the window.
    const QRegion& inputRegion() const { return input_; }
    const QRegion& drawnRegion() const { return drawn_; }
    ui::Host& host() { return *host_; }

  private:
    class PressFilter;

    void takeKeyboard();
    void giveKeyboardBack();
    void applyShape();

    Focus focus_;
    X11Presenter presenter_;
    std::unique_ptr<ui::Host> host_;
    std::unique_ptr<PressFilter> pressFilter_;
    // The window that had the keyboard before the panel took it.
    std::optional<std::uint32_t> focusBefore_;
    QRegion input_;
    QRegion drawn_;
};

// Whether the X11 window is one of this program's own.
bool isOwnWindow(std::uint32_t window);

}  // namespace island
