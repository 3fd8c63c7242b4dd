#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "island/support/clock.h"
#include "island/ui/tree.h"

namespace island::ui {

// Shows a root view in a top-level window: frameless, with a transparent background. The view is rebuilt
// from `content` when observed state signals a change, at most once a frame however many changes arrive;
// the window repaints only when the new frame differs from the one on screen.
class Host : public QWidget {
  public:
    explicit Host(std::function<View()> content, Clock& clock = systemClock(), QWidget* parent = nullptr);

    // Rebuilds whenever `sender` emits `signal` (any signal, whatever its arguments).
    template <class Sender, class Signal>
    void observe(const Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] { invalidate(); });
    }
    // Schedules one rebuild for the next frame.
    void invalidate();
    // Rebuilds, lays out and draws now.
    void rebuild();
    void setEnvironment(Environment environment);

    Tree& tree() { return tree_; }
    const QImage& frameImage() const { return frame_; }
    int rebuildCount() const { return rebuilds_; }
    int repaintCount() const { return repaints_; }

    static constexpr Duration frameInterval{16};

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<View()> content_;
    Clock& clock_;
    Environment environment_;
    Tree tree_;
    Timer pending_;
    QImage frame_;
    int rebuilds_ = 0;
    int repaints_ = 0;
};

}  // namespace island::ui
