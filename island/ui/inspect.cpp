#include "island/ui/inspect.h"

#include <algorithm>

#include "island/ui/animation_nodes.h"
#include "island/ui/nodes.h"

namespace island::ui {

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
        const auto& runs = element_->as<TextNode>().text.runs;
        if (runs.size() == 1 && runs.front().color) color = runs.front().color->resolve(env.colorScheme);
    }
    color.setAlphaF(float(color.alphaF() * opacity_));
    return color;
}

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
        void visit(const Element& e, QTransform transform, double opacity, QString tooltip, QString label,
                   bool hits, std::optional<std::pair<Shape, QRectF>> contentShape, bool hidden = false) {
            if (!e.placed) return;
            switch (e.kind()) {
                case NodeKind::offset:
                case NodeKind::scale:
                case NodeKind::rotation:
                case NodeKind::scrollView:
                    transform = contentTransform(e, transform);
                    break;
                case NodeKind::opacity:
                    opacity *= e.as<OpacityNode>().opacity;
                    break;
                case NodeKind::transition:
                    opacity *= std::clamp(e.as<TransitionNode>().effect(e).opacity, 0.0, 1.0);
                    [[fallthrough]];
                case NodeKind::matchedGeometry:
                    transform = animationTransform(e).value_or(QTransform()) * transform;
                    break;
                case NodeKind::help:
                    tooltip = e.as<AttributeNode>().text;
                    break;
                case NodeKind::accessibilityLabel:
                    label = e.as<AttributeNode>().text;
                    break;
                case NodeKind::allowsHitTesting:
                    hits = hits && e.as<AttributeNode>().allowed;
                    break;
                case NodeKind::contentShape:
                    contentShape = std::make_pair(e.as<AttributeNode>().shape, e.frame);
                    break;
                default:
                    break;
            }
            if (e.kind() == NodeKind::accessibilityHidden && e.as<AttributeNode>().allowed) hidden = true;
            out.emplace_back(&e, transform, opacity, tooltip, label, hits, contentShape);
            out.back().accessibilityHidden_ = hidden;
            const std::vector<Element*>& children = e.children;
            if (e.kind() == NodeKind::background && children.size() == 2) {
                // Drawing order: what lies behind first.
                visit(*children[1], transform, opacity, tooltip, label, hits, contentShape, hidden);
                visit(*children[0], transform, opacity, tooltip, label, hits, contentShape, hidden);
                return;
            }
            if (e.kind() == NodeKind::viewThatFits) {
                if (e.chosen >= 0)
                    visit(*children[size_t(e.chosen)], transform, opacity, tooltip, label, hits, contentShape,
                          hidden);
                return;
            }
            for (const Element* child : children)
                visit(*child, transform, opacity, tooltip, label, hits, contentShape, hidden);
            // Views still leaving are drawn, but take no pointer.
            for (const Element* leaving : e.leaving)
                visit(*leaving, leaving->hung ? *leaving->hung * transform : transform, opacity, tooltip,
                      label, false, contentShape, hidden);
        }
    };
    nodes_.clear();
    if (tree_->root()) Walk{nodes_}.visit(*tree_->root(), QTransform(), 1, {}, {}, true, std::nullopt);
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
