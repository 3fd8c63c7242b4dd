#pragma once

#include <QImage>
#include <QRegion>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "island/ui/animator.h"
#include "island/ui/node.h"

namespace island::ui {

struct ComponentNode;
class Keyboard;

// A view laid out for one size: the elements made from the view's nodes, with their frames, environments
// and identities. The elements stay between passes, keyed by identity. A pass keeps every element whose
// node, environment and contents did not change, re-runs only the component bodies whose inputs changed
// (a new node with other inputs from a parent that ran again, a new environment, a state set, an observed
// signal), lays out again only what moved and reports the rectangles that need drawing again. Its cost
// follows what changed: it walks down from the root only along the elements marked stale above a change.
// Everything runs on the main thread.
class Tree {
  public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree();

    // Brings the elements up to date with `root`, lays them out for `size` and places the root centred in
    // it. Passing the same root view again updates only what changed inside it.
    void update(const View& root, QSizeF size, const Environment& environment = {});
    // Updates from the last root view, size and environment: re-runs the bodies marked since.
    void refresh();
    // Whether a state set or an observed signal marked a body since the last pass.
    bool needsRefresh() const { return state_.invalidation()->pending(); }
    // Draws the last update with the painter's current transform (one unit a point); with `dirty`
    // (root coordinates), only what reaches into it.
    void draw(QPainter& painter, std::optional<QRectF> dirty = std::nullopt);
    // Draws into a new transparent image of size × scale pixels.
    QImage render(double scale = 2);
    // Draws the last pass's damage again into `image` (the last frame, `scale` pixels a point, its device
    // pixel ratio 1): each damaged rectangle is cleared and redrawn alone. Answers the device pixels drawn.
    // The changes themselves are drawn first; only if a shadow around one finds the shape it casts changed
    // is the damage drawn again as far as its blur reaches.
    QRegion paintDamage(QImage& image, double scale);
    // For shadows while paintDamage draws the changes alone: a shadow that cannot tell its blur around them
    // is unchanged says so, and the damage is drawn again with the blur's reach.
    bool drawingChangesAlone() const { return changesAlone_; }
    void needShadowReach() { reachNeeded_ = true; }
    // While paintDamage draws the damage again with the blur's reach, after a shadow found a change.
    bool drawingShadowReach() const { return shadowReach_; }
    // Whether nothing inside `element` was made again, refreshed or moved by the last pass, and no animation
    // frame ran since the last drawing.
    bool unchangedInside(const Element& element) const;
    // When something inside `element` last changed what it draws, by a count that grows with each pass,
    // animation frame and redraw: made again, refreshed, moved or changed by an animation, drawn again
    // (a redraw of a rectangle counts for every element). Equal answers mean nothing inside changed between
    // them, whatever moved the transforms above it.
    uint64_t changedInsideAt(const Element& element) const {
        return std::max(element.changedAt_, redrawnAt_);
    }
    // Whether an offset, scale or rotation above `element` is drawn part way through an animation: what it
    // draws is then redrawn each frame though its content may stay the same.
    static bool transformAnimatesAbove(const Element& element);
    // For the animator: `element` draws differently now (its frame or data moved).
    void noteChanged(Element& element);

    Element* root() const { return root_; }
    QSizeF size() const { return size_; }
    StateStore& state() { return state_; }
    // Runs when a State changes its value or an observed signal fires.
    void setOnStateChange(std::function<void()> onChange) { state_.setOnChange(std::move(onChange)); }

    // What the last pass changed on screen, in root coordinates; empty when nothing did.
    const QRegion& damage() const { return damage_; }
    // While paintDamage draws, where the content of `scrollView` may have changed since its last drawing:
    // the damage less what only scrolled, though the scrolls of other scroll views (inside it) count. A
    // scroll view keeps the pixels of its content and draws again only these and what scrolled in. Nothing
    // at other times.
    std::optional<QRegion> changedWhilePainting(uint64_t scrollView) const;
    // How many component bodies have run since the tree was made (tests and benchmarks count them).
    long bodyRuns() const { return bodyRuns_; }
    // How many elements the last pass made afresh (the rest were kept).
    int madeInLastPass() const { return made_; }

    // Time for timelines and timers; the system clock unless set.
    void setClock(Clock& clock) { clock_ = &clock; }
    Clock& clock() const { return clock_ ? *clock_ : systemClock(); }
    // Keyboard focus and routing for the text elements; none until a Keyboard attaches itself.
    void setKeyboard(Keyboard* keyboard) { keyboard_ = keyboard; }
    Keyboard* keyboard() const { return keyboard_; }

