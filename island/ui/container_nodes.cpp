// Containers: stacks, ViewThatFits, geometry readers, components and custom layouts.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {

// ---- Stacks --------------------------------------------------------------------------------------------

void StackNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
    // The axis can be set only now, because appendChildren has just created the child elements.
    for (Element* child : self.children) child->stackAxis = axis;
}

namespace {
// The priority set on the child itself: the outermost one among the wrappers that leave layout alone.
double priorityOf(const Element& element) {
    // Walks down through single-child wrappers. A node's own priority is asked for before the stop
    // test, so it counts even on a node that affects layout. The test for exactly one child also
    // keeps front() valid on the next step. Without a priority on the way the answer is 0.
    for (const Element* e = &element;; e = e->children.front()) {
        if (const auto priority = e->node->layoutPriority()) return *priority;
        if (e->node->affectsLayout() || e->children.size() != 1) return 0;
    }
}

bool spacerView(const Element& element) {
    // Asks the layout content rather than the element itself, so that a spacer inside a wrapper
    // can still be sorted as a spacer.
    return element.layoutContent().node->isSpacer();
}
}  // namespace

// Measures the children and, when asked, works out their offsets within the stack. Sizes and
// offsets are indexed in child order, although the children may be measured in another order.
// Nothing is stored on the element, so sizeThatFits, place and firstBaseline can each run it with
// their own proposal.
StackNode::Arrangement StackNode::arrange(Element& self, const Proposal& proposal, bool withOffsets) const {
    Arrangement result;
    auto& children = self.children;
    size_t count = children.size();
    result.sizes.resize(count);
    // Returning here also keeps the unsigned count - 1 below from wrapping round.
    if (count == 0) return result;
    Axis major = axis;
    Axis minor = axis == Axis::horizontal ? Axis::vertical : Axis::horizontal;
    std::optional<double> cross = proposal.along(minor);
    double gaps = spacing * double(count - 1);

    auto propose = [&](std::optional<double> length) {
        Proposal p;
        p.set(major, length);
        p.set(minor, cross);
        return p;
    };

    // With no length proposed along the stack there is nothing to share out, so the children are
    // measured without a length on that axis and keep only the cross proposal.
    if (!proposal.along(major)) {
        for (size_t i = 0; i < count; ++i) result.sizes[i] = children[i]->sizeThatFits(propose(std::nullopt));
    } else {
        // Can be negative when the gaps alone exceed the proposal; the offers below are held at
        // zero or more.
        double available = *proposal.along(major) - gaps;
        // Children are sized in levels: higher layout priority first and, within a priority, spacers after
        // the views beside them (so text takes the room it needs before a spacer takes the rest); inside a
        // level, the least flexible first. Each level leaves the later levels their least lengths.
        std::vector<double> least(count), flexibility(count), priority(count), wanted(count);
        std::vector<bool> spacer(count);
        for (size_t i = 0; i < count; ++i) {
            // Two trial measurements, at no length and at unlimited length, bound what the child
            // can take. The real measurement comes later, with its offer.
            least[i] = along(children[i]->sizeThatFits(propose(0.0)), major);
            double most = along(children[i]->sizeThatFits(propose(infinity)), major);
            // A fixed frame gives 0 and is measured early; a child that takes any length gives
            // infinity and is measured last in its level.
            flexibility[i] = most - least[i];
            // What it measured with room to spare: a view that stops growing (text, a fixed frame) asks for
            // that length; one that takes any length (a spacer, a flexible frame) asks only for its least.
            wanted[i] = std::isinf(most) ? least[i] : most;
            priority[i] = priorityOf(*children[i]);
            spacer[i] = spacerView(*children[i]);
        }
        auto sameLevel = [&](size_t a, size_t b) {
            return priority[a] == priority[b] && spacer[a] == spacer[b];
        };
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        // The first two keys are the ones sameLevel compares, so a level is one unbroken run of
        // order, which the loop below depends on. The stable sort keeps equally flexible children
        // in child order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (priority[a] != priority[b]) return priority[a] > priority[b];
            if (spacer[a] != spacer[b]) return !spacer[a];
            return flexibility[a] < flexibility[b];
        });
        double remaining = available;
        size_t index = 0;
        while (index < count) {
            size_t end = index;
            while (end < count && sameLevel(order[end], order[index])) ++end;
            // With 100 available and a later spacer whose least length is 10, this level shares
            // out only 90.
            double reserved = 0;
            for (size_t j = end; j < count; ++j) reserved += least[order[j]];
            // Say two views measured 75 and 20 and the room is 100. If the first to be sized is
            // the one of 75, its equal share would be 50, but it is offered max(75, min(50, 100 -
            // 20)) = 75, and the other is then offered the remaining 25.
            double levelWants = 0;
            for (size_t j = index; j < end; ++j) levelWants += wanted[order[j]];
            size_t left = end - index;
            for (size_t j = index; j < end; ++j, --left) {
                size_t i = order[j];
                const double room = remaining - reserved;
                // The share is worked out afresh for each child from what is still left. With room
                // for 100 and two children, one that takes 20 of its 50 leaves 80, not 50, for the
                // next.
                double offer = std::max(0.0, room / double(left));
                // An equal share can be less than a child measured while its neighbours want less than
                // theirs (a long paragraph beside a short code block): when the level's room holds what
                // every view in it measured, each gets at least that, and a share only of what the others
                // leave, so no text loses lines it has room for.
                if (room >= levelWants - 0.01)
                    offer = std::max(wanted[i], std::min(offer, room - (levelWants - wanted[i])));
                // From here on the sum covers only the children of this level still to be
                // measured, matching remaining and left.
                levelWants -= wanted[i];
                result.sizes[i] = children[i]->sizeThatFits(propose(offer));
                // Subtracts what the child took, not what it was offered. A child that refuses to
                // shrink can make this negative, and later offers then fall to zero.
                remaining -= along(result.sizes[i], major);
            }
            index = end;
        }
    }

    // Built from the measured sizes, so it can be longer or shorter than the length proposed.
    double length = gaps;
    for (const auto& size : result.sizes) length += along(size, major);

    // The cross axis: plain alignment takes the largest child; baseline alignment lines up first baselines.
    bool baseline = major == Axis::horizontal && alignment.vertical == VerticalAlignment::firstTextBaseline;
    std::vector<double> baselines;
    double thickness = 0;
    double line = 0;
    if (baseline) {
        baselines.resize(count);
        for (size_t i = 0; i < count; ++i) {
            baselines[i] = children[i]->firstBaseline(result.sizes[i]);
            line = std::max(line, baselines[i]);
        }
        // Lowering a child to the shared baseline can make the row taller than its tallest child.
        // With baselines 10 and 16 and both heights 20, the first child moves down 6 and the
        // thickness is 26.
        for (size_t i = 0; i < count; ++i)
            thickness = std::max(thickness, line - baselines[i] + result.sizes[i].height());
    } else {
        for (const auto& size : result.sizes) thickness = std::max(thickness, along(size, minor));
    }
    result.size = makeSize(major, length, thickness);

    if (withOffsets) {
        result.offsets.resize(count);
        double cursor = 0;
        for (size_t i = 0; i < count; ++i) {
            // Free space across the stack for this child. Top and leading alignment match none of
            // the cases below and keep an offset of 0.
            double room = thickness - along(result.sizes[i], minor);
            double crossOffset = 0;
            if (baseline) {
                crossOffset = line - baselines[i];
            } else if (major == Axis::horizontal) {
                if (alignment.vertical == VerticalAlignment::center) crossOffset = room / 2;
                if (alignment.vertical == VerticalAlignment::bottom) crossOffset = room;
            } else {
                if (alignment.horizontal == HorizontalAlignment::center) crossOffset = room / 2;
                if (alignment.horizontal == HorizontalAlignment::trailing) crossOffset = room;
            }
            result.offsets[i] =
                major == Axis::horizontal ? QPointF(cursor, crossOffset) : QPointF(crossOffset, cursor);
            cursor += along(result.sizes[i], major) + spacing;
        }
    }
    return result;
}

