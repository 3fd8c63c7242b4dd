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

#include <QCoro/QCoroTask>
#include <QCursor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "island/support/cancellation.h"
#include "island/support/clock.h"
#include "island/ui/color.h"
#include "island/ui/environment.h"
#include "island/ui/font.h"
#include "island/ui/geometry.h"
#include "island/ui/image_budget.h"
#include "island/ui/shape.h"
#include "island/ui/text_bounds.h"
#include "island/ui/text_layout.h"
#include "island/ui/transaction.h"
#include "island/ui/transition.h"

class QPainter;

namespace island::ui {

class Node;
class Context;
class Tree;
class Element;
class AnimationDriver;
template <class Value>
class Keyframes;
struct GeometryProxy;
struct Anchor;
struct Accessibility;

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

// A space of matched-geometry identifiers, kept in a view's state: `context.state(Namespace::make())`.
struct Namespace {
    uint64_t id = 0;
    static Namespace make();
    friend bool operator==(const Namespace&, const Namespace&) = default;
};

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

struct MenuItem;
struct WheelEvent;

// What a drag carries: plain texts, or URLs (files from other applications arrive as file URLs).
enum class DropKind { text, urls };
struct DropItems {
    QStringList texts;
    QList<QUrl> urls;
    bool offers(DropKind kind) const { return kind == DropKind::text ? !texts.isEmpty() : !urls.isEmpty(); }
};

// Haptic feedback: Linux desktops have no haptic devices, so asking for it does nothing.
inline void performHapticFeedback() {}

struct TapEvent {
    QPointF location;
    Qt::KeyboardModifiers modifiers;
    // The platform's "command" click: Control on Linux.
    bool isCommandClick() const { return modifiers & Qt::ControlModifier; }
};

struct DragValue {
    QPointF startLocation;
    QPointF location;
    // The modifier keys held when the button went down (Shift extends a text selection).
    Qt::KeyboardModifiers modifiers{};
    QPointF translation() const { return location - startLocation; }
};

// A drag that begins once the pointer moved `minimumDistance` points with the button down (0: at the press).
struct DragGesture {
    double minimumDistance = 10;
    std::function<void(const DragValue&)> onChanged;
    std::function<void(const DragValue&)> onEnded;
};

// A plain-style button: the label as it is, dimmed while pressed or disabled.
View Button(std::function<void()> action, View label);
View Button(const QString& title, std::function<void()> action);
// A title with a named symbol before it.
View Label(const QString& title, std::string_view systemImage);

// A preference key is a type with a `Value`, a `defaultValue()` and a `reduce(value, next)` that folds
// the next view's value into the ones before it.
template <class Key>
concept PreferenceKey = EnvironmentKey<Key> && std::equality_comparable<typename Key::Value> &&
    requires(typename Key::Value& value, typename Key::Value next) {
    Key::reduce(value, std::move(next));
};

template <class Key>
const void* preferenceTag() {
    static const char unique = 0;
    return &unique;
}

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
    // Leaves the view (and what is inside it) out of what assistive technology reads.
    View accessibilityHidden(bool hidden = true) const;
    // What assistive technology reads of the view beyond what it is: a role, a name, states (accessibility.h).
    View accessibility(Accessibility traits) const;
    View allowsHitTesting(bool allowed) const;
    View contentShape(Shape shape) const;

    // Pointer input. Handlers take the pointer's position in the view's own coordinates. The innermost
    // button, tap or drag under the pointer takes a press; disabled ones take nothing.
    View onTapGesture(std::function<void(const TapEvent&)> action) const;
    View onTapGesture(std::function<void()> action) const;
    // True when the pointer enters the view, false when it leaves.
    View onHover(std::function<void(bool)> action) const;
    // The pointer's position while it moves over the view, then none when it leaves.
    View onContinuousHover(std::function<void(std::optional<QPointF>)> action) const;
    View gesture(DragGesture drag) const;
    // Wheel and touchpad scrolling over the view (see scroll.h): the innermost handler under the pointer
    // hears it first; answering false passes it on to the next one out.
    View onWheel(std::function<bool(const WheelEvent&)> action) const;
    // A menu opened by a secondary click on the view, made when it opens.
    View contextMenu(std::function<std::vector<MenuItem>()> items) const;
    // A drag source of plain text: dragging the view (past the platform's start distance) offers `text`.
    View draggable(QString text) const;
    // A drop target for what `accepts` names: `perform` gets the items and where they were dropped (the
    // view's coordinates) and answers whether it took them; `targeted` hears true when a drag that offers
    // such items enters the view and false when it leaves or drops.
    View dropDestination(DropKind accepts, std::function<bool(const DropItems&, QPointF)> perform,
                         std::function<void(bool)> targeted = {}) const;
    // The pointer's shape over the view.
    View cursor(Qt::CursorShape shape) const;
    View cursor(const QImage& image, QPointF hotSpot) const;

