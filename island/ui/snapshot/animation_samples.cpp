// Samples that move, drawn frame by frame from a virtual clock: a card growing on a spring, rows coming in
// and going out with their transitions, a colour and a corner radius moving, an orb flying between two
// places, a spinner, and cards pulsing on spring keyframes.
#include <QString>
#include <algorithm>
#include <array>

#include "island/ui/keyframe_animator.h"
#include "island/ui/progress_view.h"
#include "island/ui/snapshot/samples.h"
#include "island/ui/tree.h"

namespace island::ui::snapshot {
namespace {

const Color kAnimationBackdrop = Color::rgb8(28, 28, 30);

// The background comes after the fixed height, so the tinted panel fills all 30 points, and the
// spacer keeps dot and title at the leading edge.
View row(const QString& title, Color dot) {
    return HStack({.spacing = 8},
                  {Circle().fill(dot).frame(8, 8), Text(title).font(Font::system(13)), Spacer()})
        .padding(Edges::horizontal, 10)
        .frame({.height = 30})
        .background(RoundedRectangle(8, Corners::continuous).fill(Color::white().opacity(0.08)));
}

// Hands its trigger out through `change`: the component's body assigns it when a pass runs, so the
// caller's variable is empty until the first update and must outlive the component, which holds a
// reference to it.
View motion(std::function<void()>& change) {
    return Component([&change](Context& context) {
        State<bool> open = context.state(false);
        // Kept in state so that the orb's two places share one namespace from pass to pass; the
        // match needs the same name in the same namespace.
        Namespace space = *context.state(Namespace::make());
        change = [open] { open.set(!*open); };
        const bool on = *open;
        // One orb is present at a time: 28 points in the header when open, 14 in the footer when
        // closed. The differing ids make them separate views, and the shared geometry name links
        // them.
        View orb = Circle().fill(Color::cyan()).matchedGeometryEffect("orb", space);
        View card =
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                   {HStack({Text("Sessions").font(Font::system(15, Font::Weight::bold)), Spacer(),
                            If(on, [&] { return orb.frame(28, 28).id("big"); })}),
                    row("Refactor the session store", Color::green()),
                    If(on,
                       [] {
                           return row("Fix the flaky clock test", Color::orange())
                               .id("new")
                               .transition(Transition::opacity().combined(Transition::scale(0.8)));
                       }),
                    If(!on,
                       [] {
                           return row("Leaving with a slide", Color::red())
                               .id("old")
                               .transition(Transition::offset(0, -28).combined(Transition::opacity()));
                       }),
                    HStack({If(!on, [&] { return orb.frame(14, 14).id("small"); }),
                            Text(on ? "Two working" : "One working").font(Font::system(11)), Spacer(),
                            ProgressView(14)})})
                .padding(14)
                .frame({.width = 300, .alignment = Alignment::top})
                .background(RoundedRectangle(on ? 22 : 8, Corners::continuous)
                                .fill(on ? Color::rgb8(40, 44, 60) : Color::rgb8(50, 50, 54)));
        return card.foregroundStyle(Color::white()).padding(20);
    });
}

// Milliseconds after the change, in ascending order because renderTimeline steps one clock
// forwards through them.
constexpr std::array kMotionTimes{0, 50, 100, 150, 250, 400, 800};

// A card that swells (or dips) and springs back each time `pulses` changes, about its top edge when it
// hangs from the top of the screen and about its bottom edge when it sits at the bottom.
View pulsingCard(const QString& title, int pulses, bool grows, bool atTop) {
    View face = VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                       {Text(title).font(Font::system(13, Font::Weight::semibold)),
                        row("Refactor the session store", Color::green())})
                    .padding(12)
                    .frame({.width = 150})
                    .background(RoundedRectangle(16, Corners::continuous).fill(Color::rgb8(50, 50, 54)));
    return face.keyframeAnimator(
        1.0, pulses,
        [atTop](View content, const double& scale) {
            return content.scaleEffect(scale, atTop ? UnitPoint::top : UnitPoint::bottom);
        },
        [grows](const double&) {
            // Two legs: out to the peak, then back to 1.0 so the card ends at its resting size. A
            // scale of 1.04 makes the 150-point card 156 wide, and 0.96 makes it 144.
            return Keyframes<double>({{grows ? 1.04 : 0.96, 0.14, Spring::withDuration(0.5, 0)},
                                      {1.0, 0.4, Spring::withDuration(0.5, 0.3)}});
        });
}

View pulse(std::function<void()>& change) {
    return Component([&change](Context& context) {
        State<int> pulses = context.state(0);
        // A counter, unlike a flag set to true, gives a new value on each call, so repeated calls
        // trigger the cards again.
        change = [pulses] { pulses.set(*pulses + 1); };
        return HStack({.alignment = VerticalAlignment::top, .spacing = 16},
                      {pulsingCard("Grows from the top", *pulses, true, true),
                       pulsingCard("Dips to the bottom", *pulses, false, false)})
            .foregroundStyle(Color::white())
            .padding(20);
    });
}

constexpr std::array kPulseTimes{0, 40, 80, 140, 220, 300, 400, 700, 900};

// The sizes leave room for the content: the motion card is 300 wide plus 20 of padding on both
// sides, which makes 340; two 150-point cards, a 16-point gap and the same padding make 356 of
// 380.
constexpr std::array kAnimationSamples{
    AnimationSample{
        "motion",
        "a card growing on a spring: a row fading and scaling in, one sliding out, a colour and a corner radius moving, an orb flying to a new place, a spinner",
        {340, 260},
        kMotionTimes,
        motion},
    AnimationSample{
        "pulse",
        "two cards pulsing on spring keyframes when a setting changes: one swells about its top edge, one dips about its bottom edge, and both spring back",
        {380, 150},
        kPulseTimes,
        pulse},
};

}  // namespace

std::span<const AnimationSample> animationSamples() {
    return kAnimationSamples;
}

const AnimationSample* findAnimationSample(std::string_view name) {
    const auto found = std::ranges::find(kAnimationSamples, name, &AnimationSample::name);
    return found == kAnimationSamples.end() ? nullptr : &*found;
}

// Returns one frame per entry of `sample.times`, in the same order, so a caller can pair frames[i]
// with times[i].
std::vector<QImage> renderTimeline(const AnimationSample& sample, double scale) {
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    // Timelines inside (the spinner) ask for passes; the frames below make them.
    std::function<void()> change;
    View root =
        sample.view(change).frame(sample.size.width(), sample.size.height()).background(kAnimationBackdrop);
    // The first pass runs the component's body, which fills `change`, and lays out the state the
    // animation starts from; before it, `change` is an empty function.
    tree.update(root, sample.size);
    withAnimation(Animation::spring(0.4, 0.7), change);
    // Takes in the changed state while the clock still stands at its start, so time 0 is the
    // moment the animation begins.
    tree.refresh();
    std::vector<QImage> frames;
    WallTime start = clock.now();
    for (int time : sample.times) {
        // The step is worked out from `start`, so the entries are absolute times: going from 150
        // to 250 advances 100 milliseconds, and a first entry of 0 advances nothing.
        clock.advance(
            std::chrono::duration_cast<Duration>(start + std::chrono::milliseconds(time) - clock.now()));
        tree.refresh();
        frames.push_back(tree.render(scale));
    }
    return frames;
}

}  // namespace island::ui::snapshot
