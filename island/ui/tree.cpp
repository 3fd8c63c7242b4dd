#include "island/ui/tree.h"

#include <QPainter>
#include <cmath>

#include "island/ui/nodes.h"

namespace island::ui {

uint64_t mixIdentity(uint64_t parent, uint64_t component) {
    uint64_t x = parent ^ (component + 0x9e3779b97f4a7c15ULL + (parent << 6) + (parent >> 2));
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// ---- StateStore ----------------------------------------------------------------------------------------

std::shared_ptr<void>& StateStore::slot(uint64_t identity, size_t index) {
    Entry& entry = slots_[identity];
    entry.seen = true;
    if (entry.values.size() <= index) entry.values.resize(index + 1);
    return entry.values[index];
}

void StateStore::beginPass() {
    for (auto& [identity, entry] : slots_) entry.seen = false;
}

void StateStore::endPass() {
    std::erase_if(slots_, [](const auto& item) { return !item.second.seen; });
}

// ---- Tree ----------------------------------------------------------------------------------------------

uint64_t Tree::childIdentity(uint64_t parentIdentity, size_t slot, const View& child) {
    const Node& node = *child.node();
    switch (node.kind()) {
        case NodeKind::id:
            // An explicit identity stands for itself, wherever the view sits among its siblings.
            return mixIdentity(parentIdentity,
                               mixIdentity(0x1d, static_cast<const IdNode&>(node).identity.hash()));
        case NodeKind::conditional:
            return mixIdentity(mixIdentity(parentIdentity, slot),
                               static_cast<const ConditionalNode&>(node).branch ? 0xc1 : 0xc0);
        default:
            return mixIdentity(mixIdentity(parentIdentity, slot), 0x100 + uint64_t(node.kind()));
    }
}

Element* Tree::make(const View& view, Element* parent, const Environment* environment, uint64_t identity) {
    Element& element = elements_.emplace_back();
    element.node = view.node();
    element.tree = this;
    element.parent = parent;
    element.environment = environment;
    element.identity = identity;
    element.node->build(element, *this);
    return &element;
}

void Tree::appendChildren(Element& parent, const std::vector<View>& views, const Environment* environment,
                          uint64_t baseIdentity) {
    for (size_t i = 0; i < views.size(); ++i) {
        const View& view = views[i];
        const Node& node = *view.node();
        uint64_t identity = childIdentity(baseIdentity, i, view);
        switch (node.kind()) {
            case NodeKind::empty:
                break;
            case NodeKind::group:
            case NodeKind::conditional:
                appendChildren(parent, node.content, environment, identity);
                break;
            case NodeKind::environment: {
                // An environment set on several views at once (a group, a list) applies to each of them, and
                // they stay children of the container.
                const View& inner = node.content.front();
                NodeKind innerKind = inner.node()->kind();
                if (innerKind == NodeKind::group || innerKind == NodeKind::conditional ||
                    innerKind == NodeKind::component || innerKind == NodeKind::environment) {
                    const auto& change = static_cast<const EnvironmentNode&>(node);
                    appendChildren(parent, node.content, change.derive(*environment, *this), identity);
                } else {
                    parent.children.push_back(make(view, &parent, environment, identity));
                }
                break;
            }
            case NodeKind::component: {
                View body = evaluateComponent(identity, environment, static_cast<const ComponentNode&>(node));
                appendChildren(parent, {body}, environment, identity);
                break;
            }
            default:
                parent.children.push_back(make(view, &parent, environment, identity));
        }
    }
}

View Tree::evaluateComponent(uint64_t identity, const Environment* environment,
                             const ComponentNode& component) {
    Context context(
        environment, identity,
        [this, identity](size_t index) -> std::shared_ptr<void>& { return state_.slot(identity, index); },
        state_.changed());
    View body = component.body(context);
    keep(body);
    return body;
}

const Environment* Tree::store(Environment environment) {
    return &environments_.emplace_back(std::move(environment));
}

void Tree::update(const View& root, QSizeF size, const Environment& environment) {
    elements_.clear();
    environments_.clear();
    kept_.clear();
    view_ = root;
    size_ = size;
    state_.beginPass();
    const Environment* env = store(environment);
    root_ = make(root, nullptr, env, childIdentity(0x15a1d, 0, root));
    QRectF bounds(QPointF(0, 0), size);
    QSizeF chosen = root_->sizeThatFits(Proposal(size));
    root_->place(QRectF(aligned(bounds, chosen, Alignment::center), chosen));
    state_.endPass();
}

void Tree::draw(QPainter& painter) {
    if (!root_) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Renderer renderer{painter, *this, painter.opacity()};
    if (root_->placed) root_->node->draw(*root_, renderer);
}

QImage Tree::render(double scale) {
    QSize pixels(int(std::ceil(size_.width() * scale)), int(std::ceil(size_.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(painter);
    return image;
}

QImage render(const View& view, QSizeF size, double scale, const Environment& environment) {
    Tree tree;
    tree.update(view, size, environment);
    return tree.render(scale);
}

}  // namespace island::ui
