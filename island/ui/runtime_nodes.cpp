// The runtime's modifiers: lifecycle actions, changes, tasks, measured sizes, preferences, coordinate
// spaces and positions; and what component bodies use besides state (time, deferral).
#include <QCoreApplication>
#include <QMetaObject>

#include "island/support/spawn.h"
#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

// What the last pass saw of a view, kept by identity.
struct ChangeRecord {
    // Empty until the first pass, which is how ChangeNode tells a first value from a changed one.
    std::any value;
};
struct SizeRecord {
    // Empty until the first pass, so the first size counts as a change and is reported.
    std::optional<QSizeF> size;
};
struct PreferenceRecord {
    // Empty until the first pass; unlike a ChangeRecord, its first value is reported too.
    std::any value;
};
struct TaskRecord {
    // The id the current work was started for; empty before any work has started.
    std::optional<Identity> id;
    Cancellation cancellation;
    // Dropping the record, as when the view leaves the tree, cancels the work it started.
    ~TaskRecord() { cancellation.cancel(); }
};
// One timer for each component, so a new request takes the place of the earlier one.
struct TimerRecord {
    Timer timer;
};
// The date is what draw() paints, and it stays in place while a paused canvas has no tick.
struct TimelineCanvasRecord {
    std::optional<WallTime> date;  // of the last tick
    Timer tick;
};

}  // namespace

// ---- View modifiers ------------------------------------------------------------------------------------

View View::onAppear(std::function<void()> action) const {
    // Modifiers leave the view they are called on unchanged and wrap it in a new node, so chained
    // calls nest. The action waits until a pass reports that the element appeared.
    auto node = wrap<LifecycleNode>(*this);
    node->appear = std::move(action);
    return View(node);
}

View View::onDisappear(std::function<void()> action) const {
    auto node = wrap<LifecycleNode>(*this);
    node->disappear = std::move(action);
    return View(node);
}

// Values travel as std::any, so `equal` and `action` must expect the type that `value` holds. A
// change of type at the same place would reach them unchecked.
View View::changeNode(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                      std::function<void(const std::any&, const std::any&)> action) const {
    auto node = wrap<ChangeNode>(*this);
    node->value = std::move(value);
    node->equal = std::move(equal);
    node->action = std::move(action);
    return View(node);
}

// Nothing starts here: the work begins after a pass, and begins again when a later pass brings
// another id.
View View::task(Identity id, std::function<QCoro::Task<>(Cancellation)> work) const {
    auto node = wrap<TaskNode>(*this);
    node->id = id;
    node->work = std::move(work);
    return View(node);
}

View View::onSizeChange(std::function<void(QSizeF)> action) const {
    auto node = wrap<SizeReaderNode>(*this);
    node->action = std::move(action);
    return View(node);
}

// The key is matched by its address, so a writer and its reader must pass the same object.
View View::preferenceNode(const void* key, std::function<std::any(const Anchor*)> value) const {
    auto node = wrap<PreferenceNode>(*this);
    node->key = key;
    node->value = std::move(value);
    return View(node);
}

// Only `overlay` may be empty. The other functions are called without a check, and an empty
// std::function throws when called.
View View::preferenceReader(const void* key, std::function<std::any()> initial,
                            std::function<void(std::any&, std::any)> reduce,
                            std::function<bool(const std::any&, const std::any&)> equal,
                            std::function<void(const std::any&)> action,
                            std::function<View(const std::any&, const GeometryProxy&)> overlay) const {
    auto node = wrap<PreferenceReaderNode>(*this);
    node->key = key;
    node->initial = std::move(initial);
    node->reduce = std::move(reduce);
    node->equal = std::move(equal);
    node->action = std::move(action);
    node->overlay = std::move(overlay);
    return View(node);
}

View View::coordinateSpace(std::string name) const {
    auto node = wrap<CoordinateSpaceNode>(*this);
    node->name = std::move(name);
    return View(node);
}

// The point is where the view's centre goes, measured from the top left of the frame this node is
// given.
View View::position(double x, double y) const {
    auto node = wrap<PositionNode>(*this);
    node->point = QPointF(x, y);
    return View(node);
}

// ---- Effects -------------------------------------------------------------------------------------------

void Node::afterPass(Element&, Tree&, bool) const {}
// Does nothing by default, like afterPass, so only nodes with effects need to override them.
void Node::removed(Element&, Tree&) const {}

void LifecycleNode::afterPass(Element&, Tree&, bool appeared) const {
    if (appeared && appear) appear();
}

void LifecycleNode::removed(Element&, Tree&) const {
    if (disappear) disappear();
}

