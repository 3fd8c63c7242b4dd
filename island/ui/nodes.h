/*
 * Describes views as plain data with const methods: a node's fields hold what was asked for, while
 * the state of a view on screen, such as its frame, lives in the Element passed in as `self`.
 * Building makes children, `sizeThatFits` answers a proposal, `place` settles frames and `draw`
 * paints; nodes with work to do after that declare `hasEffects` and `afterPass`. Containers and
 * layout modifiers override sizing and placing, drawing modifiers mostly override drawing and hit
 * testing, and wrappers add behaviour around a child. Animation does not edit a node:
 * `withAnimatableData` returns another one.
 */
#pragma once

// The node kinds behind View values. Views make them; Tree lays them out and draws them; the inspector reads
// their fields.

#include <QSvgRenderer>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "island/ui/image_budget.h"
#include "island/ui/node.h"

namespace island::ui {

// ---- leaves --------------------------------------------------------------------------------------------

struct EmptyNode final : Node {
    NodeKind kind() const override { return NodeKind::empty; }
    bool drawsItself() const override { return false; }
    QSizeF sizeThatFits(Element&, const Proposal&) const override { return {0, 0}; }
};

struct TextNode final : Node {
    AttributedText text;
    // Nothing in this struct computes it, so whoever sets `text` has to set the hash with it. The
    // 0 is only the value before that.
    size_t hash = 0;
    // What a one-line layout shapes of a text too long for one line (`singleLineText`), with its hash; made
    // at its first such layout.
    struct SingleLine {
        // There are two levels of absence. An empty `singleLine` means no one-line layout has
        // asked yet; a filled one with an empty `cut` means the question was settled and there is
        // no cut text to use.
        std::optional<AttributedText> cut;
        size_t hash = 0;
    };
    // Mutable because `layout` is const and so can fill this only as a cache. It has to depend on
    // `text` alone: one node may be measured under many proposals, and a value taken from one of
    // them would be wrong for the next.
    mutable std::optional<SingleLine> singleLine;
    // A text of many lines or characters (`isLongText`) without a line limit is laid out as pages, shaped
    // only where drawn.
    bool longText = false;
    // For a long text whose lines are broken on a worker: runs once they are back, to lay it out again.
    std::function<void()> onLinesReady;

    NodeKind kind() const override { return NodeKind::text; }
    AccessiblePart accessiblePart() const override { return AccessiblePart::text; }
    QString accessibleText() const override { return text.string(); }
    // The whole frame takes the pointer, gaps between glyphs included. `QRectF::contains` counts
    // the edges as inside: with a frame of 100 by 20 at the origin, (100, 20) is still a hit and
    // (100.5, 20) is not. Glyphs that overhang the frame are not hit there.
    bool takesHit(const Element& self, QPointF point) const override { return self.frame.contains(point); }
    // Its glyphs, which overhang its frame a little, and while its frame animates are laid out for where
    // it ends up.
    QRectF reach(const Element& self) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
    // Depends on the proposal, so the text measured and the text drawn agree only if both ask with
    // matching proposals. The result is shared and const: a caller may keep it alive but not alter
    // it.
    std::shared_ptr<const TextLayout> layout(Element& self, const Proposal& proposal) const;
};

struct ImageNode final : Node {
    // A remote picture in a budget (`ImageBudget`): its size in pixels, which is its size in points, the
    // decoding to draw (maybe none yet, maybe let go), and whom to tell the pixels it wants when what it
    // has does not serve the size it is drawn at.
    struct Decoded {
        // Kept apart from `image` so that the picture can be measured while there is no decoding.
        // Layout therefore need not move when pixels arrive or are let go.
        QSize size;
        // May be null at any time while `size` is still valid, so drawing has to cope with a known
        // size and no pixels. Holding the pointer keeps the decoding alive.
        std::shared_ptr<const DecodedImage> image;
        std::function<void(QSize)> want;
    };

    QImage image;
    std::optional<Decoded> decoded;
    std::shared_ptr<QSvgRenderer> svg;
    bool resizable = false;
    bool templated = false;

