/*
 * Turns view descriptions into a tree of elements, then measures, places and draws them. The node
 * methods are const and keep what they learn about one element on that Element: its children,
 * frame, placed flag, text layout or chosen child. Control runs in a fixed order: build makes the
 * children, sizeThatFits answers a proposed size, place stores the final frame and hands frames
 * down, and draw reads those frames, so drawing needs placement first. Containers measure children
 * through Element::sizeThatFits, which remembers recent answers, and place usually repeats the
 * measurement with the final frame as the proposal. Effects that need finished pixels, such as
 * masks, rounded clips and shadows, draw into a layer and composite it in device pixels.
 */
#include "island/ui/nodes.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "island/ui/layer.h"
#include "island/ui/symbols.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr double defaultSize = 10;  // what flexible leaves answer when asked for their ideal size

// Negative lengths become zero. They arise here from subtraction or negative insets: a content
// width of 10 with insets adding up to -16 would give -6, and the answer is 0.
QSizeF clampSize(QSizeF size) {
    return {std::max(0.0, size.width()), std::max(0.0, size.height())};
}

// An absent length means "use your ideal size", so it must pass through unchanged rather than turn
// into zero. A length of 100 less 16 gives 84, 10 less 16 gives 0, and infinity stays infinite.
std::optional<double> reduce(std::optional<double> value, double by) {
    if (!value) return value;
    return std::max(0.0, *value - by);
}

// Needs at least one child, since front() on an empty vector is undefined. The Node defaults test
// for an empty list before they call it; the modifiers below rely on having been built with
// content.
Element& only(Element& self) {
    return *self.children.front();
}

// Draws in child order, so later children land on top. A child that place has not reached carries
// no frame from this pass and is skipped, for example a subview that a custom layout leaves out.
void drawChildren(Element& self, Renderer& renderer) {
    for (Element* child : self.children) {
        if (child->placed) child->node->draw(*child, renderer);
    }
}

ColorScheme schemeOf(const Element& self) {
    return self.environment->colorScheme;
}

}  // namespace

// ---- Node defaults: a wrapper around one child ---------------------------------------------------------

void Node::build(Element& self, Tree& tree) const {
    // Resolved once, before the loop, so that the children share one environment. EnvironmentNode
    // overrides this call to store a changed copy in the tree, and calling it per child would
    // store one copy for each.
    const Environment* env = childEnvironment(self, tree);
    for (size_t i = 0; i < content.size(); ++i) {
        self.children.push_back(
            tree.make(content[i], &self, env, Tree::childIdentity(self.identity, i, content[i])));
    }
}

// By default the children see the very same environment object as their parent; no copy is made.
const Environment* Node::childEnvironment(Element& self, Tree&) const {
    return self.environment;
}

// A plain wrapper is invisible to layout: the proposal goes to the first child unchanged and its
// answer comes back unchanged. Without children it takes no room.
QSizeF Node::sizeThatFits(Element& self, const Proposal& proposal) const {
    if (self.children.empty()) return {0, 0};
    return only(self).sizeThatFits(proposal);
}

// Every child gets the whole frame without being measured again. Overrides that position children
// differently must still set frame and placed themselves, as drawing reads both.
void Node::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    for (Element* child : self.children) child->place(frame);
}

// Without a child the baseline is the bottom edge, so in a baseline-aligned row an empty wrapper
// stands on the text line.
double Node::firstBaseline(Element& self, QSizeF size) const {
    if (self.children.empty()) return size.height();
    return only(self).firstBaseline(size);
}

void Node::draw(Element& self, Renderer& renderer) const {
    drawChildren(self, renderer);
}

// Answers from a small ring of past results before asking the node. One layout pass asks the same
// question repeatedly: a stack probes a child at zero, at infinity and at its offer, then does so
// again in place. The proposal alone is the key, so a node's answer must not depend on anything
// that changes while these entries are in use.
QSizeF Element::sizeThatFits(const Proposal& proposal) {
    for (int i = 0; i < measuredCount_; ++i) {
        if (measured_[i].proposal == proposal) return measured_[i].size;
    }
    QSizeF size = node->sizeThatFits(*this, proposal);
    measured_[measuredNext_] = {proposal, size};
    // The next slot wraps round, so the oldest entry is overwritten once the ring is full. With
    // four slots, a fifth new proposal would replace slot 0 while the count stays at four.
    measuredNext_ = (measuredNext_ + 1) % int(measured_.size());
    measuredCount_ = std::min(measuredCount_ + 1, int(measured_.size()));
    return size;
}

// ---- Text ----------------------------------------------------------------------------------------------

std::shared_ptr<const TextLayout> TextNode::layout(Element& self, const Proposal& proposal) const {
    // Measuring, placing and the baseline all go through this one function, so equal proposals
    // lead to equal requests and the three agree on the line breaks.
    const Environment& env = *self.environment;
    TextRequest request;
    request.text = &text;
    request.textHash = hash;
    request.font = env.font;
    // An absent width becomes infinite, so the text is not wrapped to a width. An absent line
    // limit becomes 0, which the height check below reads as "no limit".
    request.width = proposal.width.value_or(infinity);
    request.maxLines = env.lineLimit.value_or(0);
    request.truncation = env.truncation;
    request.alignment = env.textAlignment;
    request.scheme = env.colorScheme;
    // No width at all: one line is all that can show, and wrapping a long text a character a line is waste.
    if (request.width <= 0) request.maxLines = 1;
    auto result = layoutText(request);
    // A height too small for every line keeps as many lines as fit (at least one) and truncates the rest.
    if (proposal.height && !std::isinf(*proposal.height) && result->size.height() > *proposal.height + 0.5 &&
        result->layout && result->layout->lineCount() > 1) {
        double lineHeight = result->layout->lineAt(0).height();
        int fitting = std::max(1, int(std::floor((*proposal.height + 0.5) / lineHeight)));
        // Lays the text out a second time only when the height is stricter than the limit already
        // in force. A line limit that is lower than the fitting count stays as it is.
        if (request.maxLines == 0 || fitting < request.maxLines) {
            request.maxLines = fitting;
            result = layoutText(request);
        }
    }
    return result;
}