// The first pass stores the value silently. Later passes compare with the stored one, so a value
// going from 1 to 2 calls action(1, 2) once.
void ChangeNode::afterPass(Element& self, Tree& tree, bool) const {
    auto& record = tree.state().record<ChangeRecord>(self.identity);
    bool first = !record.value.has_value();
    // Tested in this order because `equal` must not be handed the empty value of a first pass.
    if (!first && equal(record.value, value)) return;
    // The record is updated before the action runs, so a pass that the action sets off compares
    // with the new value and does not report the same change again.
    std::any before = std::exchange(record.value, value);
    if (!first) action(before, value);
}

void TaskNode::afterPass(Element& self, Tree& tree, bool) const {
    auto& record = tree.state().record<TaskRecord>(self.identity);
    // An unchanged id leaves the running work alone, even if this pass brought another closure. On
    // the first pass the id is empty and matches nothing, so the work starts.
    if (record.id == id) return;
    record.cancellation.cancel();
    record.id = id;
    // The old work holds the cancelled one, so the new work needs its own; sharing it would stop
    // the new work at its first check.
    record.cancellation = Cancellation();
    // Works on copies of the function and the cancellation, because a later pass may replace this
    // node while the work is running.
    spawn([work = work, cancellation = record.cancellation]() -> QCoro::Task<> {
        // The work may have been cancelled between being spawned and getting its turn.
        if (cancellation.isCancelled()) co_return;
        co_await work(cancellation);
    });
}

void SizeReaderNode::afterPass(Element& self, Tree& tree, bool) const {
    auto& record = tree.state().record<SizeRecord>(self.identity);
    // Looks at size alone, so a view that merely moves reports nothing. QSizeF compares
    // approximately, which also drops rounding differences.
    if (record.size == self.layoutFrame.size()) return;
    record.size = self.layoutFrame.size();
    action(self.layoutFrame.size());
}

// ---- Preferences ---------------------------------------------------------------------------------------

std::any PreferenceReaderNode::collect(const Element& element,
                                       std::vector<std::pair<uint64_t, QRectF>>* anchors) const {
    // Folds the values of matching writers into the initial one, parents before their children.
    // With no writer the result is the initial value.
    std::any value = initial();
    struct Walk {
        const PreferenceReaderNode& reader;
        std::any& value;
        std::vector<std::pair<uint64_t, QRectF>>* anchors;
        void visit(const Element& e) {
            // An element that is not placed has no frame to anchor to; it is skipped along with
            // everything below it.
            if (!e.placed) return;
            if (e.kind() == NodeKind::preference) {
                const auto& preference = e.as<PreferenceNode>();
                if (preference.key == reader.key) {
                    // Mapped through the element's transforms into root coordinates, so anchors
                    // from different branches can be compared.
                    Anchor anchor{Tree::transformOf(e).mapRect(e.layoutFrame)};
                    if (anchors) anchors->emplace_back(e.identity, anchor.rootFrame);
                    reader.reduce(value, preference.value(&anchor));
                }
            }
            for (const Element* child : e.node->presentChildren(e)) visit(*child);
        }
    };
    Walk{*this, value, anchors}.visit(element);
    return value;
}

void PreferenceReaderNode::build(Element& self, Tree& tree) const {
    // The overlay, if any, is made once the content is placed.
    self.children.push_back(
        tree.make(content[0], &self, self.environment, Tree::childIdentity(self.identity, 0, content[0])));
}

// The overlay has no say in the size; it is fitted afterwards to whatever frame the content gets.
QSizeF PreferenceReaderNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return self.children[0]->sizeThatFits(proposal);
}

void PreferenceReaderNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    // The content must be placed before the overlay is made, since collect() passes over elements
    // that are not placed.
    self.children[0]->place(frame);
    if (!overlay) return;
    Tree& tree = *self.tree;
    // Placing can happen many times over the life of one element. Everything after the content is
    // an earlier overlay, released here so that they do not pile up.
    while (self.children.size() > 1) {
        Element* old = self.children.back();
        self.children.pop_back();
        tree.release(*old);
    }
    GeometryProxy proxy{frame.size(), Tree::transformOf(self).mapRect(frame), &self};
    std::vector<std::pair<uint64_t, QRectF>> anchors;
    // Collects from the content child, not from self, so preferences set inside the overlay cannot
    // feed back into it.
    View made = overlay(collect(*self.children[0], &anchors), proxy);
    // A scroll or an animation that moves one of them lays the overlay out again.
    tree.followAnchors(self.identity, std::move(anchors));
    // Index 1 keeps the overlay's identity, and so its state, apart from that of the content at
    // index 0.
    Element* child = tree.make(made, &self, self.environment, Tree::childIdentity(self.identity, 1, made));
    self.children.push_back(child);
    QSizeF size = child->sizeThatFits(Proposal(frame.size()));
    child->place(QRectF(aligned(frame, size, Alignment::center), size));
}

