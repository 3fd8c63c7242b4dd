/*
 * Turns pointer events into calls on view nodes, by way of a path of the elements under the point,
 * listed from the root to the topmost taker. hitTest builds that path by asking the frontmost
 * children first. Cursor and tooltip read it from the root so that the innermost view has the last
 * word, while presses, menus and drops search it from the far end. Between events PointerInput
 * keeps identities instead of element pointers, because a view may have left the tree meanwhile,
 * and looks them up again with find.
 */
#include "island/ui/pointer.h"

#include <algorithm>
#include <cmath>

#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"

namespace island::ui {
namespace {

constexpr double pressedOpacity = 0.6;
constexpr double disabledOpacity = 0.4;

bool enabled(const Element& element) {
    return !element.environment->disabled;
}

// Offset of the hit from the element's top left corner. Both values are in layout coordinates, so
// a plain difference is enough: a point at (70, 20) in a frame starting at (50, 0) gives (20, 20).
QPointF local(const Hit& hit) {
    return hit.point - hit.element->frame.topLeft();
}

// Depth-first search for the topmost taker. The caller's vector holds the branch being tried: a
// visit that answers true leaves its elements there, and one that answers false leaves the vector
// as it found it.
struct HitWalk {
    std::vector<Hit>& path;
    QPointF root;  // the point in root coordinates