QSizeF TextNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return layout(self, proposal)->size;
}

// Keeps the layout made for the final frame size, so draw does no text layout. The frame can
// differ from the size proposed while measuring, so lines may break or truncate differently here.
void TextNode::place(Element& self, const QRectF& frame) const {
    Node::place(self, frame);
    self.text = layout(self, Proposal(frame.size()));
}

double TextNode::firstBaseline(Element& self, QSizeF size) const {
    return layout(self, Proposal(size))->firstBaseline;
}

void TextNode::draw(Element& self, Renderer& renderer) const {
    // The layout is set in place, so a text that has not been placed draws nothing.
    if (!self.text) return;
    const Environment& env = *self.environment;
    QPen pen(brush(env.foreground, self.frame, env.colorScheme, Color::primary()), 1);
    renderer.painter.setPen(pen);
    self.text->draw(renderer.painter, self.frame.topLeft());
}

// ---- Images and symbols --------------------------------------------------------------------------------

QSizeF ImageNode::natural() const {
    // A vector source takes precedence over a bitmap. Bitmaps are measured in device-independent
    // units: 200 by 100 pixels at a pixel ratio of 2 count as 100 by 50.
    if (svg) return svg->defaultSize();
    if (image.isNull()) return {0, 0};
    return image.deviceIndependentSize();
}

QSizeF ImageNode::sizeThatFits(Element&, const Proposal& proposal) const {
    QSizeF size = natural();
    // A fixed image ignores the proposal altogether. A resizable one follows it on each axis
    // separately and does not keep its proportions: a natural 100 by 50 offered a width of 300 and
    // no height answers 300 by 50. AspectRatioNode is what ties the two axes together.
    if (!resizable) return size;
    return clampSize(proposal.orElse(size));
}

void ImageNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF& frame = self.frame;
    if (!templated) {
        if (svg)
            svg->render(&painter, frame);
        else if (!image.isNull())
            painter.drawImage(frame, image);
        return;
    }
    // A template draws its shape in the foreground colour: render the source at device size, keep its alpha.
    QColor color = self.environment->foregroundColor();
    // The shape is rendered at the size it will cover on the device, so it stays sharp under
    // scaling: a 20 by 20 frame under a scale of 2 gets 40 by 40 pixels. An empty size must return
    // here, because a painter cannot open on a null image.
    QSize pixels = painter.transform().mapRect(frame).toAlignedRect().size();
    if (pixels.isEmpty()) return;
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and leftover alpha would show up as coloured specks in
    // the result.
    shape.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // image is drawn below.
        QPainter inner(&shape);
        inner.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (svg)
            svg->render(&inner, QRectF(QPointF(0, 0), QSizeF(pixels)));
        else
            inner.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
        // SourceIn writes the fill colour multiplied by the alpha already in the image, so the
        // source's own colours vanish and only its outline and soft edges remain. A
        // half-transparent foreground gives a half-transparent template.
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.fillRect(shape.rect(), color);
    }
    painter.drawImage(frame, shape);
}

QSizeF SymbolNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    // The natural size follows the environment's font size, so a symbol grows with the text around
    // it unless it is resizable.
    QSizeF size = symbolSize(self.environment->font.size());
    if (!resizable) return size;
    return clampSize(proposal.orElse(size));
}

// The baseline sits at a fixed share of the height, 17 for a symbol 20 high, which lets a stack
// line symbols up with neighbouring text.
double SymbolNode::firstBaseline(Element&, QSizeF size) const {
    return size.height() * 0.85;
}

void SymbolNode::draw(Element& self, Renderer& renderer) const {
    const Environment& env = *self.environment;
    SymbolStyle style{env.foregroundColor(), qtWeight(env.font.weight())};
    // A palette replaces the foreground colour and is also the only source of a secondary colour
    // here.
    if (palette) {
        style.color = palette->primary.resolve(env.colorScheme);
        style.secondary = palette->secondary.resolve(env.colorScheme);
    }
    drawSymbol(renderer.painter, name, self.frame, style);
}

// ---- Shapes, colours, spacers, canvases ----------------------------------------------------------------

