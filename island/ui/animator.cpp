/*
 * Turns the changes of a tree pass into motions and writes their current values back into the
 * elements. A pass runs beginPass, then visit with the scope handed down, takeLeaving for the
 * removed elements, and endPass, which prunes the state and links the leaving views to their
 * anchors. Between passes, applyFrame moves the elements on. The state is keyed by element
 * identity and so outlasts a single pass. While an element shows something in between, `node` is
 * the copy that is drawn and `model` keeps the real node.
 */
#include "island/ui/animator.h"

#include "island/ui/animation_nodes.h"
#include "island/ui/nodes.h"
#include "island/ui/tree.h"

namespace island::ui {

// Everything moving on one element. Parts are absent while still.
struct Animator::Track {
    // Drawn position and size, on the way to the layout frame.
    std::unique_ptr<AnimatedVector> frame;
    // The target of the running frame motion, so that a pass which leaves the layout alone does
    // not restart it.
    QRectF frameTarget;
    std::unique_ptr<AnimatedVector> data;      // the node's animatable data
    // Compared by pointer to tell whether a pass brought a new node. Holding it here keeps that
    // address from being reused by another node.
    std::shared_ptr<const Node> dataModel;     // the node the data moves towards
    std::unique_ptr<AnimatedVector> progress;  // an insertion transition, 0 → 1
    std::unique_ptr<AnimatedVector> matched;   // a matched frame flying in
    bool empty() const { return !frame && !data && !progress && !matched; }
};

// A removed view still drawing while its removal transition plays: the elements of its subtree, hung
// under the nearest ancestor still in the tree.
struct Animator::Leaving {
    // An identity rather than a pointer, because the anchor may itself be removed by a later pass
    // while this view is still fading.
    uint64_t anchor = 0;
    Element* root = nullptr;
    // Owns the whole subtree, root included: the tree has let go of these elements, and the links
    // between them are plain pointers.
    std::vector<std::unique_ptr<Element>> elements;
    std::unique_ptr<AnimatedVector> progress;  // 1 → 0
};

namespace {

AnimationVector split(const QRectF& rect) {
    return Animatable<QRectF>::split(rect);
}
QRectF join(const AnimationVector& v) {
    return Animatable<QRectF>::join(v);
}
// A part that was never started counts as not running.
bool running(const std::unique_ptr<AnimatedVector>& animated) {
    return animated && animated->isAnimating();
}

}  // namespace

Animator::Animator(Tree& tree) : tree_(tree) {}

Animator::~Animator() {
    // Tracks and leaving views go before the driver they are registered with.
    tracks_.clear();
    leaving_.clear();
}

// Created on first use, so a tree that never animates has no driver. Values register with it for
// their whole life, which is why it must outlive the tracks and the leaving views.
AnimationDriver& Animator::driver() {
    if (!driver_) {
        driver_ = std::make_unique<AnimationDriver>(tree_.clock());
        driver_->setOnFrame([this] { tree_.animationFrame(); });
    }
    return *driver_;
}

Animator::Track* Animator::findTrack(uint64_t identity) {
    auto found = tracks_.find(identity);
    return found == tracks_.end() ? nullptr : found->second.get();
}

// Creates the track when there is none. Tracks sit behind their own pointers, so the reference
// stays valid as the map grows; use findTrack where an empty track must not appear.
Animator::Track& Animator::track(uint64_t identity) {
    auto& slot = tracks_[identity];
    if (!slot) slot = std::make_unique<Track>();
    return *slot;
}

// Sets up what the rest of the pass reads. With `still` or with animations disabled the root scope
// carries no animation, so changes take effect at once. Disabling alone leaves running motions in
// place until a visit finds a new target for them.
Animator::Scope Animator::beginPass(const Transaction& transaction, bool still) {
    disables_ = transaction.disablesAnimations;
    still_ = still;
    if (still_) {
        // Everything jumps to where the pass puts it; the visits below put the elements there.
        tracks_.clear();
        // Detached from their anchors first, since clearing the list frees the elements the
        // anchors still point to.
        for (auto& leaving : leaving_) drop(*leaving);
        leaving_.clear();
    }
    root_ = Scope{still_ || disables_ ? std::nullopt : transaction.animation};
    return root_;
}

// Starts or redirects the motions of one element, then puts its current look in place. The
// returned scope is meant for the element's content: it is the one passed in, unless an animation
// node saw its value change.
Animator::Scope Animator::visit(Element& element, Scope scope, const QTransform& outer) {
    const Node& model = *element.source();
    if (model.kind() == NodeKind::animation) {
        const auto& node = static_cast<const AnimationNode&>(model);
        // The first sight of a node merely records its value, so a view that has just appeared
        // does not count as changed.
        auto [last, fresh] = values_.try_emplace(element.identity, node.value);
        if (!fresh && !node.equal(last->second, node.value)) {
            // Updated even when animations are off for this pass; otherwise the same change would
            // be found again, and animated, in the next one.
            last->second = node.value;
            if (!disables_ && !still_) {
                // An empty animation counts too: it switches off the outer animation for the
                // content.
                scope.animation = node.animation;
                // Kept for animationAt, because removals and followers are handled after the
                // visit, when the scope is gone.
                changed_[element.identity] = node.animation;
            }
        }
    }
    Track* track = findTrack(element.identity);
    if (element.laidOut) startFrame(element, track, scope);
    // Looked up again because startFrame may just have created the track. A running data motion
    // needs a look even without a previous node.
    if (element.previousNode || track) startData(element, findTrack(element.identity), scope);
    if (model.kind() == NodeKind::transition && element.isAppearing()) startTransition(element, scope);
    if (model.kind() == NodeKind::matchedGeometry) startMatched(element, scope, outer);

    // The steps above can each have created a track, so the pointer from before may be out of
    // date.
    track = findTrack(element.identity);
    if (track) {
        applyTrack(element, *track, false);
    } else {
        // Nothing moves here, so the layout frame is shown as it is.
        element.frame = element.layoutFrame;
        // A follower's drawn frame is the source's, kept until the pass has worked out where that is.
        if (element.model && !followers_.contains(element.identity)) {
            element.node = std::exchange(element.model, nullptr);
            tree_.noteChanged(element);
            touched_.push_back(&element);
        }
    }
    return scope;
}

// Three outcomes: a running motion is kept, redirected or ended; a still element whose layout
// changed starts one; otherwise nothing happens. With a previous frame 40 high and a layout of
// 240, the new motion runs from 40 to 240.
void Animator::startFrame(Element& element, Track* track, const Scope& scope) {
    const QRectF& target = element.layoutFrame;
    if (track && track->frame) {
        if (track->frameTarget == target) return;
        if (!scope.animation) {
            // A move outside an animation takes effect at once; with the motion gone, applyTrack
            // falls back to the layout frame.
            track->frame.reset();
            return;
        }
        // Redirects from the present value and velocity, so an interrupted resize does not jump or
        // stop short.
        track->frame->animate(split(target), *scope.animation, 4);
        track->frameTarget = target;
        return;
    }
    if (!scope.animation || !element.previousFrame || *element.previousFrame == target) return;
    // A new view has no place to slide from; its entrance belongs to its transition or matched
    // geometry.
    if (element.isAppearing()) return;
    Track& made = track ? *track : this->track(element.identity);
    made.frame = std::make_unique<AnimatedVector>(driver(), split(*element.previousFrame));
    made.frame->animate(split(target), *scope.animation, 4);
    made.frameTarget = target;
}

// The counterpart of startFrame for the values inside a node, such as an opacity or a colour. Here
// the new target is recognised by the node having been replaced.
void Animator::startData(Element& element, Track* track, const Scope& scope) {
    const auto& model = element.source();
    if (track && track->data) {
        if (track->dataModel == model) return;
        auto target = model->animatableData(element);
        // A null result from withAnimatableData means the node cannot be drawn at in-between
        // values. This is checked before starting, because applyTrack uses the result without
        // looking.
        if (!scope.animation || !target || !model->withAnimatableData(*target)) {
            track->data.reset();
            track->dataModel.reset();
            return;
        }
        // Moves the full vector, since each kind of node decides for itself which slots it fills;
        // unused ones are zero at both ends and stay there.
        track->data->animate(*target, *scope.animation, int(AnimationVector().size()));
        track->dataModel = model;
        return;
    }
    const auto& before = element.previousNode;
    // The kinds are compared before animatesFrom is called, as its implementations cast the old
    // node to their own type.
    if (!scope.animation || !before || before == model || before->kind() != model->kind() ||
        !model->animatesFrom(*before))
        return;
    auto from = before->animatableData(element);
    auto to = model->animatableData(element);
    // Equal data means the node changed in something that is not animated, so a motion would run
    // frames without showing anything.
    if (!from || !to || *from == *to || !model->withAnimatableData(*to)) return;
    Track& made = track ? *track : this->track(element.identity);
    made.data = std::make_unique<AnimatedVector>(driver(), *from);
    made.data->animate(*to, *scope.animation, int(AnimationVector().size()));
    made.dataModel = model;
}

void Animator::startTransition(Element& element, const Scope& scope) {
    // Only the outermost view inserted plays its transition; the views inserted with it come along. Views
    // of the first pass were not inserted into anything.
    const Element* up = element.parent;
    for (; up && up->isAppearing(); up = up->parent) {
        if (up->source()->kind() == NodeKind::transition) return;
    }
    // Reaching the top means all the ancestors are appearing too, so this is the first pass.
    if (!up) return;
    const auto& node = static_cast<const TransitionNode&>(*element.source());
    double from = 0;
    // A view brought back while it was still leaving comes back from where it had got to.
    for (auto it = leaving_.begin(); it != leaving_.end(); ++it) {
        if ((*it)->root->identity != element.identity) continue;
        // If the removal had faded to 0.4, the insertion runs from 0.4 to 1 rather than flashing
        // back to 0.
        from = (*it)->progress->value()[0];
        // Happens even if no insertion is played below, so the old copy is not drawn next to the
        // view that replaced it.
        drop(**it);
        leaving_.erase(it);
        break;
    }
    // The transition's own animation wins over the one in force around the view.
    std::optional<Animation> animation = node.transition.ownAnimation(false);
    if (!animation) animation = scope.animation;
    if (still_ || disables_ || !animation || node.transition.isIdentity(false)) return;
    Track& made = track(element.identity);
    made.progress = std::make_unique<AnimatedVector>(driver(), AnimationVector{from});
    made.progress->animate(AnimationVector{1}, *animation, 1);
}

// Decides whether the view flies in from the frame last shown under the same key, and records
// where this view is shown for the next one to take over. A follower with a source on screen
// leaves before either step.
void Animator::startMatched(Element& element, const Scope& scope, const QTransform& outer) {
    const auto& node = static_cast<const MatchedGeometryNode&>(*element.source());
    if (node.isSource) {
        // The first source in the tree is the one views without a frame of their own follow.
        auto [source, fresh] = sources_.try_emplace(node.key, element.identity);
        // A recorded source gives way only once it has left the tree, so a second source does not
        // take over while the first is present.
        if (!fresh && source->second != element.identity && !tree_.find(source->second))
            source->second = element.identity;
    } else {
        Follower& follower = followers_[element.identity];
        follower.key = node.key;
        auto source = sources_.find(node.key);
        // While a source is on screen this view follows it (worked out once the pass has placed both); it
        // neither flies nor stands in for the source.
        if (source != sources_.end() && tree_.find(source->second)) return;
    }
    // Still describes the previous holder of the key here; it is overwritten at the end, so the
    // comparison has to come first.
    Matched& last = matched_[node.key];
    // Frames are compared where they show, after the transforms above each view.
    const QRectF from = outer.inverted().mapRect(last.frame);
    // Flying takes a view that is just appearing, an animation, and a different view that held the
    // key before. A view staying in place is moved by its frame motion instead.
    if (element.isAppearing() && scope.animation && last.identity && last.identity != element.identity &&
        from != element.layoutFrame) {
        Track& made = track(element.identity);
        made.matched = std::make_unique<AnimatedVector>(driver(), split(from));
        made.matched->animate(split(element.layoutFrame), *scope.animation, 4);
    }
    Track* track = findTrack(element.identity);
    // In mid-flight the recorded frame is where the view is seen and not where it will land, so
    // another takeover continues from there without a jump.
    QRectF shown = track && track->matched ? join(track->matched->value()) : element.layoutFrame;
    last = {element.identity, outer.mapRect(shown)};
}

void Animator::showFrame(Element& element, std::optional<QRectF> frame) {
    const auto& shown = static_cast<const MatchedGeometryNode&>(*element.node);
    if (shown.shownFrame == frame) return;
    tree_.noteChanged(element);
    const std::shared_ptr<const Node>& model = element.source();
    if (!frame && !static_cast<const MatchedGeometryNode&>(*model).shownFrame) {
        element.node = model;
        element.model.reset();
    } else {
        auto copy = std::make_shared<MatchedGeometryNode>(static_cast<const MatchedGeometryNode&>(*model));
        copy->shownFrame = frame;
        if (!element.model) element.model = element.node;
        element.node = copy;
    }
    touched_.push_back(&element);
}

// Moves the followers to where their sources are seen; answers whether one of them changed. Needs
// the placed frames of both sides, so it runs after the visits of a pass and after the tracks of a
// frame.
bool Animator::followSources() {
    bool changed = false;
    for (auto it = followers_.begin(); it != followers_.end();) {
        Element* element = tree_.find(it->first);
        // A view that went, or that became a source itself, stops following.
        if (!element || element->kind() != NodeKind::matchedGeometry ||
            element->as<MatchedGeometryNode>().isSource) {
            it = followers_.erase(it);
            continue;
        }
        Follower& follower = it->second;
        // Stepped here because several paths below continue early and nothing after this erases
        // the entry.
        ++it;
        Element* source = nullptr;
        if (auto found = sources_.find(follower.key); found != sources_.end())
            source = tree_.find(found->second);
        // An identity can come back as another kind of node, and the cast below would then be
        // wrong.
        if (source && source->kind() != NodeKind::matchedGeometry) source = nullptr;
        Track* track = findTrack(element->identity);
        if (!source) {
            // It never followed anything, so it already stands in its own frame.
            if (!follower.shown) continue;
            // Its source left: inside an animation it goes back to its own frame from the source's.
            std::optional<Animation> animation = still_ || disables_ ? std::nullopt : animationAt(element);
            if (animation && *follower.shown != element->layoutFrame) {
                Track& made = this->track(element->identity);
                made.matched = std::make_unique<AnimatedVector>(driver(), split(*follower.shown));
                made.matched->animate(split(element->layoutFrame), *animation, 4);
                // Shows the starting frame right away; otherwise the view would jump to its own
                // frame until the driver's first tick.
                showFrame(*element, follower.shown);
            } else if (!track || !track->matched) {
                showFrame(*element, std::nullopt);
            }
            // Clears the memory of the source, so the flight home starts once and not again on
            // each following frame.
            follower.shown.reset();
            changed = true;
            continue;
        }
        // Following replaces a flight: both set the shown frame and would fight over it.
        if (track) track->matched.reset();
        const auto& node = source->as<MatchedGeometryNode>();
        // Where the source is seen, in the follower's own coordinates.
        QRectF seen = Tree::transformOf(*source).mapRect(node.shownFrame.value_or(source->frame));
        // Goes through root coordinates: a source at x 10 under a shift of 100 is seen at 110, and
        // a follower under a shift of 20 needs 90 to be seen there.
        QRectF frame = Tree::transformOf(*element).inverted().mapRect(seen);
        // The node is checked too, because a pass may have replaced it with one that carries no
        // shown frame although the source stood still.
        if (follower.shown == frame && element->as<MatchedGeometryNode>().shownFrame == frame) continue;
        follower.shown = frame;
        showFrame(*element, frame);
        changed = true;
    }
    return changed;
}

// Writes the current values of a track into the element. A part is read before it is dropped for
// having finished, so its final value is still shown.
void Animator::applyTrack(Element& element, Track& track, bool frameOnly) {
    tree_.noteChanged(element);
    if (track.frame) {
        element.frame = join(track.frame->value());
        if (!track.frame->isAnimating()) track.frame.reset();
    } else {
        element.frame = element.layoutFrame;
    }
    if (frameOnly && !track.data && !track.progress && !track.matched) return;
    const std::shared_ptr<const Node>& model = element.source();
    std::shared_ptr<const Node> shown = model;
    if (track.data) {
        shown = model->withAnimatableData(track.data->value());
        if (!track.data->isAnimating()) track.data.reset();
    }
    if (track.progress) {
        auto copy = std::make_shared<TransitionNode>(static_cast<const TransitionNode&>(*shown));
        copy->progress = track.progress->value()[0];
        shown = copy;
        if (!track.progress->isAnimating()) track.progress.reset();
    }
    if (track.matched) {
        auto copy = std::make_shared<MatchedGeometryNode>(static_cast<const MatchedGeometryNode&>(*shown));
        copy->shownFrame = join(track.matched->value());
        shown = copy;
        if (!track.matched->isAnimating()) track.matched.reset();
    }
    if (shown == element.node) return;
    if (!element.model) element.model = element.node;
    element.node = shown;
    // Without an in-between part the real node itself is drawn, and an element that shows its own
    // node keeps no separate model.
    if (shown == element.model) element.model.reset();
    touched_.push_back(&element);
}

// Brings the elements to the values of the current frame between passes: tracks first, then
// followers, then leaving views.
void Animator::applyFrame() {
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        Element* element = tree_.find(it->first);
        if (element) applyTrack(*element, *it->second, false);
        if (!element || it->second->empty())
            it = tracks_.erase(it);
        else
            ++it;
    }
    // After the tracks, so that followers use the place their source has in this frame and do not
    // lag one behind.
    followSources();
    for (auto it = leaving_.begin(); it != leaving_.end();) {
        Leaving& leaving = **it;
        // The removal has finished; drop unlinks the root before erasing frees the elements.
        if (!running(leaving.progress)) {
            drop(leaving);
            it = leaving_.erase(it);
            continue;
        }
        auto copy =
            std::make_shared<TransitionNode>(static_cast<const TransitionNode&>(*leaving.root->source()));
        copy->progress = leaving.progress->value()[0];
        copy->removing = true;
        if (!leaving.root->model) leaving.root->model = leaving.root->node;
        leaving.root->node = copy;
        // The leaving root is outside the tree's own structure, so the change is reported on the
        // anchor it is drawn under.
        if (Element* anchor = tree_.find(leaving.anchor)) tree_.noteChanged(*anchor);
        touched_.push_back(leaving.root);
        ++it;
    }
}

