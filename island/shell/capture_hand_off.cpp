#include "island/shell/capture_hand_off.h"

#include "island/composer/draft_part.h"
#include "island/composer/island_part.h"
#include "island/composer/voice_part.h"
#include "island/support/deferred.h"
#include "island/support/spawn.h"
#include "island/ui/transaction.h"

namespace island {

QPointF flyTarget(const QRectF& panel, Placement placement, bool shown, double notchHeight) {
    const double x = panel.center().x();
    if (placement == Placement::notch) {
        return {x, shown ? panel.top() + notchHeight + 40 : panel.top() + 0.5 * notchHeight};
    }
    return {x, shown ? panel.bottom() - 12 - 60 : panel.bottom() - 12};
}

namespace {

// A coroutine of its own rather than a coroutine lambda: its frame keeps the part and the row, while a
// lambda's captures would go with the function object that made the call.
QCoro::Task<> cutWhileRecording(VoicePart* voice, QUuid row) {
    if (voice->dictation() == Dictation::recording) co_await voice->cut(row);
}

}  // namespace

ShotRows CaptureHandOff::rowsOf(const Parts& parts) {
    // The parts themselves, not the struct: a shot may land after the hand-off went, while the Composer stays.
    return ShotRows{
        .reserve = [draft = &parts.draft] { return draft->reserveShot(); },
        .cutBefore = [voice = &parts.voice](QUuid row) { return cutWhileRecording(voice, row); },
        // The shot's tile springs into its reserved place.
        .fill =
            [draft = &parts.draft](QUuid row, std::optional<std::string> path) {
                ui::withAnimation(shotFill, [&] { draft->fillShot(row, std::move(path)); });
            },
        .tell = [island = &parts.island](std::string failure) { island->setNotice(std::move(failure)); },
        .drew = [voice = &parts.voice] { voice->setDrawHint(false); },
    };
}

CaptureHandOff::CaptureHandOff(Parts parts, Capture& capture, Shell shell)
    : parts_(parts), rows_(rowsOf(parts)), capture_(capture), shell_(std::move(shell)) {}

CaptureHandOff::~CaptureHandOff() = default;

QPointF CaptureHandOff::target() const {
    const IslandPart& island = parts_.island;
    return flyTarget(shell_.panelFrame(), island.placement(), island.shown(), island.notchHeight());
}

void CaptureHandOff::startAnnotation() {
    if (annotation_ || !shell_.annotate) return;
    // Not a coroutine lambda: a landing may outlive the overlay that holds this function.
    annotation_ = shell_.annotate(rows_, [this](Shot shot) { return land(std::move(shot)); });
    if (annotation_) shell_.setLevel(overOverlay);
}

QCoro::Task<> CaptureHandOff::land(Shot shot) {
    co_await capture_.fly(shot, target());
}

void CaptureHandOff::endAnnotation() {
    if (!annotation_) return;
    std::shared_ptr<DrawingOverlay> ending(std::move(annotation_));
    // A running capture puts the level back itself when it ends.
    if (!parts_.draft.capturing()) shell_.setLevel(normalLevel);
    spawn([ending]() -> QCoro::Task<> { co_await ending->end(); });
}

void CaptureHandOff::shiftAlone(bool alone) {
    if (annotation_) annotation_->setArmed(alone);
}

void CaptureHandOff::capture() {
    DraftPart& draft = parts_.draft;
    if (draft.capturing()) return;
    const Dictation dictation = parts_.voice.dictation();
    if (dictation != Dictation::idle && dictation != Dictation::recording) return;
    draft.setCapturing(true);
    shell_.capturingChanged(true);
    const bool recording = dictation == Dictation::recording;
    const bool wasShown = parts_.island.shown();
    const QUuid row = rows_.reserve();

    Deferred<> cutEnded;
    if (recording) {
        // The words spoken so far land before the screenshot; the recording goes on.
        spawn([cutBefore = rows_.cutBefore, row, cutEnded]() mutable -> QCoro::Task<> {
            co_await cutBefore(row);
            cutEnded.resolve();
        });
        shell_.setLevel(aboveOverlay);
    } else {
        cutEnded.resolve();
        if (wasShown) shell_.hide();
    }
    spawn([this, row, recording, wasShown, cutEnded]() -> QCoro::Task<> {
        Capture::Outcome outcome = co_await capture_.run();
        shell_.setLevel(restingLevel());
        if (recording) {
            shell_.takeKeys();
        } else if (wasShown) {
            shell_.show();
        } else {
            shell_.place();
        }
        if (outcome.shot) co_await capture_.fly(*outcome.shot, target());
        co_await Deferred<>(cutEnded);
        rows_.fill(row, outcome.shot ? std::optional(outcome.shot->path) : std::nullopt);
        if (outcome.failure) rows_.tell(*outcome.failure);
        parts_.draft.setCapturing(false);
        shell_.setLevel(restingLevel());
        shell_.capturingChanged(false);
    });
}

}  // namespace island