QSizeF ShapeNode::sizeThatFits(Element&, const Proposal& proposal) const {
    // Accepts whatever is offered, infinity included. A stack's probes at zero and infinity
    // therefore find an unlimited range, and shapes are sized after the less flexible views beside
    // them.
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

QPainterPath ShapeNode::outline(const QRectF& frame) const {
    // A stroke is centred on its path, so half its width falls outside. For strokeBorder the path
    // moves in by that half: with a width of 4 on a frame from 0 to 100, the path runs from 2 to
    // 98 and the stroke covers 0 to 100 exactly.
    if (mode == Mode::strokeBorder) return shape.inset(strokeStyle.width / 2).path(frame);
    return shape.path(frame);
}

namespace {
Qt::PenCapStyle qtCap(Cap cap) {
    return cap == Cap::round ? Qt::RoundCap : cap == Cap::square ? Qt::SquareCap : Qt::FlatCap;
}
Qt::PenJoinStyle qtJoin(Join join) {
    return join == Join::round ? Qt::RoundJoin : join == Join::bevel ? Qt::BevelJoin : Qt::MiterJoin;
}
}  // namespace

void ShapeNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    const Environment& env = *self.environment;
    QBrush fillBrush = brush(style, self.frame, env.colorScheme, env.foreground);
    // Only a solid brush can be judged by its single colour; gradients and other patterns go on to
    // be painted even if they turn out to be transparent.
    if (fillBrush.style() == Qt::SolidPattern && fillBrush.color().alpha() == 0) return;
    if (mode == Mode::fill) {
        // A rectangle has no overlapping parts for a fill rule to decide about, so it can skip
        // building a path.
        if (shape.isRectangle()) {
            painter.fillRect(self.frame, fillBrush);
            return;
        }
        QPainterPath path = outline(self.frame);
        path.setFillRule(fillStyle.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        painter.setRenderHint(QPainter::Antialiasing, fillStyle.antialiased);
        painter.fillPath(path, fillBrush);
        // Antialiasing is set back to on, not to a saved value: the code drawn after this expects
        // it to be on.
        painter.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    QPen pen(fillBrush, strokeStyle.width, Qt::SolidLine, qtCap(strokeStyle.cap), qtJoin(strokeStyle.join));
    pen.setMiterLimit(strokeStyle.miterLimit);
    // Qt measures dashes in pen widths, while the style gives lengths, hence the division: dashes
    // of 6 and 3 at a width of 2 become 3 and 1.5. The width test keeps a zero width from
    // dividing.
    if (!strokeStyle.dash.empty() && strokeStyle.width > 0) {
        QList<qreal> pattern;
        for (double length : strokeStyle.dash) pattern.push_back(length / strokeStyle.width);
        // Qt expects pairs of dash and gap. A single 5 becomes 5, 5, and 1, 2, 3 becomes 1, 2, 3,
        // 1, 2, 3, so dashes and gaps swap roles in the second half.
        if (pattern.size() % 2 == 1) pattern.append(pattern);  // an odd list repeats, as in other toolkits
        pen.setDashPattern(pattern);
        // The phase is converted to pen widths just like the pattern; otherwise it would shift by
        // the wrong distance for widths other than 1.
        pen.setDashOffset(strokeStyle.dashPhase / strokeStyle.width);
    }
    painter.strokePath(outline(self.frame), pen);
}

namespace {
// The axis of the stack a spacer stands in, looking through wrappers that do not change layout.
std::optional<Axis> enclosingStackAxis(const Element& element) {
    // Looks at the element's own axis, then climbs one parent at a time while that parent is a
    // listed wrapper. For a spacer inside an id wrapper inside a horizontal stack, the spacer has
    // no axis, the wrapper is passed, and the axis that StackNode::build set on it is found. With
    // padding in between, the search ends without an axis.
    for (const Element* e = &element; e; e = e->parent) {
        if (e->stackAxis) return e->stackAxis;
        if (!e->parent) break;
        switch (e->parent->kind()) {
            case NodeKind::id:
            case NodeKind::help:
            case NodeKind::accessibilityLabel:
            case NodeKind::allowsHitTesting:
            case NodeKind::contentShape:
            case NodeKind::environment:
            case NodeKind::layoutPriority:
                // Continues the enclosing for loop and so moves up to the parent. A new wrapper
                // kind belongs in this list only if it leaves its child's layout alone.
                continue;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}
}  // namespace

QSizeF SpacerNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    double least = minLength.value_or(8);
    std::optional<Axis> stackAxis = enclosingStackAxis(self);
    // Outside a stack there is no main axis, so the spacer expands both ways.
    if (!stackAxis) return clampSize(proposal.orElse({least, least}));
    Axis axis = *stackAxis;
    // Inside a stack it grows along the stack's axis only, and its zero thickness keeps it from
    // widening the stack. Offered 0 or nothing, it answers its minimum, 8 by default; offered
    // infinity, it answers infinity.
    double length = std::max(least, proposal.along(axis).value_or(least));
    return makeSize(axis, length, 0);
}

QSizeF CanvasNode::sizeThatFits(Element&, const Proposal& proposal) const {
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

void CanvasNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    // The origin moves to the frame's corner, so paint works in coordinates from (0, 0) to the
    // given size. The save and restore pair also undoes pen, clip or transform changes that paint
    // leaves on the shared painter.
    painter.save();
    painter.translate(self.frame.topLeft());
    CanvasContext context{painter, self.frame.size(), *self.environment, self.environment->foregroundColor()};
    paint(context);
    painter.restore();
}

// ---- Stacks --------------------------------------------------------------------------------------------

void StackNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
    // Needs the children to exist, so it follows appendChildren. Spacers read this mark through
    // enclosingStackAxis to learn which way to grow.
    for (Element* child : self.children) child->stackAxis = axis;
}

namespace {
double priorityOf(const Element& element) {
    const Element* e = &element;
    // Priority set on the child itself, possibly under identity or attribute wrappers.
    while (e) {
        // The outermost priority wins when several are nested, because the walk starts at the
        // stack's direct child and stops at the first one it meets. Views without one count as 0,
        // so a negative priority sizes a view after its plain neighbours.
        if (e->kind() == NodeKind::layoutPriority) return e->as<LayoutPriorityNode>().priority;
        if (e->kind() != NodeKind::id && e->kind() != NodeKind::help &&
            e->kind() != NodeKind::accessibilityLabel)
            break;
        e = e->children.empty() ? nullptr : e->children.front();
    }
    return 0;
}

bool isSpacer(const Element& element) {
    const Element* e = &element;
    while (e->kind() == NodeKind::id || e->kind() == NodeKind::help ||
           e->kind() == NodeKind::accessibilityLabel || e->kind() == NodeKind::environment ||
           e->kind() == NodeKind::layoutPriority) {
        // A wrapper without a child ends the search; going on would read the front of an empty
        // list.
        if (e->children.empty()) return false;
        e = e->children.front();
    }
    return e->kind() == NodeKind::spacer;
}
}  // namespace

// The whole stack layout. Measuring, placing and finding the baseline all call it, so the same
// proposal gives them the same child sizes. Sizes and offsets are indexed in child order, whatever
// order the children were sized in. Offsets are computed only on request, as plain measuring has
// no use for them.
StackNode::Arrangement StackNode::arrange(Element& self, const Proposal& proposal, bool withOffsets) const {
    Arrangement result;
    auto& children = self.children;
    size_t count = children.size();
    result.sizes.resize(count);
    if (count == 0) return result;
    Axis major = axis;
    Axis minor = axis == Axis::horizontal ? Axis::vertical : Axis::horizontal;
    std::optional<double> cross = proposal.along(minor);
    // Relies on the early return above: with no children, count - 1 would wrap round to a huge
    // unsigned number. Three children at a spacing of 8 have gaps of 16.
    double gaps = spacing * double(count - 1);

    auto propose = [&](std::optional<double> length) {
        Proposal p;
        p.set(major, length);
        p.set(minor, cross);
        return p;
    };

    // With no length on the main axis there is nothing to share out, so each child is asked for
    // its ideal length.
    if (!proposal.along(major)) {
        for (size_t i = 0; i < count; ++i) result.sizes[i] = children[i]->sizeThatFits(propose(std::nullopt));
    } else {
        // Can be negative when the gaps alone exceed the proposal; the offers below are held at
        // zero for that case.
        double available = *proposal.along(major) - gaps;
        // Children are sized in levels: higher layout priority first and, within a priority, spacers after
        // the views beside them (so text takes the room it needs before a spacer takes the rest); inside a
        // level, the least flexible first. Each level leaves the later levels their least lengths.
        std::vector<double> least(count), flexibility(count), priority(count);
        std::vector<bool> spacer(count);
        for (size_t i = 0; i < count; ++i) {
            // Two probes give each child's range. A fixed view 40 long answers 40 to both and has
            // a flexibility of 0, while a shape goes from 0 to infinity. Sizing rigid children
            // first lets the flexible ones share what is really left.
            least[i] = along(children[i]->sizeThatFits(propose(0.0)), major);
            double most = along(children[i]->sizeThatFits(propose(infinity)), major);
            flexibility[i] = most - least[i];
            priority[i] = priorityOf(*children[i]);
            spacer[i] = isSpacer(*children[i]);
        }
        auto sameLevel = [&](size_t a, size_t b) {
            return priority[a] == priority[b] && spacer[a] == spacer[b];
        };
        // Sorts indexes rather than children, because the children's own order decides where they
        // are placed. The stable sort keeps equally flexible children in that order too.
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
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
            // Example: length 200, spacing 10, with a fixed view of 40, a shape and a spacer of at
            // least 8. After gaps of 20, 180 remain. The first level holds back 8 for the spacer,
            // so the fixed view is offered 172 / 2 = 86 and takes 40. The shape is offered 140 - 8
            // = 132 and takes it. The spacer gets the last 8.
            double reserved = 0;
            for (size_t j = end; j < count; ++j) reserved += least[order[j]];
            size_t left = end - index;
            for (size_t j = index; j < end; ++j, --left) {
                size_t i = order[j];
                double offer = std::max(0.0, (remaining - reserved) / double(left));
                result.sizes[i] = children[i]->sizeThatFits(propose(offer));
                // Subtracts what the child took, not what it was offered, so room one child
                // declines goes to those after it. A child that takes more drives the remainder
                // down, and later offers may drop to zero.
                remaining -= along(result.sizes[i], major);
            }
            index = end;
        }
    }

    // The stack reports the sum of what its children took, which may be shorter or longer than the
    // proposal.
    double length = gaps;
    for (const auto& size : result.sizes) length += along(size, major);

    // The cross axis: plain alignment takes the largest child; baseline alignment lines up first baselines.
    bool baseline = major == Axis::horizontal && alignment.vertical == VerticalAlignment::firstTextBaseline;
    std::vector<double> baselines;
    double thickness = 0;
    double line = 0;
    // The lowest baseline becomes the common line, and the other children move down to meet it. A
    // child 20 high with its baseline at 16 beside one 30 high with its baseline at 22 gives a
    // line at 22. The first child then starts at 6 and ends at 26, the second fills 0 to 30, and
    // the thickness is 30.
    if (baseline) {
        baselines.resize(count);
        for (size_t i = 0; i < count; ++i) {
            baselines[i] = children[i]->firstBaseline(result.sizes[i]);
            line = std::max(line, baselines[i]);
        }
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
            // Free space beside this child on the cross axis. A child 20 thick in a stack 30 thick
            // has 10 to spare: centring moves it by 5, bottom or trailing alignment by 10, and top
            // or leading leaves it at 0.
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
    // Arranges again for the actual frame, since the sizes measured earlier may have answered a
    // different proposal.
    Arrangement arrangement = arrange(self, Proposal(frame.size()), true);
    // A stack given more room than it asked for keeps its content at its own alignment inside it.
    QPointF origin = aligned(frame, arrangement.size,
                             {axis == Axis::vertical ? alignment.horizontal : HorizontalAlignment::center,
                              axis == Axis::horizontal ? alignment.vertical : VerticalAlignment::center});
    // Baseline alignment says how children relate to one another, not where the group sits in a
    // taller frame, so the group is centred: content 30 high in a frame 40 high starts 5 below the
    // top.
    if (axis == Axis::horizontal && alignment.vertical == VerticalAlignment::firstTextBaseline)
        origin.setY(frame.top() + (frame.height() - arrangement.size.height()) / 2);
    for (size_t i = 0; i < self.children.size(); ++i) {
        self.children[i]->place(QRectF(origin + arrangement.offsets[i], arrangement.sizes[i]));
    }
}

double StackNode::firstBaseline(Element& self, QSizeF size) const {
    if (self.children.empty()) return size.height();
    Arrangement arrangement = arrange(self, Proposal(size), true);
    // The first child's baseline, measured from the top of the arranged content. If it was moved
    // down by 5 and has its baseline at 16, the stack's baseline is 21.
    return arrangement.offsets[0].y() + self.children[0]->firstBaseline(arrangement.sizes[0]);
}

void ZStackNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
}

QSizeF ZStackNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    QSizeF size(0, 0);
    // The larger value is taken per axis, so children of 40 by 10 and 20 by 30 give 40 by 30, a
    // size neither child has.
    for (Element* child : self.children) size = size.expandedTo(child->sizeThatFits(proposal));
    return size;
}

void ZStackNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Proposal proposal(frame.size());
    for (Element* child : self.children) {
        // Children are measured against the final frame and aligned one by one, and may come out
        // smaller or larger than it.
        QSizeF size = child->sizeThatFits(proposal);
        child->place(QRectF(aligned(frame, size, alignment), size));
    }
}

// ---- ViewThatFits --------------------------------------------------------------------------------------

void ViewThatFitsNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
}

int ViewThatFitsNode::choose(Element& self, const Proposal& proposal) const {
    int count = int(self.children.size());
    for (int i = 0; i < count; ++i) {
        bool horizontal = !axis || *axis == Axis::horizontal;
        bool vertical = !axis || *axis == Axis::vertical;
        // Candidates are asked for their ideal size on the axes under test, because a flexible
        // view would otherwise shrink to any offer and always seem to fit. The other axis keeps
        // its proposal.
        Proposal ideal(horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height);
        QSizeF size = self.children[i]->sizeThatFits(ideal);
        // An axis with no proposed length accepts any size, and the 0.01 absorbs rounding. With
        // 100 offered, ideal widths of 140 and 90 select the second candidate.
        bool fits = (!horizontal || !proposal.width || size.width() <= *proposal.width + 0.01) &&
                    (!vertical || !proposal.height || size.height() <= *proposal.height + 0.01);
        if (fits) return i;
    }
    // When nothing fits, the last child is used, so views should be listed with the smallest last.
    // With no children this gives -1, which callers must test before indexing.
    return count - 1;
}

