// The animation modifiers and the animatable data of the nodes that have some.
#include "island/ui/animation_nodes.h"

#include <atomic>

#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"

namespace island::ui {

// ---- animatable data -----------------------------------------------------------------------------------

std::shared_ptr<const Node> OpacityNode::withAnimatableData(const AnimationVector& data) const {
    // Nodes are shared as const, so an in-between value goes into a copy and the node being
    // animated towards stays as it was.
    auto copy = std::make_shared<OpacityNode>(*this);
    copy->opacity = data[0];
    return copy;
}

std::shared_ptr<const Node> TransformNode::withAnimatableData(const AnimationVector& data) const {
    auto copy = std::make_shared<TransformNode>(*this);
    copy->x = data[0];
    copy->y = data[1];
    return copy;
}

// The animatable data holds x and y but not the anchor, so a changed anchor could not be
// interpolated. The cast relies on the caller having compared the node kinds first.
bool TransformNode::animatesFrom(const Node& before) const {
    return static_cast<const TransformNode&>(before).anchor == anchor;
}

// Slots 0 to 3 hold the colour and slots 4 to 7 the shape; a half that is absent stays zero. With
// a style that is not a plain colour and a shape without data there is nothing to interpolate,
// hence no vector. withAnimatableData must read the same layout.
std::optional<AnimationVector> ShapeNode::animatableData(const Element& self) const {
    const Color* color = std::get_if<Color>(&style);
    std::optional<AnimationVector> shapeData = shape.animatableData();
    if (!color && !shapeData) return std::nullopt;
    AnimationVector data{};
    if (color) {
        // The colour is resolved for the element's scheme first, because interpolation needs
        // actual components.
        AnimationVector rgba = Animatable<QColor>::split(color->resolve(schemeOf(self)));
        std::copy_n(rgba.begin(), 4, data.begin());
    }
    if (shapeData) std::copy_n(shapeData->begin(), 4, data.begin() + 4);
    return data;
}

std::shared_ptr<const Node> ShapeNode::withAnimatableData(const AnimationVector& data) const {
    auto copy = std::make_shared<ShapeNode>(*this);
    // Tests this node's own style and shape, so a half that animatableData left at zero is not
    // written back as a clear colour or a collapsed shape.
    if (std::holds_alternative<Color>(style)) {
        AnimationVector rgba{};
        std::copy_n(data.begin(), 4, rgba.begin());
        copy->style = Color(Animatable<QColor>::join(rgba));
    }
    if (shape.animatableData()) {
        AnimationVector own{};
        std::copy_n(data.begin() + 4, 4, own.begin());
        copy->shape = shape.withAnimatableData(own);
    }
    return copy;
}

// Whatever the vector does not carry has to match: the mode, the kind of style, the kind of shape
// and its inset. Otherwise the change would jump at the start of the motion.
bool ShapeNode::animatesFrom(const Node& before) const {
    const auto& other = static_cast<const ShapeNode&>(before);
    return other.mode == mode && other.style.index() == style.index() && other.shape.sameKind(shape) &&
           other.shape.insetAmount() == shape.insetAmount();
}

// ---- transitions and matched geometry ------------------------------------------------------------------

Transition::Effect TransitionNode::effect(const Element& self) const {
    return transition.effect(removing, progress, self.frame);
}

void TransitionNode::draw(Element& self, Renderer& renderer) const {
    if (progress >= 1) return drawChildren(self, renderer);
    Transition::Effect shown = effect(self);
    // The renderer's opacity is the product of the enclosing ones, so this effect multiplies in:
    // 0.5 inside 0.5 draws at 0.25. It is put back afterwards for the siblings, and a result of
    // zero skips the drawing.
    double saved = renderer.opacity;
    renderer.opacity = saved * shown.opacity;
    if (renderer.opacity > 0) {
        QPainter& painter = renderer.painter;
        QTransform transform = painter.transform();
        // Qt applies the left factor first, so the effect acts in the view's own coordinates
        // before the surrounding transform.
        painter.setTransform(shown.transform * transform);
        painter.setOpacity(renderer.opacity);
        drawChildren(self, renderer);
        painter.setTransform(transform);
        painter.setOpacity(saved);
    }
    renderer.opacity = saved;
}

QTransform MatchedGeometryNode::transform(const Element& self) const {
    // No frame to show means no change, and an empty own frame would divide by zero in the scale
    // below.
    if (!shownFrame || self.frame.isEmpty()) return {};
    const QRectF& from = self.frame;
    const QRectF& to = *shownFrame;
    // Moves the own origin to zero, scales, then moves to the shown origin. From (10, 20, 100, 50)
    // to (0, 0, 200, 100), the corner (110, 70) becomes (100, 50) and then (200, 100).
    return QTransform::fromTranslate(-from.x(), -from.y()) *
           QTransform::fromScale(to.width() / from.width(), to.height() / from.height()) *
           QTransform::fromTranslate(to.x(), to.y());
}

void MatchedGeometryNode::draw(Element& self, Renderer& renderer) const {
    if (!shownFrame) return drawChildren(self, renderer);
    QPainter& painter = renderer.painter;
    QTransform saved = painter.transform();
    painter.setTransform(transform(self) * saved);
    drawChildren(self, renderer);
    painter.setTransform(saved);
}

// Has to agree with what draw applies to the painter, including the plain case at progress 1, or
// positions worked out for the content would differ from where it is drawn.
QTransform TransitionNode::childTransform(const Element& self, const QTransform& outer) const {
    if (progress >= 1) return outer;
    return effect(self).transform * outer;
}

// ---- views ---------------------------------------------------------------------------------------------

Namespace Namespace::make() {
    // Atomic, so concurrent callers get different ids; counting starts at 1.
    static std::atomic<uint64_t> next{1};
    return Namespace{next++};
}

View View::animationNode(std::optional<Animation> animation, std::any value,
                         std::function<bool(const std::any&, const std::any&)> equal) const {
    auto node = std::make_shared<AnimationNode>();
    node->content = {*this};
    node->animation = animation;
    node->value = std::move(value);
    node->equal = std::move(equal);
    return View(node);
}

View View::transition(Transition transition) const {
    auto node = std::make_shared<TransitionNode>();
    node->content = {*this};
    node->transition = std::move(transition);
    return View(node);
}

View View::matchedGeometryEffect(Identity id, Namespace space, bool isSource) const {
    auto node = std::make_shared<MatchedGeometryNode>();
    node->content = {*this};
    node->key = mixIdentity(space.id, id.hash());
    node->isSource = isSource;
    return View(node);
}

}  // namespace island::ui
