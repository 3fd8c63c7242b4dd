#pragma once

// The island's declarative view layer. A view is an immutable value: a tree of nodes built by small
// functions (stacks, text, shapes...) and modifiers applied in reading order, exactly as they are written:
//
//   ui::Text("Sent")
//       .font(ui::Font::system(13))
//       .padding(ui::Edges::horizontal, 10)
//       .background(ui::Color::black())
//
// A ui::Tree keeps the elements made from a view between passes, keyed by identity, and re-runs, re-lays
// out and redraws only what changed; it draws with QPainter and answers the inspection queries that tests
// use.

#include <QImage>
#include <QObject>
#include <QString>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "island/ui/color.h"
#include "island/ui/environment.h"
#include "island/ui/font.h"
#include "island/ui/geometry.h"
#include "island/ui/shape.h"
#include "island/ui/text_layout.h"

class QPainter;

namespace island::ui {

class Node;
class Context;

// An explicit identity (`.id(...)`, list content): a number or a text.
class Identity {
  public:
    Identity(long long number);                                         // NOLINT(google-explicit-constructor)
    Identity(int number) : Identity(static_cast<long long>(number)) {}  // NOLINT
    Identity(std::string_view text);                                    // NOLINT
    Identity(const char* text) : Identity(std::string_view(text)) {}    // NOLINT
    Identity(const std::string& text) : Identity(std::string_view(text)) {}  // NOLINT
    Identity(const QString& text);                                           // NOLINT
    uint64_t hash() const { return hash_; }
    friend bool operator==(const Identity&, const Identity&) = default;

  private:
    uint64_t hash_;
};

enum class ContentMode { fit, fill };

// Limits of a frame. Only width and height set: a fixed frame. Any min, ideal or max set: a flexible frame
// (with width and height, if also set, as the size proposed to the content).
struct Frame {
    std::optional<double> width{};
    std::optional<double> height{};
    std::optional<double> minWidth{};
    std::optional<double> idealWidth{};
    std::optional<double> maxWidth{};
    std::optional<double> minHeight{};
    std::optional<double> idealHeight{};
    std::optional<double> maxHeight{};
    Alignment alignment = Alignment::center;
};

struct Shadow {
    Color color = Color(0, 0, 0, 0.33);
    double radius = 0;
    double x = 0;
    double y = 0;
};

class View {
  public:
    View();  // draws nothing and takes no room
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    View(const Color& color);              // NOLINT(google-explicit-constructor): a colour fills its frame
    View(const LinearGradient& gradient);  // NOLINT
    View(const Shape& shape);              // NOLINT: a shape fills with the foreground style
    template <ShapeLike T>
    View(const T& shape) : View(Shape(shape)) {}  // NOLINT

    // Layout.
    View padding(double length = 16) const { return padding(Edges::all, length); }
    View padding(Edges edges, double length = 16) const { return padding(EdgeInsets::on(edges, length)); }
    View padding(EdgeInsets insets) const;
    View frame(double width, double height, Alignment alignment = Alignment::center) const;
    View frame(const Frame& frame) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View scaledToFit() const { return aspectRatio(std::nullopt, ContentMode::fit); }
    View scaledToFill() const { return aspectRatio(std::nullopt, ContentMode::fill); }

    // Drawing.
    View offset(double x, double y) const;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center) const {
        return scaleEffect(scale, scale, anchor);
    }
    View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center) const;
    View rotationEffect(double degrees, UnitPoint anchor = UnitPoint::center) const;
    View opacity(double opacity) const;
    View background(View content, Alignment alignment = Alignment::center) const;
    View overlay(View content, Alignment alignment = Alignment::center) const;
    View clipShape(Shape shape, bool antialiased = true) const;
    View clipped(bool antialiased = true) const;
    View mask(View mask, Alignment alignment = Alignment::center) const;
    View shadow(Shadow shadow) const;
    View shadow(Color color, double radius, double x = 0, double y = 0) const {
        return shadow(Shadow{color, radius, x, y});
    }
    // Draws the content as one layer, so opacity and shadows apply to the whole rather than to each part.
    View compositingGroup() const;

    // Environment.
    View foregroundStyle(Style style) const;
    View font(Font font) const;
    View lineLimit(std::optional<int> lines) const;
    View truncationMode(TruncationMode mode) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View disabled(bool disabled = true) const;
    View colorScheme(ColorScheme scheme) const;
    template <EnvironmentKey Key>
    View environment(typename Key::Value value) const {
        return transformEnvironment([value](Environment& env) { env.set<Key>(value); });
    }
    View transformEnvironment(std::function<void(Environment&)> change) const;

    // Identity, interaction and accessibility.
    View id(Identity identity) const;
    View help(QString tooltip) const;
    View accessibilityLabel(QString label) const;
    View allowsHitTesting(bool allowed) const;
    View contentShape(Shape shape) const;

    const std::shared_ptr<const Node>& node() const { return node_; }
    bool isEmpty() const;

  private:
    std::shared_ptr<const Node> node_;
};

