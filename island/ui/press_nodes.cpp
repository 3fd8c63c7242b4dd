// What each node that takes a press does with it; the pointer (pointer.cpp) only finds the node and holds
// the press.
#include <cmath>

#include "island/ui/nodes.h"
#include "island/ui/pointer.h"
#include "island/ui/press.h"

namespace island::ui {

// Keeps the press for nodes with no movement of their own: true holds it, while false, as
// DragSourceNode returns, means it has ended.
bool Node::pressMoved(Element&, Press& press, QPointF, bool inside, PressSink&) const {
    press.inside = inside;
    return true;
}

void ButtonNode::pressBegan(Element& self, Press&, PressSink& sink) const {
    sink.showPressed(self, true);
}

bool ButtonNode::pressMoved(Element& self, Press& press, QPointF, bool inside, PressSink& sink) const {
    // press.inside still holds the previous move's answer here, so the sink is told only when the
    // pointer crosses the node's edge; overwriting it first would hide every crossing.
    if (inside == press.inside) return true;
    press.inside = inside;
    sink.showPressed(self, inside);
    return true;
}

void ButtonNode::pressEnded(Element&, const Press&, QPointF, std::optional<QPointF> over,
                            Qt::KeyboardModifiers) const {
    // An empty `over` at release drops the click, so a press can be abandoned by letting go
    // elsewhere.
    if (over) action();
}

void TapNode::pressEnded(Element&, const Press&, QPointF, std::optional<QPointF> over,
                         Qt::KeyboardModifiers modifiers) const {
    if (over) action(TapEvent{*over, modifiers});
}

void DragNode::pressBegan(Element& self, Press& press, PressSink&) const {
    // With a minimum distance of zero the drag begins on the press itself, start and current point
    // being equal; otherwise pressMoved begins it.
    if (gesture.minimumDistance > 0) return;
    press.dragging = true;
    const QPointF start = press.point - self.frame.topLeft();
    if (gesture.onChanged) gesture.onChanged({start, start, press.modifiers});
}

bool DragNode::pressMoved(Element& self, Press& press, QPointF point, bool, PressSink&) const {
    const QPointF start = press.point - self.frame.topLeft();
    const QPointF now = point - self.frame.topLeft();
    // Once set, dragging stays set, so coming back near the start does not stop the updates. With
    // a minimum of 10, a move of (6, 8) measures exactly 10 and begins the drag.
    if (!press.dragging && std::hypot(now.x() - start.x(), now.y() - start.y()) >= gesture.minimumDistance)
        press.dragging = true;
    if (press.dragging && gesture.onChanged) gesture.onChanged({start, now, press.modifiers});
    return true;
}

void DragNode::pressEnded(Element& self, const Press& press, QPointF point, std::optional<QPointF>,
                          Qt::KeyboardModifiers) const {
    // A press that never became a drag ends without onEnded. The modifiers passed on are those
    // held at the press, not at the release.
    if (!press.dragging || !gesture.onEnded) return;
    gesture.onEnded({press.point - self.frame.topLeft(), point - self.frame.topLeft(), press.modifiers});
}

bool DragSourceNode::pressMoved(Element&, Press& press, QPointF point, bool, PressSink& sink) const {
    const QPointF moved = point - press.point;
    // Measured from where the press began, not from the last move, so slow small steps still add
    // up to a drag.
    if (std::hypot(moved.x(), moved.y()) < PointerInput::dragStartDistance) return true;
    // The platform drag takes over the pointer until it drops; the press ends here.
    sink.startDrag(text);
    return false;
}

}  // namespace island::ui
