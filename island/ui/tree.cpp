#include "island/ui/tree.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "island/ui/animation_nodes.h"
#include "island/ui/nodes.h"
#include "island/ui/ui_log.h"

namespace island::ui {

uint64_t mixIdentity(uint64_t parent, uint64_t component) {
    uint64_t x = parent ^ (component + 0x9e3779b97f4a7c15ULL + (parent << 6) + (parent >> 2));
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// ---- StateStore ----------------------------------------------------------------------------------------

StateStore::~StateStore() = default;

StateStore::Entry* StateStore::find(uint64_t identity) {
    auto found = entries_.find(identity);
    return found == entries_.end() ? nullptr : &found->second;
}

StateSlot& StateStore::slot(uint64_t identity, size_t index) {
    Entry& entry = entries_[identity];
    if (entry.stateSlots.size() <= index) entry.stateSlots.resize(index + 1);
    return entry.stateSlots[index];
}

void failStateSlot(uint64_t identity, size_t index, const std::type_info& made, const std::type_info& read) {
    // Reading the box as another type would be undefined behaviour; this is a programming error in a body.
    throw std::logic_error("state slot " + std::to_string(index) + " of view " + std::to_string(identity) +
                           " was made as " + made.name() + " and read as " + read.name() +
                           " (state() calls must keep their order and types)");
}

// ---- Elements ------------------------------------------------------------------------------------------

void Element::place(const QRectF& rect) {
    // Elements the pass kept, and those below them, are in place where they were.
    const bool untouched = pass_ != tree->passNumber();
    if ((kept_ || untouched) && placed && layoutFrame == rect) return;
    if (refreshed_ && placed && !laidOut && layoutFrame == rect && tree->placeChangedOnly(*this)) return;
    tree->list(*this);
    if (placed && !laidOut) previousFrame = frame;
    node->place(*this, rect);
    laidOut = true;
    layoutFrame = frame;
    if (node->hasEffects()) tree->pend(*this);
}

const Element& Element::layoutContent() const {
    const Element* e = this;
    while (!e->node->affectsLayout() && e->children.size() == 1) e = e->children.front();
    return *e;
}

// ---- Tree ----------------------------------------------------------------------------------------------

Tree::~Tree() {
    // Records (tasks, observers) go before the elements their callbacks might look at.
    state_.keepOnly(std::unordered_set<uint64_t>{});
}

uint64_t Tree::childIdentity(uint64_t parentIdentity, size_t slot, const View& child) {
    const Node& node = *child.node();
    switch (node.kind()) {
        case NodeKind::id:
            // An explicit identity stands for itself, wherever the view sits among its siblings.
            return mixIdentity(parentIdentity,
                               mixIdentity(0x1d, static_cast<const IdNode&>(node).identity.hash()));
        case NodeKind::conditional:
            return mixIdentity(mixIdentity(parentIdentity, slot),
                               static_cast<const ConditionalNode&>(node).branch ? 0xc1 : 0xc0);
        default:
            return mixIdentity(mixIdentity(parentIdentity, slot), 0x100 + uint64_t(node.kind()));
    }
}

Element* Tree::make(const View& view, Element* parent, EnvironmentRef environment, uint64_t identity) {
    auto found = elements_.find(identity);
    if (found != elements_.end() && found->second->pass_ == pass_) {
        // Two siblings with one explicit identity (a list with a repeated key): the first keeps the
        // identity and its state; the others get identities of their own so they never share it.
#ifndef NDEBUG
        qCWarning(uiLog, "two views share the identity %llu (a repeated list key?); the first keeps it",
                  static_cast<unsigned long long>(identity));
#endif
        uint64_t base = identity;
        for (uint64_t n = 1; found != elements_.end() && found->second->pass_ == pass_; ++n) {
            identity = mixIdentity(base, 0xd0b1e + n);
            found = elements_.find(identity);
        }
    }
    Element* old = found != elements_.end() ? found->second.get() : nullptr;
    const bool sameEnvironment =
        old && (old->environment == environment || *old->environment == *environment);
    const bool sameNode =
        sameEnvironment && (old->source() == view.node() || view.node()->sameAs(*old->source()));
    if (sameNode && !old->rebuild_) {
        if (old->source() != view.node()) {
            // Equal by value (a component with equal inputs): the new node stands in for the old one, so a
            // later run of the body is the latest one.
            (old->model ? old->model : old->node) = view.node();
            if (StateStore::Entry* entry = state_.find(identity); entry && entry->body)
                entry->body->component = view.node();
        }
        if (old->stale_) {
            refresh(*old, parent);
            return old;
        }
        // Nothing inside changed: keep it, with its layout, and everything below it.
        old->parent = parent;
        old->parentIdentity = parent ? parent->identity : 0;
        old->pass_ = pass_;
        old->kept_ = !old->refreshed_;  // one given back and taken again this pass stays as it was
        old->keptWhole_ = old->kept_;
        list(*old);
        return old;
    }
    auto element = std::make_unique<Element>();
    Element* made = element.get();
    std::unique_ptr<Element> replaced;
    if (found != elements_.end())
        replaced = std::exchange(found->second, std::move(element));
    else
        elements_.emplace(identity, std::move(element));
    ++made_;
    made->pass_ = pass_;
    made->keptWhole_ = false;
    list(*made);
    made->node = view.node();
    made->tree = this;
    made->parent = parent;
    made->environment = std::move(environment);
    made->identity = identity;
    made->parentIdentity = parent ? parent->identity : 0;
    // A new node that draws what the old one drew (a text field whose editor reports its own damage)
    // counts as the same for damage, though it is made again.
    noteChanged(*made);
    made->sameNode_ =
        sameNode || (old && view.node()->drawsLike(*old->node) &&
                     (old->environment == made->environment || *old->environment == *made->environment));
    made->appeared_ = !old;
    if (old) {
        made->previousCovered_ = old->covered;
        made->previousDrawn_ = old->drawn;
        if (old->placed) made->previousFrame = old->frame;
        made->node->carryOver(*made, *old);
        made->previousNode = old->node;
        // The children it keeps were settled with this transform.
        made->lastInner_ = std::move(old->lastInner_);
        // Its children leave the tree unless the new element takes them again.
        for (Element* child : old->children) candidates_.push_back(child->identity);
        replaced_.push_back(std::move(replaced));
    }
    made->node->build(*made, *this);
    return made;
}

void Tree::refresh(Element& element, Element* parent) {
    element.parent = parent;
    element.parentIdentity = parent ? parent->identity : 0;
    element.pass_ = pass_;
    element.keptWhole_ = false;
    element.stale_ = false;
    element.refreshed_ = true;
    noteChanged(element);
    list(element);
    // What it reports may depend on what changed inside (preferences, a scroll view's content).
    if (element.node->hasEffects()) pend(element);
    // Its node and environment are those of the last pass, so its children are made from the same views:
    // only those marked stale need making again.
    for (Element* child : std::exchange(element.staleChildren_, {})) {
        if (child->pass_ == pass_) continue;
        auto slot = std::find(element.children.begin(), element.children.end(), child);
        if (slot == element.children.end()) continue;
        Element* now = make(View(child->source()), &element, child->environment, child->identity);
        if (now != child) {
            now->stackAxis = child->stackAxis;
            now->prior_ = std::make_unique<Element::Prior>(
                Element::Prior{child->answers_, child->layoutFrame, child->placed});
            *slot = now;
        }
        element.changed_.push_back(now);
    }
}

void Tree::list(Element& element) {
    if (element.listed_) return;
    element.listed_ = true;
    listed_.push_back(&element);
}

void Tree::verifySizes(Element& element) {
    if (element.sizes_ != Element::Sizes::unknown) return;
    element.sizes_ = Element::Sizes::same;
    bool same = element.node->placesBySizes();
    for (Element* child : element.changed_) {
        if (!same) break;
        if (child->refreshed_) {
            verifySizes(*child);
            same = child->sizes_ == Element::Sizes::same;
            continue;
        }
        // Made again: the same answers to every size its parent asked of the one it replaced.
        const Element::Prior* prior = child->prior_.get();
        same = prior && !prior->answers.lost;
        for (int i = 0; same && i < prior->answers.count; ++i) {
            const auto& asked = prior->answers.measured[size_t(i)];
            same = child->sizeThatFits(asked.proposal) == asked.size;
        }
    }
    if (same) return;
    element.sizes_ = Element::Sizes::changed;
    element.answers_ = {};
    element.measuredNext_ = 0;
}

bool Tree::placeChangedOnly(Element& element) {
    verifySizes(element);
    if (element.sizes_ != Element::Sizes::same) return false;
    for (const Element* child : element.changed_) {
        if (child->refreshed_ ? !child->placed : !child->prior_ || !child->prior_->placed) return false;
    }
    // Every size it was asked for stands, so its layout gives each child the frame it had.
    for (Element* child : element.changed_)
        child->place(child->refreshed_ ? child->layoutFrame : child->prior_->layoutFrame);
    return true;
}

void Tree::releaseChildren(Element& element) {
    for (Element* child : element.children) release(*child);
    element.children.clear();
}

void Tree::release(Element& element) {
    // What this pass took of the subtree goes back, to be taken again or left.
    for (Element* child : element.children) {
        if (child->pass_ == pass_) release(*child);
    }
    std::erase(pending_, &element);
    element.pending_ = false;
    element.pass_ = 0;
    candidates_.push_back(element.identity);
}

void Tree::takeOutLeftovers() {
    for (uint64_t identity : std::exchange(candidates_, {})) {
        auto found = elements_.find(identity);
        if (found != elements_.end()) takeOut(*found->second);
    }
}

void Tree::takeOut(Element& element) {
    auto found = elements_.find(element.identity);
    if (found == elements_.end() || found->second.get() != &element || element.pass_ == pass_) return;
    removed_.emplace(element.identity, std::move(found->second));
    elements_.erase(found);
    for (Element* child : element.children) takeOut(*child);
}

void Tree::forgetLeft() {
    for (const auto& [identity, element] : removed_) {
        if (!elements_.contains(identity)) state_.forget(identity);
        for (uint64_t component : element->components) state_.forget(component);
    }
    // Components an element held before it was made again, and holds no longer.
    for (const auto& replaced : replaced_) {
        if (replaced->components.empty()) continue;
        const Element* now = find(replaced->identity);
        const std::unordered_set<uint64_t> held =
            now ? std::unordered_set<uint64_t>(now->components.begin(), now->components.end())
                : std::unordered_set<uint64_t>();
        for (uint64_t component : replaced->components) {
            if (!held.contains(component)) state_.forget(component);
        }
    }
}

void Tree::pend(Element& element) {
    if (element.pending_) return;
    element.pending_ = true;
    pending_.push_back(&element);
}

void Tree::appendChildren(Element& parent, const std::vector<View>& views, const EnvironmentRef& environment,
                          uint64_t baseIdentity) {
    for (size_t i = 0; i < views.size(); ++i) {
        const View& view = views[i];
        const Node& node = *view.node();
        uint64_t identity = childIdentity(baseIdentity, i, view);
        switch (node.kind()) {
            case NodeKind::empty:
                break;
            case NodeKind::group:
            case NodeKind::conditional:
                appendChildren(parent, node.content, environment, identity);
                break;
            case NodeKind::environment: {
                // An environment set on several views at once (a group, a list) applies to each of them, and
                // they stay children of the container.
                const View& inner = node.content.front();
                NodeKind innerKind = inner.node()->kind();
                if (innerKind == NodeKind::group || innerKind == NodeKind::conditional ||
                    innerKind == NodeKind::component || innerKind == NodeKind::environment) {
                    const auto& change = static_cast<const EnvironmentNode&>(node);
                    appendChildren(parent, node.content, change.derive(*environment), identity);
                } else {
                    parent.children.push_back(make(view, &parent, environment, identity));
                }
                break;
            }
            case NodeKind::component: {
                parent.components.push_back(identity);
                View body = evaluateComponent(identity, environment, view.node(), &parent);
                appendChildren(parent, {body}, environment, identity);
                break;
            }
            default:
                parent.children.push_back(make(view, &parent, environment, identity));
        }
    }
}

View Tree::evaluateComponent(uint64_t identity, const EnvironmentRef& environment,
                             const std::shared_ptr<const Node>& component, Element* host) {
    StateStore::Entry& entry = state_.entry(identity);
    if (entry.body && !dirty_.contains(identity) &&
        (entry.body->component == component || component->sameAs(*entry.body->component)) &&
        (entry.body->environment == environment || *entry.body->environment == *environment)) {
        entry.body->host = host;
        entry.body->component = component;
        return entry.body->body;
    }
    ++bodyRuns_;
    entry.observer.reset();  // observations are those of the latest run
    Context context(*this, environment.get(), identity);
    View body = static_cast<const ComponentNode&>(*component).body(context);
    // The body may have added entries: look the entry up again.
    state_.entry(identity).body = StateStore::Body{component, environment, body, host};
    return body;
}

// The element holding a marked body is made again; each element above it is refreshed, and knows which of
// its children to look into, so the pass walks only the path down to the change.
void Tree::markStale(uint64_t identity) {
    StateStore::Entry* entry = state_.find(identity);
    if (!entry || !entry->body || !entry->body->host) return;
    entry->body->host->rebuild_ = true;
    list(*entry->body->host);
    markPath(*entry->body->host);
}

void Tree::markPath(Element& element) {
    for (Element* e = &element; e && !e->stale_; e = e->parent) {
        e->stale_ = true;
        list(*e);
        if (e->parent) e->parent->staleChildren_.push_back(e);
    }
}

void Tree::update(const View& root, QSizeF size, const Environment& environment) {
    pass(root, size, environment);
    // Views that find they show other rows than they built make them before anything is drawn: a pass again
    // (a few at most, should their new rows move what shows), its damage joined to this one's.
    for (int round = 0; round < 3 && reportVisible(); ++round) {
        const QRegion damage = damage_;
        const QRegion changes = changes_;
        const QRegion changed = changed_;
        const std::unordered_map<uint64_t, QRect> scrolled = lastScrolled_;
        const Environment same = *environment_;
        pass(view_, size_, same);
        damage_ |= damage;
        changes_ |= changes;
        changed_ |= changed;
        for (const auto& [identity, area] : scrolled) lastScrolled_[identity] |= area;
    }
}

void Tree::watchVisible(uint64_t identity, std::function<void(QRectF)> action) {
    if (!action) {
        watchers_.erase(identity);
        return;
    }
    watchers_[identity].action = std::move(action);
}

std::optional<QRectF> Tree::visibleRect(const Element& element) const {
    if (!element.placed) return std::nullopt;
    const QTransform transform = transformOf(element);
    if (!transform.isInvertible()) return QRectF();
    QRectF shown = transform.mapRect(element.frame) & QRectF(QPointF(0, 0), size_);
    for (const Element* above = element.parent; above && !shown.isEmpty(); above = above->parent) {
        if (above->node->clipsToFrame()) shown &= transformOf(*above).mapRect(above->frame);
    }
    if (shown.isEmpty()) return QRectF();
    return transform.inverted().mapRect(shown).translated(-element.frame.topLeft());
}

bool Tree::reportVisible() {
    bool told = false;
    for (auto it = watchers_.begin(); it != watchers_.end();) {
        const Element* element = find(it->first);
        if (!element) {
            it = watchers_.erase(it);
            continue;
        }
        const std::optional<QRectF> visible = visibleRect(*element);
        if (visible && visible != it->second.reported) {
            it->second.reported = visible;
            // The action may watch or stop watching: call a copy.
            const std::function<void(QRectF)> action = it->second.action;
            ++it;
            action(*visible);
            told = true;
            continue;
        }
        ++it;
    }
    return told && needsRefresh();
}

void Tree::pass(const View& root, QSizeF size, const Environment& environment) {
    ++stamp_;
    // What scrolled since the last pass may show rows a lazy view has yet to make: they are made in this one.
    if (geometryMoved_) reportVisible();
    bool sameRoot = root_ && root.node() == view_.node() && *environment_ == environment;
    if (!sameRoot || !environment_) environment_ = std::make_shared<const Environment>(environment);
    view_ = root;
    damage_ = std::exchange(redraw_, QRegion());
    changes_ = std::exchange(redrawChanges_, QRegion());
    made_ = 0;
    std::vector<uint64_t> marked = state_.invalidation()->take();
    PendingTransaction& pendingTransaction = state_.invalidation()->transaction();
    pendingTransaction.noteCurrent();
    const Transaction transaction = pendingTransaction.take();
    lastScrolled_ = std::exchange(scrolledAreas_, {});
    QRegion scrolledArea;
    for (const auto& [identity, area] : lastScrolled_) scrolledArea |= area;
    lagScrolls();
    // Overlays made from anchors follow what scrolls and animations moved since the last pass.
    const bool followed = std::exchange(geometryMoved_, false) && markMovedFollowers();
    if (sameRoot && marked.empty() && size == size_ && !followed) {
        // Only scroll views moved: their content is drawn elsewhere by the scroll, nothing is laid out
        // again. (A full pass settles everything anyway.)
        changed_ = damage_;
        damage_ |= scrolledArea;
        changes_ |= scrolledArea;
        return;
    }
    // Rectangles are brought to where the scrolls put them before the pass compares them, so content
    // that only scrolled counts as unchanged.
    catchUp();
    QRectF oldBounds(QPointF(0, 0), size_);
    size_ = size;

    ++pass_;
    dirty_ = {marked.begin(), marked.end()};
    for (uint64_t identity : marked) markStale(identity);

    if (root_) candidates_.push_back(root_->identity);
    root_ = make(root, nullptr, environment_, childIdentity(0x15a1d, 0, root));
    QRectF bounds(QPointF(0, 0), size);
    QSizeF chosen = root_->sizeThatFits(Proposal(size));
    root_->place(QRectF(aligned(bounds, chosen, Alignment::center), chosen));
    takeOutLeftovers();

    const bool still = environment_->get<ReduceMotion>() || environment_->get<MotionPaused>();
    const Animator::Scope scope = animator_->beginPass(transaction, still);
    // While animations run, every element is settled so the animator sees each one.
    settleChangedOnly_ = animator_->isQuiet();
    settle(*root_, QTransform(), 0, &scope, false);
    if (size != oldBounds.size()) {
        addDamage(oldBounds);
        addDamage(bounds);
    } else {
        collectDamage(*root_, 0);
    }
    for (auto& [identity, element] : removed_) {
        if (element->node->drawsItself()) addDamage(element->drawn, element->spread_);
    }
    damageTouched();
    changed_ = damage_;
    scrolledArea |= std::exchange(scrolledInLayout_, QRegion());
    damage_ |= scrolledArea;
    changes_ |= scrolledArea;
    // Views with a removal transition stay (owned by the animator) and leave after their effects ran.
    std::vector<Element*> gone;
    for (auto& [identity, element] : removed_) {
        if (element->node->hasEffects()) gone.push_back(element.get());
    }
    forgetLeft();
    animator_->takeLeaving(removed_);
    std::vector<std::unique_ptr<Element>> removed;
    for (auto& [identity, element] : removed_) {
        if (element->node->hasEffects()) removed.push_back(std::move(element));
    }
    dirty_.clear();
    // Only the elements this pass took or placed carry its bookkeeping.
    for (Element* element : std::exchange(listed_, {})) {
        if (element->appeared_ && !element->pending_) element->appeared_ = false;
        element->listed_ = false;
        element->kept_ = false;
        element->stale_ = false;
        element->rebuild_ = false;
        element->refreshed_ = false;
        element->settledAll_ = true;
        element->sizes_ = Element::Sizes::unknown;
        element->laidOut = false;
        element->previousFrame.reset();
        element->previousNode.reset();
        element->prior_.reset();
        element->staleChildren_.clear();
        element->changed_.clear();
    }
    removed_.clear();
    replaced_.clear();
    const bool matched = animator_->endPass();
    if (animator_->hasLeaving() || matched) {
        // Their anchors (found again after this pass) now cover them too; views drawn in a matched source's
        // frame draw where that is now.
        framing_ = true;
        settle(*root_, QTransform(), 0, nullptr);
        framing_ = false;
        if (matched) damageTouched();
    }

    // Effects run once the tree is whole again; what they change is picked up by the next pass.
    std::vector<Element*> pending = std::exchange(pending_, {});
    for (Element* element : gone) element->node->removed(*element, *this);
    removed.clear();
    for (Element* element : pending) {
        element->pending_ = false;
        bool appeared = std::exchange(element->appeared_, false);
        element->node->afterPass(*element, *this, appeared);
    }
}

Element* Tree::find(uint64_t identity) const {
    auto found = elements_.find(identity);
    return found == elements_.end() ? nullptr : found->second.get();
}

void Tree::redraw(const Element& element) {
    ++stamp_;
    if (Element* found = find(element.identity)) noteChanged(*found);
    askRedraw(element.covered.translated(element.lagAbove()).toAlignedRect());
}

void Tree::redraw(const Element& element, const QRectF& part) {
    if (part.isEmpty()) return;
    ++stamp_;
    if (Element* found = find(element.identity)) noteChanged(*found);
    // The drawing's margin as it covers: an antialiased edge reaches past the part.
    const double margin = element.node->drawingMargin();
    const QRectF mapped = transformOf(element).mapRect(part.adjusted(-margin, -margin, margin, margin));
    const QRect rect = (mapped & element.covered).translated(element.lagAbove()).toAlignedRect();
    if (!rect.isEmpty()) askRedraw(rect);
}

void Tree::redraw(const QRectF& rect) {
    if (rect.isEmpty()) return;
    redrawnAt_ = ++stamp_;
    askRedraw(rect.toAlignedRect());
}

void Tree::askRedraw(const QRect& rect) {
    redraw_ |= rect;
    redrawChanges_ |= rect;
    state_.invalidation()->poke();
}

void Tree::scrolled(const Element& element, QPointF by) {
    ++stamp_;
    if (Element* found = find(element.identity)) noteChanged(*found);
    const QRectF viewport = element.drawn.translated(element.lagAbove());
    const QRect area = viewport.toAlignedRect();
    // A redraw asked for inside it before the scroll is due where the scroll took what was there.
    const QTransform outer = transformOf(element);
    const QPointF shift = outer.map(-by) - outer.map(QPointF());
    for (const QRect& rect : redraw_& area) redraw_ |= QRectF(rect).translated(shift).toAlignedRect() & area;
    scrolledAreas_[element.identity] |= area;
    scrolled_[element.identity] += by;
    geometryMoved_ = true;
    state_.invalidation()->poke();
}

void Tree::scrolledInLayout(Element& element, QPointF by) {
    const QTransform outer = transformOf(element);
    const QPointF shift = outer.map(-by) - outer.map(QPointF());
    // The layout made some of them again already, holding where their old elements drew: that moves too.
    std::function<void(Element&)> move = [&](Element& below) {
        below.drawn.translate(shift);
        below.covered.translate(shift);
        below.previousDrawn_.translate(shift);
        below.previousCovered_.translate(shift);
        for (Element* child : below.children) move(*child);
    };
    for (Element* child : element.children) move(*child);
    if (element.lastInner_) *element.lastInner_ *= QTransform::fromTranslate(shift.x(), shift.y());
    // Where it drew: an element made again this pass has not been settled yet and holds its old one's.
    const QRect area = (element.drawn.isNull() ? element.previousDrawn_ : element.drawn).toAlignedRect();
    lastScrolled_[element.identity] |= area;
    scrolledInLayout_ |= area;
}

// A translation of what is drawn moves every rectangle below by the same vector (any affine transform
// maps a moved rectangle's bounds to the moved bounds).
void Tree::moveDrawn(Element& element, QPointF shift) {
    element.drawn.translate(shift);
    element.covered.translate(shift);
    for (Element* child : element.children) moveDrawn(*child, shift);
}

void Tree::lagScrolls() {
    for (const auto& [identity, by] : std::exchange(scrolled_, {})) {
        Element* element = find(identity);
        if (!element || !element->placed) continue;
        QTransform outer = transformOf(*element);
        element->contentLag += outer.map(-by) - outer.map(QPointF());
        lagging_.insert(identity);
    }
}

void Tree::catchUp() {
    for (uint64_t identity : std::exchange(lagging_, {})) {
        Element* element = find(identity);
        if (!element || element->contentLag.isNull()) continue;
        for (Element* child : element->children) moveDrawn(*child, element->contentLag);
        // Its content stands where a settle with the new offset would put it.
        if (element->lastInner_)
            *element->lastInner_ *=
                QTransform::fromTranslate(element->contentLag.x(), element->contentLag.y());
        element->contentLag = QPointF();
    }
}

std::optional<QRegion> Tree::changedWhilePainting(uint64_t scrollView) const {
    if (!paintingDamage_) return std::nullopt;
    QRegion changed = changed_;
    for (const auto& [identity, area] : lastScrolled_) {
        if (identity != scrollView) changed |= area;
    }
    return changed;
}

void Tree::followAnchors(uint64_t reader, std::vector<std::pair<uint64_t, QRectF>> anchors) {
    if (anchors.empty())
        followers_.erase(reader);
    else
        followers_[reader] = std::move(anchors);
}

bool Tree::markMovedFollowers() {
    bool any = false;
    for (auto it = followers_.begin(); it != followers_.end();) {
        Element* reader = find(it->first);
        if (!reader) {
            it = followers_.erase(it);
            continue;
        }
        const bool moved = std::ranges::any_of(it->second, [this](const auto& anchor) {
            const Element* anchored = find(anchor.first);
            return !anchored || transformOf(*anchored).mapRect(anchored->layoutFrame) != anchor.second;
        });
        if (moved) {
            // Refreshed, the reader places its content again and makes its overlay from where it now is.
            any = true;
            markPath(*reader);
        }
        ++it;
    }
    return any;
}

QTransform Tree::transformOf(const Element& element) {
    std::vector<const Element*> ancestors;
    for (const Element* e = &element; e; e = e->parent) ancestors.push_back(e);
    QTransform transform;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        // A leaving view hangs under its anchor with what the ancestors that went did to it.
        if ((*it)->hung) transform = *(*it)->hung * transform;
        if (*it != &element) transform = contentTransform(**it, transform);
    }
    return transform;
}

void Tree::refresh() {
    if (!root_) return;
    View root = view_;
    Environment environment = *environment_;
    update(root, size_, environment);
}

namespace {
// The axis of a stack whose children's covers run in order along it, if they do.
std::optional<Axis> coversRunInOrder(const Element& stack) {
    const Axis axis = stack.as<StackNode>().axis;
    const bool vertical = axis == Axis::vertical;
    const Element* before = nullptr;
    for (const Element* child : stack.children) {
        const QRectF& at = child->covered;
        if (before) {
            const QRectF& last = before->covered;
            if (vertical ? at.top() < last.top() || at.bottom() < last.bottom()
                         : at.left() < last.left() || at.right() < last.right())
                return std::nullopt;
        }
        before = child;
    }
    return axis;
}
}  // namespace

// Works out where each element draws, in root coordinates, keeping last pass's cover for damage. In a pass
// with no animation running, what the pass neither made nor placed, under a transform that did not change,
// draws where it drew: it is not visited.
void Tree::settle(Element& element, const QTransform& transform, double spread, const Animator::Scope* scope,
                  bool moved) {
    const bool kept = element.kept_ || element.pass_ != pass_;
    const bool sameSpread = element.spread_ == spread;
    const bool changedOnly = scope && settleChangedOnly_ && !moved && sameSpread;
    if (changedOnly && kept && !element.laidOut) {
        element.previousCovered_ = element.covered;
        element.previousDrawn_ = element.drawn;
        return;
    }
    if (kept || element.refreshed_ || !scope) {
        element.previousCovered_ = element.covered;
        element.previousDrawn_ = element.drawn;
    }
    element.drawn = QRectF();
    element.covered = QRectF();
    element.spread_ = spread;
    if (!element.placed) return;
    Animator::Scope inside;
    if (scope) inside = animator_->visit(element, *scope, transform);
    const QTransform inner = contentTransform(element, transform);
    bool innerMoved = moved;
    if (element.node->movesContent()) {
        innerMoved = !element.lastInner_ || *element.lastInner_ != inner;
        if (element.lastInner_)
            *element.lastInner_ = inner;
        else
            element.lastInner_ = std::make_unique<QTransform>(inner);
    }
    // A shadow is cast around all it holds, also where a child is drawn past its frame (moved by an offset).
    QPointF castAround;
    if (element.kind() == NodeKind::shadow) {
        const double margin = element.node->drawingMargin();
        spread += margin;
        castAround = margin * QPointF(std::abs(transform.m11()) + std::abs(transform.m21()),
                                      std::abs(transform.m12()) + std::abs(transform.m22()));
    }
    auto cover = [&](const Element& child) {
        if (child.covered.isNull()) return;
        element.covered |=
            child.covered.adjusted(-castAround.x(), -castAround.y(), castAround.x(), castAround.y());
    };
    element.drawn = transform.mapRect(element.node->reach(element));
    element.covered = element.drawn;
    bool clips = element.node->clipsToFrame();
    if (changedOnly && element.refreshed_ && !element.laidOut && !innerMoved) {
        // Kept in place: the children it kept cover what they covered.
        if (!clips) element.covered |= element.previousCovered_;
        for (Element* child : element.changed_) {
            settle(*child, inner, spread, &inside, false);
            if (!clips) cover(*child);
            // Its neighbours were not looked at: their order holds only if it covers what it covered.
            if (child->covered != child->previousCovered_) element.coversInOrder.reset();
        }
        element.settledAll_ = false;
    } else {
        for (Element* child : element.children) {
            settle(*child, inner, spread, scope ? &inside : nullptr, innerMoved);
            if (!clips) cover(*child);
        }
        if (element.kind() == NodeKind::stack) element.coversInOrder = coversRunInOrder(element);
    }
    for (Element* leaving : element.leaving) {
        settle(*leaving, leaving->hung ? *leaving->hung * inner : inner, spread, nullptr);
        if (!clips) cover(*leaving);
    }
}

void Tree::damageTouched() {
    for (Element* element : animator_->takeTouched()) {
        addDamage(element->previousCovered_, element->spread_);
        addDamage(element->covered, element->spread_);
    }
    const QRegion damage = animator_->takeDamage();
    damage_ |= damage;
    changes_ |= damage;
}

void Tree::animationFrame() {
    if (!root_) return;
    ++stamp_;
    framedSincePaint_ = true;
    geometryMoved_ = true;
    animator_->applyFrame();
    // The frame works out every drawn rectangle from the scroll offsets as they stand: what scrolled since
    // the last pass is caught up first, so it is neither counted twice nor reported as changed.
    lagScrolls();
    catchUp();
    QRegion lastPass = std::exchange(damage_, QRegion());
    QRegion lastChanges = std::exchange(changes_, QRegion());
    framing_ = true;
    settle(*root_, QTransform(), 0, nullptr);
    collectDamage(*root_, 0);
    framing_ = false;
    damageTouched();
    redraw_ |= damage_;
    redrawChanges_ |= changes_;
    damage_ = lastPass;
    changes_ = lastChanges;
    state_.invalidation()->poke();
}

// Damage: whatever a changed element covered before and covers now. Elements kept in place changed nothing;
// elements that draw only their children, and elements made again from the same node in the same place,
// changed nothing themselves: only their insides may have. Inside a shadow, a change also changes the
// shadow around it, as far as the blur spreads.
void Tree::collectDamage(const Element& element, double spread) {
    // A kept subtree that covers what it covered is unchanged, unless animations moved things inside it.
    const bool keptWhole = !framing_ && (element.kept_ || element.pass_ != pass_);
    const bool kept = keptWhole || framing_;
    if (keptWhole && element.covered == element.previousCovered_) return;
    bool own = element.node->drawsItself();
    bool sameSelf =
        (kept || element.sameNode_ || element.refreshed_) && element.drawn == element.previousDrawn_;
    if (own && !sameSelf && kept && element.kind() == NodeKind::clip &&
        element.as<ClipNode>().shape.isRectangle() && element.drawn.size() == element.frame.size() &&
        element.previousDrawn_.isValid()) {
        // A rectangular clip whose edges moved over content that stayed shows or hides only what lies
        // between its old and new edges (a card growing); what changed inside is found below.
        const QRegion band =
            QRegion(element.previousDrawn_.toAlignedRect()).xored(element.drawn.toAlignedRect());
        for (const QRect& rect : band) addDamage(rect, spread);
        for (const Element* child : element.children) collectDamage(*child, spread);
        return;
    }
    if (own && !sameSelf) {
        addDamage(element.previousCovered_, spread);
        addDamage(element.covered, spread);
        return;
    }
    if (element.kind() == NodeKind::shadow) spread += element.node->drawingMargin();
    // Where only some children were settled, only they can have changed.
    for (const Element* child : element.settledAll_ || framing_ ? element.children : element.changed_)
        collectDamage(*child, spread);
}

void Tree::addDamage(const QRectF& rect, double spread) {
    if (rect.isEmpty()) return;
    damage_ |= rect.adjusted(-spread, -spread, spread, spread).toAlignedRect();
    changes_ |= rect.toAlignedRect();
}

void Tree::draw(QPainter& painter, std::optional<QRectF> dirty) {
    if (!root_) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Renderer renderer{painter, *this, painter.opacity(), dirty, {}, true};
    if (root_->placed) root_->node->draw(*root_, renderer);
}

QImage Tree::render(double scale) {
    QSize pixels(int(std::ceil(size_.width() * scale)), int(std::ceil(size_.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    draw(painter);
    return image;
}

void Tree::noteChanged(Element& element) {
    // Ancestors of an element that has the stamp have it too: the walk stops at the first one.
    for (Element* e = &element; e && e->changedAt_ != stamp_; e = e->parent) e->changedAt_ = stamp_;
}

bool Tree::transformAnimatesAbove(const Element& element) {
    for (const Element* e = element.parent; e; e = e->parent) {
        // Until a pass puts the model back, the last frame's copy stands where it ended.
        if (e->model && e->model != e->node && e->node->shownMovedFrom(*e->model)) return true;
    }
    return false;
}

bool Tree::unchangedInside(const Element& element) const {
    return !framedSincePaint_ && (element.keptWhole_ || element.pass_ != pass_) &&
           element.covered == element.previousCovered_;
}

namespace {

// Each rectangle drawn apart walks the tree and makes its layers again. QRegion splits two changes that overlap
// or sit side by side a pixel apart (a title's shimmer and the spinner beside it) into bands, some a pixel
// high: drawn as one rectangle around them when that adds at most half as many pixels again.
QRegion drawnTogether(const QRegion& region) {
    if (region.rectCount() < 2) return region;
    qint64 covered = 0;
    for (const QRect& rect : region) covered += qint64(rect.width()) * rect.height();
    const QRect bounds = region.boundingRect();
    if (qint64(bounds.width()) * bounds.height() * 2 > covered * 3) return region;
    return QRegion(bounds);
}

}  // namespace

QRegion Tree::paintDamage(QImage& image, double scale) {
    QRegion painted;
    QPainter painter(&image);
    paintingDamage_ = true;
    auto paint = [&](const QRegion& region) {
        for (const QRect& rect : drawnTogether(region)) {
            QRect device =
                QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale)
                    .toAlignedRect() &
                image.rect();
            if (device.isEmpty()) continue;
            painted |= device;
            painter.resetTransform();
            painter.setClipRect(device);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(device, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.scale(scale, scale);
            draw(painter, QRectF(rect));
        }
    };
    // A change inside a card with a shadow seldom changes the card's outline (a hovered row): its shadow is
    // then the same, and the blur's reach around the change need not be drawn. But while an animation
    // changes an outline frame after frame (a pill's drop coming out), drawing the changes alone would find
    // that each time, drawn for nothing: after a drawing that needed the reach, an animation frame draws it
    // at once.
    const bool reachAtOnce = reachLastTime_ && framedSincePaint_;
    if (changes_ != damage_ && !reachAtOnce) {
        reachNeeded_ = false;
        changesAlone_ = true;
        paint(changes_);
        changesAlone_ = false;
        if (!reachNeeded_) {
            reachLastTime_ = false;
            paintingDamage_ = false;
            framedSincePaint_ = false;
            return painted;
        }
    }
    shadowReach_ = changes_ != damage_;
    paint(damage_);
    reachLastTime_ = shadowReach_;
    shadowReach_ = false;
    paintingDamage_ = false;
    framedSincePaint_ = false;
    return painted;
}

QImage render(const View& view, QSizeF size, double scale, const Environment& environment) {
    Tree tree;
    tree.update(view, size, environment);
    return tree.render(scale);
}

}  // namespace island::ui