    NodeKind kind() const override { return NodeKind::image; }
    // Hit by frame, not by pixels: transparent parts of the picture take the pointer too.
    bool takesHit(const Element& self, QPointF point) const override { return self.frame.contains(point); }
    QSizeF natural() const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void draw(Element& self, Renderer& renderer) const override;
};

struct SymbolNode final : Node {
    struct Palette {
        Color primary;
        Color secondary;
    };

    std::string name;
    bool resizable = false;
    // Both colours come together or not at all, so there is no state with a primary colour and a
    // missing secondary one.
    std::optional<Palette> palette;  // else the foreground colour

    NodeKind kind() const override { return NodeKind::symbol; }
    AccessiblePart accessiblePart() const override { return AccessiblePart::symbol; }
    // The symbol's name is what gets read out, unless something around it supplies better words,
    // as an `AttributeNode` with an accessibility label can.
    QString accessibleText() const override { return QString::fromStdString(name); }
    bool takesHit(const Element& self, QPointF point) const override { return self.frame.contains(point); }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
};

struct ShapeNode final : Node {
    enum class Mode { fill, stroke, strokeBorder };
    Shape shape;
    Style style = ForegroundStyle{};
    Mode mode = Mode::fill;
    FillStyle fillStyle;
    StrokeStyle strokeStyle;
    bool isColor = false;  // a Color or gradient used as a view

    // A colour or gradient used as a view takes the same path as any other shape; here the flag
    // changes only the kind that is reported.
    NodeKind kind() const override { return isColor ? NodeKind::color : NodeKind::shape; }
    // A plain fill colour (premultiplied, lanes 0-3) and the shape's own data (lanes 4-7) move.
    std::optional<AnimationVector> animatableData(const Element& self) const override;
    std::shared_ptr<const Node> withAnimatableData(const AnimationVector& data) const override;
    // The lanes from `animatableData` are bare numbers and do not say which shape or style they
    // came from. This is the place to refuse a pair of nodes whose lanes mean different things.
    bool animatesFrom(const Node& before) const override;
    // How far drawing may go past the frame. A stroke of width 4 claims 4 on each side, more than
    // the 2 that a line centred on the edge needs along a straight side. `fill` and `strokeBorder`
    // claim nothing, so they have to stay within the frame.
    double drawingMargin() const override { return mode == Mode::stroke ? strokeStyle.width : 0; }
    QRectF reach(const Element& self) const override;
    bool takesHit(const Element& self, QPointF point) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void draw(Element& self, Renderer& renderer) const override;
    QPainterPath outline(const QRectF& frame) const;
    bool coversOpaque(const Element& self, const CoverQuery& query) const override;
};

struct SpacerNode final : Node {
    // Empty means that no minimum was given, which is not the same as a minimum of 0;
    // `sizeThatFits` has to tell the two apart.
    std::optional<double> minLength;
    NodeKind kind() const override { return NodeKind::spacer; }
    bool isSpacer() const override { return true; }
    bool drawsItself() const override { return false; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
};

struct CanvasNode final : Node {
    std::function<void(CanvasContext&)> paint;
    NodeKind kind() const override { return NodeKind::canvas; }
    // Uses the bare frame without the drawing margin, so a stroke that spills over the edge is
    // seen but takes no pointer there.
    bool takesHit(const Element& self, QPointF point) const override { return self.frame.contains(point); }
    // Drawings may reach a little past their frame (strokes on the edge).
    double drawingMargin() const override { return 2; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void draw(Element& self, Renderer& renderer) const override;
};

// A canvas drawn for the date of its schedule's last tick. A tick draws it again alone: no body runs and
// nothing is laid out. Ticks fall on whole multiples of the interval, so canvases with the same interval
// tick together and their redraws share one pass. While paused it keeps the date it last drew.
struct TimelineCanvasNode final : Node {
    TimelineSchedule schedule;
    std::function<void(CanvasContext&, WallTime)> paint;
    // Takes the canvas size and two dates and gives the area that differs between them. It has to
    // cover what was drawn at the earlier date as well as at the later one, or remains of the old
    // drawing stay visible.
    std::function<QRectF(QSizeF, WallTime, WallTime)> changed;  // none: the whole canvas
    NodeKind kind() const override { return NodeKind::timelineCanvas; }
    bool takesHit(const Element& self, QPointF point) const override { return self.frame.contains(point); }
    double drawingMargin() const override { return 2; }
    // Goes with the `afterPass` override below. Unlike the plain canvas, this one has something to
    // do after a pass and not only while drawing.
    bool hasEffects() const override { return true; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void draw(Element& self, Renderer& renderer) const override;
    void afterPass(Element& self, Tree& tree, bool appeared) const override;
};

// ---- containers ----------------------------------------------------------------------------------------

struct StackNode final : Node {
    Axis axis = Axis::vertical;
    Alignment alignment;  // the cross axis's part counts
    double spacing = 8;