QSizeF ViewThatFitsNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    int chosen = choose(self, proposal);
    if (chosen < 0) return {0, 0};
    return self.children[size_t(chosen)]->sizeThatFits(proposal);
}

void ViewThatFitsNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    // Chosen anew for the final frame and stored for draw. Measuring does not store its choice, as
    // it may run with proposals that never become the frame.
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
    // Goes by the stored index, not through drawChildren, so a child marked as placed by an
    // earlier pass with another choice is not drawn along with the current one.
    if (self.chosen >= 0) {
        Element& child = *self.children[size_t(self.chosen)];
        child.node->draw(child, renderer);
    }
}

// ---- GeometryReader, components, custom layouts --------------------------------------------------------

QSizeF GeometryReaderNode::sizeThatFits(Element&, const Proposal& proposal) const {
    // The answer cannot depend on the content, which does not exist until place runs.
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

void GeometryReaderNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    // The content depends on the size, so it is made here, once the size is known.
    GeometryProxy proxy{frame.size(), frame};
    View content = make(proxy);
    Tree& tree = *self.tree;
    tree.keep(content);
    // Placing again replaces the child instead of adding a second one. The list holds plain
    // pointers, so clearing it destroys no elements. The new child uses identity slot 0 each time.
    self.children.clear();
    self.children.push_back(
        tree.make(content, &self, self.environment, Tree::childIdentity(self.identity, 0, content)));
    Element& child = *self.children.front();
    QSizeF size = child.sizeThatFits(Proposal(frame.size()));
    // The content sits in the top left corner at its own size; it is neither centred nor stretched
    // to the frame.
    child.place(QRectF(frame.topLeft(), size));
}

void ComponentNode::build(Element& self, Tree& tree) const {
    // The evaluated body becomes the only child, after which the Node defaults handle layout and
    // drawing as for other wrappers.
    View body = tree.evaluateComponent(self.identity, self.environment, *this);
    self.children.push_back(
        tree.make(body, &self, self.environment, Tree::childIdentity(self.identity, 0, body)));
}

void CustomLayoutNode::build(Element& self, Tree& tree) const {
    tree.appendChildren(self, content, self.environment, self.identity);
}

namespace {
// Lets a layout measure and place an element without seeing the Element type. It does not own the
// element it points to.
class ElementSubview final : public LayoutSubview {
  public:
    explicit ElementSubview(Element* element) : element_(element) {}
    QSizeF sizeThatFits(const Proposal& proposal) const override { return element_->sizeThatFits(proposal); }
    void place(QPointF point, const Proposal& proposal) const override {
        // The layout gives a point and a proposal, not a size; the element's own answer to that
        // proposal decides how large it becomes.
        element_->place(QRectF(point, element_->sizeThatFits(proposal)));
    }

  private:
    Element* element_;
};

// Builds the proxies on the stack and passes pointers to them, so a layout must not hold on to a
// subview after the call returns. The pointers are taken only once the vector is complete, as
// growing it could move the proxies.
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
        layout->placeSubviews(frame, Proposal(frame.size()), subviews);
    });
}

// ---- Layout modifiers ----------------------------------------------------------------------------------

