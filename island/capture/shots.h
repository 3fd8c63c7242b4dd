#pragma once

// What a screen capture and the shell pass between them: the shot taken, the capture and the drawing overlay
// the shell drives, and the draft rows a shot lands in.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <optional>
#include <string>

namespace island {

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

// The draft as a shot lands in it. A shot reserves its row when it starts, so the words dictated until then
// go before it, and fills the row (or removes it) once the file is written.
struct ShotRows {
    // Reserves a row at the end of the draft; it holds sending back until filled.
    std::function<QUuid()> reserve;
    // While dictation records, places the words spoken so far before the row; nothing otherwise.
    std::function<QCoro::Task<>(QUuid row)> cutBefore;
    // Gives the row its file, or removes it when the shot gave none.
    std::function<void(QUuid row, std::optional<std::string> path)> fill;
    // Says why a shot failed, in the island's notice.
    std::function<void(std::string failure)> tell;
    // A stroke was drawn on the screen: the hint that one can draw has served.
    std::function<void()> drew;
};

}  // namespace island
