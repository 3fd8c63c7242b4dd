// Scroll views, wheel handlers and the reader's proxy. A scroll view's content is laid out once at its
// own size; the offset is a translation applied when drawing and hit testing, so scrolling redraws the
// scroll view's rectangle and touches no layout.
#include "island/ui/scroll.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "island/ui/animation.h"
#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll_layer.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

struct WheelNode final : WrapperNode {
    std::function<bool(const WheelEvent&)> action;
    NodeKind kind() const override { return NodeKind::wheel; }
};

// An animated scroll (scrollTo inside an animation): the offset moving on the tree's animation driver,
// written into the scroll view at every frame.
class ScrollMotion final : public AnimatedBase {
  public:
    ScrollMotion(Tree& tree, uint64_t identity)
        : AnimatedBase(tree.animator().driver()), tree_(tree), identity_(identity) {}
    // Moves from `from` (where the view stands, unless a scroll is already moving) to `to`.
    void start(QPointF from, QPointF to, const Animation& animation) {
        if (!isAnimating()) jumpTo(split(from));
        animateTo(split(to), animation, 2);
        if (!isAnimating()) moved();  // arrived at once (reduced motion)
    }
    void stop() {
        if (isAnimating()) jumpTo(components());
    }

  private:
    static AnimationVector split(QPointF p) { return Animatable<QPointF>::split(p); }
    void moved() override;

    Tree& tree_;
    uint64_t identity_;
};

// What a scroll view keeps between passes, by identity.
struct ScrollRecord {
    QPointF offset;      // within the content
    QPointF pull;        // how far fingers on a touchpad pulled past an edge
    QPointF overscroll;  // how far the content follows that pull
    QSizeF content;
    QSizeF viewport;
    bool measured = false;
    std::optional<ScrollGeometry> reported;
    // The spring back from an overscroll.
    Timer bounce;
    WallTime bounceStart{};
    QPointF bounceFrom;
    std::unique_ptr<ScrollMotion> motion;

    QPointF maximum() const {
        return {std::max(0.0, content.width() - viewport.width()),
                std::max(0.0, content.height() - viewport.height())};
    }
};

// Touchpad scrolls past an edge move the content by this share of the movement.
constexpr double rubberBand = 0.35;
// At most this far past an edge.
constexpr double maxOverscroll = 80;
const Spring bounceSpring{0.3, 1};
constexpr double indicatorThickness = 5;
constexpr double indicatorInset = 2;
constexpr double indicatorMinimumLength = 20;

struct ScrollViewNode final : Node {
    ScrollViewOptions options;

    NodeKind kind() const override { return NodeKind::scrollView; }
    AccessiblePart accessiblePart() const override { return AccessiblePart::scrollPane; }
    bool clipsToFrame() const override { return true; }
    // Of its own it draws its indicators alone: without them, one made again for new content damages only
    // what its content changed (and what its offset moved, which the layout reports as a scroll).
    bool drawsLike(const Node& previous) const override {
        return previous.kind() == NodeKind::scrollView && !options.showsIndicators &&
               !static_cast<const ScrollViewNode&>(previous).options.showsIndicators;
    }
    // Its whole frame takes the pointer, between and below its rows too, as a window's scroll area does.
    bool takesHit(const Element& self, QPointF point) const override {
        return self.frame.contains(point - self.contentOffset);
    }
    bool hasEffects() const override { return bool(options.onGeometryChange); }
    QTransform childTransform(const Element& self, const QTransform& outer) const override {
        return QTransform::fromTranslate(-self.contentOffset.x(), -self.contentOffset.y()) * outer;
    }
    bool movesContent() const override { return true; }
    // Made again, it goes on from where its content was scrolled.
    void carryOver(Element& made, const Element& old) const override {
        made.contentOffset = old.contentOffset;
    }
    // What is scrolled out of view is not there for the pointer.
    bool passesHit(const Element& self, QPointF& point, QPointF& lag) const override {
        if (!self.frame.contains(point)) return false;
        point += self.contentOffset;
        lag += self.contentLag;
        return true;
    }

