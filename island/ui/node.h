#pragma once

// Internals of the view layer: the node kinds behind View values and the elements a Tree makes of them.

#include <QCursor>
#include <QPainter>
#include <QTransform>
#include <array>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>

#include "island/ui/animation.h"
#include "island/ui/view.h"

namespace island::ui {

class Element;
class Tree;
struct Renderer;
struct InspectScope;
struct Press;
class PressSink;

// Whether a subtree, drawn as it stands by `renderer` with the painter's transform at `transform` and full
// opacity, paints every pixel of `deviceRect` (device pixels) opaque.
struct CoverQuery {
    QTransform transform;
    QRect deviceRect;
    const Renderer& renderer;
};

enum class NodeKind {
    empty,
    text,
    image,
    symbol,
    shape,
    color,
    gradient,
    spacer,
    canvas,
    timelineCanvas,
    stack,
    zstack,
    group,
    viewThatFits,
    geometryReader,
    component,
    conditional,
    customLayout,
    padding,
    frame,
    flexibleFrame,
    fixedSize,
    layoutPriority,
    aspectRatio,
    offset,
    scale,
    rotation,
    opacity,
    background,
    overlay,
    clip,
    mask,
    shadow,
    compositingGroup,
    environment,
    id,
    help,
    accessibilityLabel,
    allowsHitTesting,
    contentShape,
    accessibilityHidden,
    lifecycle,
    change,
    task,
    sizeReader,
    preference,
    preferenceReader,
    coordinateSpace,
    position,
    button,
    tap,
    hover,
    drag,
    cursor,
    contextMenu,
    dragSource,
    dropDestination,
    textField,
    wheel,
    scrollView,
    scrollViewReader,
    animation,
    transition,
    matchedGeometry,
    accessibility,
    visibility,
};

using EnvironmentRef = std::shared_ptr<const Environment>;

// The part a node plays when a screen reader reads the tree (`accessibility.cpp`): most are read through,
// their shown children read in their place.
enum class AccessiblePart : uint8_t {
    none,
    tooltip,     // gives the controls inside its text as their tooltip
    label,       // an accessibility label: names the control inside, else is a label or image of its own
    declared,    // `View::accessibility`: a role and states declared for what it holds
    button,      // a control pressed as a whole
    tap,         // a control when it shows something to name it by
    field,       // a text field or selectable text
    text,        // words shown
    symbol,      // a symbol, which a control without words is named by the meaning of
    scrollPane,  // a pane around what scrolls
};

class Node {
  public:
    virtual ~Node() = default;
    virtual NodeKind kind() const = 0;