std::optional<Animation> Animator::animationAt(const Element* anchor) const {
    for (const Element* e = anchor; e; e = e->parent) {
        // The nearest change decides, even when it holds no animation: that means its content
        // changes at once, and the search must not go on to an outer one.
        if (auto found = changed_.find(e->identity); found != changed_.end()) return found->second;
    }
    return root_.animation;
}

// Picks the removed views that play a removal transition and takes ownership of their subtrees.
// Elements it leaves in `removed` remain the caller's. Runs before endPass, which clears the
// changes animationAt looks up and links the new leaving views.
void Animator::takeLeaving(std::unordered_map<uint64_t, std::unique_ptr<Element>>& removed) {
    if (still_) return;
    // Leads from an element to its entry in `removed`. Children are plain pointers, so this also
    // tells which of them were removed and not yet taken, without touching ones that are gone.
    std::unordered_map<const Element*, uint64_t> owners;
    for (auto& [identity, element] : removed) {
        if (element) owners.emplace(element.get(), identity);
    }
    for (auto& [identity, element] : removed) {
        if (!element || element->source()->kind() != NodeKind::transition || !element->placed) continue;
        // Only the outermost removed transition plays; find the ancestor that stays.
        bool outermost = true;
        uint64_t anchor = element->parentIdentity;
        // Climbs through removed ancestors to the first that stays. If A holds B holds C, all
        // removed, and A and C have transitions, C's climb meets A and gives up, and C leaves as
        // part of A's subtree.
        for (auto up = removed.find(anchor); up != removed.end(); up = removed.find(anchor)) {
            if (!up->second) break;  // taken by an outer one already
            if (up->second->source()->kind() == NodeKind::transition) outermost = false;
            anchor = up->second->parentIdentity;
        }
        Element* anchorElement = tree_.find(anchor);
        if (!outermost || !anchorElement) continue;
        const auto& node = static_cast<const TransitionNode&>(*element->source());
        std::optional<Animation> animation = node.transition.ownAnimation(true);
        if (!animation) animation = animationAt(anchorElement);
        if (disables_ || !animation || node.transition.isIdentity(true)) continue;

        auto leaving = std::make_unique<Leaving>();
        leaving->anchor = anchor;
        double from = 1;
        // Removed while still coming in: an insertion at 0.4 fades out from 0.4 and does not first
        // jump to full.
        if (Track* track = findTrack(identity); track && track->progress) from = track->progress->value()[0];
        // The leaving view has its own progress from here on, and a track under this identity
        // would be picked up by a view that comes back.
        tracks_.erase(identity);
        // Take the subtree; children that are not among the removed elements are no longer there to draw.
        std::vector<Element*> stack{element.get()};
        // Stored before the loop, which moves the owning pointer out of `removed` and leaves
        // `element` null.
        leaving->root = element.get();
        // Its parent may be among the removed elements, freed after this pass: from now on it is drawn under
        // the anchor, and what walks up from it (a layer finding its place) goes through the anchor, with
        // the transforms of the ancestors that went as they stood.
        QTransform went;
        for (auto up = removed.find(element->parentIdentity); up != removed.end() && up->second;
             up = removed.find(up->second->parentIdentity))
            went = went * contentTransform(*up->second, QTransform());
        // Kept on the element because the ancestors that supplied these transforms are about to be
        // freed.
        if (!went.isIdentity()) element->hung = std::make_unique<QTransform>(went);
        element->parent = anchorElement;
        while (!stack.empty()) {
            Element* e = stack.back();
            stack.pop_back();
            auto owner = owners.find(e);
            if (owner == owners.end()) continue;
            // Leaves an empty entry behind instead of erasing it, since the loop around this is
            // still walking the map.
            leaving->elements.push_back(std::move(removed[owner->second]));
            owners.erase(owner);
            // The remaining children are those that were removed and not taken by another leaving
            // view, so no dangling pointers are drawn.
            std::erase_if(e->children, [&](Element* child) { return !owners.contains(child); });
            // Views that were leaving under this element no longer have an anchor in the tree;
            // endPass drops them.
            e->leaving.clear();
            tracks_.erase(e->identity);
            stack.insert(stack.end(), e->children.begin(), e->children.end());
        }
        leaving->progress = std::make_unique<AnimatedVector>(driver(), AnimationVector{from});
        leaving->progress->animate(AnimationVector{0}, *animation, 1);
        leaving_.push_back(std::move(leaving));
    }
    // The emptied entries go once the walk is over, so the caller sees just the elements still to
    // be freed.
    std::erase_if(removed, [](const auto& entry) { return !entry.second; });
}

