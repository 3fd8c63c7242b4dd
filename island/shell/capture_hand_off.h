#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

#include "island/capture/shots.h"
#include "island/composer/composer_types.h"
#include "island/ui/animation.h"

namespace island {

class DraftPart;
class IslandPart;
class VoicePart;

// The point a screenshot flies to: into the shown island card, or to the hidden island's edge of the
// screen (screen coordinates, y growing downwards).
QPointF flyTarget(const QRectF& panel, Placement placement, bool shown, double notchHeight);

// The shell's side of a screen capture: when one may start, the draft row it will fill, cutting the
// dictation at the screenshot so the words spoken so far come before it, and hiding and bringing back the
// island around it.
class CaptureHandOff {
  public:
    // The Composer's parts it reads and acts on: where the island is and whether it shows, the draft's rows
    // and whether a capture runs, and dictation.
    struct Parts {
        IslandPart& island;
        DraftPart& draft;
        VoicePart& voice;
    };

    // What of the shell the hand-off drives.
    struct Shell {
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void()> place;
        std::function<void()> takeKeys;
        // The island panel's place in the raise order: `normalLevel` or `aboveOverlay`.
        std::function<void(int level)> setLevel;
        std::function<QRectF()> panelFrame;
        // A capture started or ended (the shell gives Escape back to the done pill, and relaunches after an
        // update it put off).
        std::function<void(bool capturing)> capturingChanged;
        // Makes the drawing overlay for a recording, its shots going into the draft's rows, each landing
        // through the given flight; none when there is no screen to draw on.
        std::function<std::unique_ptr<DrawingOverlay>(ShotRows rows, std::function<QCoro::Task<>(Shot)> land)>
            annotate;
    };

    CaptureHandOff(Parts parts, Capture& capture, Shell shell);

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

    // The draft's rows as the parts hold them.
    static ShotRows rowsOf(const Parts& parts);
    // How a shot's tile comes into the row reserved for it.
    static inline const ui::Animation shotFill = ui::Animation::spring(0.4, 0.5);

  private:
    int restingLevel() const { return annotation_ ? overOverlay : normalLevel; }
    QCoro::Task<> land(Shot shot);

    QPointF target() const;

    Parts parts_;
    ShotRows rows_;
    Capture& capture_;
    Shell shell_;
    std::unique_ptr<DrawingOverlay> annotation_;
};

}  // namespace island