    // Makes the element's children (most nodes: their content views).
    virtual void build(Element& self, Tree& tree) const;
    virtual QSizeF sizeThatFits(Element& self, const Proposal& proposal) const;
    // Records `frame` (root coordinates) and places the children inside it.
    virtual void place(Element& self, const QRectF& frame) const;
    // Distance from the top of a view of `size` to its first text baseline; the bottom when it has no text.
    virtual double firstBaseline(Element& self, QSizeF size) const;
    virtual void draw(Element& self, Renderer& renderer) const;
    // The environment the children see.
    virtual EnvironmentRef childEnvironment(Element& self, Tree& tree) const;
    // False for wrappers that take their one child's size and place it in their own frame unchanged
    // (identity, attributes, environment, drawing effects...): layout looks through them for the child's
    // priority, for spacers and for the stack a spacer stands in.
    virtual bool affectsLayout() const { return true; }
    // In a stack: the priority it sets on the view it wraps (none: it sets none), and whether it is a spacer,
    // which a stack sizes after the views beside it.
    virtual std::optional<double> layoutPriority() const { return std::nullopt; }
    virtual bool isSpacer() const { return false; }
    // False for nodes that draw nothing but their children, as they are (stacks, frames, backgrounds...):
    // when such a node changes, only the children that changed or moved need drawing again.
    virtual bool drawsItself() const { return true; }
    // Whether, in the same place, it draws exactly what `previous` (the node its element had before) drew:
    // then making its element again damages nothing by itself.
    virtual bool drawsLike(const Node& previous) const {
        (void)previous;
        return false;
    }
    // Whether, drawn as `query` asks, it paints every pixel of the query's rectangle opaque at some point, so
    // that nothing drawn under it shows there (a solid fill around the rectangle, or a wrapper of one). What
    // it draws there afterwards is not its answer's concern: whoever relies on it looks at the pixels. A
    // wrong yes shows what lay under it (a stale shadow), so anything that cannot tell answers no.
    virtual bool coversOpaque(const Element& self, const CoverQuery& query) const {
        (void)self;
        (void)query;
        return false;
    }
    // How far its drawing may reach past its frame (shadows, strokes on the edge).
    virtual double drawingMargin() const { return 0; }
    // Where, in layout coordinates, it may draw or take a pointer: its frame grown by the margin, and what a
    // shape reaching past its frame covers (a drop hanging below a pill, a hit area larger than the view).
    // Damage, layers and the hit walk's culling all follow it.
    virtual QRectF reach(const Element& self) const;
    // Whether nothing inside is drawn outside its frame (a scroll view): what it covers is its frame alone.
    virtual bool clipsToFrame() const { return false; }
    // Whether it places its children by their sizes alone: then, kept with children made again that answer
    // every size asked before as they did, its layout holds and only those children are placed again.
    // False for nodes that place from more than sizes (an overlay made from preferences, text baselines).
    virtual bool placesBySizes() const { return true; }
    // Whether it is the same view as `previous` (a node the element had before) by value: a component
    // whose inputs equal the last ones keeps its subtree.
    virtual bool sameAs(const Node& previous) const {
        (void)previous;
        return false;
    }
    // Nodes with effects hear after each pass that made or moved their element (`appeared`: its identity
    // is new to the tree), and when their element leaves the tree.
    virtual bool hasEffects() const { return false; }
    // Whether a leaf takes a pointer at `point` (layout coordinates) by what it draws there.
    virtual bool takesHit(const Element& self, QPointF point) const;
    // The pointer's shape over `point` (layout coordinates), for leaves whose shape changes across them
    // (text with links); none leaves it to the views around.
    virtual std::optional<QCursor> cursorAt(const Element& self, QPointF point) const;
    // A middle click at `point` (layout coordinates); answers whether the leaf took it.
    virtual bool middleClick(Element& self, QPointF point) const;
    // What an element made again for this node keeps of the one it replaces (a scroll view its offset).
    virtual void carryOver(Element& made, const Element& old) const {
        (void)made;
        (void)old;
    }
    // What the pointer asks of a view under it: its tooltip, its context menu's items (made now), whether it
    // follows the pointer over it (`pointerOver` each move, `entering` the first, with the point in its own
    // coordinates; `pointerLeft` once it left), and, as a drop destination, whether it takes what a drag
    // offers, that a drag now targets it or no longer, and the drop (`at` in its own coordinates; answers
    // whether it took the items).
    virtual std::optional<QString> tooltip() const { return std::nullopt; }
    virtual std::optional<std::vector<MenuItem>> contextMenu() const { return std::nullopt; }
    virtual bool followsPointer() const { return false; }
    virtual void pointerOver(bool, QPointF) const {}
    virtual void pointerLeft() const {}
    virtual bool acceptsDrop(const DropItems&) const { return false; }
    virtual void dropTargeted(bool) const {}
    virtual bool performDrop(const DropItems&, QPointF) const { return false; }
    virtual void afterPass(Element& self, Tree& tree, bool appeared) const;
    virtual void removed(Element& self, Tree& tree) const;

    // ---- What a screen reader makes of it (`accessibility.cpp`) ----
    virtual AccessiblePart accessiblePart() const { return AccessiblePart::none; }
    // The words it shows or gives (a text's, a label's, a tooltip's, a symbol's name).
    virtual QString accessibleText() const { return {}; }
    // Whether it and what is inside are left out of what is read (hidden, fully transparent).
    virtual bool hiddenFromReading() const { return false; }
    // Its children as they are read: what lies behind first, as drawing puts them, leaving out what is not
    // shown (a ViewThatFits' unchosen children, a mask's shape).
    virtual void eachShownChild(const Element& self, const std::function<void(const Element&)>& visit) const;
    // Presses it as an assistive technology or the keyboard does; false when it is no control.
    virtual bool pressAccessibly(Element& self) const {
        (void)self;
        return false;
    }