    Proposal contentProposal(const Proposal& proposal) const {
        return {options.horizontal ? std::nullopt : proposal.width,
                options.vertical ? std::nullopt : proposal.height};
    }

    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override {
        QSizeF content = only(self).sizeThatFits(contentProposal(proposal));
        auto along = [](bool scrolls, std::optional<double> offered, double content) {
            // Along a scrolling axis it takes what it is offered; asked for its ideal, the content's.
            if (!scrolls || !offered || std::isinf(*offered)) return content;
            return *offered;
        };
        return {along(options.horizontal, proposal.width, content.width()),
                along(options.vertical, proposal.height, content.height())};
    }

    void place(Element& self, const QRectF& frame) const override {
        // Where it stood when last placed: this element's frame, or the one it was made again in place of.
        const std::optional<QRectF> placedAt = self.placed ? std::optional(self.frame) : self.previousFrame;
        self.frame = frame;
        self.placed = true;
        Element& child = only(self);
        QSizeF content = child.sizeThatFits(contentProposal(Proposal(frame.size())));
        ScrollRecord& record = self.tree->state().record<ScrollRecord>(self.identity);
        bool atBottom = !record.measured || record.offset.y() >= record.maximum().y() - 1;
        const bool sameViewport = record.measured && record.viewport == frame.size();
        record.content = content;
        record.viewport = frame.size();
        record.measured = true;
        if (options.anchor == ScrollAnchor::bottom && atBottom) record.offset.setY(record.maximum().y());
        record.offset = clamp(record, record.offset);
        const QPointF shown = record.offset + record.overscroll;
        // Held at the bottom as the content grew, it scrolled: what it showed moves, as under a scroll.
        if (sameViewport && placedAt == frame && shown != self.contentOffset)
            self.tree->scrolledInLayout(self, shown - self.contentOffset);
        self.contentOffset = shown;
        // Content narrower than the view is centred across; shorter content sits at the anchor's edge.
        QPointF origin = frame.topLeft();
        if (content.width() < frame.width()) origin.rx() += (frame.width() - content.width()) / 2;
        if (content.height() < frame.height() && options.anchor == ScrollAnchor::bottom)
            origin.ry() += frame.height() - content.height();
        child.place(QRectF(origin, content));
    }

    void draw(Element& self, Renderer& renderer) const override {
        auto content = [&self](Renderer& inner) {
            inner.lag += self.contentLag;
            drawChildren(self, inner);
        };
        // While the tree paints a pass's damage the layer is kept, so a scroll moves what it holds; any
        // other drawing (a whole frame, a snapshot) goes through a layer of its own and changes nothing kept.
        Tree& tree = *self.tree;
        bool layered = false;
        if (std::optional<QRegion> changed = tree.changedWhilePainting(self.identity)) {
            layered =
                tree.state().record<ScrollLayer>(self.identity).draw(renderer, self, &*changed, content);
        } else {
            ScrollLayer once;
            layered = once.draw(renderer, self, nullptr, content);
        }
        QPainter& painter = renderer.painter;
        if (!layered) {
            painter.save();
            painter.setClipRect(self.frame, Qt::IntersectClip);
            painter.translate(-self.contentOffset);
            Renderer inner = renderer;
            content(inner);
            painter.restore();
        }
        if (options.showsIndicators) drawIndicators(self, painter);
    }

    void afterPass(Element& self, Tree& tree, bool) const override { report(self, tree); }

    void report(Element& self, Tree& tree) const {
        if (!options.onGeometryChange) return;
        ScrollRecord& record = tree.state().record<ScrollRecord>(self.identity);
        ScrollGeometry geometry{record.offset + record.overscroll, record.content, record.viewport};
        if (record.reported == geometry) return;
        record.reported = geometry;
        options.onGeometryChange(geometry);
    }

    bool scrollable(const ScrollRecord& record, Axis axis) const {
        if (axis == Axis::horizontal)
            return options.horizontal && record.content.width() > record.viewport.width() + 0.5;
        return options.vertical && record.content.height() > record.viewport.height() + 0.5;
    }

