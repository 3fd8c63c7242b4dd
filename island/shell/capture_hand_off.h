#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>
#include <string>

#include "island/composer/composer_types.h"

namespace island {

class Composer;

// A screenshot the user took: the file it was saved to, the picture and where on the screen it was.
struct Shot {
    std::string path;
    QImage image;
    QRectF frame;
};

// The screen capture itself, with its marking overlay and the fly-in of the taken picture.
class Capture {
  public:
    struct Outcome {
        std::optional<Shot> shot;            // none: cancelled or failed
        std::optional<std::string> failure;  // what went wrong, for the notice
    };
    virtual ~Capture() = default;
    virtual QCoro::Task<Outcome> run() = 0;
    // Flies the taken picture from where it was to `target` (a point of the screen).
    virtual QCoro::Task<> fly(const Shot& shot, QPointF target) = 0;
};

// The point a screenshot flies to: into the shown island card, or to the hidden island's edge of the
// screen (screen coordinates, y growing downwards).
QPointF flyTarget(const QRectF& panel, Placement placement, bool shown, double notchHeight);

// The shell's side of a screen capture: when one may start, the draft row it will fill, cutting the
// dictation at the screenshot so the words spoken so far come before it, and hiding and bringing back the
// island around it.
class CaptureHandOff {
  public:
    // What of the shell the hand-off drives.
    struct Shell {
        std::function<void()> show;
        std::function<void()> place;
        std::function<void()> takeKeys;
        // The island panel's place in the raise order: `normalLevel` or `aboveOverlay`.
        std::function<void(int level)> setLevel;
        std::function<QRectF()> panelFrame;
        // A capture started or ended (the shell gives Escape back to the done pill, and relaunches after an
        // update it put off).
        std::function<void(bool capturing)> capturingChanged;
    };

    CaptureHandOff(Composer& composer, Capture& capture, Shell shell);

    // Starts a capture unless one runs or dictation is starting or transcribing.
    void capture();

    static constexpr int normalLevel = 25;
    // Above the drawing overlay while a recording's capture runs.
    static constexpr int aboveOverlay = 1000;

  private:
    Composer& composer_;
    Capture& capture_;
    Shell shell_;
};

}  // namespace island