// Containers. Spacing absent: the default of 8 points between neighbours.
struct VStackOptions {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing{};
};
struct HStackOptions {
    VerticalAlignment alignment = VerticalAlignment::center;
    std::optional<double> spacing{};
};
View VStack(std::vector<View> children);
View VStack(VStackOptions options, std::vector<View> children);
View HStack(std::vector<View> children);
View HStack(HStackOptions options, std::vector<View> children);
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
// Several views given to the enclosing container as if written there one by one.
View Group(std::vector<View> children);
// The first child whose ideal size fits the proposal along `axes` (both by default), else the last.
View ViewThatFits(std::vector<View> children);
View ViewThatFits(Axis axis, std::vector<View> children);

// Content.
View Text(const QString& text);
View Text(const char* text);
View Text(std::string_view text);
View Text(AttributedText text);
View Spacer(std::optional<double> minLength = std::nullopt);
View EmptyView();

class Image : public View {
  public:
    explicit Image(QImage image);
    static Image svg(const QByteArray& data);
    static Image svgFile(const QString& path);
    // A named symbol, drawn by drawSymbol() in the foreground colour, sized by the font unless resizable.
    static Image systemName(std::string_view name);

    Image resizable() const;
    // Template images draw only their shape, in the foreground style.
    Image templateRendering() const;
    // A symbol in two colours: its inner mark in `primary` and the shape around the mark in `secondary`
    // (a white cross on a dark disc). Symbols without a mark draw in `primary`; bitmaps ignore it.
    Image palette(Color primary, Color secondary) const;

  private:
    explicit Image(std::shared_ptr<const Node> node) : View(std::move(node)) {}
};

// Custom drawing into the view's rectangle, in its own coordinates (origin top left).
struct CanvasContext {
    QPainter& painter;
    QSizeF size;
    const Environment& environment;
    QColor foreground;
};
View Canvas(std::function<void(CanvasContext&)> draw);

struct GeometryProxy {
    QSizeF size;
    QRectF frameInRoot;
};
View GeometryReader(std::function<View(const GeometryProxy&)> content);

// Content that depends on the environment or keeps state of its own; see Context.
View Component(std::function<View(Context&)> body);

// Conditional content with its own identity per branch, so state inside a branch resets when it flips.
View If(bool condition, View then, View otherwise = View());
template <std::invocable F>
View If(bool condition, F then) {
    return condition ? If(true, View(then())) : If(false, View());
}
template <std::invocable F, std::invocable G>
View If(bool condition, F then, G otherwise) {
    return condition ? If(true, View(then())) : If(false, View(), View(otherwise()));
}

// List content: one view per item, identified by `key(item)` so views keep their state when items move.
template <class Range, class KeyFn, class ContentFn>
View ForEach(const Range& items, KeyFn key, ContentFn content) {
    std::vector<View> views;
    for (const auto& item : items) views.push_back(View(content(item)).id(Identity(key(item))));
    return Group(std::move(views));
}
// `count` views identified by their position.
View ForEach(int count, const std::function<View(int)>& content);

// A layout of its own, measuring and placing its subviews.
class LayoutSubview {
  public:
    virtual ~LayoutSubview() = default;
    virtual QSizeF sizeThatFits(const Proposal& proposal) const = 0;
    // Places the subview with its top leading corner at `point` (root coordinates), offered `proposal`.
    virtual void place(QPointF point, const Proposal& proposal) const = 0;
};
using LayoutSubviews = std::vector<LayoutSubview*>;

class Layout {
  public:
    virtual ~Layout() = default;
    virtual QSizeF sizeThatFits(const Proposal& proposal, const LayoutSubviews& subviews) const = 0;
    virtual void placeSubviews(const QRectF& bounds, const Proposal& proposal,
                               const LayoutSubviews& subviews) const = 0;
};
View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children);

// ---- State ---------------------------------------------------------------------------------------------