    static QPointF clamp(const ScrollRecord& record, QPointF offset) {
        QPointF most = record.maximum();
        return {std::clamp(offset.x(), 0.0, most.x()), std::clamp(offset.y(), 0.0, most.y())};
    }

    // Moves the drawn content to the record's offset and asks for it to be drawn again.
    void apply(Element& self) const {
        Tree& tree = *self.tree;
        ScrollRecord& record = tree.state().record<ScrollRecord>(self.identity);
        QPointF shown = record.offset + record.overscroll;
        if (shown == self.contentOffset) return;
        QPointF by = shown - self.contentOffset;
        self.contentOffset = shown;
        tree.scrolled(self, by);
        report(self, tree);
    }

    void scrollTo(Element& self, QPointF offset) const {
        ScrollRecord& record = self.tree->state().record<ScrollRecord>(self.identity);
        record.bounce.cancel();
        if (record.motion) record.motion->stop();
        record.pull = {};
        record.overscroll = {};
        record.offset = clamp(record, offset);
        apply(self);
    }

    // Scrolls to `offset` with `animation`, from where the view stands or, when a scroll is already moving,
    // from where that one has got to and at its speed.
    void animateTo(Element& self, QPointF offset, const Animation& animation) const {
        ScrollRecord& record = self.tree->state().record<ScrollRecord>(self.identity);
        record.bounce.cancel();
        record.pull = {};
        record.overscroll = {};
        QPointF target = clamp(record, offset);
        if (!record.motion) record.motion = std::make_unique<ScrollMotion>(*self.tree, self.identity);
        if (!record.motion->isAnimating() && target == record.offset) return apply(self);
        record.motion->start(record.offset, target, animation);
    }

    // A frame of an animated scroll.
    void follow(Element& self, QPointF offset) const {
        ScrollRecord& record = self.tree->state().record<ScrollRecord>(self.identity);
        record.offset = clamp(record, offset);
        apply(self);
    }

    // Answers whether the event moved this view (or would have, at an edge where it bounces).
    bool wheel(Element& self, const WheelEvent& event) const {
        ScrollRecord& record = self.tree->state().record<ScrollRecord>(self.identity);
        if (event.phase == Qt::ScrollEnd) {
            // The fingers lifted: a pull past an edge goes back.
            bool pulled = !record.overscroll.isNull();
            springBack(self);
            return pulled;
        }
        QPointF delta = event.delta();
        // The user's scroll takes over from an animated one, from where it has got to.
        if (record.motion) record.motion->stop();
        bool alongX = delta.x() != 0 && scrollable(record, Axis::horizontal);
        bool alongY = delta.y() != 0 && scrollable(record, Axis::vertical);
        if (!alongX && !alongY) return false;
        // Qt's deltas are positive towards the top of the content: the offset moves the other way.
        QPointF move(alongX ? -delta.x() : 0, alongY ? -delta.y() : 0);
        // Fingers on a touchpad may pull the content past an edge: it follows by a share of the pull.
        bool touchpad = event.phase == Qt::ScrollBegin || event.phase == Qt::ScrollUpdate;
        if (touchpad) record.bounce.cancel();
        QPointF wanted = record.offset + (touchpad ? record.pull : QPointF()) + move;
        record.offset = clamp(record, wanted);
        record.pull = touchpad ? wanted - record.offset : QPointF();
        auto band = [](double pull) { return std::clamp(pull * rubberBand, -maxOverscroll, maxOverscroll); };
        if (touchpad) record.overscroll = {band(record.pull.x()), band(record.pull.y())};
        apply(self);
        return true;
    }

    // Lets an overscroll go back to the edge on a critically damped spring, on the tree's clock.
    void springBack(Element& self) const {
        Tree& tree = *self.tree;
        ScrollRecord& record = tree.state().record<ScrollRecord>(self.identity);
        record.pull = {};
        if (record.overscroll.isNull()) return;
        record.bounceFrom = record.overscroll;
        record.bounceStart = tree.clock().now();
        scheduleBounce(tree, self.identity);
    }