    // Lifecycle, run after the pass in which the view joins or leaves the tree.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // Runs `action(old, new)` after a pass in which `value` differs from the one before; never for the
    // first value.
    template <std::equality_comparable T>
    View onChange(T value, std::function<void(const T&, const T&)> action) const;
    // Starts `work` (on the next turn of the event loop) when the view appears and again whenever `id`
    // changes; the running work is cancelled when `id` changes and when the view leaves.
    View task(Identity id, std::function<QCoro::Task<>(Cancellation)> work) const;
    View task(std::function<QCoro::Task<>(Cancellation)> work) const {
        return task(Identity(0), std::move(work));
    }
    // Runs `action` with the view's laid-out size after the first pass and whenever it changes.
    View onSizeChange(std::function<void(QSizeF)> action) const;

    // Preferences: values that flow from views up to an ancestor that reads them.
    template <PreferenceKey Key>
    View preference(typename Key::Value value) const;
    // A preference made from this view's bounds once it is laid out.
    template <PreferenceKey Key>
    View anchorPreference(std::function<typename Key::Value(const Anchor&)> make) const;
    // Runs `action` with the combined value of the views inside, after the first pass and on each change.
    template <PreferenceKey Key>
    View onPreferenceChange(std::function<void(const typename Key::Value&)> action) const;
    // An overlay made from the combined value of the views inside, once they are laid out (anchors
    // resolve through the proxy).
    template <PreferenceKey Key>
    View overlayPreferenceValue(
        std::function<View(const typename Key::Value&, const GeometryProxy&)> content) const;

    // Animation. Changes inside the view animate with `animation` (none: at once) in the passes where
    // `value` changed, unless the change came in a transaction with animations disabled.
    template <std::equality_comparable T>
    View animation(std::optional<Animation> animation, T value) const;
    // How the view comes and goes when it is inserted or removed inside an animation.
    View transition(Transition transition) const;
    // When this view appears inside an animation as another with the same `id` in `space` goes (or went
    // in the pass before), it flies and resizes from that view's frame into its own. Not a source, it is drawn
    // in the frame of the source with the same `id` while one is on screen.
    View matchedGeometryEffect(Identity id, Namespace space, bool isSource = true) const;

    // Plays `keyframes` (made from the value at that instant) each time `trigger` changes, drawing
    // `content(this view, value)` with the value of each frame; `initial` until the first play. Defined in
    // keyframe_animator.h.
    template <class Value, std::equality_comparable Trigger>
    View keyframeAnimator(
        Value initial, Trigger trigger, std::function<View(View, const std::type_identity_t<Value>&)> content,
        std::function<Keyframes<std::type_identity_t<Value>>(const std::type_identity_t<Value>&)> keyframes)
        const;

    // Geometry.
    // Names this view's frame so GeometryProxy::frameIn can measure against it.
    View coordinateSpace(std::string name) const;
    // Takes the whole size offered and centres the content at `(x, y)` in it.
    View position(double x, double y) const;

    const std::shared_ptr<const Node>& node() const { return node_; }
    bool isEmpty() const;

    // For the templates above.
    View animationNode(std::optional<Animation> animation, std::any value,
                       std::function<bool(const std::any&, const std::any&)> equal) const;
    static View componentNode(std::any input, const std::type_info& bodyType,
                              bool (*equal)(const std::any&, const std::any&),
                              std::function<View(Context&)> body);
    View changeNode(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                    std::function<void(const std::any&, const std::any&)> action) const;
    View preferenceNode(const void* key, std::function<std::any(const Anchor*)> value) const;
    View preferenceReader(const void* key, std::function<std::any()> initial,
                          std::function<void(std::any&, std::any)> reduce,
                          std::function<bool(const std::any&, const std::any&)> equal,
                          std::function<void(const std::any&)> action,
                          std::function<View(const std::any&, const GeometryProxy&)> overlay) const;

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
// A text bounded ahead (`boundText`, text_bounds.h), taken as it is.
View Text(BoundedText text);
View Spacer(std::optional<double> minLength = std::nullopt);
View EmptyView();

class Image : public View {
  public:
    explicit Image(QImage image);
    // A remote picture of `size` pixels, drawn from `decoded` (none yet, or let go by its budget) stretched
    // to its frame; `want` hears, from the drawing, the pixels it should have when `decoded` does not serve
    // the size it is drawn at.
    static Image decoded(QSize size, std::shared_ptr<const DecodedImage> decoded,
                         std::function<void(QSize pixels)> want);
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

// A view's bounds as they are on screen (root coordinates, through the offsets, scales, rotations and scrolls
// around it), kept until a GeometryProxy resolves them in its own.
struct Anchor {
    QRectF rootFrame;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

struct GeometryProxy {
    QSizeF size;
    QRectF frameInRoot;  // where it is on screen, through the transforms and scrolls around it
    const Element* element = nullptr;