    NodeKind kind() const override { return NodeKind::stack; }
    // The node paints nothing of its own, so whether it hides what lies behind depends on its
    // children alone. The other nodes that answer with `childrenCover` do so for the same reason;
    // one that starts to alter how its children are drawn can no longer answer this way.
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    // Children lined up by their text baselines are placed by more than their sizes.
    bool placesBySizes() const override {
        // Only a horizontal stack uses the vertical part of the alignment across its axis, so a
        // vertical stack is true here whatever that part says. In a horizontal one, two texts may
        // keep their sizes while a baseline moves from 12 to 15; comparing sizes would miss that
        // the children have to shift.
        return axis == Axis::vertical || alignment.vertical != VerticalAlignment::firstTextBaseline;
    }

    struct Arrangement {
        QSizeF size;
        // Runs parallel to `offsets`: entry i of both belongs to the same child, so neither may be
        // filtered or reordered alone.
        std::vector<QSizeF> sizes;
        std::vector<QPointF> offsets;  // from the stack's top leading corner
    };
    // `withOffsets` lets a caller that only wants the size do without the offsets, so read
    // `offsets` only after asking for them. Measuring and placing have to arrange by the same
    // rules, or children would not fill the size the stack reported.
    Arrangement arrange(Element& self, const Proposal& proposal, bool withOffsets) const;
};

struct ZStackNode final : Node {
    Alignment alignment;
    bool group = false;  // a Group standing where only one view fits