    static void scheduleBounce(Tree& tree, uint64_t identity) {
        ScrollRecord& record = tree.state().record<ScrollRecord>(identity);
        record.bounce = tree.clock().after(Duration(16), [&tree, identity] {
            Element* element = tree.find(identity);
            if (!element || element->kind() != NodeKind::scrollView) return;
            ScrollRecord& record = tree.state().record<ScrollRecord>(identity);
            double t = std::chrono::duration<double>(tree.clock().now() - record.bounceStart).count();
            double left = bounceSpring.at(1, 0, t).value;
            bool settled = t >= bounceSpring.settleTime(1, 0, 0.002);
            record.overscroll = settled ? QPointF() : record.bounceFrom * left;
            element->as<ScrollViewNode>().apply(*element);
            if (!settled) scheduleBounce(tree, identity);
        });
    }

    void drawIndicators(const Element& self, QPainter& painter) const {
        const ScrollRecord* record = &self.tree->state().record<ScrollRecord>(self.identity);
        QColor color = self.environment->colorScheme == ColorScheme::dark ? QColor(255, 255, 255, 90)
                                                                          : QColor(0, 0, 0, 90);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const QRectF& f = self.frame;
        QPointF shown = record->offset + record->overscroll;
        if (scrollable(*record, Axis::vertical)) {
            double track = f.height() - 2 * indicatorInset;
            double length = std::max(indicatorMinimumLength, track * f.height() / record->content.height());
            double most = std::max(1.0, record->maximum().y());
            double at = std::clamp(shown.y() / most, 0.0, 1.0) * (track - length);
            QRectF bar(f.right() - indicatorInset - indicatorThickness, f.top() + indicatorInset + at,
                       indicatorThickness, length);
            painter.drawRoundedRect(bar, indicatorThickness / 2, indicatorThickness / 2);
        }
        if (scrollable(*record, Axis::horizontal)) {
            double track = f.width() - 2 * indicatorInset;
            double length = std::max(indicatorMinimumLength, track * f.width() / record->content.width());
            double most = std::max(1.0, record->maximum().x());
            double at = std::clamp(shown.x() / most, 0.0, 1.0) * (track - length);
            QRectF bar(f.left() + indicatorInset + at, f.bottom() - indicatorInset - indicatorThickness,
                       length, indicatorThickness);
            painter.drawRoundedRect(bar, indicatorThickness / 2, indicatorThickness / 2);
        }
        painter.restore();
    }
};

struct ScrollViewReaderNode final : Node {
    std::function<View(const ScrollViewProxy&)> make;
    NodeKind kind() const override { return NodeKind::scrollViewReader; }
    bool affectsLayout() const override { return false; }
    bool drawsItself() const override { return false; }
    void build(Element& self, Tree& tree) const override {
        View content = make(ScrollViewProxy(&tree, self.identity));
        self.children.push_back(
            tree.make(content, &self, self.environment, Tree::childIdentity(self.identity, 0, content)));
    }
};

// The view with `id` inside `element` and the innermost scroll view around it there.
struct Target {
    Element* view = nullptr;
    Element* scroll = nullptr;
};
Target findTarget(Element& element, const Identity& id, Element* scroll) {
    if (!element.placed) return {};
    if (element.kind() == NodeKind::id && element.as<IdNode>().identity == id && scroll)
        return {&element, scroll};
    if (element.kind() == NodeKind::scrollView) scroll = &element;
    for (Element* child : element.children) {
        if (Target found = findTarget(*child, id, scroll); found.view) return found;
    }
    return {};
}

double scrolledTo(double offset, double start, double length, double viewport, std::optional<double> anchor) {
    if (anchor) return start - *anchor * (viewport - length);
    if (start < offset) return start;
    if (start + length > offset + viewport) return std::min(start, start + length - viewport);
    return offset;
}

