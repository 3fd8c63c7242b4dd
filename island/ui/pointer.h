#pragma once

// Pointer input: hit testing through the retained tree and the handlers views attach (buttons, taps,
// hover, drags, tooltips, cursors). The host window feeds Qt's mouse events in; everything else is here,
// so tests drive it without a window.

#include <QCursor>
#include <QPointF>
#include <optional>
#include <vector>

#include "island/support/clock.h"
#include "island/ui/press.h"
#include "island/ui/tree.h"
#include "island/ui/view.h"

namespace island::ui {

// One element under the pointer and the pointer's position in its layout coordinates (root coordinates
// with the transforms of its ancestors undone).
struct Hit {
    Element* element;
    QPointF point;
};

// The elements under `point` (root coordinates), from the root down to the topmost view that takes the
// point; empty when nothing does. Clips, `allowsHitTesting(false)`, `contentShape` and fills are respected:
// a fully clear fill takes no hits, a nearly clear one does.
std::vector<Hit> hitTest(Tree& tree, QPointF point);

class PointerInput final : private PressSink {
  public:
    PointerInput(Tree& tree, Clock& clock);
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    // Root coordinates, as the host window's logical pixels.
    void move(QPointF point, Qt::KeyboardModifiers modifiers = {});
    // A middle press goes to the topmost leaf under it that takes middle clicks (a text field pastes the
    // primary selection there); the left button drives buttons, taps, drags and drag sources.
    void press(QPointF point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    void release(QPointF point, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {});
    void leave();
    // A wheel or touchpad scroll at `point`: the innermost wheel handler or scroll view under it that takes
    // it. Answers whether one did.
    bool wheel(QPointF point, const WheelEvent& event);
    // Whether a scroll at `point` that moves mostly sideways may pass to the views: something under the
    // pointer scrolls sideways (a scroll view more than a point wider inside than out). Scrolls that move
    // mostly up or down always may.
    bool sidewaysGoesSomewhere(QPointF point, const WheelEvent& event);
    // After a pass: views may have moved under a pointer that stood still.
    void refresh();

    // The items of the innermost context menu under `point`, made now; none when no view there has one.
    std::optional<std::vector<MenuItem>> contextMenuAt(QPointF point);

    // A drag from another application (or from a drag source here) over the tree: the innermost drop
    // destination under the pointer that accepts the items is targeted; answers whether one is.
    bool dragMove(QPointF point, const DropItems& items);
    void dragLeave();
    // Answers whether the targeted destination took the items.
    bool drop(QPointF point, const DropItems& items);
    // Runs when a drag source was dragged far enough: the host starts a platform drag of `text`.
    void setOnStartDrag(std::function<void(const QString&)> start) { onStartDrag_ = std::move(start); }

    static constexpr double dragStartDistance = 4;

    // The cursor of the topmost view under the pointer that sets one (or the leaf's own, see
    // Node::cursorAt).
    std::optional<QCursor> cursor() const { return cursor_; }
    // The tooltip shown now (after the pointer rested on a view with help for `tooltipDelay`), and where.
    const QString& tooltip() const { return tooltip_; }
    QPointF tooltipPoint() const { return tooltipPoint_; }
    // Runs when the cursor or the tooltip changes.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    static constexpr Duration tooltipDelay{700};

  private:
    void hover(const std::vector<Hit>& path, QPointF point);
    void pendTooltip(const std::vector<Hit>& path, QPointF point);
    void setTooltip(QString text, QPointF point);
    Element* find(uint64_t identity) const;
    void showPressed(Element& element, bool pressed) override;
    void startDrag(const QString& text) override;

    Tree& tree_;
    Clock& clock_;
    std::optional<QPointF> pointer_;
    std::vector<uint64_t> hovered_;  // outermost first
    std::optional<QCursor> cursor_;
    QString pendingTooltip_;
    QString tooltip_;
    QPointF tooltipPoint_;
    Timer tooltipTimer_;
    // The press being tracked: the handler that took it and where it began.
    std::optional<uint64_t> pressed_;
    Press press_;
    std::function<void()> onChange_;
    std::function<void(const QString&)> onStartDrag_;
    std::optional<uint64_t> targeted_;
};

}  // namespace island::ui
