#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "island/capture/capture_desktop.h"
#include "island/capture/mark.h"
#include "island/capture/screenshot_files.h"
#include "island/capture/shots.h"
#include "island/support/clock.h"
#include "island/support/deferred.h"

class QScreen;
class QWidget;

namespace island::capture {

class InkCanvas;

// Drawing on the screen while dictation records. A canvas covers the screen under the pointer; it lets every
// click through until Shift alone is held, then takes the pointer (a grab, as a window that takes no input
// cannot be pressed on) and a drag draws a red stroke. Without a compositing manager the canvas is shaped
// to its strokes, since its clear parts would show black. The first stroke of a burst reserves a screenshot
// row (cutting the dictation there while it records); 1.5 s after the burst's last stroke, or at once when
// recording stops, the strokes and 160 points around them are taken from the screen (the canvas stepping
// aside for its own grab), written and flown into the island, and the row is filled. Every row it reserves
// is filled or removed, also when the annotation is let go without `end()`.
class Annotation final : public QObject, public DrawingOverlay {
    Q_OBJECT
  public:
    struct Parts {
        // The draft the shots land in.
        ShotRows rows;
        CaptureDesktop& desktop;
        Clock& clock;
        ShotFolder folder;
        // Shows a shot arriving in the island.
        std::function<QCoro::Task<>(Shot)> land;
    };

    // None when there is no screen to draw on.
    static std::unique_ptr<Annotation> make(Parts parts);
    ~Annotation() override;

    void setArmed(bool shiftAlone) override;
    QCoro::Task<> end() override;

    // For tests.
    QWidget* canvas() const;
    const std::vector<Mark>& marks() const { return marks_; }
    bool armed() const { return armed_; }
    bool pointerHeld() const { return pointerHeld_; }

    // The rest after a burst's last stroke before it is taken.
    static constexpr Duration rest{1500};
    // The margin of screen taken around a burst's strokes, in points.
    static constexpr double margin = 160;
    // The time the screen takes to redraw where the canvas stepped aside.
    static constexpr Duration settle{60};

  private:
    friend class InkCanvas;
    struct Moment {
        QUuid slot;
        Deferred<> cut;
    };
    // What a take needs after the annotation may have gone.
    struct Take {
        ShotRows rows;
        CaptureDesktop* desktop;
        Clock* clock;
        ShotFolder folder;
        std::function<QCoro::Task<>(Shot)> land;
        QPointer<QScreen> screen;
        QRect frame;
        Moment moment;
        std::vector<Mark> fresh;
        std::set<QUuid> ids;
    };

    Annotation(Parts parts, QScreen* screen);
    void strokeBegan();
    void strokeEnded();
    void followArming();
    std::optional<Take> takeMoment();
    static QCoro::Task<> take(QPointer<Annotation> self, Take job);
    void forget(const std::set<QUuid>& ids);
    void canvasChanged();

    Parts parts_;
    QPointer<QScreen> screen_;
    QRect frame_;
    std::unique_ptr<InkCanvas> canvas_;
    std::vector<Mark> marks_;
    bool armed_ = false;
    bool drawing_ = false;
    bool pointerHeld_ = false;
    bool ended_ = false;
    Timer rest_;
    std::optional<Moment> moment_;
    std::set<QUuid> claimed_;
};

}  // namespace island::capture
