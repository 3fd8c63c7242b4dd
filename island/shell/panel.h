#pragma once

#include <QRect>
#include <functional>
#include <memory>

#include "island/ui/host.h"

namespace island {

// A borderless, translucent window that floats above other windows on every desktop and stays out of task
// bars and pagers. The window manager forgets those hints whenever the window is withdrawn, so they are
// written again before every show.
class Panel {
  public:
    enum class Focus { takes, never };

    Panel(Focus focus, std::function<ui::View()> content);

    void setFrame(const QRect& frame);
    QRect frame() const;
    // Maps the panel above our other windows; a panel that takes focus also becomes the active window.
    void showFront();
    void hide();
    bool isVisible() const;
    QWidget* widget() const { return host_.get(); }
    ui::Host& host() { return *host_; }

  private:
    void writeHints();

    Focus focus_;
    std::unique_ptr<ui::Host> host_;
};

}  // namespace island