    // ---- What the tree's walks ask of each kind (drawing, hit testing, inspection) ----
    // The transform its children are drawn with inside `outer`: `outer` itself, unless it moves them (an
    // offset, scale or rotation, a scroll view's offset, a transition's or matched geometry's effect).
    virtual QTransform childTransform(const Element& self, const QTransform& outer) const {
        (void)self;
        return outer;
    }
    // Whether its children are drawn with a transform of their own: the nodes that override childTransform.
    virtual bool movesContent() const { return false; }
    // Whether an animation shows it moved from where `settled`, the node it animates towards, puts it.
    virtual bool shownMovedFrom(const Node& settled) const {
        (void)settled;
        return false;
    }
    // The children that are part of it as laid out: all of them but for a node that picks among them (a
    // ViewThatFits' chosen one).
    virtual std::span<Element* const> presentChildren(const Element& self) const;
    // Its children in drawing order, what lies behind first.
    virtual std::vector<Element*> drawingOrder(const Element& self) const;
    // Its children from the topmost down, as the pointer meets them.
    virtual std::vector<Element*> hitOrder(const Element& self) const;
    // Lets a pointer at `point` (layout coordinates) through to its children, bringing `point` and `lag`
    // (how far the rectangles below lag behind the scrolls around them) into theirs; false where nothing
    // inside may take it (hit testing off, clipped away, fully transparent).
    virtual bool passesHit(const Element& self, QPointF& point, QPointF& lag) const {
        (void)self;
        (void)point;
        (void)lag;
        return true;
    }
    // Whether a press starts on it (buttons, taps, drags, drag sources), so the pointer makes it the pressed
    // handler; then what it does as the press begins, as the pointer moves while held (`inside`: whether the
    // pointer is over it; answers false when the press ends there, the pointer taken by something else) and
    // as it ends (`over`: where the release is in its own coordinates, none when not over it). `Press` and
    // what a node may ask of the pointer are `press.h`'s.
    virtual bool handlesPress() const { return false; }
    virtual void pressBegan(Element&, Press&, PressSink&) const {}
    virtual bool pressMoved(Element& self, Press& press, QPointF point, bool inside, PressSink& sink) const;
    virtual void pressEnded(Element&, const Press&, QPointF, std::optional<QPointF>,
                            Qt::KeyboardModifiers) const {}
    // What it tells inspection about the views inside it (a tooltip, a label, an opacity: inspect.h).
    virtual void inspectInto(const Element& self, InspectScope& scope) const {
        (void)self;
        (void)scope;
    }

    // The numbers of its drawing that move when a change of the node is animated (an opacity, an offset, a
    // fill colour, a shape's data); none when it has none. withAnimatableData makes a copy drawn at `data`.
    virtual std::optional<AnimationVector> animatableData(const Element&) const { return std::nullopt; }
    virtual std::shared_ptr<const Node> withAnimatableData(const AnimationVector&) const { return nullptr; }
    // Whether its data can move from that of `before`, a node of the same kind (a fill moves from a fill
    // of the same shape, not from a gradient).
    virtual bool animatesFrom(const Node&) const { return true; }

    // Content views of wrappers and containers.
    std::vector<View> content;
};

// One node at one place in a laid-out tree. Elements live from pass to pass while their identity stays
// and their node and environment do not change.
class Element {
  public:
    std::shared_ptr<const Node> node;
    Tree* tree = nullptr;
    Element* parent = nullptr;
    std::vector<Element*> children;
    EnvironmentRef environment;
    uint64_t identity = 0;
    std::optional<Axis> stackAxis;  // set on direct children of stacks (spacers read it)
    // Components whose bodies were made part of this element's children (in a stack, a group...).
    std::vector<uint64_t> components;

