#pragma once

// Scrolling: wheel and touchpad events, scroll views along either axis or both, scrolling to a view by
// its identity, bottom anchoring and a watch on the scroll geometry.
//
//   ScrollViewReader([](const ScrollViewProxy& proxy) {
//       return ScrollView({.anchor = ScrollAnchor::bottom}, LazyVStack(rows))
//           .onAppear([proxy] { proxy.scrollTo("last"); });
//   })
//
// A scroll view keeps its offset per identity. Scrolling moves the drawn content only: nothing is laid out
// again and only the scroll view's own rectangle is drawn again.

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <functional>
#include <optional>

#include "island/ui/view.h"

namespace island::ui {

class Tree;

// One wheel notch or touchpad movement, as the host window's Qt event gave it.
struct WheelEvent {
    QPointF location{};    // in the handler's own coordinates
    QPointF pixelDelta{};  // touchpads: points; zero for wheels
    QPoint angleDelta{};   // wheels: eighths of a degree (one notch is 120)
    Qt::ScrollPhase phase = Qt::NoScrollPhase;
    bool inverted = false;  // the device reverses the direction ("natural" scrolling)
    Qt::KeyboardModifiers modifiers{};

    // How far the content moves, in points: positive towards the bottom and trailing edge of the content
    // (positive x or y reveals what lies left or above). A wheel moves three lines of 16 points a notch; with
    // Shift a wheel that turns only up and down scrolls sideways, as X11 wheels have no sideways notches.
    QPointF delta() const;
    static constexpr double lineStep = 16;
};

enum class ScrollAnchor { top, bottom };

// What a scroll geometry watch sees: where the content stands in the scroll view.
struct ScrollGeometry {
    QPointF contentOffset;  // the visible rectangle's top left in the content; outside 0 while it bounces
    QSizeF contentSize;
    QSizeF containerSize;
    // How far the visible rectangle's bottom lies above the content's bottom.
    double distanceFromBottom() const {
        return contentSize.height() - (contentOffset.y() + containerSize.height());
    }
    friend bool operator==(const ScrollGeometry&, const ScrollGeometry&) = default;
};

struct ScrollViewOptions {
    bool horizontal = false;
    bool vertical = true;
    bool showsIndicators = true;
    // bottom: starts at the bottom of the content and stays there when the content or the view changes
    // size, as long as it was there before (content shorter than the view sits at the bottom too).
    ScrollAnchor anchor = ScrollAnchor::top;
    // Runs after the pass or scroll that changed the geometry (and after the first pass).
    std::function<void(const ScrollGeometry&)> onGeometryChange{};
};

// Content larger than the view along the scrolling axes scrolls inside it, clipped to its frame. Wheel
// and touchpad events over it move it; along an axis where the content fits, they pass on. Touchpad
// scrolls past an edge stretch a little and spring back when the fingers lift, only where the content is
// larger than the view.
View ScrollView(ScrollViewOptions options, View content);
inline View ScrollView(View content) {
    return ScrollView(ScrollViewOptions{}, std::move(content));
}

// A vertical stack for long scrolling lists. Built eagerly: scrolling never lays it out again, and
// drawing skips the rows out of view.
inline View LazyVStack(VStackOptions options, std::vector<View> children) {
    return VStack(options, std::move(children));
}

// Scrolls the scroll views inside a ScrollViewReader. Safe to keep and call later (in an action, after a
// pass); it does nothing when the view is gone.
class ScrollViewProxy {
  public:
    ScrollViewProxy(Tree* tree, uint64_t reader) : tree_(tree), reader_(reader) {}
    // Scrolls the scroll view that holds the view with `id` so that the view's `anchor` point meets the same
    // point of the visible rectangle (top: its top at the top); without an anchor, by as little as shows it
    // whole. The offset stays within the content.
    void scrollTo(const Identity& id, std::optional<UnitPoint> anchor = std::nullopt) const;

  private:
    Tree* tree_;
    uint64_t reader_;
};

View ScrollViewReader(std::function<View(const ScrollViewProxy&)> content);

}  // namespace island::ui