    // The proxy's frame in the coordinate space an ancestor named (its own frame's top left is the
    // origin); in root coordinates when no ancestor has that name.
    QRectF frameIn(std::string_view space) const;
    // An anchor's rectangle in the proxy's own coordinates (the transforms around the proxy undone).
    QRectF operator[](const Anchor& anchor) const;
};

View GeometryReader(std::function<View(const GeometryProxy&)> content);

// Content that depends on the environment or keeps state of its own; see Context. Its body runs again
// whenever its parent runs again; the form with inputs below runs only when they changed.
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
        transaction_.noteCurrent();
        if (onChange_) onChange_();
    }
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // Tells the owner a pass is due without marking a body (something only needs drawing again).
    void poke() {
        if (onChange_) onChange_();
    }
    std::vector<uint64_t> take() { return std::exchange(dirty_, {}); }
    bool pending() const { return !dirty_.empty(); }
    // The transactions of the changes since the last pass; a change that reaches the tree another way (a
    // new root view) notes its own.
    PendingTransaction& transaction() { return transaction_; }

  private:
    std::vector<uint64_t> dirty_;
    PendingTransaction transaction_;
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

// A value owned elsewhere (a state, a model field) that a view reads and writes back: a toggle's `isOn`, a
// text field's text. Writing through it updates the owner, which marks whoever read it for the next pass.
template <class T>
class Binding {
  public:
    Binding(std::function<T()> get, std::function<void(T)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    // A binding whose writes go nowhere, for previews and fixed content.
    static Binding constant(T value) {
        return Binding([value] { return value; }, [](T) {});
    }
    T get() const { return get_(); }
    T operator*() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

  private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

// Context menu items. A picker shows inline: its options as checkable items, the selected one checked.
struct MenuButton {
    QString title;
    std::function<void()> action;
};
struct MenuToggle {
    QString title;
    Binding<bool> isOn;
};
struct MenuPicker {
    QString title;
    std::vector<QString> options;
    Binding<int> selection;  // the index of the chosen option
};
struct MenuDivider {};
struct MenuItem : std::variant<MenuButton, MenuToggle, MenuPicker, MenuDivider> {
    using variant::variant;
};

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
        StateSlot& slot = this->slot(index);
        if (!slot.value) {
            slot.type = &typeid(T);
            slot.value = std::make_shared<typename State<T>::Box>(std::move(initial));
        } else if (*slot.type != typeid(T)) {
            failStateSlot(identity_, index, *slot.type, typeid(T));
        }
        return State<T>(std::static_pointer_cast<typename State<T>::Box>(slot.value), invalidation(),
                        identity_);
    }
    // A binding to a new or existing state slot.
    template <class T>
    Binding<T> binding(T initial) {
        State<T> state = this->state(std::move(initial));
        return Binding<T>([state] { return *state; }, [state](T value) { state.set(std::move(value)); });
    }
    // Runs the body again (alone) whenever `sender` emits `signal`: the body depends on what it read from
    // `sender`. Observations last until the body runs next.
    template <class Sender, class Signal>
    void observe(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, observer(),
                         [invalidation = invalidation(), id = identity_] { invalidation->mark(id); });
    }
    uint64_t identity() const { return identity_; }
    // A handle that marks this body for another run, for work that finishes later.
    std::function<void()> invalidator() const;
    // The time now, on the tree's clock.
    WallTime now() const;
    // The tree's clock, for work that waits.
    Clock& clock() const;
    // Runs the body again at `time` (once; a later call replaces the earlier one, none cancels it).
    void runAgainAt(std::optional<WallTime> time);
    // The driver of the tree's animations, for values a body animates itself.
    AnimationDriver& animationDriver() const;

    Context(Tree& tree, const Environment* environment, uint64_t identity)
        : tree_(tree), environment_(environment), identity_(identity) {}

  private:
    StateSlot& slot(size_t index);
    QObject* observer();
    const std::shared_ptr<Invalidation>& invalidation() const;

    Tree& tree_;
    const Environment* environment_;
    uint64_t identity_;
    size_t nextSlot_ = 0;
};

// Runs `action` on a later turn of the event loop, after the current pass and whatever else is queued.
void deferToNextTurn(std::function<void()> action);

// When a TimelineView's content runs again: on every frame of an animation (no more often than
// `minimumInterval`, never while paused), or every `interval` from `start` (a clock's seconds).
struct TimelineSchedule {
    static TimelineSchedule animation(Duration minimumInterval = Duration(16), bool paused = false) {
        return {Kind::animation, minimumInterval, {}, paused};
    }
    static TimelineSchedule periodic(WallTime start, Duration interval) {
        return {Kind::periodic, interval, start, false};
    }
    static TimelineSchedule everySecond() { return periodic(WallTime(), std::chrono::seconds(1)); }
    // The first time after `now` at which the content runs again; none while paused.
    std::optional<WallTime> next(WallTime now) const;