    // Where it is drawn: the frame layout gave it (`layoutFrame`) or, while that change animates, where the
    // animation has got to. Both in root coordinates.
    QRectF frame;
    QRectF layoutFrame;
    bool placed = false;
    // The node it was made from, when `node` is a copy drawn part way through an animation of its data.
    std::shared_ptr<const Node> model;
    const std::shared_ptr<const Node>& source() const { return model ? model : node; }
    uint64_t parentIdentity = 0;
    // Views removed from below it that still draw while their removal transition plays.
    std::vector<Element*> leaving;
    // Set on such a view whose container went with it: what the ancestors that went (an offset, a scroll)
    // did to it as they last drew it, so it keeps being drawn where it was seen.
    std::unique_ptr<QTransform> hung;

    // Where the last pass drew it, in root coordinates after ancestors' transforms: itself, and with every
    // descendant. Damage is worked out from their changes.
    QRectF drawn;
    QRectF covered;
    // Set when its children's covers run in order along this axis (each starts and ends no earlier than the
    // one before, as a stack's rows do): drawing finds those in the damage by bisection.
    std::optional<Axis> coversInOrder;

    // Node-specific results of the last layout.
    std::shared_ptr<const TextLayout> text;
    int chosen = -1;        // ViewThatFits
    QPointF contentOffset;  // ScrollView: how far its content is scrolled
    // ScrollView: how far (root coordinates) its content moved on screen since its descendants' `drawn` and
    // `covered` were last worked out. A scroll only adds to it, so its cost does not grow with the content;
    // readers of a descendant's rectangles add the lag of every scroll view above it, and the next pass
    // moves the rectangles and clears it.
    QPointF contentLag;
    // The sum of `contentLag` over the ancestors: add it to `drawn` or `covered` for where it is on screen.
    QPointF lagAbove() const;

    QSizeF sizeThatFits(const Proposal& proposal);
    // Places it in `frame`; an element kept from the last pass at the same frame is already in place.
    void place(const QRectF& frame);
    double firstBaseline(QSizeF size) { return node->firstBaseline(*this, size); }
    NodeKind kind() const { return node->kind(); }
    // The tree's stamp when something inside it (itself included) was last made, refreshed, moved, animated
    // or drawn again as an element; equal stamps mean nothing inside changed between them.
    uint64_t changedInside() const { return changedAt_; }
    template <class T>
    const T& as() const {
        return static_cast<const T&>(*node);
    }
    // The first element inside it that takes part in layout (itself unless it is a layout-neutral wrapper).
    const Element& layoutContent() const;

    // What the pass knows of it from before: where it was drawn and what it was drawn as (set only in the
    // pass that laid it out again).
    std::optional<QRectF> previousFrame;
    std::shared_ptr<const Node> previousNode;
    bool laidOut = false;  // placed by this pass's layout
    bool isAppearing() const { return appeared_; }

  private:
    friend class Tree;
    struct Measured {
        Proposal proposal;
        QSizeF size;
    };
    // The sizes it answered, and whether an answer was ever dropped to make room (then they are not all
    // known).
    struct Answers {
        std::array<Measured, 4> measured;
        int count = 0;
        bool lost = false;
    };
    // What a pass knows of the element this one replaced, when its parent was kept: whether it answers
    // as that one did, and where that one was laid out.
    struct Prior {
        Answers answers;
        QRectF layoutFrame;
        bool placed = false;
    };
    enum class Sizes : uint8_t { unknown, same, changed };
    Answers answers_;
    int measuredNext_ = 0;

