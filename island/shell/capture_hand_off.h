#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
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

// The drawing on the screen while dictation records: its canvas over the screen, armed while Shift alone is
// held; each burst of strokes becomes a screenshot row. Ended by `end()`, which takes a burst still
// waiting; an overlay let go without it still fills or removes every row it reserved.
class DrawingOverlay {
  public:
    virtual ~DrawingOverlay() = default;
    virtual void setArmed(bool shiftAlone) = 0;
    virtual QCoro::Task<> end() = 0;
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
        // Makes the drawing overlay for a recording, each shot landing through the given flight; none when
        // there is no screen to draw on.
        std::function<std::unique_ptr<DrawingOverlay>(std::function<QCoro::Task<>(Shot)> land)> annotate;
    };

    CaptureHandOff(Composer& composer, Capture& capture, Shell shell);

    ~CaptureHandOff();

    // Starts a capture unless one runs or dictation is starting or transcribing.
    void capture();
    // Dictation started or stopped recording: the drawing overlay comes and goes with it.
    void startAnnotation();
    void endAnnotation();
    bool annotating() const { return annotation_ != nullptr; }
    // Shift alone is held or no longer: the drawing overlay takes the pointer or lets it through.
    void shiftAlone(bool alone);

    static constexpr int normalLevel = 25;
    // Above the capture overlay while a recording's capture runs.
    static constexpr int aboveOverlay = 1000;
    // Above the drawing overlay while it exists.
    static constexpr int overOverlay = 1001;

  private:
    int restingLevel() const { return annotation_ ? overOverlay : normalLevel; }
    QCoro::Task<> land(Shot shot);

    Composer& composer_;
    Capture& capture_;
    Shell shell_;
    std::unique_ptr<DrawingOverlay> annotation_;
};

}  // namespace island