    // `lag`: how far the rectangles below lag behind the scrolls around them (see Element::contentLag).
    bool visit(Element& e, QPointF point, QPointF lag = {}) {
        // Both refusals come before the push, so nothing needs undoing. passesHit may rewrite
        // point and lag, which are this call's own copies: the element and its children see the
        // change, its siblings do not.
        if (!e.placed) return false;
        if (!e.node->passesHit(e, point, lag)) return false;
        path.push_back({&e, point});
        for (Element* child : e.node->hitOrder(e)) {
            // Nothing a view covers on screen lies outside its cover: a long list is not walked row by row.
            if (!child->covered.contains(root - lag)) continue;
            if (visit(*child, point, lag)) return true;
        }
        // Asked only after the children have declined, as they lie in front. An element that
        // declines too is taken off again, and the caller goes on to the sibling behind it.
        if (e.node->takesHit(e, point)) return true;
        path.pop_back();
        return false;
    }
};

}  // namespace

// ---- Hit testing ---------------------------------------------------------------------------------------

std::span<Element* const> Node::presentChildren(const Element& self) const {
    return self.children;
}

std::vector<Element*> Node::drawingOrder(const Element& self) const {
    return self.children;
}

// Last drawn lies on top, so the pointer meets the children in reverse.
std::vector<Element*> Node::hitOrder(const Element& self) const {
    return {self.children.rbegin(), self.children.rend()};
}

// A background is stored after its content but must be painted before it, hence the swap. hitOrder
// reverses this result, so the content is asked first and the background gets what the content
// lets through.
std::vector<Element*> SecondaryNode::drawingOrder(const Element& self) const {
    if (kind() == NodeKind::background && self.children.size() == 2)
        return {self.children[1], self.children[0]};
    return self.children;
}

std::vector<Element*> SecondaryNode::hitOrder(const Element& self) const {
    // A mask takes no hits itself: only the masked content is walked.
    if (isMask) return {self.children[0]};
    std::vector<Element*> order = drawingOrder(self);
    std::reverse(order.begin(), order.end());
    return order;
}

// The answer is a view of one entry within self.children, not a copy, so it holds only while that
// vector stays unchanged. A negative chosen means no candidate is picked, and then there are no
// children to present.
std::span<Element* const> ViewThatFitsNode::presentChildren(const Element& self) const {
    if (self.chosen < 0) return {};
    return {&self.children[size_t(self.chosen)], 1};
}

std::vector<Element*> ViewThatFitsNode::drawingOrder(const Element& self) const {
    if (self.chosen < 0) return {};
    return {self.children[size_t(self.chosen)]};
}

// Moves the point back to where it would be had the transform not been applied, so that everything
// below can compare it with untransformed frames. A transform without an inverse, such as a scale
// to zero, lets no hit through.
bool TransformNode::passesHit(const Element& self, QPointF& point, QPointF&) const {
    bool invertible = false;
    QTransform inverse = transform(self.frame).inverted(&invertible);
    if (!invertible) return false;
    point = inverse.map(point);
    return true;
}

// By default a view takes nothing itself: it joins the path only through a descendant that does,
// and otherwise lets the point fall to what lies behind.
bool Node::takesHit(const Element&, QPointF) const {
    return false;
}

std::optional<QCursor> Node::cursorAt(const Element&, QPointF) const {
    return std::nullopt;
}

bool Node::middleClick(Element&, QPointF) const {
    return false;
}

QRectF AttributeNode::reach(const Element& self) const {
    // A hit area may be larger than the view (a pill's drop hanging below its frame takes its clicks).
    if (attribute == NodeKind::contentShape) return shape.reach(self.frame);
    return Node::reach(self);
}

bool ShapeNode::takesHit(const Element& self, QPointF point) const {
    const Environment& env = *self.environment;
    QBrush fill = brush(style, self.frame, env.colorScheme, env.foreground);
    // A clear fill is not there for the pointer; a nearly clear one is (a common way to make a hit area).
    if (fill.style() == Qt::SolidPattern && fill.color().alphaF() <= 0) return false;
    // A filled shape is tested by its outline, so the cut corners of a rounded rectangle miss. A
    // stroked one is hit along its line only, not in the space it encloses.
    if (mode == Mode::fill) return outline(self.frame).contains(point);
    QPainterPathStroker stroker;
    // Hairlines are widened to one unit for the pointer: a 0.5 stroke can be hit up to 0.5 either
    // side of its outline, instead of 0.25.
    stroker.setWidth(std::max(strokeStyle.width, 1.0));
    return stroker.createStroke(outline(self.frame)).contains(point);
}

std::vector<Hit> hitTest(Tree& tree, QPointF point) {
    std::vector<Hit> path;
    if (tree.root()) HitWalk{path, point}.visit(*tree.root(), point);
    return path;
}

// ---- View modifiers ------------------------------------------------------------------------------------

View Button(std::function<void()> action, View label) {
    auto node = wrap<ButtonNode>(label);
    node->action = std::move(action);
    return View(node);
}

View Button(const QString& title, std::function<void()> action) {
    return Button(std::move(action), Text(title));
}

View Label(const QString& title, std::string_view systemImage) {
    return HStack({.spacing = 5}, {Image::systemName(systemImage), Text(title)});
}

// Dims the whole label by multiplying the opacity already in force: a pressed button under an
// opacity of 0.5 draws at 0.5 × 0.6 = 0.3. Disabled is tested first and so outweighs pressed.
void ButtonNode::draw(Element& self, Renderer& renderer) const {
    double factor = !enabled(self)                        ? disabledOpacity
                    : self.tree->isPressed(self.identity) ? pressedOpacity
                                                          : 1;
    if (factor == 1) {
        drawChildren(self, renderer);
        return;
    }
    // The renderer's and the painter's opacity must change together and both go back afterwards,
    // or views drawn later would inherit the dimming.
    double saved = renderer.opacity;
    renderer.opacity = saved * factor;
    renderer.painter.setOpacity(renderer.opacity);
    drawChildren(self, renderer);
    renderer.opacity = saved;
    renderer.painter.setOpacity(saved);
}

View View::onTapGesture(std::function<void(const TapEvent&)> action) const {
    auto node = wrap<TapNode>(*this);
    node->action = std::move(action);
    return View(node);
}

View View::onTapGesture(std::function<void()> action) const {
    return onTapGesture([action = std::move(action)](const TapEvent&) { action(); });
}

View View::onHover(std::function<void(bool)> action) const {
    auto node = wrap<HoverNode>(*this);
    node->hover = std::move(action);
    return View(node);
}

View View::onContinuousHover(std::function<void(std::optional<QPointF>)> action) const {
    auto node = wrap<HoverNode>(*this);
    node->continuous = std::move(action);
    return View(node);
}

View View::gesture(DragGesture drag) const {
    auto node = wrap<DragNode>(*this);
    node->gesture = std::move(drag);
    return View(node);
}

View View::contextMenu(std::function<std::vector<MenuItem>()> items) const {
    auto node = wrap<ContextMenuNode>(*this);
    node->items = std::move(items);
    return View(node);
}

View View::draggable(QString text) const {
    auto node = wrap<DragSourceNode>(*this);
    node->text = std::move(text);
    return View(node);
}

View View::dropDestination(DropKind accepts, std::function<bool(const DropItems&, QPointF)> perform,
                           std::function<void(bool)> targeted) const {
    auto node = wrap<DropDestinationNode>(*this);
    node->accepts = accepts;
    node->perform = std::move(perform);
    node->targeted = std::move(targeted);
    return View(node);
}

View View::cursor(Qt::CursorShape shape) const {
    auto node = wrap<CursorNode>(*this);
    node->cursor = QCursor(shape);
    return View(node);
}

View View::cursor(const QImage& image, QPointF hotSpot) const {
    auto node = wrap<CursorNode>(*this);
    QPixmap pixmap = QPixmap::fromImage(image);
    double scale = image.devicePixelRatio();
    node->cursor =
        QCursor(pixmap, int(std::lround(hotSpot.x() * scale)), int(std::lround(hotSpot.y() * scale)));
    return View(node);
}

// ---- Dispatch ------------------------------------------------------------------------------------------

PointerInput::PointerInput(Tree& tree, Clock& clock) : tree_(tree), clock_(clock) {}

// The tree holds a single pressed identity, so showing one element as pressed replaces another,
// and passing false clears whichever was set.
void PointerInput::showPressed(Element& element, bool pressed) {
    tree_.setPressed(pressed ? std::optional(element.identity) : std::nullopt);
    tree_.redraw(element);
}

void PointerInput::startDrag(const QString& text) {
    // The drag may rebuild the tree before it returns, the node holding `text` with it.
    const QString dragged = text;
    // The press ends before the host is called: the platform's drag takes over from here, and a
    // handler still tracked would go on receiving moves.
    pressed_.reset();
    if (onStartDrag_) onStartDrag_(dragged);
}

Element* PointerInput::find(uint64_t identity) const {
    return tree_.find(identity);
}

// While a press is tracked its handler hears of the move first, even when the pointer is outside
// it, and its answer decides whether hovering is updated as well. If the handler's view has left
// the tree, the press is dropped and the move counts as a plain hover.
void PointerInput::move(QPointF point, Qt::KeyboardModifiers) {
    pointer_ = point;
    std::vector<Hit> path = hitTest(tree_, point);
    if (pressed_) {
        Element* handler = find(*pressed_);
        if (!handler) {
            pressed_.reset();
        } else {
            bool inside = false;
            for (const Hit& hit : path) inside = inside || hit.element == handler;
            if (!handler->node->pressMoved(*handler, press_, point, inside, *this)) return;
        }
    }
    hover(path, point);
}

// Compares the views under the pointer with those of the last call. A view new to the path is told
// that the pointer entered, one still there just gets the new position, and those missing from the
// new path hear that it left, after the others have been served.
void PointerInput::hover(const std::vector<Hit>& path, QPointF point) {
    std::vector<uint64_t> now;
    std::optional<QCursor> cursor;
    for (const Hit& hit : path) {
        const Element& e = *hit.element;
        if (e.node->followsPointer()) {
            now.push_back(e.identity);
            e.node->pointerOver(std::ranges::find(hovered_, e.identity) == hovered_.end(), local(hit));
        }
        // Later entries lie further in, so each cursor found replaces the one from further out.
        if (auto own = e.node->cursorAt(e, hit.point)) cursor = std::move(own);
    }
    for (uint64_t identity : hovered_) {
        if (std::ranges::find(now, identity) != now.end()) continue;
        // A view that left the tree hears nothing; one still there hears that the pointer left.
        if (Element* e = find(identity); e && e->node->followsPointer()) e->node->pointerLeft();
    }
    hovered_ = std::move(now);
    // Image cursors share one shape, Qt::BitmapCursor, so the shape alone cannot tell two of them
    // apart; the pixmap's cache key does.
    bool cursorChanged = cursor.has_value() != cursor_.has_value() ||
                         (cursor && (cursor->shape() != cursor_->shape() ||
                                     cursor->pixmap().cacheKey() != cursor_->pixmap().cacheKey()));
    cursor_ = cursor;
    if (cursorChanged && onChange_) onChange_();
    pendTooltip(path, point);
}

void PointerInput::pendTooltip(const std::vector<Hit>& path, QPointF point) {
    QString text;
    for (const Hit& hit : path) {
        if (auto help = hit.element->node->tooltip()) text = *help;
    }
    if (pressed_) text.clear();
    // The same text leaves a running delay alone, so small movements within a view do not put its
    // tooltip off. It also keeps one already shown where it is.
    if (text == pendingTooltip_) return;
    pendingTooltip_ = text;
    tooltipTimer_.cancel();
    setTooltip({}, point);
    if (text.isEmpty()) return;
    // The position is read when the delay runs out, so the tooltip appears where the pointer has
    // got to by then, not where the wait began.
    tooltipTimer_ =
        clock_.after(tooltipDelay, [this, text] { setTooltip(text, pointer_.value_or(QPointF())); });
}

void PointerInput::setTooltip(QString text, QPointF point) {
    if (text == tooltip_) return;
    tooltip_ = std::move(text);
    tooltipPoint_ = point;
    if (onChange_) onChange_();
}

void PointerInput::press(QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    pointer_ = point;
    // Forgetting the pending text as well as the shown one lets the next hover over the same view
    // start a new delay; otherwise pendTooltip would find the text unchanged and do nothing.
    pendingTooltip_.clear();
    tooltipTimer_.cancel();
    setTooltip({}, point);
    if (button == Qt::MiddleButton) {
        std::vector<Hit> path = hitTest(tree_, point);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (enabled(*it->element) && it->element->node->middleClick(*it->element, it->point)) break;
        }
        return;
    }
    if (button != Qt::LeftButton) return;
    std::vector<Hit> path = hitTest(tree_, point);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Element& e = *it->element;
        // Views that are disabled or do not handle presses are passed over, so the press may still
        // reach an enabled handler further out.
        if (!e.node->handlesPress() || !enabled(e)) continue;
        // The press is recorded before pressBegan runs, because that call may come back through
        // the sink: startDrag clears pressed_, and setting it afterwards would revive the press.
        pressed_ = e.identity;
        press_ = Press{.point = it->point, .modifiers = modifiers};
        e.node->pressBegan(e, press_, *this);
        break;
    }
}

