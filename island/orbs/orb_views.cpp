/*
 * Builds the views of the orbs, bot faces, typing dots and recording timer. Each animated orb
 * keeps its engine or its record in the view's state, so smoothing and pixels survive from one run
 * of the body to the next. The body settles whether frames run at all, the timeline computes one
 * frame for each tick, and the canvas paints it. Voice and lens orbs share the rule that stops
 * their frames at rest; the lens orb also steers the caller's backdrop through its appear, change
 * and disappear handlers.
 */
#include "island/orbs/orb_views.h"

#include <QPainter>

#include "island/orbs/bot_face.h"
#include "island/orbs/lens.h"
#include "island/orbs/orb_driver.h"
#include "island/orbs/prism.h"
#include "island/orbs/recording_timer.h"
#include "island/orbs/typing_dots.h"
#include "island/ui/environment.h"
#include "island/ui/layer.h"

namespace island::orbs {

using namespace island::ui;

namespace {

// 1000 / 17 gives about 58.8 frames a second; 16 ms would give 62.5.
constexpr Duration orbFrame{17};  // at most 60 frames a second
constexpr double pixelScale = 2;  // orbs draw at 2 pixels a point, the displays' scale

// What a voice or lens orb keeps between frames: its smoothed inputs and the start of its rest.
struct OrbRecord {
    OrbInputs inputs;
    // False until the first run, which must store the inputs and the start time even when they
    // equal the defaults here. Otherwise an orb that starts out idle would measure its rest from
    // the default time.
    bool started = false;
    Dictation restKey = Dictation::idle;
    bool hiddenKey = false;
    // When the present pairing of state and hidden flag began; the 3 s count from here.
    WallTime since{};
};

// Follows the inputs and the rest rule on each run of the body; answers whether the orb rests. While an
// idle orb is shown it asks the body to run again when its 3 s are up.
bool followInputs(Context& context, OrbRecord& record, float level, Dictation state, bool hidden) {
    WallTime now = context.now();
    double seconds = orbSeconds(now);
    // On the first run the flag is still false here and is set only in the next block, so both
    // blocks run.
    if (!record.started || level != record.inputs.level() || state != record.inputs.state()) {
        record.inputs.set(level, state, seconds);
    }
    // Level is left out on purpose of the rule: an orb idle since second 10 rests at second 13
    // even if its level moves at second 12. Coming back on screen does restart the 3 s.
    if (!record.started || state != record.restKey || hidden != record.hiddenKey) {
        record.started = true;
        record.restKey = state;
        record.hiddenKey = hidden;
        record.since = now;
    }
    // Leaving before the request below means a hidden orb sets no rest timer. The callers pause a
    // hidden orb by its own flag, so false does not start its frames.
    if (state != Dictation::idle || hidden) return false;
    WallTime restAt = record.since + OrbDriver::restAfter;
    if (now >= restAt) return true;
    // A run at exactly restAt passes the >= test above, so one request is enough to reach the
    // rest.
    context.runAgainAt(restAt);
    return false;
}

// Draws an orb image made at 2 pixels a point into its square.
void drawImage(CanvasContext& canvas, const QImage& image) {
    const QRectF frame(QPointF(0, 0), canvas.size);
    QPainter& painter = canvas.painter;
    // The square is mapped from points to device pixels and rounded outward, so pixels it covers
    // only in part stay inside the painted area.
    ui::inBands(painter, painter.transform().mapRect(frame).toAlignedRect(),
                [&] { painter.drawImage(frame, image); });
}

}  // namespace

View OrbView(const Orb& orb) {
    return Component([orb](Context& context) {
               // The orb made on the first run is the one kept; later runs hand their new settings
               // to it through update, so the engine is not thrown away with each new view value.
               auto holder = context.state(std::make_shared<Orb>(orb));
               (*holder)->update(orb);
               bool reduceMotion = context.environment<ReduceMotion>();
               // The closures below outlive this run of the body, so they hold the orb by a shared
               // pointer of their own.
               std::shared_ptr<Orb> held = *holder;
               // Off screen every animated view pauses, whatever its own `paused` says.
               bool hidden = context.environment<MotionPaused>();
               auto schedule =
                   TimelineSchedule::animation(Duration(16), hidden || !orb.animating(reduceMotion));
               View body = TimelineView(schedule, [held, reduceMotion](const TimelineContext& timeline) {
                   // The dot orb's paint takes milliseconds, while the inputs of the voice and
                   // lens orbs take seconds.
                   double nowMs = orbSeconds(timeline.date) * 1000;
                   return Canvas([held, reduceMotion, nowMs](CanvasContext& canvas) {
                       held->paint(canvas.painter, QBrush(canvas.foreground), nowMs, reduceMotion);
                   });
               });
               body = body.frame(orb.config().size, orb.config().size);
               if (orb.label()) body = body.accessibilityLabel(QString::fromStdString(*orb.label()));
               return body;
           })
        .frame(orb.config().size, orb.config().size);
}

View VoiceOrb(double size, float level, Dictation state) {
    return Component([size, level, state](Context& context) {
        // This copies the shared pointer, not the record, so the body and the timeline closure
        // work on the same smoothed inputs.
        auto record = *context.state(std::make_shared<OrbRecord>());
        auto prism = *context.state(std::make_shared<Prism>());
        bool hidden = context.environment<MotionPaused>();
        bool resting = followInputs(context, *record, level, state, hidden);
        return TimelineView(
                   TimelineSchedule::animation(orbFrame, hidden || resting),
                   [record, prism, size](const TimelineContext& timeline) {
                       OrbFrame frame =
                           record->inputs.frame(size, orbSeconds(timeline.date), sharedOrbClock());
                       // Shading happens once for each run of the timeline content. The canvas
                       // closure only copies the finished image, so painting it again costs no
                       // shading.
                       prism->draw(prismArgs(frame), pixelScale);
                       // Drawn from the prism's own image, never a copy of it, so the next frame
                       // redraws the same pixels in place.
                       return Canvas([prism](CanvasContext& canvas) { drawImage(canvas, prism->image()); });
                   })
            .frame(size, size);
    });
}

View LensOrb(double size, float level, Dictation state, Backdrop& backdrop) {
    // Capturing the address lets the closures reach the caller's own backdrop, which they neither
    // copy nor own.
    Backdrop* lensBackdrop = &backdrop;
    // This flag is the key of the change handler below, so the backdrop hears of a state only when
    // the flag flips. Going from starting to recording leaves it as it is; going from recording to
    // transcribing calls setDictation.
    bool wanted = state == Dictation::starting || state == Dictation::recording;
    View orb = Component([size, level, state, lensBackdrop](Context& context) {
        auto record = *context.state(std::make_shared<OrbRecord>());
        auto lens = *context.state(std::make_shared<Lens>());
        bool hidden = context.environment<MotionPaused>();
        // Told on each run of the body, so the backdrop learns of hiding from the same flag that
        // pauses the frames.
        lensBackdrop->setHidden(hidden);
        bool resting = followInputs(context, *record, level, state, hidden);
        return TimelineView(
                   TimelineSchedule::animation(orbFrame, hidden || resting),
                   [record, lens, size, lensBackdrop](const TimelineContext& timeline) {
                       OrbFrame frame =
                           record->inputs.frame(size, orbSeconds(timeline.date), sharedOrbClock());
                       // Read anew for each frame, since the backdrop may have replaced its
                       // picture since the last one. With no picture yet the lens gets a null
                       // pointer.
                       const QImage& picture = lensBackdrop->image();
                       lens->draw(lensArgs(frame, picture.isNull() ? nullptr : &picture), pixelScale);
                       return Canvas([lens](CanvasContext& canvas) { drawImage(canvas, lens->image()); });
                   })
            .frame(size, size);
    });
    // The square behind the orb follows its frame in the window (the tree's root is the window).
    View follower = GeometryReader([lensBackdrop](const GeometryProxy& proxy) {
        QRectF frame = proxy.frameInRoot;
        // The appear handler reports the first frame and the change handler each later one. The
        // key pairs corner and size, so a move without a resize is reported too.
        return EmptyView()
            .onAppear([lensBackdrop, frame] { lensBackdrop->follow(frame); })
            .onChange(
                std::pair(frame.topLeft(), frame.size()),
                std::function<void(const std::pair<QPointF, QSizeF>&, const std::pair<QPointF, QSizeF>&)>(
                    [lensBackdrop, frame](const auto&, const auto&) { lensBackdrop->follow(frame); }));
    });
    // The shadow grows with the orb: at size 80 its lengths are 9.6 and 6.4.
    return orb.shadow(Color::black().opacity(0.3), 0.12 * size, 0, 0.08 * size)
        .background(follower)
        .onAppear([lensBackdrop, state] { lensBackdrop->setDictation(state); })
        .onChange(wanted,
                  std::function<void(const bool&, const bool&)>(
                      [lensBackdrop, state](const bool&, const bool&) { lensBackdrop->setDictation(state); }))
        .onDisappear([lensBackdrop] { lensBackdrop->detach(); });
}

View BotFace(const Bot& bot, double size) {
    auto face = botFaces().face(bot);
    // The clear square keeps the layout the same whether or not the bot has a face.
    if (!face) return View(Color::clear()).frame(size, size);
    // Rounded up so the picture has at least as many pixels as it covers: a 40 point face needs
    // 94.4, so it asks for 95.
    int pixels = static_cast<int>(std::ceil(size * 1.18 * pixelScale));
    // Scaling comes after the frame, so the face takes up `size` in the layout and spills a little
    // over its edges.
    return Image(face->image(pixels)).resizable().frame(size, size).scaleEffect(1.18);
}

View TypingDots() {
    return Component([](Context& context) {
        bool hidden = context.environment<MotionPaused>();
        bool still = context.environment<ReduceMotion>();
        // With reduced motion the timeline stops and typingDots is told to give the still
        // arrangement.
        return TimelineView(TimelineSchedule::animation(Duration(16), hidden || still),
                            [still](const TimelineContext& timeline) {
                                double time = orbSeconds(timeline.date);
                                auto dots = typingDots(time, still);
                                std::vector<View> views;
                                for (const TypingDot& dot : dots) {
                                    // Screen y grows downward, so the lift is negated to raise the
                                    // dot.
                                    views.push_back(View(Circle().fill(Color::white(1, 0.5)))
                                                        .frame(4, 4)
                                                        .opacity(dot.opacity)
                                                        .offset(0, -dot.lift));
                                }
                                return HStack({.spacing = 2}, std::move(views));
                            })
            .accessibilityLabel("Working");
    });
}

View RecordingTimer(std::optional<WallTime> since) {
    return Component([since](Context& context) {
        // Ticks are counted from the recording's start, so the text changes on its whole seconds:
        // a recording begun at 10.4 ticks at 11.4 and 12.4. The fallback only anchors the
        // schedule; the text still gets the empty `since` and can tell that nothing is running.
        WallTime start = since.value_or(context.now());
        return TimelineView(TimelineSchedule::periodic(start, std::chrono::seconds(1)),
                            [since](const TimelineContext& timeline) {
                                return Text(QString::fromStdString(recordingTimerText(since, timeline.date)))
                                    .font(Font::system(12, Font::Weight::medium).monospacedDigit())
                                    .foregroundStyle(Color::secondary())
                                    .opacity(recordingTimerOpacity(since));
                            });
    });
}

}  // namespace island::orbs