// Collects the identities whose inputs changed (a state set, an observed signal) until the next pass, and
// tells the owner of the tree that a pass is due. Shared with every State handle so handles that outlive
// the tree stay safe to use.
class Invalidation {
  public:
    void mark(uint64_t identity) {
        dirty_.push_back(identity);
        if (onChange_) onChange_();
    }
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    std::vector<uint64_t> take() { return std::exchange(dirty_, {}); }
    bool pending() const { return !dirty_.empty(); }

  private:
    std::vector<uint64_t> dirty_;
    std::function<void()> onChange_;
};

template <class T>
class State {
  public:
    const T& get() const { return box_->value; }
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }
    // Stores a new value and marks the view that owns the state for the next pass.
    void set(T value) const;

    struct Box {
        explicit Box(T initial) : value(std::move(initial)) {}
        T value;
    };
    State(std::shared_ptr<Box> box, std::shared_ptr<Invalidation> invalidation, uint64_t owner)
        : box_(std::move(box)), invalidation_(std::move(invalidation)), owner_(owner) {}

  private:
    std::shared_ptr<Box> box_;
    std::shared_ptr<Invalidation> invalidation_;
    uint64_t owner_;
};

template <class T>
void State<T>::set(T value) const {
    box_->value = std::move(value);
    if (invalidation_) invalidation_->mark(owner_);
}

// One state slot: the value and the type it was made with.
struct StateSlot {
    const std::type_info* type = nullptr;
    std::shared_ptr<void> value;
};

// A slot read as another type than it was made with: the body's state() calls changed order or type.
void failStateSlot(uint64_t identity, size_t index, const std::type_info& made, const std::type_info& read);

// What a Component's body sees: its environment and its state slots. State lives as long as the
// component's identity stays in the tree; slots are matched by the order of state() calls, like fields.
class Context {
  public:
    const Environment& environment() const { return *environment_; }
    template <EnvironmentKey Key>
    typename Key::Value environment() const {
        return environment_->get<Key>();
    }
    template <class T>
    State<T> state(T initial) {
        size_t index = nextSlot_++;
        StateSlot& slot = slot_(index);
        if (!slot.value) {
            slot.type = &typeid(T);
            slot.value = std::make_shared<typename State<T>::Box>(std::move(initial));
        } else if (*slot.type != typeid(T)) {
            failStateSlot(identity_, index, *slot.type, typeid(T));
        }
        return State<T>(std::static_pointer_cast<typename State<T>::Box>(slot.value), invalidation_,
                        identity_);
    }
    // Runs the body again (alone) whenever `sender` emits `signal`: the body depends on what it read from
    // `sender`. Observations last until the body runs next.
    template <class Sender, class Signal>
    void observe(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, observer_(),
                         [invalidation = invalidation_, id = identity_] { invalidation->mark(id); });
    }
    uint64_t identity() const { return identity_; }
    // A handle that marks this body for another run, for work that finishes later.
    std::function<void()> invalidator() const {
        return [invalidation = invalidation_, id = identity_] { invalidation->mark(id); };
    }

    Context(const Environment* environment, uint64_t identity, std::function<StateSlot&(size_t)> slot,
            std::function<QObject*()> observer, std::shared_ptr<Invalidation> invalidation)
        : environment_(environment),
          identity_(identity),
          slot_(std::move(slot)),
          observer_(std::move(observer)),
          invalidation_(std::move(invalidation)) {}

  private:
    const Environment* environment_;
    uint64_t identity_;
    std::function<StateSlot&(size_t)> slot_;
    std::function<QObject*()> observer_;
    std::shared_ptr<Invalidation> invalidation_;
    size_t nextSlot_ = 0;
};

// ---- Shape helpers that make views ---------------------------------------------------------------------

template <class Derived>
View ShapeMethods<Derived>::fill(Style style, FillStyle options) const {
    return Shape(self()).fill(std::move(style), options);
}
template <class Derived>
View ShapeMethods<Derived>::stroke(Style style, StrokeStyle stroke) const {
    return Shape(self()).stroke(std::move(style), std::move(stroke));
}
template <class Derived>
View ShapeMethods<Derived>::stroke(Style style, double width) const {
    return Shape(self()).stroke(std::move(style), width);
}
template <class Derived>
View ShapeMethods<Derived>::strokeBorder(Style style, StrokeStyle stroke) const {
    return Shape(self()).strokeBorder(std::move(style), std::move(stroke));
}
template <class Derived>
View ShapeMethods<Derived>::strokeBorder(Style style, double width) const {
    return Shape(self()).strokeBorder(std::move(style), width);
}

}  // namespace island::ui