// Unlinks a leaving view without freeing it: callers erase the entry afterwards. The pointers in
// the anchor and in the touched list have to go first, or they would outlive the element.
void Animator::drop(Leaving& leaving) {
    // The area it last covered needs repainting, as no element is left there to report it.
    if (leaving.root) damage_ |= leaving.root->covered.toAlignedRect();
    if (Element* anchor = tree_.find(leaving.anchor)) {
        std::erase(anchor->leaving, leaving.root);
        tree_.noteChanged(*anchor);
    }
    std::erase(touched_, leaving.root);
}

bool Animator::endPass() {
    // Clears out state of elements that are gone, and tracks whose parts have all finished.
    std::erase_if(tracks_,
                  [this](const auto& entry) { return !tree_.find(entry.first) || entry.second->empty(); });
    std::erase_if(values_, [this](const auto& entry) { return !tree_.find(entry.first); });
    // Pruned no earlier than this: during the pass, startMatched needs the frame of a view that
    // has just been replaced.
    std::erase_if(matched_, [this](const auto& entry) { return !tree_.find(entry.second.identity); });
    std::erase_if(sources_, [this](const auto& entry) { return !tree_.find(entry.second); });
    // After the sources are pruned and before the changes are cleared, because a follower that
    // lost its source asks animationAt how to go home.
    const bool followed = followSources();
    changed_.clear();
    for (auto it = leaving_.begin(); it != leaving_.end();) {
        Element* anchor = tree_.find((*it)->anchor);
        // With the anchor gone there is nothing to draw the view under, so its transition ends
        // early.
        if (!anchor) {
            drop(**it);
            it = leaving_.erase(it);
            continue;
        }
        // Linked once; the check matters because a removal can last over several passes.
        if (std::find(anchor->leaving.begin(), anchor->leaving.end(), (*it)->root) == anchor->leaving.end()) {
            anchor->leaving.push_back((*it)->root);
            tree_.noteChanged(*anchor);
        }
        (*it)->root->parent = anchor;
        ++it;
    }
    return followed;
}

}  // namespace island::ui