QSizeF PaddingNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    // The child is offered the room inside the insets, and the insets are added back to its
    // answer: 100 less 8 on both sides offers 84, and a child that takes 60 makes the whole 76
    // wide.
    Proposal inner(reduce(proposal.width, insets.horizontal()), reduce(proposal.height, insets.vertical()));
    QSizeF size = only(self).sizeThatFits(inner);
    return clampSize({size.width() + insets.horizontal(), size.height() + insets.vertical()});
}

void PaddingNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    QRectF inner = frame.adjusted(insets.leading, insets.top, -insets.trailing, -insets.bottom);
    // A frame smaller than its insets would turn the rectangle inside out: a width of 10 with 8 on
    // each side leaves -6. The width is set to 0 while the left edge stays where the inset put it.
    if (inner.width() < 0) inner.setWidth(0);
    if (inner.height() < 0) inner.setHeight(0);
    only(self).place(inner);
}

double PaddingNode::firstBaseline(Element& self, QSizeF size) const {
    QSizeF inner = clampSize({size.width() - insets.horizontal(), size.height() - insets.vertical()});
    return insets.top + only(self).firstBaseline(inner);
}

QSizeF FrameNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    // With both lengths fixed the child has no influence on the size, so it is not measured at
    // all.
    if (width && height) return {*width, *height};
    QSizeF child =
        only(self).sizeThatFits({width ? width : proposal.width, height ? height : proposal.height});
    // A fixed length holds even if the child disagrees: a width of 50 around a child of 70 by 20
    // gives 50 by 20, and place lets the child stick out according to the alignment.
    return {width.value_or(child.width()), height.value_or(child.height())};
}

void FrameNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits({width ? width : frame.width(), height ? height : frame.height()});
    child.place(QRectF(aligned(frame, size, alignment), size));
}

double FrameNode::firstBaseline(Element& self, QSizeF size) const {
    Element& child = only(self);
    QSizeF inner = child.sizeThatFits({width ? width : size.width(), height ? height : size.height()});
    // Repeats the alignment from place in a frame at the origin. A child 20 high centred in 40
    // starts at 10, so a baseline of 15 inside it becomes 25.
    return aligned(QRectF(QPointF(0, 0), size), inner, alignment).y() + child.firstBaseline(inner);
}

namespace {
// One axis of a flexible frame: the length offered to the content...
std::optional<double> flexProposal(std::optional<double> proposed, std::optional<double> fixed,
                                   std::optional<double> least, std::optional<double> ideal,
                                   std::optional<double> most) {
    std::optional<double> p = fixed ? fixed : proposed;
    // With nothing proposed the ideal length is used as it is, without the limits, and may itself
    // be absent.
    if (!p) return ideal;
    double value = *p;
    // The upper limit is applied last and so wins if the two conflict. With limits of 50 and 200,
    // an offer of 300 becomes 200 and one of 20 becomes 50.
    if (least) value = std::max(value, *least);
    if (most) value = std::min(value, *most);
    return value;
}
// ...and the frame's own length, given the content's.
double flexLength(double child, std::optional<double> offered, std::optional<double> least,
                  std::optional<double> most) {
    // A lower limit alone lets the frame follow its child, and shrink below it if offered less:
    // minimum 50, child 80, offer 60 gives 60. An upper limit makes the frame grow to the offer:
    // maximum infinity, child 80, offer 200 gives 200. With no limits the child's length stands.
    double result = child;
    if (least) result = std::max(*least, offered ? std::min(result, *offered) : result);
    if (most) result = std::min(*most, offered ? std::max(result, *offered) : result);
    // Repeated because the upper limit may have cut the result below the minimum; for the frame's
    // own length the minimum wins.
    if (least) result = std::max(result, *least);
    return result;
}
}  // namespace

Proposal FlexibleFrameNode::childProposal(const Proposal& proposal) const {
    const Frame& f = limits;
    return {flexProposal(proposal.width, f.width, f.minWidth, f.idealWidth, f.maxWidth),
            flexProposal(proposal.height, f.height, f.minHeight, f.idealHeight, f.maxHeight)};
}

QSizeF FlexibleFrameNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    const Frame& f = limits;
    // The clamped offer is used both for the child and for the frame's own length, so an offer of
    // 300 under a maximum of 200 counts as 200 in both.
    Proposal offered = childProposal(proposal);
    QSizeF child = only(self).sizeThatFits(offered);
    // A fixed length given beside flexible limits is the frame's own length on that axis.
    return {f.width ? *f.width : flexLength(child.width(), offered.width, f.minWidth, f.maxWidth),
            f.height ? *f.height : flexLength(child.height(), offered.height, f.minHeight, f.maxHeight)};
}

void FlexibleFrameNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(childProposal(Proposal(frame.size())));
    child.place(QRectF(aligned(frame, size, limits.alignment), size));
}

double FlexibleFrameNode::firstBaseline(Element& self, QSizeF size) const {
    Element& child = only(self);
    QSizeF inner = child.sizeThatFits(childProposal(Proposal(size)));
    return aligned(QRectF(QPointF(0, 0), size), inner, limits.alignment).y() + child.firstBaseline(inner);
}

QSizeF FixedSizeNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return only(self).sizeThatFits(childProposal(proposal));
}

void FixedSizeNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(childProposal(Proposal(frame.size())));
    // The child keeps the size it answers even when the frame differs, and then extends evenly
    // past the frame or leaves even margins.
    child.place(QRectF(aligned(frame, size, Alignment::center), size));
}