    // A group differs from a ZStack in this struct only by the kind it reports; build, sizing and
    // placing are shared, so a change to them touches both.
    NodeKind kind() const override { return group ? NodeKind::group : NodeKind::zstack; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

struct ViewThatFitsNode final : Node {
    std::optional<Axis> axis;  // none: both axes
    NodeKind kind() const override { return NodeKind::viewThatFits; }
    bool drawsItself() const override { return false; }
    void build(Element& self, Tree& tree) const override;
    // Returns the index of a child. The answer depends on the proposal, so sizing, placing and
    // drawing must rest on the same choice; otherwise the space of one candidate would be filled
    // with another.
    int choose(Element& self, const Proposal& proposal) const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
    // Only the chosen view is there.
    std::vector<Element*> drawingOrder(const Element& self) const override;
    std::span<Element* const> presentChildren(const Element& self) const override;
    // Hits follow the drawing order so that a candidate which was built and measured but not
    // chosen cannot take the pointer while unseen.
    std::vector<Element*> hitOrder(const Element& self) const override { return drawingOrder(self); }
    void eachShownChild(const Element& self, const std::function<void(const Element&)>& visit) const override;
};

struct GeometryReaderNode final : Node {
    std::function<View(const GeometryProxy&)> make;
    NodeKind kind() const override { return NodeKind::geometryReader; }
    bool drawsItself() const override { return false; }
    // Makes no child here on purpose: `make` needs a GeometryProxy, and building comes before any
    // frame is known. The content has to wait for the geometry.
    void build(Element&, Tree&) const override {}
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

struct ComponentNode final : Node {
    std::function<View(Context&)> body;
    // A component made with inputs: the value its body reads, the type of its body and how two values
    // compare. Two such components with bodies of one type and equal inputs are the same view.
    std::any input;
    // Tells apart two components whose inputs happen to have the same type and value but whose
    // bodies differ. Equal inputs alone do not make them the same view.
    const std::type_info* bodyType = nullptr;
    // Needed because `std::any` has no comparison of its own: whoever stores `input` must supply
    // the function that knows its type. It stays null for a component without inputs, so test that
    // before calling it.
    bool (*equal)(const std::any&, const std::any&) = nullptr;
    NodeKind kind() const override { return NodeKind::component; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    void build(Element& self, Tree& tree) const override;
    // If this says true for nodes that differ, a body that should run again may be skipped and the
    // view keeps its old content. A false for equal nodes costs only extra work, so that is the
    // side to err on.
    bool sameAs(const Node& previous) const override;
};

struct ConditionalNode final : Node {
    // Records which side of a condition the child came from. The child alone would not show it
    // when both sides give the same kind of view.
    bool branch = true;
    NodeKind kind() const override { return NodeKind::conditional; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
};

struct CustomLayoutNode final : Node {
    // The layout is held as const and may be shared, so anything that differs from one placed view
    // to another belongs with the element and not in the layout object.
    std::shared_ptr<const Layout> layout;
    NodeKind kind() const override { return NodeKind::customLayout; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

// ---- layout modifiers ----------------------------------------------------------------------------------

struct PaddingNode final : Node {
    EdgeInsets insets;
    NodeKind kind() const override { return NodeKind::padding; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    bool affectsLayout() const override {
        // With four zero insets the node acts as a plain pass-through and says so. Each edge is
        // tested by itself rather than by the sum: insets of 4 and -4 add up to 0 and still move
        // the content.
        return insets.top != 0 || insets.leading != 0 || insets.bottom != 0 || insets.trailing != 0;
    }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
};

struct FrameNode final : Node {
    // Each axis is fixed or left open by itself: a width of 200 with no height fixes only the
    // width. A value of 0 is a real size and not the same as none.
    std::optional<double> width, height;
    Alignment alignment;
    NodeKind kind() const override { return NodeKind::frame; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
};

struct FlexibleFrameNode final : Node {
    Frame limits;
    NodeKind kind() const override { return NodeKind::flexibleFrame; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    // Derived from the limits and the proposal alone. Sizing and placing should both go through
    // it, so that the child is placed under the proposal it was measured with.
    Proposal childProposal(const Proposal& proposal) const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
};

struct FixedSizeNode final : Node {
    bool horizontal = true, vertical = true;
    NodeKind kind() const override { return NodeKind::fixedSize; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    Proposal childProposal(const Proposal& proposal) const {
        // A fixed axis is proposed as none, which lets the child take its own size there; the
        // other axis passes through. With only `vertical` set, a proposal of 200 by 50 becomes 200
        // by none, so text would still wrap at 200 but is not held to a height of 50.
        return {horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height};
    }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

struct LayoutPriorityNode final : Node {
    double priority = 0;
    NodeKind kind() const override { return NodeKind::layoutPriority; }
    // Holds a value even for priority 0, so an explicit 0 can be told from a view that states no
    // priority. The number matters to the container around this node; the child's own size is
    // untouched by it.
    std::optional<double> layoutPriority() const override { return priority; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    bool affectsLayout() const override { return false; }
};

struct AspectRatioNode final : Node {
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;
    NodeKind kind() const override { return NodeKind::aspectRatio; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    // Takes the element, unlike the same method of the flexible-frame and fixed-size nodes, so the
    // answer may depend on the content and not only on the node's fields.
    Proposal childProposal(Element& self, const Proposal& proposal) const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

// ---- drawing modifiers ---------------------------------------------------------------------------------

struct TransformNode final : Node {
    enum class Type { offset, scale, rotation } type = Type::offset;
    // Zeros leave an offset or a rotation without effect, but not a scale, whose neutral factors
    // are 1. Whoever sets `type` to scale has to set both.
    double x = 0, y = 0;  // offset, or scale factors; rotation in degrees in x
    UnitPoint anchor;
    NodeKind kind() const override {
        return type == Type::offset  ? NodeKind::offset
               : type == Type::scale ? NodeKind::scale
                                     : NodeKind::rotation;
    }
    // Layout keeps the frame the content would have without the transform, so neighbours do not
    // move. What is seen and what `frame` says then differ, which is why drawing and hit testing
    // each have to take the transform into account.
    bool affectsLayout() const override { return false; }
    std::optional<AnimationVector> animatableData(const Element&) const override {
        // The two lanes are points, factors or degrees depending on `type`, and the vector does
        // not carry the type. Blending an offset with a rotation would give numbers without
        // meaning, so `animatesFrom` has to rule it out.
        return AnimationVector{x, y};
    }
    std::shared_ptr<const Node> withAnimatableData(const AnimationVector& data) const override;
    bool animatesFrom(const Node& before) const override;
    // The transform of the content in root coordinates, given its frame.
    QTransform transform(const QRectF& frame) const;
    bool coversOpaque(const Element& self, const CoverQuery& query) const override;
    void draw(Element& self, Renderer& renderer) const override;
    QTransform childTransform(const Element& self, const QTransform& outer) const override {
        // Qt applies the left factor first, so the content is moved by its own transform and then
        // by `outer`. For an offset of 10 inside a scale of 2, a point at 0 goes to 10 and then to
        // 20; with the factors swapped it would end at 10.
        return transform(self.frame) * outer;
    }
    bool movesContent() const override { return true; }
    bool shownMovedFrom(const Node& settled) const override;
    // `point` comes in by reference so that it can be carried into the content's untransformed
    // coordinates before the children are tested against their frames.
    bool passesHit(const Element& self, QPointF& point, QPointF& lag) const override;
};

// The transform `element`'s content is drawn with inside `outer` (its node's `childTransform`).
QTransform contentTransform(const Element& element, const QTransform& outer);

struct OpacityNode final : Node {
    double opacity = 1;
    NodeKind kind() const override { return NodeKind::opacity; }
    // The counterpart of `passesHit` below: at 0 or less the content is neither read out nor hit,
    // while at 0.01 it is both. The two tests should keep the same threshold. Comparing with `<=`
    // also takes in a value that falls below 0.
    bool hiddenFromReading() const override { return opacity <= 0; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override;
    bool affectsLayout() const override { return false; }
    std::optional<AnimationVector> animatableData(const Element&) const override {
        return AnimationVector{opacity};
    }
    std::shared_ptr<const Node> withAnimatableData(const AnimationVector& data) const override;
    void draw(Element& self, Renderer& renderer) const override;
    // Fully transparent, nothing inside takes the pointer.
    bool passesHit(const Element&, QPointF&, QPointF&) const override { return opacity > 0; }
    void inspectInto(const Element& self, InspectScope& scope) const override;
};

// Background or overlay: content[0] is the base, content[1] the secondary view sized to it.
struct SecondaryNode final : Node {
    bool over = false;
    bool isMask = false;
    Alignment alignment;
    NodeKind kind() const override {
        // `isMask` wins over `over`, so a mask reports itself as a mask whatever `over` holds.
        return isMask ? NodeKind::mask : over ? NodeKind::overlay : NodeKind::background;
    }
    // A background or overlay is just two children drawn in order. A mask has to combine them,
    // which drawing one after the other cannot do, so only then does the node count as drawing
    // itself.
    bool drawsItself() const override { return isMask; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override;
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
    // A background's secondary view lies behind its base.
    std::vector<Element*> drawingOrder(const Element& self) const override;
    // A mask takes no pointer: its content alone does.
    std::vector<Element*> hitOrder(const Element& self) const override;
    void eachShownChild(const Element& self, const std::function<void(const Element&)>& visit) const override;
};

struct ClipNode final : Node {
    Shape shape;
    bool antialiased = true;
    NodeKind kind() const override { return NodeKind::clip; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override;
    bool affectsLayout() const override { return false; }
    void draw(Element& self, Renderer& renderer) const override;
    // What it clips away is not there for the pointer.
    bool passesHit(const Element& self, QPointF& point, QPointF&) const override {
        // Tests the same frame-sized shape that describes the clip, so a click in the cut-off
        // corner of a rounded view falls through to whatever lies behind. The children are then
        // not asked at all, even where their own frames contain the point.
        return shape.path(self.frame).contains(point);
    }
};

struct ShadowNode final : Node {
    Shadow shadow;
    NodeKind kind() const override { return NodeKind::shadow; }
    bool affectsLayout() const override { return false; }
    double drawingMargin() const override {
        // One margin serves all four sides, so it takes the larger offset by its absolute value.
        // With radius 8 and an offset of (0, -4) it is 12 + 4 + 1 = 17. If it were too small, the
        // blurred edge could be cut off or left behind when the view is redrawn.
        return shadow.radius * 1.5 + std::max(std::abs(shadow.x), std::abs(shadow.y)) + 1;
    }
    void draw(Element& self, Renderer& renderer) const override;
};

// Not a `WrapperNode`, although it also leaves layout alone: a wrapper says that it does not draw
// itself, while this node has a `draw` of its own.
struct CompositingGroupNode final : Node {
    NodeKind kind() const override { return NodeKind::compositingGroup; }
    bool affectsLayout() const override { return false; }
    void draw(Element& self, Renderer& renderer) const override;
};

// ---- environment and attributes ------------------------------------------------------------------------

struct EnvironmentNode final : Node {
    std::function<void(Environment&)> change;
    NodeKind kind() const override { return NodeKind::environment; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    EnvironmentRef childEnvironment(Element& self, Tree& tree) const override;
    // `change` edits an Environment in place, but `base` is const and may serve other views, so
    // the edit has to go to a separate environment. Only the content of this node sees the result.
    EnvironmentRef derive(const Environment& base) const;
    bool affectsLayout() const override { return false; }
};

struct IdNode final : Node {
    Identity identity{0};
    NodeKind kind() const override { return NodeKind::id; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    bool affectsLayout() const override { return false; }
};

// One type serves five modifiers, and `attribute` says which fields count: `text` for help and
// accessibility labels, `allowed` for hiding and hit testing, `shape` for a content shape. Every
// override has to test `attribute` before trusting a field, since the others keep their defaults.
struct AttributeNode final : Node {
    // help, accessibilityLabel, accessibilityHidden (in `allowed`), allowsHitTesting or contentShape
    NodeKind attribute = NodeKind::help;
    QString text;
    // Its sense depends on the attribute. For `allowsHitTesting` true lets the pointer in; for
    // `accessibilityHidden` true means hidden.
    bool allowed = true;
    Shape shape;
    NodeKind kind() const override { return attribute; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    bool affectsLayout() const override { return false; }
    QRectF reach(const Element& self) const override;
    bool passesHit(const Element&, QPointF&, QPointF&) const override {
        // Only `allowsHitTesting` with `allowed` false blocks the pointer, and it does so for
        // everything inside. The other attributes let it pass whatever the field holds.
        return attribute != NodeKind::allowsHitTesting || allowed;
    }
    // A content shape takes the pointer wherever its shape lies.
    bool takesHit(const Element& self, QPointF point) const override {
        return attribute == NodeKind::contentShape && shape.path(self.frame).contains(point);
    }
    void inspectInto(const Element& self, InspectScope& scope) const override;
    std::optional<QString> tooltip() const override {
        return attribute == NodeKind::help ? std::optional(text) : std::nullopt;
    }
    AccessiblePart accessiblePart() const override {
        return attribute == NodeKind::help                 ? AccessiblePart::tooltip
               : attribute == NodeKind::accessibilityLabel ? AccessiblePart::label
                                                           : AccessiblePart::none;
    }
    // Returned without looking at `attribute`, so read it only after `accessiblePart`: for the
    // attributes that report `none` there, the text carries no meaning.
    QString accessibleText() const override { return text; }
    bool hiddenFromReading() const override { return attribute == NodeKind::accessibilityHidden && allowed; }
};

// ---- runtime: lifecycle, changes, tasks, measurement, preferences, geometry ----------------------------

// Layout-neutral wrappers that draw only their child.
struct WrapperNode : Node {
    bool affectsLayout() const override { return false; }
    bool drawsItself() const override { return false; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
};

struct LifecycleNode final : WrapperNode {
    std::function<void()> appear;
    std::function<void()> disappear;
    NodeKind kind() const override { return NodeKind::lifecycle; }
    bool hasEffects() const override { return true; }
    void afterPass(Element& self, Tree& tree, bool appeared) const override;
    // `disappear` needs this second hook because an element that is gone gets no further pass in
    // which `afterPass` could notice it.
    void removed(Element& self, Tree& tree) const override;
};

struct ChangeNode final : WrapperNode {
    std::any value;
    // Compares two values whose type `std::any` hides, so it has to be made together with `value`
    // and know that type. The same holds for `action`, which gets both values in the same hidden
    // form.
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&, const std::any&)> action;
    NodeKind kind() const override { return NodeKind::change; }
    bool hasEffects() const override { return true; }
    void afterPass(Element& self, Tree& tree, bool appeared) const override;
};

struct TaskNode final : WrapperNode {
    Identity id{0};
    // If this is a lambda that is itself a coroutine, its captures live in the function object and
    // not in the coroutine's frame, so the function has to outlive the running task. Cancelling is
    // cooperative: the work has to look at the Cancellation it is given.
    std::function<QCoro::Task<>(Cancellation)> work;
    NodeKind kind() const override { return NodeKind::task; }
    bool hasEffects() const override { return true; }
    void afterPass(Element& self, Tree& tree, bool appeared) const override;
};

struct SizeReaderNode final : WrapperNode {
    // Runs after the pass, when the frame is settled. If it changes state that alters the same
    // size, another pass follows, so such a change has to come to rest.
    std::function<void(QSizeF)> action;
    NodeKind kind() const override { return NodeKind::sizeReader; }
    bool hasEffects() const override { return true; }
    void afterPass(Element& self, Tree& tree, bool appeared) const override;
};

struct PreferenceNode final : WrapperNode {
    // The key is an address, so a value and its reader meet only if both point at the same object;
    // equal contents at two addresses are two preferences.
    const void* key = nullptr;
    std::function<std::any(const Anchor*)> value;  // given the view's bounds
    NodeKind kind() const override { return NodeKind::preference; }
};

// Reads a preference from the views inside its first child: hands it to `action` after each pass, or
// makes `overlay` from it once the child is placed (then the overlay is its second child).
struct PreferenceReaderNode final : WrapperNode {
    const void* key = nullptr;
    std::function<std::any()> initial;
    // Folds one more value into the first argument, starting from `initial`. For heights of 20 and
    // 35 with an initial 0 and a reduce that keeps the larger, the result goes 0, 20, 35. Values
    // come in drawing order, so a reduce that keeps the last one depends on that order.
    std::function<void(std::any&, std::any)> reduce;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&)> action;
    std::function<View(const std::any&, const GeometryProxy&)> overlay;

    NodeKind kind() const override { return NodeKind::preferenceReader; }
    bool affectsLayout() const override { return bool(overlay); }  // an overlay makes it two children
    bool hasEffects() const override { return bool(action); }
    // The overlay is made from what the content prefers, whatever its size.
    bool placesBySizes() const override { return !overlay; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    // The order matters here: the child has to be placed before its preferences are collected,
    // since they may rest on its bounds, and the overlay can be made only from that result.
    void place(Element& self, const QRectF& frame) const override;
    void afterPass(Element& self, Tree& tree, bool appeared) const override;
    // The preference's value combined over the placed views inside `element`, in drawing order; with
    // `anchors`, where each view that gave a value stands on screen.
    std::any collect(const Element& element,
                     std::vector<std::pair<uint64_t, QRectF>>* anchors = nullptr) const;
};

struct CoordinateSpaceNode final : WrapperNode {
    // The only thing this wrapper adds is the name; layout, drawing and hits stay those of the
    // child.
    std::string name;
    NodeKind kind() const override { return NodeKind::coordinateSpace; }
};

struct PositionNode final : Node {
    QPointF point;
    NodeKind kind() const override { return NodeKind::position; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
    bool drawsItself() const override { return false; }
    // Takes part in layout, unlike the wrappers around it, so the size reported to the parent and
    // the spot where the child is put are two separate answers.
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

// ---- pointer input -------------------------------------------------------------------------------------

struct ButtonNode final : WrapperNode {
    std::function<void()> action;
    NodeKind kind() const override { return NodeKind::button; }
    AccessiblePart accessiblePart() const override { return AccessiblePart::button; }
    // Runs the action straight away, with no press before it, so the action cannot rely on
    // anything set up by `pressBegan`. The true reports the press as handled.
    bool pressAccessibly(Element&) const override {
        action();
        return true;
    }
    bool handlesPress() const override { return true; }
    // The node is const and shared, so what has to last from the start of a press to its end
    // belongs in `press` or the element. `press` may be changed here and while the pointer moves,
    // and is read-only in `pressEnded`.
    void pressBegan(Element& self, Press& press, PressSink& sink) const override;
    bool pressMoved(Element& self, Press& press, QPointF point, bool inside, PressSink& sink) const override;
    void pressEnded(Element& self, const Press& press, QPointF point, std::optional<QPointF> over,
                    Qt::KeyboardModifiers modifiers) const override;
    bool drawsItself() const override { return true; }  // dims while pressed
    // Takes back the wrapper's answer: a dimmed child may let through what lies behind it, even if
    // the child alone is opaque. Answering false costs at most some extra drawing.
    bool coversOpaque(const Element&, const CoverQuery&) const override { return false; }
    void draw(Element& self, Renderer& renderer) const override;
};

struct TapNode final : WrapperNode {
    std::function<void(const TapEvent&)> action;
    NodeKind kind() const override { return NodeKind::tap; }
    AccessiblePart accessiblePart() const override { return AccessiblePart::tap; }
    // At its middle, as no pointer says where.
    bool pressAccessibly(Element& self) const override;
    bool handlesPress() const override { return true; }
    void pressEnded(Element& self, const Press& press, QPointF point, std::optional<QPointF> over,
                    Qt::KeyboardModifiers modifiers) const override;
};

struct HoverNode final : WrapperNode {
    std::function<void(bool)> hover;
    std::function<void(std::optional<QPointF>)> continuous;
    NodeKind kind() const override { return NodeKind::hover; }
    bool followsPointer() const override { return true; }
    // `hover` hears only of entering, while `continuous` hears of each call. Entering at p, moving
    // to q and leaving gives hover(true), continuous(p), continuous(q), hover(false),
    // continuous(none). Either callback may be unset.
    void pointerOver(bool entering, QPointF at) const override {
        if (entering && hover) hover(true);
        if (continuous) continuous(at);
    }
    void pointerLeft() const override {
        if (hover) hover(false);
        if (continuous) continuous(std::nullopt);
    }
};

struct DragNode final : WrapperNode {
    DragGesture gesture;
    NodeKind kind() const override { return NodeKind::drag; }
    bool handlesPress() const override { return true; }
    void pressBegan(Element& self, Press& press, PressSink& sink) const override;
    bool pressMoved(Element& self, Press& press, QPointF point, bool inside, PressSink& sink) const override;
    void pressEnded(Element& self, const Press& press, QPointF point, std::optional<QPointF> over,
                    Qt::KeyboardModifiers modifiers) const override;
};

struct CursorNode final : WrapperNode {
    QCursor cursor;
    NodeKind kind() const override { return NodeKind::cursor; }
    // Ignores the point: the same cursor holds wherever in the content it is asked for.
    std::optional<QCursor> cursorAt(const Element&, QPointF) const override { return cursor; }
};

struct ContextMenuNode final : WrapperNode {
    std::function<std::vector<MenuItem>()> items;
    NodeKind kind() const override { return NodeKind::contextMenu; }
    // Calls `items` each time a menu is asked for, so the entries match the state at that moment.
    // The result holds a list even when that list is empty, which is not the same as having no
    // menu. `items` must be set.
    std::optional<std::vector<MenuItem>> contextMenu() const override { return items(); }
};

struct DragSourceNode final : WrapperNode {
    QString text;
    NodeKind kind() const override { return NodeKind::dragSource; }
    bool handlesPress() const override { return true; }
    // The only press step overridden here, so a drag can start from movement alone; a press that
    // ends without moving gets no handling from this node.
    bool pressMoved(Element& self, Press& press, QPointF point, bool inside, PressSink& sink) const override;
};

struct DropDestinationNode final : WrapperNode {
    DropKind accepts = DropKind::urls;
    std::function<bool(const DropItems&, QPointF)> perform;
    std::function<void(bool)> targeted;
    NodeKind kind() const override { return NodeKind::dropDestination; }
    // Looks only at the kinds on offer, not at the content, so it can answer while the drag is
    // still under way. Whether the drop succeeds is decided later by what `perform` returns.
    bool acceptsDrop(const DropItems& items) const override { return items.offers(accepts); }
    void dropTargeted(bool on) const override {
        // Optional, unlike `perform`, which must be set because `performDrop` calls it without a
        // test.
        if (targeted) targeted(on);
    }
    bool performDrop(const DropItems& items, QPointF at) const override { return perform(items, at); }
};

}  // namespace island::ui
