#pragma once

#include <QPointer>
#include <functional>

#include "island/capture/capture_desktop.h"
#include "island/capture/marking_view.h"
#include "island/capture/screenshot_files.h"
#include "island/capture/shots.h"
#include "island/platform/sounds.h"
#include "island/support/clock.h"

namespace island::capture {

// A region capture with the marking overlay. X11 cannot leave windows out of a grab without a compositor,
// so the island's panels go for a moment, one picture of the screen under the pointer is taken, and the
// overlay shows that picture opaque with the dimming and marks over it: what the user marks is frozen from
// the moment the overlay opens, and every crop comes from that picture. The overlay is an override-redirect
// window over the whole screen that grabs the keyboard; the window the user worked in gets it back after.
class ScreenCapture final : public Capture {
  public:
    // What of the shell's panels the capture moves: hides them for the picture (answers whether any was
    // up), brings back above the overlay what must stay there, and the rest once the overlay has gone.
    struct Panels {
        std::function<bool()> hide = [] { return false; };
        std::function<void()> overlayShown = [] {};
        std::function<void()> overlayGone = [] {};
    };

    ScreenCapture(CaptureDesktop& desktop, Clock& clock, Sounds& sounds, Panels panels,
                  ShotFolder folder = ShotFolder());
    ~ScreenCapture() override;

    QCoro::Task<Outcome> run() override;
    QCoro::Task<> fly(const Shot& shot, QPointF target) override;

    // The open overlay, for tests; none between captures.
    MarkingView* overlay() const { return overlay_; }
    // Made for each capture before its overlay shows, for tests.
    std::function<void(Marking&)> prepared = [](Marking&) {};

    // After hiding the panels, the time they take to leave the screen's picture.
    static constexpr Duration settle{60};
    // How long the keyboard grab is tried again while another client holds it (the capture key itself, until
    // it is released).
    static constexpr Duration grabRetry{20};
    static constexpr int grabAttempts = 100;

    static constexpr const char* noDisplay = "No display to capture.";
    static constexpr const char* notInked = "Could not draw the marks into the screenshot.";
    static constexpr const char* noPicture =
        "This desktop session does not let the island take a picture of the screen.";

  private:
    CaptureDesktop& desktop_;
    Clock& clock_;
    Sounds& sounds_;
    Panels panels_;
    ShotFolder folder_;
    QPointer<MarkingView> overlay_;
};

}  // namespace island::capture