    // Bookkeeping of the pass that made, kept or refreshed it.
    uint64_t pass_ = 0;       // the last pass that took it into the tree (made, kept or refreshed it)
    bool listed_ = false;     // in the tree's list of elements whose bookkeeping the pass resets
    bool appeared_ = false;   // its identity is new to the tree
    bool pending_ = false;    // waits for its afterPass
    bool kept_ = false;       // taken whole from the last pass
    bool keptWhole_ = false;  // the last pass that took it took it whole (kept after the pass, unlike kept_)
    bool stale_ = false;      // something inside changed: refresh it (bodies not dirty are not re-run)
    bool rebuild_ = false;    // a body it holds runs again: make it again
    bool refreshed_ = false;  // kept in place with some children made again (`changed_`)
    bool sameNode_ = false;   // made again from the same node and environment as the element it replaced
    bool settledAll_ = true;  // every child was settled this pass, not only `changed_`
    Sizes sizes_ = Sizes::unknown;         // refreshed: whether it still answers every size as before
    std::vector<Element*> staleChildren_;  // children marked stale since the last pass
    std::vector<Element*> changed_;        // refreshed: the children this pass made again or refreshed
    std::unique_ptr<Prior> prior_;
    // For nodes that move their content (offsets, scales, scroll views...): the transform their children
    // were last settled with, so unchanged children that did not move keep their rectangles.
    std::unique_ptr<QTransform> lastInner_;
    QRectF previousCovered_;
    QRectF previousDrawn_;
    double spread_ = 0;  // how far a change inside spreads through the shadows around it
    // The tree's stamp when something inside it (itself included) was last made, refreshed, animated or
    // drawn again.
    uint64_t changedAt_ = 0;
};

// Per-identity records that outlive a pass: the state slots and last body of components, and whatever
// else views keep by identity (hover, focus, tasks, scroll offsets). Entries whose identity left the tree
// are dropped after each pass, which destroys their records (a record's destructor does its cleanup, such
// as cancelling a task).
class StateStore {
  public:
    struct Body {
        std::shared_ptr<const Node> component;
        EnvironmentRef environment;
        View body;
        Element* host = nullptr;  // the element whose children the body became
    };
    struct Entry {
        std::vector<StateSlot> stateSlots;
        std::optional<Body> body;
        std::unique_ptr<QObject> observer;
        std::unordered_map<const void*, std::shared_ptr<void>> records;
    };

    StateStore() : invalidation_(std::make_shared<Invalidation>()) {}
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;
    ~StateStore();

    Entry& entry(uint64_t identity) { return entries_[identity]; }
    Entry* find(uint64_t identity);
    StateSlot& slot(uint64_t identity, size_t index);
    // The record of type T kept for `identity`, made with T's default constructor on first use.
    template <class T>
    T& record(uint64_t identity) {
        auto& value = entries_[identity].records[tagOf<T>()];
        if (!value) value = std::make_shared<T>();
        return *static_cast<T*>(value.get());
    }
    // The record of type T kept for `identity`, if one was made.
    template <class T>
    T* findRecord(uint64_t identity) {
        auto entry = entries_.find(identity);
        if (entry == entries_.end()) return nullptr;
        auto found = entry->second.records.find(tagOf<T>());
        return found == entry->second.records.end() ? nullptr : static_cast<T*>(found->second.get());
    }
    // Drops every entry whose identity is not in `alive`.
    template <class Alive>
    void keepOnly(const Alive& alive) {
        std::erase_if(entries_, [&](const auto& item) { return !alive.contains(item.first); });
    }
    // Drops the entry of an identity that left the tree.
    void forget(uint64_t identity) { entries_.erase(identity); }
    void setOnChange(std::function<void()> onChange) { invalidation_->setOnChange(std::move(onChange)); }
    const std::shared_ptr<Invalidation>& invalidation() const { return invalidation_; }
    size_t size() const { return entries_.size(); }

  private:
    template <class T>
    static const void* tagOf() {
        static const char tag = 0;
        return &tag;
    }
    std::unordered_map<uint64_t, Entry> entries_;
    std::shared_ptr<Invalidation> invalidation_;
};

struct Renderer {
    QPainter& painter;
    Tree& tree;
    double opacity = 1;
    // Root-coordinate area being redrawn; elements that draw nothing in it are skipped.
    std::optional<QRectF> dirty{};
    // How far the covers of the elements being drawn lag behind the scrolls around them.
    QPointF lag{};
    // Drawing straight into the tree's target, not into a layer of some part of it.
    bool atTarget = false;
};

uint64_t mixIdentity(uint64_t parent, uint64_t component);

// For nodes that draw their children as they are, in their own place: whether one of those drawn covers.
bool childrenCover(const Element& self, const CoverQuery& query);

}  // namespace island::ui
