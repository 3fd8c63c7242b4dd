#include "island/shell/capture_hand_off.h"

#include "island/composer/composer.h"
#include "island/support/deferred.h"
#include "island/support/spawn.h"

namespace island {

QPointF flyTarget(const QRectF& panel, Placement placement, bool shown, double notchHeight) {
    const double x = panel.center().x();
    if (placement == Placement::notch) {
        return {x, shown ? panel.top() + notchHeight + 40 : panel.top() + 0.5 * notchHeight};
    }
    return {x, shown ? panel.bottom() - 12 - 60 : panel.bottom() - 12};
}

CaptureHandOff::CaptureHandOff(Composer& composer, Capture& capture, Shell shell)
    : composer_(composer), capture_(capture), shell_(std::move(shell)) {}

CaptureHandOff::~CaptureHandOff() = default;

void CaptureHandOff::startAnnotation() {
    if (annotation_ || !shell_.annotate) return;
    // Not a coroutine lambda: a landing may outlive the overlay that holds this function.
    annotation_ = shell_.annotate([this](Shot shot) { return land(std::move(shot)); });
    if (annotation_) shell_.setLevel(overOverlay);
}

QCoro::Task<> CaptureHandOff::land(Shot shot) {
    co_await capture_.fly(shot, flyTarget(shell_.panelFrame(), composer_.placement(), composer_.shown(),
                                          composer_.notchHeight()));
}

void CaptureHandOff::endAnnotation() {
    if (!annotation_) return;
    std::shared_ptr<DrawingOverlay> ending(std::move(annotation_));
    // A running capture puts the level back itself when it ends.
    if (!composer_.capturing()) shell_.setLevel(normalLevel);
    spawn([ending]() -> QCoro::Task<> { co_await ending->end(); });
}

void CaptureHandOff::shiftAlone(bool alone) {
    if (annotation_) annotation_->setArmed(alone);
}

void CaptureHandOff::capture() {
    if (composer_.capturing()) return;
    const Dictation dictation = composer_.dictation();
    if (dictation != Dictation::idle && dictation != Dictation::recording) return;
    composer_.setCapturing(true);
    shell_.capturingChanged(true);
    const bool recording = dictation == Dictation::recording;
    const bool wasShown = composer_.shown();
    const QUuid row = composer_.reserveShot();

    Deferred<> cutEnded;
    if (recording) {
        // The words spoken so far land before the screenshot; the recording goes on.
        spawn([this, row, cutEnded]() mutable -> QCoro::Task<> {
            if (composer_.dictation() == Dictation::recording) {
                co_await composer_.cut(row);
            }
            cutEnded.resolve();
        });
        shell_.setLevel(aboveOverlay);
    } else {
        cutEnded.resolve();
        if (wasShown) composer_.hide();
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
        if (outcome.shot) {
            co_await capture_.fly(*outcome.shot, flyTarget(shell_.panelFrame(), composer_.placement(),
                                                           composer_.shown(), composer_.notchHeight()));
        }
        co_await Deferred<>(cutEnded);
        composer_.fillShot(row, outcome.shot ? std::optional(outcome.shot->path) : std::nullopt);
        if (outcome.failure) composer_.setNotice(*outcome.failure);
        composer_.setCapturing(false);
        shell_.setLevel(restingLevel());
        shell_.capturingChanged(false);
    });
}

}  // namespace island