void PreferenceReaderNode::afterPass(Element& self, Tree& tree, bool) const {
    auto& record = tree.state().record<PreferenceRecord>(self.identity);
    // Collected afresh after the pass, without anchors, since only the value is compared here. The
    // first one is reported even if it equals the initial value.
    std::any value = collect(*self.children[0]);
    if (record.value.has_value() && equal(record.value, value)) return;
    record.value = value;
    action(value);
}

// ---- Geometry ------------------------------------------------------------------------------------------

QRectF GeometryProxy::frameIn(std::string_view space) const {
    // Searches outwards from the reader's own element, so the nearest space of that name wins.
    // Undoing its transforms and subtracting its corner makes that corner the origin:
    // untransformed, a view at (30, 50) in a space at (10, 20) is at (20, 30). An unknown name
    // gives the frame in the root.
    for (const Element* e = element; e; e = e->parent) {
        if (e->kind() == NodeKind::coordinateSpace && e->as<CoordinateSpaceNode>().name == space)
            return Tree::transformOf(*e).inverted().mapRect(frameInRoot).translated(-e->frame.topLeft());
    }
    return frameInRoot;
}

QRectF GeometryProxy::operator[](const Anchor& anchor) const {
    // Without an element there are no transforms to undo, and a shift is enough: for a proxy at
    // (10, 10), an anchor at (15, 30) is at (5, 20).
    if (!element) return anchor.rootFrame.translated(-frameInRoot.topLeft());
    return Tree::transformOf(*element)
        .inverted()
        .mapRect(anchor.rootFrame)
        .translated(-element->frame.topLeft());
}

QSizeF PositionNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    // Takes up the space it is offered; the child's size stands in where nothing is offered.
    return clampSize(proposal.orElse(only(self).sizeThatFits(proposal)));
}

void PositionNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(Proposal(frame.size()));
    // For a frame at (10, 10), a point of (50, 30) and a child of 20 x 10, the centre is (60, 40)
    // and the child's corner (50, 35). Nothing holds the child inside the frame.
    QPointF centre = frame.topLeft() + point;
    child.place(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size));
}

// ---- Component bodies: time and deferral ---------------------------------------------------------------

StateSlot& Context::slot(size_t index) {
    // The slot lives in the tree's state under the component's identity, so it outlasts this
    // Context and the run it serves.
    return tree_.state().slot(identity_, index);
}

QObject* Context::observer() {
    // Made on first use and kept with the component's state. Qt drops a connection when its
    // receiver is destroyed, so connections made to this object end with that state.
    auto& observer = tree_.state().entry(identity_).observer;
    if (!observer) observer = std::make_unique<QObject>();
    return observer.get();
}

const std::shared_ptr<Invalidation>& Context::invalidation() const {
    return tree_.state().invalidation();
}

std::function<void()> Context::invalidator() const {
    // Captures the shared invalidation and the identity, not this Context, so it can still be
    // called after the body has returned.
    return [invalidation = invalidation(), id = identity_] { invalidation->mark(id); };
}

WallTime Context::now() const {
    return tree_.clock().now();
}

Clock& Context::clock() const {
    return tree_.clock();
}

AnimationDriver& Context::animationDriver() const {
    return tree_.animator().driver();
}

// Each call replaces the component's previous request, and an empty time withdraws it. When the
// time comes the component is marked, and a later pass runs it.
void Context::runAgainAt(std::optional<WallTime> time) {
    Timer& timer = tree_.state().record<TimerRecord>(identity_).timer;
    if (!time) {
        timer.cancel();
        return;
    }
    timer = tree_.clock().at(*time, invalidator());
}

void deferToNextTurn(std::function<void()> action) {
    // Queued even when called from the same thread, so the action runs after the current call has
    // unwound. It runs on the application object's thread and needs a QCoreApplication to exist.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
}

std::optional<WallTime> TimelineSchedule::next(WallTime now) const {
    if (paused) return std::nullopt;
    // An interval of zero or less would divide by zero below, or ask for a time that is not after
    // now.
    Duration step = std::max(interval, Duration(1));
    // An animation steps from the present moment, so a late run delays those after it; the other
    // kind keeps to the grid laid out from `start`.
    if (kind == Kind::animation) return now + step;
    auto since = std::chrono::duration_cast<Duration>(now - start);
    // With a step of 10, a time 25 after the start gives 30, and exactly 20 also gives 30, so the
    // result lies after now. A time 5 before the start gives the start itself.
    auto steps = since.count() >= 0 ? since / step + 1 : 0;
    return start + step * steps;
}

