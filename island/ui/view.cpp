/*
 * Turns calls to view functions and modifiers into a tree of nodes. A modifier makes a new node
 * whose content is the view it was called on, so `a.padding().opacity(0.5)` is an opacity node
 * around a padding node around `a`, and `a` itself is unchanged. Fields are set while the node is
 * held by its mutable pointer; wrapping it in a View makes it shared and const. Environment
 * changes, component bodies and drawing callbacks are stored here, not run. Image modifiers
 * differ: they copy the image's node instead of wrapping it.
 */
#include "island/ui/view.h"

#include <QFile>
#include <QHash>

#include "island/ui/long_text.h"
#include "island/ui/nodes.h"
#include "island/ui/text_bounds.h"

namespace island::ui {
namespace {

// Returns a mutable pointer so that callers can fill in the fields before they wrap the node in a
// View; after that it may be shared and must not change. A child View holds a shared pointer, so
// wrapping a large tree copies one pointer and not the tree.
template <class T>
std::shared_ptr<T> makeNode(std::vector<View> content = {}) {
    auto node = std::make_shared<T>();
    node->content = std::move(content);
    return node;
}

// One shared node serves all default-made views. Being a function-local static, it is built at
// first use, so a View that is itself a static in another file can rely on it whatever the
// initialisation order.
const std::shared_ptr<const Node>& emptyNode() {
    static const std::shared_ptr<const Node> node = std::make_shared<EmptyNode>();
    return node;
}

// Each byte is mixed in by XOR and then a multiply that wraps modulo 2^64, so the order of the
// bytes counts. The `unsigned char` matters: a plain char may be signed, and UTF-8 bytes from 0x80
// up would then be sign-extended and hash differently by platform.
uint64_t hashString(std::string_view text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// `isColor` is true only for views made straight from a Color or a gradient.
// `Rectangle().fill(color)` has the same shape and style but leaves it false, so the node can tell
// the two apart.
View shapeView(const Shape& shape, Style style, ShapeNode::Mode mode, FillStyle fill, StrokeStyle stroke,
               bool isColor = false) {
    auto node = makeNode<ShapeNode>();
    node->shape = shape;
    node->style = std::move(style);
    node->mode = mode;
    node->fillStyle = fill;
    node->strokeStyle = std::move(stroke);
    node->isColor = isColor;
    return View(node);
}

}  // namespace

// ---- Identity ------------------------------------------------------------------------------------------

Identity::Identity(long long number) : hash_(mixIdentity(0x4e, uint64_t(number))) {}
// Numbers and texts are mixed with different first arguments, which keeps 1 and "1" from going in
// alike. Only the resulting hash is kept and compared, so equality of identities is equality of
// hashes.
Identity::Identity(std::string_view text) : hash_(mixIdentity(0x53, hashString(text))) {}
// The string_view points into a temporary std::string. That string lives until the delegated
// constructor has returned, and the constructor keeps only a hash, so no dangling view is left
// behind.
Identity::Identity(const QString& text) : Identity(std::string_view(text.toStdString())) {}

// ---- View ----------------------------------------------------------------------------------------------

View::View() : node_(emptyNode()) {}
// A colour has no size of its own here: it becomes a filled rectangle.
View::View(const Color& color) : View(shapeView(Rectangle(), color, ShapeNode::Mode::fill, {}, {}, true)) {}
View::View(const LinearGradient& gradient)
    : View(shapeView(Rectangle(), gradient, ShapeNode::Mode::fill, {}, {}, true)) {}
View::View(const Shape& shape) : View(shape.fill()) {}

// Looks at the outermost node alone: `View().padding()` is a padding node and so not empty, and
// neither is a Group without children. The node pointer must not be null, which rules out a view
// that has been moved from.
bool View::isEmpty() const {
    return node_->kind() == NodeKind::empty;
}

View View::padding(EdgeInsets insets) const {
    auto node = makeNode<PaddingNode>({*this});
    node->insets = insets;
    return View(node);
}

View View::frame(double width, double height, Alignment alignment) const {
    return frame(Frame{.width = width, .height = height, .alignment = alignment});
}

View View::frame(const Frame& f) const {
    // These test whether a limit is present, not its value, so a `minWidth` of 0 already makes the
    // frame flexible. With only width 100 and height 20 set, all six are absent and the fixed
    // frame below is made.
    bool flexible = f.minWidth || f.idealWidth || f.maxWidth || f.minHeight || f.idealHeight || f.maxHeight;
    if (!flexible) {
        auto node = makeNode<FrameNode>({*this});
        node->width = f.width;
        node->height = f.height;
        node->alignment = f.alignment;
        return View(node);
    }
    auto node = makeNode<FlexibleFrameNode>({*this});
    // The whole Frame is kept, width, height and alignment included, because a flexible frame may
    // carry a fixed size as well.
    node->limits = f;
    return View(node);
}

View View::fixedSize(bool horizontal, bool vertical) const {
    auto node = makeNode<FixedSizeNode>({*this});
    node->horizontal = horizontal;
    node->vertical = vertical;
    return View(node);
}

View View::layoutPriority(double priority) const {
    auto node = makeNode<LayoutPriorityNode>({*this});
    node->priority = priority;
    return View(node);
}

View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    auto node = makeNode<AspectRatioNode>({*this});
    node->ratio = ratio;
    node->mode = mode;
    return View(node);
}

// Offset, scale and rotation share TransformNode, and `type` decides how its numbers read:
// distances here, factors for a scale, and degrees in `x` alone for a rotation. An offset has no
// use for an anchor and leaves it at its default.
View View::offset(double x, double y) const {
    auto node = makeNode<TransformNode>({*this});
    node->type = TransformNode::Type::offset;
    node->x = x;
    node->y = y;
    return View(node);
}

View View::scaleEffect(double x, double y, UnitPoint anchor) const {
    auto node = makeNode<TransformNode>({*this});
    node->type = TransformNode::Type::scale;
    node->x = x;
    node->y = y;
    node->anchor = anchor;
    return View(node);
}

View View::rotationEffect(double degrees, UnitPoint anchor) const {
    auto node = makeNode<TransformNode>({*this});
    node->type = TransformNode::Type::rotation;
    node->x = degrees;
    node->anchor = anchor;
    return View(node);
}

View View::opacity(double opacity) const {
    auto node = makeNode<OpacityNode>({*this});
    node->opacity = opacity;
    return View(node);
}

// Background, overlay and mask share SecondaryNode. The order of the two children is fixed: the
// view itself first, the added one second. With neither `over` nor `isMask` set, the node means a
// background.
View View::background(View content, Alignment alignment) const {
    auto node = makeNode<SecondaryNode>({*this, std::move(content)});
    node->alignment = alignment;
    return View(node);
}

View View::overlay(View content, Alignment alignment) const {
    auto node = makeNode<SecondaryNode>({*this, std::move(content)});
    node->over = true;
    node->alignment = alignment;
    return View(node);
}

View View::mask(View mask, Alignment alignment) const {
    auto node = makeNode<SecondaryNode>({*this, std::move(mask)});
    node->isMask = true;
    node->alignment = alignment;
    return View(node);
}

View View::clipShape(Shape shape, bool antialiased) const {
    auto node = makeNode<ClipNode>({*this});
    node->shape = std::move(shape);
    node->antialiased = antialiased;
    return View(node);
}

View View::clipped(bool antialiased) const {
    return clipShape(Rectangle(), antialiased);
}

View View::shadow(Shadow shadow) const {
    auto node = makeNode<ShadowNode>({*this});
    node->shadow = shadow;
    return View(node);
}

View View::compositingGroup() const {
    return View(makeNode<CompositingGroupNode>({*this}));
}

// `change` runs later, after the modifier call has returned, so the lambdas built on this capture
// their values by copy. It edits the Environment it is given in place; fields it does not touch
// keep what they held.
View View::transformEnvironment(std::function<void(Environment&)> change) const {
    auto node = makeNode<EnvironmentNode>({*this});
    node->change = std::move(change);
    return View(node);
}

// The style is copied into the environment rather than moved, since the stored function may be
// called more than once.
View View::foregroundStyle(Style style) const {
    return transformEnvironment([style = std::move(style)](Environment& env) {
        // A style naming the foreground keeps the inherited one.
        if (!std::holds_alternative<ForegroundStyle>(style)) env.foreground = style;
    });
}
View View::font(Font font) const {
    return transformEnvironment([font](Environment& env) { env.font = font; });
}
// Passing no value is not the same as leaving the modifier out: it overwrites an inherited limit
// with none.
View View::lineLimit(std::optional<int> lines) const {
    return transformEnvironment([lines](Environment& env) { env.lineLimit = lines; });
}
View View::truncationMode(TruncationMode mode) const {
    return transformEnvironment([mode](Environment& env) { env.truncation = mode; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return transformEnvironment([alignment](Environment& env) { env.textAlignment = alignment; });
}
View View::disabled(bool disabled) const {
    // Disabling only adds: a disabled ancestor keeps everything inside it disabled.
    return transformEnvironment([disabled](Environment& env) { env.disabled = env.disabled || disabled; });
}
View View::colorScheme(ColorScheme scheme) const {
    return transformEnvironment([scheme](Environment& env) { env.colorScheme = scheme; });
}

View View::id(Identity identity) const {
    auto node = makeNode<IdNode>({*this});
    node->identity = identity;
    return View(node);
}

namespace {
// One node type serves several modifiers, told apart by `kind`. Each caller fills only the field
// its kind needs and leaves the others at these defaults.
View attribute(const View& content, NodeKind kind, QString text, bool allowed = true, Shape shape = {}) {
    auto node = makeNode<AttributeNode>({content});
    node->attribute = kind;
    node->text = std::move(text);
    node->allowed = allowed;
    node->shape = std::move(shape);
    return View(node);
}
}  // namespace

View View::help(QString tooltip) const {
    return attribute(*this, NodeKind::help, std::move(tooltip));
}
View View::accessibilityLabel(QString label) const {
    return attribute(*this, NodeKind::accessibilityLabel, std::move(label));
}
// The flag travels in the node's `allowed` field, so for this kind `allowed == true` means hidden,
// the reverse of what the name suggests. Code that reads the field must check the kind first.
View View::accessibilityHidden(bool hidden) const {
    return attribute(*this, NodeKind::accessibilityHidden, {}, hidden);
}
View View::allowsHitTesting(bool allowed) const {
    return attribute(*this, NodeKind::allowsHitTesting, {}, allowed);
}
View View::contentShape(Shape shape) const {
    return attribute(*this, NodeKind::contentShape, {}, true, std::move(shape));
}

// ---- Shape views ---------------------------------------------------------------------------------------

View Shape::fill(Style style, FillStyle options) const {
    return shapeView(*this, std::move(style), ShapeNode::Mode::fill, options, {});
}
View Shape::stroke(Style style, StrokeStyle stroke) const {
    return shapeView(*this, std::move(style), ShapeNode::Mode::stroke, {}, std::move(stroke));
}
View Shape::stroke(Style style, double width) const {
    return stroke(std::move(style), StrokeStyle{.width = width});
}
// With no style given, the stroke names the foreground style, so its colour is left to the
// environment and not fixed here.
View Shape::stroke(double width) const {
    return stroke(ForegroundStyle{}, StrokeStyle{.width = width});
}
View Shape::strokeBorder(Style style, StrokeStyle stroke) const {
    return shapeView(*this, std::move(style), ShapeNode::Mode::strokeBorder, {}, std::move(stroke));
}
View Shape::strokeBorder(Style style, double width) const {
    return strokeBorder(std::move(style), StrokeStyle{.width = width});
}

// ---- Containers ----------------------------------------------------------------------------------------

View VStack(std::vector<View> children) {
    return VStack(VStackOptions{}, std::move(children));
}
// Only the alignment across the stack comes from the options; the vertical half is filled with
// `center` because the node stores a full two-way alignment. HStack mirrors this.
View VStack(VStackOptions options, std::vector<View> children) {
    auto node = makeNode<StackNode>(std::move(children));
    node->axis = Axis::vertical;
    node->alignment = {options.alignment, VerticalAlignment::center};
    // Only an absent spacing becomes 8; an explicit 0 stays 0 and packs the children together.
    node->spacing = options.spacing.value_or(8);
    return View(node);
}
View HStack(std::vector<View> children) {
    return HStack(HStackOptions{}, std::move(children));
}
View HStack(HStackOptions options, std::vector<View> children) {
    auto node = makeNode<StackNode>(std::move(children));
    node->axis = Axis::horizontal;
    node->alignment = {HorizontalAlignment::center, options.alignment};
    node->spacing = options.spacing.value_or(8);
    return View(node);
}
View ZStack(std::vector<View> children) {
    return ZStack(Alignment::center, std::move(children));
}
View ZStack(Alignment alignment, std::vector<View> children) {
    auto node = makeNode<ZStackNode>(std::move(children));
    node->alignment = alignment;
    return View(node);
}
// A group borrows ZStackNode, and the `group` flag alone separates it from a real ZStack. Code
// that handles ZStackNode has to check the flag before it layers the children.
View Group(std::vector<View> children) {
    auto node = makeNode<ZStackNode>(std::move(children));
    node->group = true;
    return View(node);
}
View ViewThatFits(std::vector<View> children) {
    return View(makeNode<ViewThatFitsNode>(std::move(children)));
}
View ViewThatFits(Axis axis, std::vector<View> children) {
    auto node = makeNode<ViewThatFitsNode>(std::move(children));
    node->axis = axis;
    return View(node);
}

// ---- Content -------------------------------------------------------------------------------------------

View Text(AttributedText text) {
    return Text(boundText(std::move(text)));
}
namespace {

View textNode(BoundedText text, std::function<void()> onLinesReady = {}) {
    auto node = makeNode<TextNode>();
    node->text = std::move(text.text);
    node->hash = text.hash;
    node->longText = text.longText;
    node->onLinesReady = std::move(onLinesReady);
    return View(node);
}

}  // namespace

// Short text, and long text that is not prepared, becomes a plain node with no callback.
View Text(BoundedText text) {
    if (!text.longText || !isPreparedText(text.text)) return textNode(std::move(text));
    // Its lines are broken on a worker; when they are back the text is made and measured again.
    return Component(std::move(text), [](Context& context, const BoundedText& text) {
        // The node calls the invalidator when its lines are ready, which marks this component's
        // body alone for another run. The bounded text is the component's input, so a parent that
        // runs again with equal text does not run this body.
        return textNode(text, context.invalidator());
    });
}
View Text(const QString& text) {
    return Text(AttributedText(text));
}
View Text(const char* text) {
    return Text(AttributedText(QString::fromUtf8(text)));
}
// The length is passed on because a string_view need not end in a null character.
View Text(std::string_view text) {
    return Text(AttributedText(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

View Spacer(std::optional<double> minLength) {
    auto node = makeNode<SpacerNode>();
    node->minLength = minLength;
    return View(node);
}

View EmptyView() {
    return View();
}

// The base class has to be given a finished node, so the lambda builds it and is called at once,
// inside the initialiser.
Image::Image(QImage image)
    : View([&] {
          auto node = makeNode<ImageNode>();
          node->image = std::move(image);
          return std::shared_ptr<const Node>(node);
      }()) {}

Image Image::decoded(QSize size, std::shared_ptr<const DecodedImage> decoded,
                     std::function<void(QSize pixels)> want) {
    auto node = makeNode<ImageNode>();
    node->decoded = ImageNode::Decoded{size, std::move(decoded), std::move(want)};
    return Image(std::shared_ptr<const Node>(node));
}

Image Image::svg(const QByteArray& data) {
    auto node = makeNode<ImageNode>();
    node->svg = std::make_shared<QSvgRenderer>(data);
    return Image(std::shared_ptr<const Node>(node));
}

// The file is read at once, on the calling thread. One that cannot be opened is treated as empty
// data: the caller still gets an Image and no error.
Image Image::svgFile(const QString& path) {
    QFile file(path);
    return svg(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

// The name is copied into the node, so the caller's text need not outlive the call. It is not
// checked here.
Image Image::systemName(std::string_view name) {
    auto node = makeNode<SymbolNode>();
    node->name = std::string(name);
    return Image(std::shared_ptr<const Node>(node));
}

// Nodes are shared and const, so the flag is set on a copy and other holders of this image see no
// change. The cast in the second half relies on an Image holding either a symbol node or an image
// node, which its constructors and factories ensure; a new kind of image needs its own branch
// here.
Image Image::resizable() const {
    if (node()->kind() == NodeKind::symbol) {
        auto copy = std::make_shared<SymbolNode>(static_cast<const SymbolNode&>(*node()));
        copy->resizable = true;
        return Image(std::shared_ptr<const Node>(copy));
    }
    auto copy = std::make_shared<ImageNode>(static_cast<const ImageNode&>(*node()));
    copy->resizable = true;
    return Image(std::shared_ptr<const Node>(copy));
}

Image Image::templateRendering() const {
    if (node()->kind() != NodeKind::image) return *this;  // symbols always draw in the foreground colour
    auto copy = std::make_shared<ImageNode>(static_cast<const ImageNode&>(*node()));
    copy->templated = true;
    return Image(std::shared_ptr<const Node>(copy));
}

// The copy starts from the current node, so modifiers add up in either order:
// `resizable().palette(a, b)` keeps both settings. Other images come back as they are.
Image Image::palette(Color primary, Color secondary) const {
    if (node()->kind() != NodeKind::symbol) return *this;
    auto copy = std::make_shared<SymbolNode>(static_cast<const SymbolNode&>(*node()));
    copy->palette = SymbolNode::Palette{primary, secondary};
    return Image(std::shared_ptr<const Node>(copy));
}

View Canvas(std::function<void(CanvasContext&)> draw) {
    auto node = makeNode<CanvasNode>();
    node->paint = std::move(draw);
    return View(node);
}

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    auto node = makeNode<GeometryReaderNode>();
    node->make = std::move(content);
    return View(node);
}

View Component(std::function<View(Context&)> body) {
    auto node = makeNode<ComponentNode>();
    node->body = std::move(body);
    return View(node);
}

// `bodyType` can be kept as a plain pointer because type_info objects live as long as the program.
// `equal` casts both inputs to the one type it was made for and throws on another, so it may only
// be given inputs that match it; comparing `bodyType` first tells components of different lambdas
// apart.
View View::componentNode(std::any input, const std::type_info& bodyType,
                         bool (*equal)(const std::any&, const std::any&),
                         std::function<View(Context&)> body) {
    auto node = makeNode<ComponentNode>();
    node->body = std::move(body);
    node->input = std::move(input);
    node->bodyType = &bodyType;
    node->equal = equal;
    return View(node);
}

// Both views are already built when this is called; only the chosen one is kept. `branch` records
// which it was, so two branches with identical content can still be told apart.
View If(bool condition, View then, View otherwise) {
    auto node = makeNode<ConditionalNode>({condition ? std::move(then) : std::move(otherwise)});
    node->branch = condition;
    return View(node);
}

// `content` is called here, for 0 to count - 1, and not stored, so it may refer to locals of the
// caller. No ids are attached, so a view is known by its place: putting an item in front shifts
// the others by one.
View ForEach(int count, const std::function<View(int)>& content) {
    std::vector<View> views;
    // A negative count must be raised to 0 before the cast: -1 as a size_t is the largest value
    // there is, and `reserve` would throw. The loop then runs zero times and the group is empty.
    views.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) views.push_back(content(i));
    return Group(std::move(views));
}

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    auto node = makeNode<CustomLayoutNode>(std::move(children));
    node->layout = std::move(layout);
    return View(node);
}

}  // namespace island::ui
