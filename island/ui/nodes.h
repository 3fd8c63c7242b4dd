#pragma once

// The node kinds behind View values. Views make them; Tree lays them out and draws them; the inspector reads
// their fields.

#include <QSvgRenderer>
#include <functional>
#include <map>
#include <optional>

#include "island/ui/node.h"

namespace island::ui {

// ---- leaves --------------------------------------------------------------------------------------------

struct EmptyNode final : Node {
    NodeKind kind() const override { return NodeKind::empty; }
    QSizeF sizeThatFits(Element&, const Proposal&) const override { return {0, 0}; }
};

struct TextNode final : Node {
    AttributedText text;
    size_t hash = 0;

    NodeKind kind() const override { return NodeKind::text; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
    std::shared_ptr<const TextLayout> layout(Element& self, const Proposal& proposal) const;
};

struct ImageNode final : Node {
    QImage image;
    std::shared_ptr<QSvgRenderer> svg;
    bool resizable = false;
    bool templated = false;

    NodeKind kind() const override { return NodeKind::image; }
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
    std::optional<Palette> palette;  // else the foreground colour

    NodeKind kind() const override { return NodeKind::symbol; }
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

    NodeKind kind() const override { return isColor ? NodeKind::color : NodeKind::shape; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void draw(Element& self, Renderer& renderer) const override;
    QPainterPath outline(const QRectF& frame) const;
};

struct SpacerNode final : Node {
    std::optional<double> minLength;
    NodeKind kind() const override { return NodeKind::spacer; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
};

struct CanvasNode final : Node {
    std::function<void(CanvasContext&)> paint;
    NodeKind kind() const override { return NodeKind::canvas; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void draw(Element& self, Renderer& renderer) const override;
};

// ---- containers ----------------------------------------------------------------------------------------

struct StackNode final : Node {
    Axis axis = Axis::vertical;
    Alignment alignment;  // the cross axis's part counts
    double spacing = 8;

    NodeKind kind() const override { return NodeKind::stack; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;

    struct Arrangement {
        QSizeF size;
        std::vector<QSizeF> sizes;
        std::vector<QPointF> offsets;  // from the stack's top leading corner
    };
    Arrangement arrange(Element& self, const Proposal& proposal, bool withOffsets) const;
};

struct ZStackNode final : Node {
    Alignment alignment;
    bool group = false;  // a Group standing where only one view fits

    NodeKind kind() const override { return group ? NodeKind::group : NodeKind::zstack; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

struct ViewThatFitsNode final : Node {
    std::optional<Axis> axis;  // none: both axes
    NodeKind kind() const override { return NodeKind::viewThatFits; }
    void build(Element& self, Tree& tree) const override;
    int choose(Element& self, const Proposal& proposal) const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
};

struct GeometryReaderNode final : Node {
    std::function<View(const GeometryProxy&)> make;
    NodeKind kind() const override { return NodeKind::geometryReader; }
    void build(Element&, Tree&) const override {}
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

struct ComponentNode final : Node {
    std::function<View(Context&)> body;
    NodeKind kind() const override { return NodeKind::component; }
    void build(Element& self, Tree& tree) const override;
};

struct ConditionalNode final : Node {
    bool branch = true;
    NodeKind kind() const override { return NodeKind::conditional; }
};

struct CustomLayoutNode final : Node {
    std::shared_ptr<const Layout> layout;
    NodeKind kind() const override { return NodeKind::customLayout; }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

// ---- layout modifiers ----------------------------------------------------------------------------------

struct PaddingNode final : Node {
    EdgeInsets insets;
    NodeKind kind() const override { return NodeKind::padding; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
};

struct FrameNode final : Node {
    std::optional<double> width, height;
    Alignment alignment;
    NodeKind kind() const override { return NodeKind::frame; }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
};

struct FlexibleFrameNode final : Node {
    Frame limits;
    NodeKind kind() const override { return NodeKind::flexibleFrame; }
    Proposal childProposal(const Proposal& proposal) const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
};

struct FixedSizeNode final : Node {
    bool horizontal = true, vertical = true;
    NodeKind kind() const override { return NodeKind::fixedSize; }
    Proposal childProposal(const Proposal& proposal) const {
        return {horizontal ? std::nullopt : proposal.width, vertical ? std::nullopt : proposal.height};
    }
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

struct LayoutPriorityNode final : Node {
    double priority = 0;
    NodeKind kind() const override { return NodeKind::layoutPriority; }
};

struct AspectRatioNode final : Node {
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;
    NodeKind kind() const override { return NodeKind::aspectRatio; }
    Proposal childProposal(Element& self, const Proposal& proposal) const;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
};

// ---- drawing modifiers ---------------------------------------------------------------------------------

struct TransformNode final : Node {
    enum class Type { offset, scale, rotation } type = Type::offset;
    double x = 0, y = 0;  // offset, or scale factors; rotation in degrees in x
    UnitPoint anchor;
    NodeKind kind() const override {
        return type == Type::offset  ? NodeKind::offset
               : type == Type::scale ? NodeKind::scale
                                     : NodeKind::rotation;
    }
    // The transform of the content in root coordinates, given its frame.
    QTransform transform(const QRectF& frame) const;
    void draw(Element& self, Renderer& renderer) const override;
};

struct OpacityNode final : Node {
    double opacity = 1;
    NodeKind kind() const override { return NodeKind::opacity; }
    void draw(Element& self, Renderer& renderer) const override;
};

// Background or overlay: content[0] is the base, content[1] the secondary view sized to it.
struct SecondaryNode final : Node {
    bool over = false;
    bool isMask = false;
    Alignment alignment;
    NodeKind kind() const override {
        return isMask ? NodeKind::mask : over ? NodeKind::overlay : NodeKind::background;
    }
    void build(Element& self, Tree& tree) const override;
    QSizeF sizeThatFits(Element& self, const Proposal& proposal) const override;
    void place(Element& self, const QRectF& frame) const override;
    double firstBaseline(Element& self, QSizeF size) const override;
    void draw(Element& self, Renderer& renderer) const override;
};

struct ClipNode final : Node {
    Shape shape;
    bool antialiased = true;
    NodeKind kind() const override { return NodeKind::clip; }
    void draw(Element& self, Renderer& renderer) const override;
};

struct ShadowNode final : Node {
    Shadow shadow;
    NodeKind kind() const override { return NodeKind::shadow; }
    void draw(Element& self, Renderer& renderer) const override;
};

struct CompositingGroupNode final : Node {
    NodeKind kind() const override { return NodeKind::compositingGroup; }
    void draw(Element& self, Renderer& renderer) const override;
};

// ---- environment and attributes ------------------------------------------------------------------------

struct EnvironmentNode final : Node {
    std::function<void(Environment&)> change;
    NodeKind kind() const override { return NodeKind::environment; }
    const Environment* childEnvironment(Element& self, Tree& tree) const override;
    const Environment* derive(const Environment& base, Tree& tree) const;
};

struct IdNode final : Node {
    Identity identity{0};
    NodeKind kind() const override { return NodeKind::id; }
};

struct AttributeNode final : Node {
    NodeKind attribute = NodeKind::help;  // help, accessibilityLabel, allowsHitTesting or contentShape
    QString text;
    bool allowed = true;
    Shape shape;
    NodeKind kind() const override { return attribute; }
};

}  // namespace island::ui