View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content) {
    return Component([schedule, content = std::move(content)](Context& context) {
        // Read once, so the schedule and the content work from the same moment. Each run asks for
        // the next one; a paused schedule asks for none and cancels what was pending.
        WallTime now = context.now();
        context.runAgainAt(schedule.next(now));
        return content(TimelineContext{now});
    });
}

QSizeF TimelineCanvasNode::sizeThatFits(Element&, const Proposal& proposal) const {
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

void TimelineCanvasNode::draw(Element& self, Renderer& renderer) const {
    // Looks the record up without creating one, so drawing leaves the tree's state as it is.
    const auto* record = renderer.tree.state().findRecord<TimelineCanvasRecord>(self.identity);
    // Drawn before any pass placed it (a lone render): the clock's time.
    const WallTime date = record && record->date ? *record->date : renderer.tree.clock().now();
    QPainter& painter = renderer.painter;
    painter.save();
    // The paint function draws with its origin at the canvas corner; restore() below undoes this
    // shift and any painter settings it leaves behind.
    painter.translate(self.frame.topLeft());
    CanvasContext context{painter, self.frame.size(), *self.environment, self.environment->foregroundColor()};
    paint(context, date);
    painter.restore();
}

namespace {
// The first whole multiple of `interval` (from the clock's epoch) after `now`.
WallTime nextTick(WallTime now, Duration interval) {
    const Duration step = std::max(interval, Duration(1));
    const auto since = std::chrono::duration_cast<Duration>(now.time_since_epoch());
    // With a step of 33, a now of 100 gives 132, and so does a now of exactly 99: the tick is not
    // due at the moment it is armed.
    return WallTime(step * (since / step + 1));
}

// Arms a single tick, whose callback arms the next, so ticking goes on from one call until the
// timer is cancelled. The callback refers to the tree, which must outlive the timer.
void armTick(Tree& tree, uint64_t identity, Duration interval) {
    Clock& clock = tree.clock();
    auto& record = tree.state().record<TimelineCanvasRecord>(identity);
    // Canvases on one interval tick together: one pass draws them all.
    record.tick = clock.at(nextTick(clock.now(), interval), [&tree, identity, interval] {
        auto& ticked = tree.state().record<TimelineCanvasRecord>(identity);
        // The previous date is saved before it is overwritten, as `changed` needs both ends of the
        // step.
        const std::optional<WallTime> from = ticked.date;
        const WallTime to = tree.clock().now();
        ticked.date = to;
        // Found again by identity, since passes between ticks may have replaced or removed the
        // element. The kind is checked because the cast below relies on it.
        if (Element* element = tree.find(identity); element && element->kind() == NodeKind::timelineCanvas) {
            const auto& canvas = static_cast<const TimelineCanvasNode&>(*element->node);
            // The canvas gives the changed area in its own coordinates, and it is moved to the
            // element's frame. Without that function or an earlier date, the whole element is
            // redrawn.
            if (canvas.changed && from)
                tree.redraw(
                    *element,
                    canvas.changed(element->frame.size(), *from, to).translated(element->frame.topLeft()));
            else
                tree.redraw(*element);
        }
        // The next tick is worked out from the present time, so ticks missed during a delay are
        // skipped, not made up.
        armTick(tree, identity, interval);
    });
}
}  // namespace

void TimelineCanvasNode::afterPass(Element& self, Tree& tree, bool) const {
    auto& record = tree.state().record<TimelineCanvasRecord>(self.identity);
    if (schedule.paused) {
        record.tick.cancel();
        // A canvas that pauses keeps the date of its last tick and so its picture; one that is
        // paused from the start gets a date once and holds it.
        if (!record.date) record.date = tree.clock().now();
        return;
    }
    // A tick is already pending, so an ordinary pass neither moves the date nor arms a second one.
    if (record.tick.isActive()) return;
    // Shown, or going on after a pause: the clock's time now.
    record.date = tree.clock().now();
    armTick(tree, self.identity, schedule.interval);
}

View TimelineCanvas(TimelineSchedule schedule, std::function<void(CanvasContext&, WallTime)> draw) {
    // Without a `changed` function each tick redraws the whole canvas.
    return TimelineCanvas(schedule, std::move(draw), {});
}

// `changed` gets the canvas size and the dates before and after a tick, and must return an area
// covering all that differs between them; pixels outside it keep the old drawing.
View TimelineCanvas(TimelineSchedule schedule, std::function<void(CanvasContext&, WallTime)> draw,
                    std::function<QRectF(QSizeF, WallTime, WallTime)> changed) {
    auto node = std::make_shared<TimelineCanvasNode>();
    node->schedule = schedule;
    node->paint = std::move(draw);
    node->changed = std::move(changed);
    return View(std::shared_ptr<const Node>(node));
}

}  // namespace island::ui