QSizeF StackNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return arrange(self, proposal, false).size;
}

void StackNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    // The children are measured again for the final frame, which may differ from any size proposed
    // while measuring.
    Arrangement arrangement = arrange(self, Proposal(frame.size()), true);
    // A stack given more room than it asked for keeps its content at its own alignment inside it.
    QPointF origin = aligned(frame, arrangement.size,
                             {axis == Axis::vertical ? alignment.horizontal : HorizontalAlignment::center,
                              axis == Axis::horizontal ? alignment.vertical : VerticalAlignment::center});
    // The baseline has already been lined up inside the arrangement, so the row as a whole is
    // centred in height: 26 high in a frame of 40, it starts 7 below the top.
    if (axis == Axis::horizontal && alignment.vertical == VerticalAlignment::firstTextBaseline)
        origin.setY(frame.top() + (frame.height() - arrangement.size.height()) / 2);
    for (size_t i = 0; i < self.children.size(); ++i) {
        self.children[i]->place(QRectF(origin + arrangement.offsets[i], arrangement.sizes[i]));
    }
}

// The baseline of the first child, moved by its offset in the stack, which is why offsets are
// requested here. An empty stack answers with its bottom edge.
double StackNode::firstBaseline(Element& self, QSizeF size) const {
    if (self.children.empty()) return size.height();
    Arrangement arrangement = arrange(self, Proposal(size), true);
    return arrangement.offsets[0].y() + self.children[0]->firstBaseline(arrangement.sizes[0]);
}

void ZStackNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
}

QSizeF ZStackNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    QSizeF size(0, 0);
    // Width and height grow separately: children of 30 by 10 and 20 by 40 give 30 by 40. They all
    // see the same proposal, and no children give a size of zero.
    for (Element* child : self.children) size = size.expandedTo(child->sizeThatFits(proposal));
    return size;
}

void ZStackNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Proposal proposal(frame.size());
    // Each child is measured against the final frame and aligned in it on its own, so the children
    // overlap and do not affect one another's position.
    for (Element* child : self.children) {
        QSizeF size = child->sizeThatFits(proposal);
        child->place(QRectF(aligned(frame, size, alignment), size));
    }
}

// ---- ViewThatFits --------------------------------------------------------------------------------------

void ViewThatFitsNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
}

// Returns the first child whose ideal size fits. When none does, the last child is used even
// though it is too large, and without children the result is -1, which callers must check before
// indexing.
int ViewThatFitsNode::choose(Element& self, const Proposal& proposal) const {
    int count = int(self.children.size());
    for (int i = 0; i < count; ++i) {
        bool horizontal = !axis || *axis == Axis::horizontal;
        bool vertical = !axis || *axis == Axis::vertical;
        // On a tested axis the child is measured without a length, so that it cannot pass by
        // shrinking or wrapping. The other axis keeps its proposal.
        Proposal ideal(horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height);
        QSizeF size = self.children[i]->sizeThatFits(ideal);
        // An axis that is not tested, or has no proposed length, cannot rule a child out. The 0.01
        // absorbs rounding in the measured sizes.
        bool fits = (!horizontal || !proposal.width || size.width() <= *proposal.width + 0.01) &&
                    (!vertical || !proposal.height || size.height() <= *proposal.height + 0.01);
        if (fits) return i;
    }
    return count - 1;
}

QSizeF ViewThatFitsNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    int chosen = choose(self, proposal);
    if (chosen < 0) return {0, 0};
    // The ideal size only decides the choice; the size reported is for the real proposal.
    return self.children[size_t(chosen)]->sizeThatFits(proposal);
}

void ViewThatFitsNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    // Kept on the element because draw reads it, so place has to run before drawing. The choice is
    // made anew from the final frame and may differ from the one made while measuring.
    self.chosen = choose(self, Proposal(frame.size()));
    if (self.chosen < 0) return;
    Element& child = *self.children[size_t(self.chosen)];
    QSizeF size = child.sizeThatFits(Proposal(frame.size()));
    child.place(QRectF(aligned(frame, size, Alignment::center), size));
}

double ViewThatFitsNode::firstBaseline(Element& self, QSizeF size) const {
    int chosen = choose(self, Proposal(size));
    if (chosen < 0) return size.height();
    return self.children[size_t(chosen)]->firstBaseline(size);
}

void ViewThatFitsNode::draw(Element& self, Renderer& renderer) const {
    // Only the chosen child was given a position by place, so only that one is drawn.
    if (self.chosen >= 0) {
        Element& child = *self.children[size_t(self.chosen)];
        child.node->draw(child, renderer);
    }
}