    // Animations of what changes on screen, ticking on this tree's clock.
    Animator& animator() { return *animator_; }
    bool isAnimating() const { return !animator_->isIdle(); }
    // A frame of the running animations: works out what they moved and damaged, and tells the owner as for a
    // state change. The next pass (nothing marked) reports that damage.
    void animationFrame();

    // The element with `identity` in the last pass, if there is one.
    Element* find(uint64_t identity) const;
    // Asks for `element` to be drawn again without a pass (a pressed look); the damage joins the next
    // pass's and the owner hears as for a state change.
    void redraw(const Element& element);
    // Asks for `part` of `element` (its own coordinates, as its frame) to be drawn again without a pass:
    // for drawing that changes in a part of its rectangle alone.
    void redraw(const Element& element, const QRectF& part);
    // Asks for `rect` (root coordinates) to be drawn again without a pass (a caret blink, a typed letter).
    void redraw(const QRectF& rect);
    // Asks for the content of `element` (a scroll view) to be drawn again where its new offset puts it,
    // without a pass over the rest of the tree.
    void scrolled(const Element& element, QPointF by);
    // For a scroll view whose layout moved its offset by `by` (content held at the bottom as it grew): what
    // it holds is moved along before the pass compares it, as for a scroll, so rows that only moved count
    // as unchanged and its layer moves their pixels instead of drawing them again.
    void scrolledInLayout(Element& element, QPointF by);
    // The transform `element`'s frame is drawn with (its ancestors' offsets, scales, scrolls...).
    static QTransform transformOf(const Element& element);
    // The reader of an overlay made from anchors, with where each anchored view stood on screen: when a
    // scroll or an animation frame moves one of them, the next pass lays the reader out again.
    void followAnchors(uint64_t reader, std::vector<std::pair<uint64_t, QRectF>> anchors);
    // Tells `action` where the element with `identity` shows after each pass and each scroll that moved it:
    // the part of its frame inside the window and every scroll view around it, in its own coordinates (its
    // top left at 0, 0; empty when none of it shows). A pass whose actions set state is followed at once by
    // another, before anything is drawn. An empty action stops it; so does the element leaving the tree.
    void watchVisible(uint64_t identity, std::function<void(QRectF)> action);
    // The part of `element` that shows, as `watchVisible` tells it; none before it was placed.
    std::optional<QRectF> visibleRect(const Element& element) const;
    // The button shown pressed, if any.
    void setPressed(std::optional<uint64_t> identity) { pressed_ = identity; }
    bool isPressed(uint64_t identity) const { return pressed_ == identity; }

    // For nodes while building and placing.
    Element* make(const View& view, Element* parent, EnvironmentRef environment, uint64_t identity);
    void appendChildren(Element& parent, const std::vector<View>& views, const EnvironmentRef& environment,
                        uint64_t baseIdentity);
    // Gives the elements below `element` back to the pass, to be kept or dropped when it makes its
    // children again (a GeometryReader whose size changed).
    void releaseChildren(Element& element);
    void release(Element& element);
    // Asks for `element`'s afterPass at the end of this pass.
    void pend(Element& element);
    // For elements while laying out. The number of the pass running (or last run).
    uint64_t passNumber() const { return pass_; }
    // Notes that the pass set some of `element`'s bookkeeping, to be reset when it ends.
    void list(Element& element);
    // Works out whether `element` (refreshed) still answers every size it answered, as its children that
    // were made again do; if not, forgets its answers.
    void verifySizes(Element& element);
    // Places only the children of `element` (refreshed, placed where it was) that were made again, where
    // they were, when its answers held; answers whether it did.
    bool placeChangedOnly(Element& element);
    // The identity of the child at `slot` of a parent with `parentIdentity`.
    static uint64_t childIdentity(uint64_t parentIdentity, size_t slot, const View& child);
    // A component's body: the one from the last pass if nothing it depends on changed, else a new run.
    View evaluateComponent(uint64_t identity, const EnvironmentRef& environment,
                           const std::shared_ptr<const Node>& component, Element* host);

