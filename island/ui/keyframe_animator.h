#pragma once

// Keyframe animations of a value, played each time a trigger changes:
//
//   face.keyframeAnimator(1.0, pulses,
//       [](View content, const double& scale) { return content.scaleEffect(scale, UnitPoint::top); },
//       [grows](const double&) {
//           return Keyframes<double>({{grows ? 1.04 : 0.96, 0.14, Spring::withDuration(0.5, 0)},
//                                     {1.0, 0.4, Spring::withDuration(0.5, 0.3)}});
//       });
//
// The tracks play on the tree's animation driver, from where the value stands when the trigger changes
// (at its speed, if a play is interrupted). Each frame runs the content function again with the value of
// that instant; the wrapped view itself is kept, so only the modifiers the function adds are made again.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "island/ui/animation.h"
#include "island/ui/animation_driver.h"
#include "island/ui/environment.h"
#include "island/ui/view.h"

namespace island::ui {

// The keyframes a play runs: tracks, each over the whole value or over one member of it, played together
// from the same instant. Members without a track keep the value they had when the play began.
template <class Value>
class Keyframes {
  public:
    struct Track {
        std::function<AnimationVector(const Value&)> read;
        std::function<void(Value&, const AnimationVector&)> write;
        std::vector<KeyframeTrack::Key> keys;
        int size = 1;
    };

    Keyframes() = default;
    // One track over the whole value.
    explicit Keyframes(const std::vector<SpringKeyframe<Value>>& keyframes) { track(keyframes); }

    Keyframes& track(const std::vector<SpringKeyframe<Value>>& keyframes) {
        tracks_.push_back({[](const Value& value) { return Animatable<Value>::split(value); },
                           [](Value& value, const AnimationVector& v) { value = Animatable<Value>::join(v); },
                           keyframeKeys(keyframes), Animatable<Value>::size});
        return *this;
    }
    template <class Member, class Owner>
    requires std::same_as<Owner, Value> Keyframes& track(
        Member Owner::*member, const std::vector<SpringKeyframe<Member>>& keyframes) {
        tracks_.push_back({[member](const Value& value) { return Animatable<Member>::split(value.*member); },
                           [member](Value& value, const AnimationVector& v) {
                               value.*member = Animatable<Member>::join(v);
                           },
                           keyframeKeys(keyframes), Animatable<Member>::size});
        return *this;
    }

    const std::vector<Track>& tracks() const { return tracks_; }

  private:
    std::vector<Track> tracks_;
};

namespace detail {

// One track's numbers moving on the driver; every frame it moved, the body that reads them runs again.
class KeyframePlayback final : public AnimatedBase {
  public:
    KeyframePlayback(AnimationDriver& driver, const AnimationVector& initial, std::function<void()> runAgain)
        : AnimatedBase(driver), runAgain_(std::move(runAgain)) {
        jumpTo(initial);
    }
    const AnimationVector& value() const { return components(); }
    void play(std::vector<KeyframeTrack::Key> keys, int size) { playKeys(std::move(keys), size); }
    void rest(const AnimationVector& value) { jumpTo(value); }

  private:
    void moved() override { runAgain_(); }
    std::function<void()> runAgain_;
};

// What a keyframe animator keeps between runs of its body.
template <class Value, class Trigger>
struct KeyframePlayer {
    std::optional<Trigger> trigger;
    Value base;  // the value when the last play began: members without a track stay there
    std::optional<Keyframes<Value>> played;  // the last play's keyframes: how each track writes the value
    std::vector<std::unique_ptr<KeyframePlayback>> tracks;

    explicit KeyframePlayer(Value initial) : base(std::move(initial)) {}

    Value value() const {
        Value value = base;
        if (!played) return value;
        const auto& written = played->tracks();
        for (size_t i = 0; i < tracks.size() && i < written.size(); ++i)
            written[i].write(value, tracks[i]->value());
        return value;
    }

    // Plays `keyframes` from where the value stands now; `still` puts it at once where they end.
    void play(Keyframes<Value> keyframes, AnimationDriver& driver, const std::function<void()>& runAgain,
              bool still) {
        base = value();
        const auto& next = keyframes.tracks();
        // A track that was playing carries on from its value and speed; a new one starts from the value.
        tracks.resize(next.size());
        for (size_t i = 0; i < next.size(); ++i) {
            const auto& track = next[i];
            bool carried =
                tracks[i] && played && i < played->tracks().size() && played->tracks()[i].size == track.size;
            if (!carried) tracks[i] = std::make_unique<KeyframePlayback>(driver, track.read(base), runAgain);
            if (track.keys.empty()) continue;
            if (still)
                tracks[i]->rest(track.keys.back().to);
            else
                tracks[i]->play(track.keys, track.size);
        }
        played = std::move(keyframes);
    }
};

}  // namespace detail

template <class Value, std::equality_comparable Trigger>
View View::keyframeAnimator(
    Value initial, Trigger trigger, std::function<View(View, const std::type_identity_t<Value>&)> content,
    std::function<Keyframes<std::type_identity_t<Value>>(const std::type_identity_t<Value>&)> keyframes)
    const {
    using Player = detail::KeyframePlayer<Value, Trigger>;
    struct Slot {
        std::unique_ptr<Player> player;
    };
    return Component([self = *this, initial = std::move(initial), trigger = std::move(trigger),
                      content = std::move(content), keyframes = std::move(keyframes)](Context& context) {
        const std::shared_ptr<Slot>& slot = *context.state(std::make_shared<Slot>());
        if (!slot->player) slot->player = std::make_unique<Player>(initial);
        Player& player = *slot->player;
        if (player.trigger && !(*player.trigger == trigger)) {
            // Off screen or with reduced motion the value goes straight to where the keyframes end.
            bool still = context.environment<ReduceMotion>() || context.environment<MotionPaused>();
            player.play(keyframes(player.value()), context.animationDriver(), context.invalidator(), still);
        }
        player.trigger = trigger;
        return content(self, player.value());
    });
}

}  // namespace island::ui