// ---- GeometryReader, components, custom layouts --------------------------------------------------------

QSizeF GeometryReaderNode::sizeThatFits(Element&, const Proposal& proposal) const {
    // The size comes from the proposal alone, with defaultSize where a length is absent. The
    // content cannot be asked, since it is not made until place.
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

void GeometryReaderNode::place(Element& self, const QRectF& frame) const {
    // Requiring exactly one child sends the first placement on to the building below. A changed
    // frame also does, since the proxy carries both the size and the mapped position.
    if (self.placed && self.layoutFrame == frame && self.children.size() == 1) {
        // Placed again where its content was made for (something inside changed): the content stays.
        Element& child = *self.children.front();
        QSizeF size = child.sizeThatFits(Proposal(frame.size()));
        child.place(QRectF(frame.topLeft(), size));
        return;
    }
    self.frame = frame;
    self.placed = true;
    // The content depends on the size, so it is made here, once the size is known.
    GeometryProxy proxy{frame.size(), Tree::transformOf(self).mapRect(frame), &self};
    View content = make(proxy);
    Tree& tree = *self.tree;
    // The previous content goes before the new child is added, so the element holds a single
    // child, as the test at the top of this method expects.
    tree.releaseChildren(self);
    self.children.push_back(
        tree.make(content, &self, self.environment, Tree::childIdentity(self.identity, 0, content)));
    Element& child = *self.children.front();
    QSizeF size = child.sizeThatFits(Proposal(frame.size()));
    child.place(QRectF(frame.topLeft(), size));
}

bool ComponentNode::sameAs(const Node& previous) const {
    // Without a comparison function two inputs cannot be shown to be equal, so the nodes count as
    // different. The kind test is what makes the cast below valid.
    if (!equal || previous.kind() != NodeKind::component) return false;
    const auto& before = static_cast<const ComponentNode&>(previous);
    // The body and input types are compared first, so that equal is only given two inputs of the
    // same type. A node that has equal must also have bodyType, which is dereferenced here.
    return before.bodyType && *before.bodyType == *bodyType && before.input.type() == input.type() &&
           equal(before.input, input);
}

void ComponentNode::build(Element& self, Tree& tree) const {
    // The component has no layout of its own here: its body is evaluated first and becomes its
    // single child.
    View body = tree.evaluateComponent(self.identity, self.environment, self.node, &self);
    self.children.push_back(
        tree.make(body, &self, self.environment, Tree::childIdentity(self.identity, 0, body)));
}

void CustomLayoutNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
}

namespace {
// Presents an element to a custom layout through the LayoutSubview interface. It does not own the
// element, which must outlive it.
class ElementSubview final : public LayoutSubview {
  public:
    explicit ElementSubview(Element* element) : element_(element) {}
    QSizeF sizeThatFits(const Proposal& proposal) const override { return element_->sizeThatFits(proposal); }
    void place(QPointF point, const Proposal& proposal) const override {
        // The point is the top left corner. The size is whatever the child measures for the
        // proposal, so a layout cannot force a size on it directly.
        element_->place(QRectF(point, element_->sizeThatFits(proposal)));
    }

  private:
    Element* element_;
};

// Wraps the children for the length of one call. Pointers are taken only after the vector is
// complete, since growth would move the proxies. They die on return, so a layout must not keep the
// subviews it is handed.
template <class F>
void withSubviews(Element& self, F use) {
    std::vector<ElementSubview> proxies;
    proxies.reserve(self.children.size());
    for (Element* child : self.children) proxies.emplace_back(child);
    LayoutSubviews subviews;
    for (auto& proxy : proxies) subviews.push_back(&proxy);
    use(subviews);
}
}  // namespace

QSizeF CustomLayoutNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    QSizeF size;
    withSubviews(self,
                 [&](const LayoutSubviews& subviews) { size = layout->sizeThatFits(proposal, subviews); });
    return size;
}

void CustomLayoutNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    withSubviews(self, [&](const LayoutSubviews& subviews) {
        // The layout positions the subviews itself; a child it does not place gets no frame from
        // this call.
        layout->placeSubviews(frame, Proposal(frame.size()), subviews);
    });
}

}  // namespace island::ui