  private:
    // One pass of `update`.
    void pass(const View& root, QSizeF size, const Environment& environment);
    // Tells each watcher whose visible part changed; answers whether that marked a body.
    bool reportVisible();
    // Adds `rect` (root coordinates, device-aligned) to what the next pass draws again, and tells the owner.
    void askRedraw(const QRect& rect);
    void markStale(uint64_t identity);
    // Marks `element` and the elements above it stale, each noted in its parent's stale children.
    void markPath(Element& element);
    // Keeps `element` (same node and environment, something inside changed) and makes again only its
    // children marked stale.
    void refresh(Element& element, Element* parent);
    // Moves the elements the pass did not take back, with everything below them, into `removed_`.
    void takeOutLeftovers();
    void takeOut(Element& element);
    // Drops the records of identities that left the tree.
    void forgetLeft();
    // With `scope`, a pass: the animator sees each element. Without, a frame of animations or views leaving.
    // `moved`: the transform its ancestors draw it with may differ from the last one.
    void settle(Element& element, const QTransform& transform, double spread, const Animator::Scope* scope,
                bool moved = true);
    void damageTouched();
    static void moveDrawn(Element& element, QPointF shift);
    // Turns the scrolls since the last pass into lag of the scroll views' content.
    void lagScrolls();
    // Moves the rectangles below each scroll view that scrolled since the last pass to where they are now.
    void catchUp();
    void collectDamage(const Element& element, double spread);
    void addDamage(const QRectF& rect, double spread = 0);
    // Marks for making again the readers whose anchored views moved; answers whether there were any.
    bool markMovedFollowers();

    std::unordered_map<uint64_t, std::unique_ptr<Element>> elements_;
    // During a pass: the elements no longer in the tree, once layout is done.
    std::unordered_map<uint64_t, std::unique_ptr<Element>> removed_;
    // During a pass: the identities of children of elements made again (or given back), which leave the
    // tree unless the pass takes them again.
    std::vector<uint64_t> candidates_;
    // During a pass: the elements that others made again replaced, kept until it ends.
    std::vector<std::unique_ptr<Element>> replaced_;
    std::vector<Element*> listed_;        // during a pass: elements whose bookkeeping it set
    std::unordered_set<uint64_t> dirty_;  // during a pass
    uint64_t pass_ = 0;
    bool settleChangedOnly_ = false;  // no animation runs: kept elements that did not move are not settled
    View view_;
    EnvironmentRef environment_;
    StateStore state_;
    Element* root_ = nullptr;
    QSizeF size_;
    QRegion damage_;
    QRegion changes_;  // the damage without the reach of the shadows around it
    bool framedSincePaint_ = false;
    QRegion changed_;  // the damage less what only scrolled
    bool paintingDamage_ = false;
    std::vector<Element*> pending_;  // during a pass: elements whose afterPass is due
    Clock* clock_ = nullptr;
    Keyboard* keyboard_ = nullptr;
    QRegion redraw_;
    QRegion redrawChanges_;
    // The rectangles of scroll views whose content moved since the last pass, and in the last pass.
    std::unordered_map<uint64_t, QRect> scrolledAreas_;
    std::unordered_map<uint64_t, QRect> lastScrolled_;
    QRegion scrolledInLayout_;  // the rectangles of scroll views whose layout moved their offset this pass
    std::unordered_set<uint64_t> lagging_;            // scroll views whose content's rectangles lag behind
    std::unordered_map<uint64_t, QPointF> scrolled_;  // scroll views whose content moved since the last pass
    std::optional<uint64_t> pressed_;
    std::unordered_map<uint64_t, std::vector<std::pair<uint64_t, QRectF>>> followers_;
    struct Watch {
        std::function<void(QRectF)> action;
        std::optional<QRectF> reported;
    };
    std::unordered_map<uint64_t, Watch> watchers_;
    bool geometryMoved_ = false;  // a scroll or an animation frame since the last pass
    uint64_t stamp_ = 1;          // moves on with each pass, animation frame and redraw
    uint64_t redrawnAt_ = 0;      // the stamp of the last redraw of a rectangle
    long bodyRuns_ = 0;
    int made_ = 0;
    bool framing_ = false;  // an animation frame: every element is kept
    bool changesAlone_ = false;
    bool reachNeeded_ = false;
    bool shadowReach_ = false;
    bool reachLastTime_ = false;  // the last paintDamage drew the damage with the blur's reach
    std::unique_ptr<Animator> animator_ = std::make_unique<Animator>(*this);
};

// Lays `view` out at `size` and draws it into a transparent image at `scale` pixels a point.
QImage render(const View& view, QSizeF size, double scale = 2, const Environment& environment = {});

}  // namespace island::ui
