#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "island/support/clock.h"
#include "island/ui/keyboard.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/shadow_cache.h"
#include "island/ui/tree.h"

namespace island::ui {

class HostAccessibility;

// Shows a root view in a top-level window: frameless, with a transparent background. Passes run at most once
// a frame however many changes arrive. A state set or a signal observed by a body re-runs that body alone;
// `invalidate()` (and signals given to `observe`) makes the root view again from `content`. Each pass
// redraws only the rectangles it damaged, and the window repaints only those.
class Host : public QWidget {
  public:
    explicit Host(std::function<View()> content, Clock& clock = systemClock(), QWidget* parent = nullptr);
    ~Host() override;

    // Rebuilds whenever `sender` emits `signal` (any signal, whatever its arguments).
    template <class Sender, class Signal>
    void observe(const Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] { invalidate(); });
    }
    // Schedules a pass for the next frame that makes the root view again from `content`.
    void invalidate();
    // Makes the root view again from `content` now, updates, lays out and draws what changed.
    void rebuild();
    void setEnvironment(Environment environment);
    // The desktop's wish for less motion, read by every view under it as ReduceMotion.
    void setReduceMotion(bool reduce);

    Tree& tree() { return tree_; }
    PointerInput& pointer() { return pointer_; }
    Keyboard& keyboard() { return keyboard_; }
    // The island's own key handling: sees every key press before the focused text field, and swallows the
    // keys it answers true for.
    void setKeyMonitor(Keyboard::Monitor monitor) { keyboard_.setMonitor(std::move(monitor)); }
    const QImage& frameImage() const { return frame_; }
    // The window's views as assistive technology reads them, made when one first asks (accessible_host.h).
    HostAccessibility& accessibility();
    // Runs first for every wheel or touchpad scroll over the window (its location in window coordinates);
    // answering true swallows the event before the views see it. The shell decides there what sideways
    // scrolls with nowhere to go do (see PointerInput::sidewaysGoesSomewhere).
    void setWheelMonitor(std::function<bool(const WheelEvent&)> monitor) {
        wheelMonitor_ = std::move(monitor);
    }
    // Puts the given device pixels of the frame on screen itself, answering false where it cannot; the window
    // then repaints them through Qt. Whole frames (a new size) always go through Qt.
    using Presenter = std::function<bool(const QImage& frame, const QRegion& pixels)>;
    void setPresenter(Presenter presenter);
    int rebuildCount() const { return rebuilds_; }
    int repaintCount() const { return repaints_; }
    // The device pixels the last repaint drew again.
    const QRegion& lastRepaint() const { return repainted_; }

    // What the platform's input method asks of the focused text element (its caret in window coordinates).
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    static constexpr Duration frameInterval{16};

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Pointer events go through the retained tree to the views' handlers.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Drops from other applications (and from drag sources in the view) go to the views' destinations.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Keys go to the key monitor, then to the focused text element; input methods compose into it.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // Watches the window's exposures (see presentedAlone_).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void schedule();
    void pass();
    void paint(const QRegion& damage);

    std::function<View()> content_;
    std::function<bool(const WheelEvent&)> wheelMonitor_;
    Presenter presenter_;
    // What the presenter put on screen that Qt's backing store does not hold yet. An exposure makes Qt show
    // its backing store again, so these parts are painted into it first.
    QRegion presentedAlone_;
    View root_;
    bool contentStale_ = true;
    Clock& clock_;
    Environment environment_;
    Tree tree_;
    PointerInput pointer_;
    Keyboard keyboard_;
    std::unique_ptr<HostAccessibility> accessibility_;
    Timer pending_;
    std::optional<WallTime> lastPass_;
    QImage frame_;
    KeptImage before_;
    QRegion repainted_;
    int rebuilds_ = 0;
    int repaints_ = 0;
};

}  // namespace island::ui