Proposal AspectRatioNode::childProposal(Element& self, const Proposal& proposal) const {
    double r = 1;
    if (ratio) {
        r = *ratio;
    } else {
        // Without a given ratio the child's ideal size supplies it, as width over height. A child
        // with no height, or a ratio that is not positive, falls back to a square, which keeps the
        // divisions below valid.
        QSizeF ideal = only(self).sizeThatFits({});
        r = ideal.height() > 0 ? ideal.width() / ideal.height() : 1;
    }
    if (r <= 0) r = 1;
    if (!proposal.width && !proposal.height) return {};
    double w = proposal.width.value_or(*proposal.height * r);
    double h = proposal.height.value_or(*proposal.width / r);
    if (std::isinf(w) && std::isinf(h)) return proposal;
    // Fit picks the axis that limits first, fill the other. With a ratio of 2 and an offer of 100
    // by 100, the width needs only 50 of height, so fit gives 100 by 50 and fill gives 200 by 100.
    bool widthBound = (mode == ContentMode::fit) == (w / r <= h);
    // An infinite side cannot limit anything, so fit takes the finite side: infinity by 100 at a
    // ratio of 2 gives 200 by 100. Fill follows the infinite one.
    if (std::isinf(w)) widthBound = mode != ContentMode::fit;
    if (std::isinf(h)) widthBound = mode == ContentMode::fit;
    return widthBound ? Proposal(w, w / r) : Proposal(h * r, h);
}

QSizeF AspectRatioNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return only(self).sizeThatFits(childProposal(self, proposal));
}

void AspectRatioNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(childProposal(self, Proposal(frame.size())));
    // In fill mode the child can be larger than the frame and is centred over it; this node does
    // not clip the overhang.
    child.place(QRectF(aligned(frame, size, Alignment::center), size));
}

// ---- Drawing modifiers ---------------------------------------------------------------------------------

QTransform TransformNode::transform(const QRectF& frame) const {
    // The meaning of x and y depends on the type: distances for an offset, factors for a scale,
    // and for a rotation x is the angle in degrees while y is not read.
    if (type == Type::offset) return QTransform::fromTranslate(x, y);
    QPointF pivot = anchor.in(frame);
    QTransform change;
    if (type == Type::scale)
        change.scale(x, y);
    else
        change.rotate(x);
    // Qt applies the leftmost matrix first: move the pivot to the origin, change, move back.
    // Scaling by 2 about (50, 50) takes (60, 50) to (10, 0), then (20, 0), then (70, 50), and
    // leaves the pivot itself in place.
    return QTransform::fromTranslate(-pivot.x(), -pivot.y()) * change *
           QTransform::fromTranslate(pivot.x(), pivot.y());
}

void TransformNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    QTransform saved = painter.transform();
    // The node's transform comes first in the product, so it acts in local coordinates before the
    // outer one. Only drawing moves; the frames and the space taken in layout stay the same.
    painter.setTransform(transform(self.frame) * saved);
    drawChildren(self, renderer);
    painter.setTransform(saved);
}

void OpacityNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    double saved = renderer.opacity;
    // Nested opacities multiply, so 0.5 inside 0.5 draws at 0.25. The value is kept on the
    // renderer and on the painter, and the two must be changed and restored together.
    renderer.opacity = saved * std::clamp(opacity, 0.0, 1.0);
    // Nothing would be visible, so the subtree is skipped. The painter has not been touched yet,
    // and only the renderer's value needs restoring.
    if (renderer.opacity <= 0) {
        renderer.opacity = saved;
        return;
    }
    painter.setOpacity(renderer.opacity);
    drawChildren(self, renderer);
    renderer.opacity = saved;
    painter.setOpacity(saved);
}

// Expects two views in content, the base first and the secondary after it. The other methods rely
// on these positions, so the order of the two calls must stay.
void SecondaryNode::build(Element& self, Tree& tree) const {
    // The secondary view gets its own identity slot after the base.
    self.children.push_back(
        tree.make(content[0], &self, self.environment, Tree::childIdentity(self.identity, 0, content[0])));
    self.children.push_back(
        tree.make(content[1], &self, self.environment, Tree::childIdentity(self.identity, 1, content[1])));
}

// Only the base counts, so an overlay, background or mask never changes the size its surroundings
// see.
QSizeF SecondaryNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return self.children[0]->sizeThatFits(proposal);
}

void SecondaryNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    self.children[0]->place(frame);
    Element& secondary = *self.children[1];
    // The secondary view is offered the base's frame but keeps the size it answers, so it may
    // reach past the base.
    QSizeF size = secondary.sizeThatFits(Proposal(frame.size()));
    secondary.place(QRectF(aligned(frame, size, alignment), size));
}

double SecondaryNode::firstBaseline(Element& self, QSizeF size) const {
    return self.children[0]->firstBaseline(size);
}

