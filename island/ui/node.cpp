// What every node does unless it says otherwise: wrap one child and pass layout through.
#include <algorithm>

#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {

// Supplies the fallback steps of a node's life: children are made from the content views,
// measured, placed in the parent's whole frame and drawn. Sizing and baselines ask a single child,
// while building and placing loop over however many there are. Elements sit in front of their node
// and remember sizes, so repeated proposals need not reach it.
void Node::build(Element& self, Tree& tree) const {
    EnvironmentRef env = childEnvironment(self, tree);
    for (size_t i = 0; i < content.size(); ++i) {
        self.children.push_back(
            tree.make(content[i], &self, env, Tree::childIdentity(self.identity, i, content[i])));
    }
}

EnvironmentRef Node::childEnvironment(Element& self, Tree&) const {
    return self.environment;
}

QSizeF Node::sizeThatFits(Element& self, const Proposal& proposal) const {
    if (self.children.empty()) return {0, 0};
    return only(self).sizeThatFits(proposal);
}

void Node::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    for (Element* child : self.children) child->place(frame);
}

double Node::firstBaseline(Element& self, QSizeF size) const {
    if (self.children.empty()) return size.height();
    return only(self).firstBaseline(size);
}

void Node::draw(Element& self, Renderer& renderer) const {
    drawChildren(self, renderer);
}

// One child must cover the rectangle alone; two that each cover half give false. The query goes
// down with its transform unchanged, so this doesn't suit nodes that move their children.
bool childrenCover(const Element& self, const CoverQuery& query) {
    auto [first, end] = childrenInDamage(self, query.renderer);
    for (auto it = first; it != end; ++it) {
        const Element* child = *it;
        if (drawnIn(*child, query.renderer) && child->node->coversOpaque(*child, query)) return true;
    }
    return false;
}

QRectF Node::reach(const Element& self) const {
    const double margin = drawingMargin();
    return self.frame.adjusted(-margin, -margin, margin, margin);
}

QSizeF Element::sizeThatFits(const Proposal& proposal) {
    // Kept in place with children made again: its answers hold only if theirs did.
    if (refreshed_ && sizes_ == Sizes::unknown) tree->verifySizes(*this);
    for (int i = 0; i < answers_.count; ++i) {
        if (answers_.measured[i].proposal == proposal) return answers_.measured[i].size;
    }
    QSizeF size = node->sizeThatFits(*this, proposal);
    // Answers form a ring of four: a fifth distinct proposal overwrites slot 0, count stays 4, and
    // `lost` records that the set is incomplete.
    if (answers_.count == int(answers_.measured.size())) answers_.lost = true;
    answers_.measured[measuredNext_] = {proposal, size};
    measuredNext_ = (measuredNext_ + 1) % int(answers_.measured.size());
    answers_.count = std::min(answers_.count + 1, int(answers_.measured.size()));
    return size;
}

QPointF Element::lagAbove() const {
    QPointF lag;
    // Starts at the parent because an element's own `contentLag` shifts what is inside it, not
    // itself.
    for (const Element* e = parent; e; e = e->parent) lag += e->contentLag;
    return lag;
}

}  // namespace island::ui