void PointerInput::release(QPointF point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    pointer_ = point;
    if (button != Qt::LeftButton || !pressed_) return;
    // Tracking ends before the handler runs. The pressed look is then cleared on its own, even if
    // the view has gone or been disabled since the press; in those cases pressEnded is not called.
    uint64_t identity = *std::exchange(pressed_, std::nullopt);
    Element* handler = find(identity);
    if (tree_.isPressed(identity)) {
        tree_.setPressed(std::nullopt);
        if (handler) tree_.redraw(*handler);
    }
    if (!handler || !enabled(*handler)) return;
    std::vector<Hit> path = hitTest(tree_, point);
    const Hit* over = nullptr;
    for (const Hit& hit : path) {
        if (hit.element == handler) over = &hit;
    }
    // An empty position tells the handler that the release fell outside it, which is how a button
    // knows not to act.
    handler->node->pressEnded(*handler, press_, point, over ? std::optional(local(*over)) : std::nullopt,
                              modifiers);
    press_.dragging = false;
}

std::optional<std::vector<MenuItem>> PointerInput::contextMenuAt(QPointF point) {
    std::vector<Hit> path = hitTest(tree_, point);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (auto items = it->element->node->contextMenu()) return items;
    }
    return std::nullopt;
}

bool PointerInput::dragMove(QPointF point, const DropItems& items) {
    std::vector<Hit> path = hitTest(tree_, point);
    std::optional<uint64_t> target;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const Element& e = *it->element;
        if (e.node->acceptsDrop(items) && enabled(e)) {
            target = e.identity;
            break;
        }
    }
    // Acts only on a change of target, so a drag moving within one destination does not repeat its
    // highlight. The old destination is told first, then the new one.
    if (target != targeted_) {
        dragLeave();
        targeted_ = target;
        if (Element* e = target ? find(*target) : nullptr) e->node->dropTargeted(true);
    }
    return target.has_value();
}

void PointerInput::dragLeave() {
    std::optional<uint64_t> was = std::exchange(targeted_, std::nullopt);
    if (Element* e = was ? find(*was) : nullptr) e->node->dropTargeted(false);
}

bool PointerInput::drop(QPointF point, const DropItems& items) {
    // Repeats the search at the drop point, which may differ from the last move. When it succeeds,
    // targeted_ holds the destination.
    if (!dragMove(point, items)) return false;
    Element* e = find(*targeted_);
    bool taken = e->node->performDrop(items, point - e->frame.topLeft());
    // Ends the highlight after the drop is performed. dragLeave looks the destination up again, so
    // one that the drop removed from the tree is skipped.
    dragLeave();
    return taken;
}

// An empty path makes each hovered view hear that the pointer left, and clears cursor and tooltip.
// With pointer_ unset, refresh does nothing until the pointer is back.
void PointerInput::leave() {
    pointer_.reset();
    hover({}, QPointF());
}

void PointerInput::refresh() {
    // Skipped during a press, when the handler decides whether hovering goes on.
    if (pointer_ && !pressed_) hover(hitTest(tree_, *pointer_), *pointer_);
}

}  // namespace island::ui