void ScrollMotion::moved() {
    Element* element = tree_.find(identity_);
    if (!element || element->kind() != NodeKind::scrollView) return stop();
    element->as<ScrollViewNode>().follow(*element, Animatable<QPointF>::join(components()));
}

}  // namespace

QPointF WheelEvent::delta() const {
    if (!pixelDelta.isNull()) return pixelDelta;
    int lines = QGuiApplication::styleHints() ? QGuiApplication::styleHints()->wheelScrollLines() : 3;
    QPointF notches = QPointF(angleDelta) / 120.0;
    if ((modifiers & Qt::ShiftModifier) && notches.x() == 0) notches = {notches.y(), 0};
    return notches * lines * lineStep;
}

View View::onWheel(std::function<bool(const WheelEvent&)> action) const {
    auto node = std::make_shared<WheelNode>();
    node->content = {*this};
    node->action = std::move(action);
    return View(node);
}

View ScrollView(ScrollViewOptions options, View content) {
    auto node = std::make_shared<ScrollViewNode>();
    node->content = {std::move(content)};
    node->options = std::move(options);
    return View(node);
}

View ScrollViewReader(std::function<View(const ScrollViewProxy&)> content) {
    auto node = std::make_shared<ScrollViewReaderNode>();
    node->make = std::move(content);
    return View(node);
}

void ScrollViewProxy::scrollTo(const Identity& id, std::optional<UnitPoint> anchor) const {
    Element* reader = tree_->find(reader_);
    if (!reader) return;
    Target target = findTarget(*reader, id, nullptr);
    if (!target.view) return;
    Element& scroll = *target.scroll;
    const auto& node = scroll.as<ScrollViewNode>();
    ScrollRecord& record = tree_->state().record<ScrollRecord>(scroll.identity);
    // The view's place in the content: the content is laid out unscrolled at its own frame.
    QRectF in = target.view->frame.translated(-scroll.children.front()->frame.topLeft());
    QPointF offset = record.offset;
    if (node.options.horizontal) {
        offset.setX(scrolledTo(offset.x(), in.left(), in.width(), record.viewport.width(),
                               anchor ? std::optional(anchor->x) : std::nullopt));
    }
    if (node.options.vertical) {
        offset.setY(scrolledTo(offset.y(), in.top(), in.height(), record.viewport.height(),
                               anchor ? std::optional(anchor->y) : std::nullopt));
    }
    // Inside withAnimation the offset moves there on the transaction's curve; still windows jump.
    const Transaction* transaction = currentTransaction();
    const bool still = scroll.environment->get<ReduceMotion>() || scroll.environment->get<MotionPaused>();
    if (transaction && transaction->animation && !transaction->disablesAnimations && !still)
        node.animateTo(scroll, offset, *transaction->animation);
    else
        node.scrollTo(scroll, offset);
}

// ---- Wheel dispatch ------------------------------------------------------------------------------------

bool PointerInput::wheel(QPointF point, const WheelEvent& event) {
    std::vector<Hit> path = hitTest(tree_, point);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Element& element = *it->element;
        if (element.environment->disabled) continue;
        if (element.kind() == NodeKind::wheel) {
            WheelEvent local = event;
            local.location = it->point - element.frame.topLeft();
            if (element.as<WheelNode>().action(local)) return true;
        } else if (element.kind() == NodeKind::scrollView) {
            if (element.as<ScrollViewNode>().wheel(element, event)) return true;
        }
    }
    return false;
}

bool PointerInput::sidewaysGoesSomewhere(QPointF point, const WheelEvent& event) {
    QPointF delta = event.delta();
    if (std::abs(delta.x()) <= std::abs(delta.y())) return true;
    for (const Hit& hit : hitTest(tree_, point)) {
        const Element& element = *hit.element;
        if (element.kind() != NodeKind::scrollView || !element.as<ScrollViewNode>().options.horizontal)
            continue;
        const auto& record = tree_.state().record<ScrollRecord>(element.identity);
        if (record.content.width() > record.viewport.width() + 1) return true;
    }
    return false;
}

}  // namespace island::ui