void SecondaryNode::draw(Element& self, Renderer& renderer) const {
    Element& base = *self.children[0];
    Element& secondary = *self.children[1];
    if (!isMask) {
        // Whatever is drawn second ends up on top: the base goes first for an overlay and second
        // for a background.
        Element& first = over ? base : secondary;
        Element& second = over ? secondary : base;
        if (first.placed) first.node->draw(first, renderer);
        if (second.placed) second.node->draw(second, renderer);
        return;
    }
    QRectF bounds = visualBounds(base);
    // The first callback draws the base into a layer; the second receives the finished layer with
    // its place on the device, cuts it with the mask and paints the result.
    withLayer(
        renderer, bounds, [&](Renderer& inner) { base.node->draw(base, inner); },
        [&](QImage& layer, const QRect& deviceRect) {
            QImage maskLayer(layer.size(), QImage::Format_ARGB32_Premultiplied);
            maskLayer.fill(Qt::transparent);
            {
                QPainter painter(&maskLayer);
                painter.setRenderHints(renderer.painter.renderHints());
                // Keeps the painter's mapping but shifts it so that the layer's corner becomes (0,
                // 0). With the layer at (100, 50), device point (120, 80) falls on pixel (20, 30),
                // so mask and base pixels match one to one.
                painter.setTransform(renderer.painter.transform() *
                                     QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
                Renderer maskRenderer{painter, renderer.tree, 1};
                secondary.node->draw(secondary, maskRenderer);
            }
            {
                QPainter painter(&layer);
                // DestinationIn multiplies the layer by the mask's alpha. The mask's colours play
                // no part: where it is opaque the base stays, and where it is empty the base
                // disappears.
                painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                painter.drawImage(0, 0, maskLayer);
            }
            QPainter& painter = renderer.painter;
            QTransform saved = painter.transform();
            // The layer is already in device pixels, so the transform must be off here or scale
            // and position would be applied twice.
            painter.resetTransform();
            painter.drawImage(deviceRect.topLeft(), layer);
            painter.setTransform(saved);
        });
}

void ClipNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    if (shape.isRectangle()) {
        // Rectangular clips stay exact and cheap on the painter's own clip.
        painter.save();
        // Intersecting keeps nested clips from widening an outer one. The surrounding save and
        // restore bring the earlier clip back for the siblings drawn next.
        painter.setClipRect(self.frame, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        drawChildren(self, renderer);
        painter.restore();
        return;
    }
    QPainterPath path = shape.path(self.frame);
    // The layer spans only the node's frame, which already bounds what the children can show; the
    // path then cuts the rest.
    withLayer(
        renderer, self.frame, [&](Renderer& inner) { drawChildren(self, inner); },
        [&](QImage& layer, const QRect& deviceRect) {
            // Composition only touches what the source covers, so the clip goes in as a whole-layer image.
            QImage coverage(layer.size(), QImage::Format_ARGB32_Premultiplied);
            coverage.fill(Qt::transparent);
            {
                QPainter mask(&coverage);
                mask.setRenderHint(QPainter::Antialiasing, antialiased);
                mask.setTransform(painter.transform() *
                                  QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
                // Black is chosen only for being opaque; the composition below reads nothing but
                // alpha. Antialiased edges give partial alpha and so a soft clip edge.
                mask.fillPath(path, Qt::black);
            }
            {
                QPainter combine(&layer);
                combine.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                combine.drawImage(0, 0, coverage);
            }
            QTransform saved = painter.transform();
            painter.resetTransform();
            painter.drawImage(deviceRect.topLeft(), layer);
            painter.setTransform(saved);
        });
}

void ShadowNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    QColor color = shadow.color.resolve(schemeOf(self));
    // An invisible shadow needs no layer or blur, so the children are drawn directly.
    if (color.alpha() == 0) {
        drawChildren(self, renderer);
        return;
    }
    // Widens the layer so the blur has room to fade out instead of ending at a hard edge. A radius
    // of 10 with an offset of (0, 4) gives 15 + 4 + 1 = 20 on every side.
    double margin = shadow.radius * 1.5 + std::max(std::abs(shadow.x), std::abs(shadow.y)) + 1;
    QRectF bounds = visualBounds(self).adjusted(-margin, -margin, margin, margin);
    withLayer(
        renderer, bounds, [&](Renderer& inner) { drawChildren(self, inner); },
        [&](QImage& layer, const QRect& deviceRect) {
            QTransform transform = painter.transform();
            // The blur works on device pixels, so the radius has to follow the painter's scale.
            // The root of the determinant gives that factor: scaling both axes by 2 has a
            // determinant of 4 and a factor of 2. Rotation does not affect it.
            double scale = std::sqrt(std::abs(transform.determinant()));
            QImage alpha = layer.convertToFormat(QImage::Format_Alpha8);
            blurAlpha(alpha, shadow.radius / 2 * scale);
            QImage tinted(layer.size(), QImage::Format_ARGB32_Premultiplied);
            tinted.fill(color);
            {
                QPainter tint(&tinted);
                // The image starts as solid shadow colour and keeps it only where the blurred
                // alpha covers it, so the shadow takes the content's outline but none of its
                // colours.
                tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                tint.drawImage(0, 0, alpha);
            }
            // Maps the offset as a direction, not a point; subtracting the mapped origin cancels
            // the translation. Under a scale of 2 and a shift of (100, 50), an offset of (0, 4)
            // gives (100, 58) - (100, 50) = (0, 8).
            QPointF shift = transform.map(QPointF(shadow.x, shadow.y)) - transform.map(QPointF(0, 0));
            painter.resetTransform();
            // The shadow must go down before the unblurred layer, which then covers it wherever
            // the content is opaque.
            painter.drawImage(QPointF(deviceRect.topLeft()) + shift, tinted);
            painter.drawImage(deviceRect.topLeft(), layer);
            painter.setTransform(transform);
        });
}

void CompositingGroupNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    // The children blend with one another inside the layer first and reach the painter as a single
    // image, so blending among them does not involve what is already painted below.
    withLayer(
        renderer, visualBounds(self), [&](Renderer& inner) { drawChildren(self, inner); },
        [&](QImage& layer, const QRect& deviceRect) {
            QTransform saved = painter.transform();
            painter.resetTransform();
            painter.drawImage(deviceRect.topLeft(), layer);
            painter.setTransform(saved);
        });
}

const Environment* EnvironmentNode::childEnvironment(Element& self, Tree& tree) const {
    // Works on a copy, because the parent's environment is shared by pointer with other elements
    // and a change in place would reach them too. The copy is moved into the tree, whose pointer
    // the children then use, since a local object would be gone when this returns.
    Environment env = *self.environment;
    change(env);
    return tree.store(std::move(env));
}

}  // namespace island::ui
