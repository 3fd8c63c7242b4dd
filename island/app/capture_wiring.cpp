/*
 * Builds the capture objects and links them to the Composer and the shell through callbacks. The
 * screen capture is made first, the hand-off is made over it, and the Composer is then pointed at
 * the hand-off. The callbacks hold references, so what they name has to outlive every call through
 * them.
 */
#include "island/app/capture_wiring.h"

#include "island/capture/annotation.h"

namespace island::app {

std::unique_ptr<capture::ScreenCapture> makeScreenCapture(PlatformServices& platform, IslandShell& shell) {
    return std::make_unique<capture::ScreenCapture>(
        platform.captureDesktop, platform.clock, platform.sounds,
        capture::ScreenCapture::Panels{.hide = [&shell] { return shell.hidePanelsForCapture(); },
                                       .overlayShown = [&shell] { shell.panelsAboveCapture(); },
                                       .overlayGone = [&shell] { shell.panelsAfterCapture(); }});
}

std::unique_ptr<CaptureHandOff> makeCaptureHandOff(PlatformServices& platform, Composer& composer,
                                                   capture::ScreenCapture& capture, IslandShell& shell) {
    // Each call gives its rows and its landing callback away to a new overlay; only `platform` is
    // held between calls, by reference.
    auto annotate = [&platform](ShotRows rows,
                                std::function<QCoro::Task<>(Shot)> land) -> std::unique_ptr<DrawingOverlay> {
        return capture::Annotation::make({std::move(rows), platform.captureDesktop, platform.clock,
                                          capture::ShotFolder(), std::move(land)});
    };
    // The panel's frame is looked up at each call, because the panel doesn't exist until the shell
    // has started, which is after this wiring.
    return std::make_unique<CaptureHandOff>(
        CaptureHandOff::Parts{composer.islandPart(), composer.draftPart(), composer.voicePart()}, capture,
        CaptureHandOff::Shell{
            .show = [&shell] { shell.show(); },
            .hide = [&shell] { shell.hide(); },
            .place = [&shell] { shell.place(); },
            .takeKeys = [&shell] { shell.takeKeys(); },
            .setLevel = [&shell](int level) { shell.setIslandLevel(level); },
            .panelFrame = [&shell] { return QRectF(shell.islandPanel()->frame()); },
            .capturingChanged = [&shell](bool capturing) { shell.captureChanged(capturing); },
            .annotate = std::move(annotate)});
}

void joinCaptureAndComposer(Composer& composer, CaptureHandOff& handOff, IslandShell& shell) {
    // Has to be set before shellHooks runs, which copies this function into the shell's hooks.
    composer.capture = [&handOff] { handOff.capture(); };
    // The Shift state is handed over once here, as a recording starts; later changes reach the
    // hand-off through the shell's shiftAlone hook.
    composer.recordingChanged = [&handOff, &shell](bool recording) {
        if (recording) {
            handOff.startAnnotation();
            // Shift may be held already as the recording starts.
            handOff.shiftAlone(shell.shiftAlone());
        } else {
            handOff.endAnnotation();
        }
    };
}

}  // namespace island::app