    enum class Kind { animation, periodic } kind = Kind::animation;
    Duration interval{16};
    WallTime start{};
    bool paused = false;
};

struct TimelineContext {
    WallTime date;
};

// Content that changes with time: it runs again on the schedule, alone, so only what it covers is drawn
// again.
View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content);

// Drawing that changes with time alone (a turning ring, a sweeping band), for content whose layout does not:
// `draw` gets the date of the schedule's last tick and runs again on each tick for this canvas's rectangle
// alone, with no body run again and nothing laid out. The first tick is the pass that shows it; while the
// schedule is paused the drawing keeps its last date.
View TimelineCanvas(TimelineSchedule schedule, std::function<void(CanvasContext&, WallTime)> draw);
// The same, for drawing that changes from tick to tick in part of its rectangle alone (a band sweeping over
// a still field): `changed(size, from, to)` answers the part (the canvas's coordinates) outside which the
// drawing for `to` is the very same as for `from`; a tick draws that part alone, and nothing when it is empty.
View TimelineCanvas(TimelineSchedule schedule, std::function<void(CanvasContext&, WallTime)> draw,
                    std::function<QRectF(QSizeF, WallTime, WallTime)> changed);

// A component whose body reads `input` (besides its state and environment): when its parent runs again
// and makes it with an input equal to the last one, at the same place, it keeps its subtree and its body
// does not run. Pass the body as a lambda: components made by different lambdas are never equal.
template <std::equality_comparable Input, class Body>
requires std::is_invocable_v<const Body&, Context&, const Input&> View Component(Input input, Body body) {
    auto shared = std::make_shared<const Input>(std::move(input));
    return View::componentNode(
        std::any(shared), typeid(Body),
        [](const std::any& a, const std::any& b) {
            using Held = std::shared_ptr<const Input>;
            return *std::any_cast<const Held&>(a) == *std::any_cast<const Held&>(b);
        },
        [shared, body = std::move(body)](Context& context) { return View(body(context, *shared)); });
}

// ---- Modifier templates --------------------------------------------------------------------------------

template <std::equality_comparable T>
View View::onChange(T value, std::function<void(const T&, const T&)> action) const {
    return changeNode(
        std::any(std::move(value)),
        [](const std::any& a, const std::any& b) {
            return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
        },
        [action = std::move(action)](const std::any& before, const std::any& now) {
            action(std::any_cast<const T&>(before), std::any_cast<const T&>(now));
        });
}

template <std::equality_comparable T>
View View::animation(std::optional<Animation> animation, T value) const {
    return animationNode(animation, std::any(std::move(value)), [](const std::any& a, const std::any& b) {
        return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
    });
}

template <PreferenceKey Key>
View View::preference(typename Key::Value value) const {
    return preferenceNode(preferenceTag<Key>(),
                          [value = std::move(value)](const Anchor*) { return std::any(value); });
}

template <PreferenceKey Key>
View View::anchorPreference(std::function<typename Key::Value(const Anchor&)> make) const {
    return preferenceNode(preferenceTag<Key>(),
                          [make = std::move(make)](const Anchor* anchor) { return std::any(make(*anchor)); });
}

namespace detail {
template <PreferenceKey Key>
auto preferenceFunctions() {
    using Value = typename Key::Value;
    return std::make_tuple([] { return std::any(Value(Key::defaultValue())); },
                           [](std::any& value, std::any next) {
                               Key::reduce(std::any_cast<Value&>(value),
                                           std::any_cast<Value&&>(std::move(next)));
                           },
                           [](const std::any& a, const std::any& b) {
                               return std::any_cast<const Value&>(a) == std::any_cast<const Value&>(b);
                           });
}
}  // namespace detail

template <PreferenceKey Key>
View View::onPreferenceChange(std::function<void(const typename Key::Value&)> action) const {
    auto [initial, reduce, equal] = detail::preferenceFunctions<Key>();
    return preferenceReader(preferenceTag<Key>(), initial, reduce, equal,
                            [action = std::move(action)](const std::any& value) {
                                action(std::any_cast<const typename Key::Value&>(value));
                            },
                            {});
}

template <PreferenceKey Key>
View View::overlayPreferenceValue(
    std::function<View(const typename Key::Value&, const GeometryProxy&)> content) const {
    auto [initial, reduce, equal] = detail::preferenceFunctions<Key>();
    return preferenceReader(
        preferenceTag<Key>(), initial, reduce, equal, {},
        [content = std::move(content)](const std::any& value, const GeometryProxy& proxy) {
            return content(std::any_cast<const typename Key::Value&>(value), proxy);
        });
}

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
