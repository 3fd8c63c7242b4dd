#pragma once

#include <QRegion>
#include <any>
#include <memory>
#include <unordered_map>
#include <vector>

#include "island/ui/animation_driver.h"
#include "island/ui/node.h"
#include "island/ui/transaction.h"

namespace island::ui {

// A vector of numbers that moves on the driver's frames.
class AnimatedVector : public AnimatedBase {
  public:
    AnimatedVector(AnimationDriver& driver, const AnimationVector& initial) : AnimatedBase(driver) {
        jumpTo(initial);
    }
    const AnimationVector& value() const { return components(); }
    void animate(const AnimationVector& target, const Animation& animation, int size) {
        animateTo(target, animation, size);
    }
};

// Moves what changes on screen, for one tree. While the tree settles a pass it sees each element: where
// the change came with an animation (the pass's transaction, or a `.animation(_:value:)` above whose value
// changed) it starts moving the element's frame and drawing data from where they were drawn to where the
// pass put them, plays insertion transitions, flies matched geometry, and keeps removed views that have a
// removal transition drawing until it ends. On each frame of its driver it writes where every animation
// stands into the elements, so the tree only has to work out damage and draw; no body runs.
class Animator {
  public:
    explicit Animator(Tree& tree);
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // The animation changes are shown with at a point of the tree.
    struct Scope {
        std::optional<Animation> animation;
    };

    // Starts a pass whose changes came in `transaction`. `still` (reduce motion, or the island off screen)
    // shows every change at once and ends what is running.
    Scope beginPass(const Transaction& transaction, bool still);
    // Sees `element` as settling reaches it, after layout and before its drawn rectangle is worked out;
    // answers the scope its children are in.
    // `outer` is the transform its ancestors draw it with.
    Scope visit(Element& element, Scope scope, const QTransform& outer);
    // Takes the removed elements whose removal transition plays out of `removed`, to keep drawing them.
    void takeLeaving(std::unordered_map<uint64_t, std::unique_ptr<Element>>& removed);
    // Answers whether views that follow a matched source changed after the visits: their cover needs
    // working out again.
    bool endPass();
    // Draws each matched view that is not its identifier's source in the frame of the source on screen,
    // once every frame of the pass or animation frame is known. Answers whether any of them changed.
    bool followSources();

    // Writes where every running animation stands into the elements.
    void applyFrame();
    // Elements whose drawing changed in place since the last call (a fade, a transition's effect): their
    // cover needs drawing again.
    std::vector<Element*> takeTouched() { return std::exchange(touched_, {}); }
    // What views that finished leaving covered.
    QRegion takeDamage() { return std::exchange(damage_, {}); }

    bool isIdle() const { return !driver_ || driver_->isIdle(); }
    // Whether nothing moves, leaves or follows a source: a pass then need not show the animator the
    // elements it did not change.
    bool isQuiet() const { return tracks_.empty() && leaving_.empty() && followers_.empty(); }
    bool hasLeaving() const { return !leaving_.empty(); }
    AnimationDriver& driver();

  private:
    struct Track;
    struct Leaving;
    Track& track(uint64_t identity);
    Track* findTrack(uint64_t identity);
    void applyTrack(Element& element, Track& track, bool frameOnly);
    void startFrame(Element& element, Track* track, const Scope& scope);
    void startData(Element& element, Track* track, const Scope& scope);
    void startTransition(Element& element, const Scope& scope);
    void startMatched(Element& element, const Scope& scope, const QTransform& outer);
    std::optional<Animation> animationAt(const Element* anchor) const;
    void drop(Leaving& leaving);

    Tree& tree_;
    std::unique_ptr<AnimationDriver> driver_;
    std::unordered_map<uint64_t, std::unique_ptr<Track>> tracks_;
    std::vector<std::unique_ptr<Leaving>> leaving_;
    std::unordered_map<uint64_t, std::any> values_;  // the last value of each `.animation(_:value:)`
    // `.animation(_:value:)` elements whose value changed in this pass, and the animation they set.
    std::unordered_map<uint64_t, std::optional<Animation>> changed_;
    struct Matched {
        uint64_t identity = 0;
        QRectF frame;
    };
    std::unordered_map<uint64_t, Matched> matched_;
    // Views that take their source's frame: by identity, their identifier and the frame they were last
    // drawn in (their own coordinates), while they follow one.
    struct Follower {
        uint64_t key = 0;
        std::optional<QRectF> shown;
    };
    std::unordered_map<uint64_t, Follower> followers_;
    std::unordered_map<uint64_t, uint64_t> sources_;  // identifier → the source on screen
    void showFrame(Element& element, std::optional<QRectF> frame);
    std::vector<Element*> touched_;
    QRegion damage_;
    Scope root_;
    bool disables_ = false;
    bool still_ = false;
};

}  // namespace island::ui
