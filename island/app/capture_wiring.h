#pragma once

#include <memory>

#include "island/app/platform_services.h"
#include "island/capture/screen_capture.h"
#include "island/composer/composer.h"
#include "island/shell/capture_hand_off.h"
#include "island/shell/island_shell.h"

namespace island::app {

// The screen capture on this desktop; it hides the shell's panels while it takes the screen's picture.
std::unique_ptr<capture::ScreenCapture> makeScreenCapture(PlatformServices& platform, IslandShell& shell);

// The capture's side in the shell, over the Composer's island, draft and voice parts; its drawing overlay is
// the capture folder's annotation.
std::unique_ptr<CaptureHandOff> makeCaptureHandOff(PlatformServices& platform, Composer& composer,
                                                   capture::ScreenCapture& capture, IslandShell& shell);

// The Composer's capture goes to the hand-off, and the drawing on the screen starts and ends with a recording.
void joinCaptureAndComposer(Composer& composer, CaptureHandOff& handOff, IslandShell& shell);

}  // namespace island::app
