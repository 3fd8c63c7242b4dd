/*
 * Flattens a laid-out tree into a list of nodes, each with the transform, opacity, tooltip, label
 * and hit settings gathered from the nodes above it. One walk at construction fills the list; the
 * finders then scan it front to back and return copies. Those copies point at elements of the
 * tree, so they are usable only while the elements live.
 */
#include "island/ui/inspect.h"

#include <algorithm>

#include "island/ui/animation_nodes.h"
#include "island/ui/nodes.h"

namespace island::ui {

// The drawn text exists only once layout has stored it on the element; until then the full text
// stands in.
QString Inspected::text() const {
    if (kind() != NodeKind::text) return {};
    if (element_->text) return element_->text->shown;
    return fullText();
}

QString Inspected::fullText() const {
    if (kind() != NodeKind::text) return {};
    return element_->as<TextNode>().text.string();
}

bool Inspected::isTruncated() const {
    return element_->text && element_->text->truncated;
}

std::string Inspected::symbol() const {
    if (kind() != NodeKind::symbol) return {};
    return element_->as<SymbolNode>().name;
}

QColor Inspected::color() const {
    const Environment& env = *element_->environment;
    QColor color = env.foregroundColor();
    if (kind() == NodeKind::shape || kind() == NodeKind::color) {
        color = representative(element_->as<ShapeNode>().style, env.colorScheme, env.foreground);
    } else if (kind() == NodeKind::text) {
        // A colour set on the text itself counts only when it has a single run; text of several
        // runs reports the environment's foreground.
        const auto& runs = element_->as<TextNode>().text.runs;
        if (runs.size() == 1 && runs.front().color) color = runs.front().color->resolve(env.colorScheme);
    }
    color.setAlphaF(float(color.alphaF() * opacity_));
    return color;
}

// A content shape from an ancestor takes precedence over the node's own outline, and other kinds
// fall back to their frame. The path is built in layout coordinates and mapped once at the end.
QPainterPath Inspected::hitShape() const {
    if (!hitTesting_) return {};
    QPainterPath path;
    if (contentShape_) {
        path = contentShape_->first.path(contentShape_->second);
    } else if (kind() == NodeKind::shape) {
        path = element_->as<ShapeNode>().outline(element_->frame);
    } else {
        path.addRect(element_->frame);
    }
    return transform_.map(path);
}

// The tree pointer is read from owned_, which works because owned_ is declared, and so
// initialised, before tree_.
Inspection::Inspection(const View& view, QSizeF size, const Environment& environment)
    : owned_(std::make_unique<Tree>()), tree_(owned_.get()) {
    tree_->update(view, size, environment);
    collect();
}

Inspection::Inspection(Tree& tree) : tree_(&tree) {
    collect();
}

void Inspection::collect() {
    struct Walk {
        std::vector<Inspected>& out;
        // The scope is passed by value, so what one child adds does not reach its siblings.
        void visit(const Element& e, InspectScope scope) {
            if (!e.placed) return;
            // The node adds its own part before it is recorded, so an opacity node's entry already
            // includes its own opacity. Parents therefore come before their children in the list.
            scope.transform = e.node->childTransform(e, scope.transform);
            e.node->inspectInto(e, scope);
            out.emplace_back(&e, scope.transform, scope.opacity, scope.tooltip, scope.label, scope.hits,
                             scope.contentShape);
            out.back().accessibilityHidden_ = scope.hidden;
            for (const Element* child : e.node->drawingOrder(e)) visit(*child, scope);
            // Views still leaving are drawn, but take no pointer.
            for (const Element* leaving : e.leaving) {
                InspectScope left = scope;
                // The hung transform is applied first and the parent's after it, replacing the
                // transform inherited as it stands.
                if (leaving->hung) left.transform = *leaving->hung * scope.transform;
                left.hits = false;
                visit(*leaving, left);
            }
        }
    };
    nodes_.clear();
    if (tree_->root()) Walk{nodes_}.visit(*tree_->root(), InspectScope{});
}

void OpacityNode::inspectInto(const Element&, InspectScope& scope) const {
    scope.opacity *= opacity;
}

void TransitionNode::inspectInto(const Element& self, InspectScope& scope) const {
    // Clamped so that an effect outside 0 to 1 cannot push the accumulated opacity out of range.
    scope.opacity *= std::clamp(effect(self).opacity, 0.0, 1.0);
}

void AttributeNode::inspectInto(const Element& self, InspectScope& scope) const {
    switch (attribute) {
        case NodeKind::help:
            // The walk goes downwards, so the innermost tooltip replaces those further out; labels
            // work the same way.
            scope.tooltip = text;
            break;
        case NodeKind::accessibilityLabel:
            scope.label = text;
            break;
        case NodeKind::allowsHitTesting:
            // Once an ancestor turns hit testing off, a node below cannot turn it on again.
            scope.hits = scope.hits && allowed;
            break;
        case NodeKind::contentShape:
            // The shape is paired with this node's frame, so descendants share that area instead
            // of using their own frames.
            scope.contentShape = std::make_pair(shape, self.frame);
            break;
        case NodeKind::accessibilityHidden:
            if (allowed) scope.hidden = true;
            break;
        default:
            break;
    }
}

namespace {
template <class Match>
std::optional<Inspected> first(const std::vector<Inspected>& nodes, Match match) {
    for (const auto& node : nodes) {
        if (match(node)) return node;
    }
    return std::nullopt;
}
}  // namespace

std::optional<Inspected> Inspection::findText(const QString& text) const {
    return first(nodes_, [&](const Inspected& n) {
        // Truncated text can be found by its full wording or by what is shown.
        return n.kind() == NodeKind::text && (n.fullText() == text || n.text() == text);
    });
}

std::optional<Inspected> Inspection::findId(const Identity& identity) const {
    return first(nodes_, [&](const Inspected& n) {
        return n.kind() == NodeKind::id && n.element().as<IdNode>().identity == identity;
    });
}

std::optional<Inspected> Inspection::findSymbol(std::string_view name) const {
    return first(nodes_,
                 [&](const Inspected& n) { return n.kind() == NodeKind::symbol && n.symbol() == name; });
}

std::optional<Inspected> Inspection::findLabel(const QString& label) const {
    return first(nodes_, [&](const Inspected& n) {
        // Matches the node that sets the label, not the views inside that inherit it.
        return n.kind() == NodeKind::accessibilityLabel && n.element().as<AttributeNode>().text == label;
    });
}

std::vector<Inspected> Inspection::findAll(NodeKind kind) const {
    std::vector<Inspected> found;
    for (const auto& node : nodes_) {
        if (node.kind() == kind) found.push_back(node);
    }
    return found;
}

}  // namespace island::ui
