#pragma once

#include <QPoint>
#include <QPointF>
#include <optional>

class QWheelEvent;

namespace island {

// A scroll event as the island reads it: trackpads report a gesture in phases with deltas in points; wheels
// (and X11's smooth scrolling) report lone steps in eighths of a degree.
struct Scroll {
    enum class Phase { none, began, changed, ended };
    Phase phase = Phase::none;
    double dx =
        0;  // points (phased) or eighths of a degree (unphased); a positive sideways delta steps forward
    double dy = 0;
    bool inverted = false;  // the device's direction is inverted ("natural" scrolling)
};

Scroll scrollFrom(Qt::ScrollPhase phase, QPointF pixelDelta, QPoint angleDelta, bool inverted);
Scroll scrollFrom(const QWheelEvent& event);

// Sideways swipes in the image viewer step through the images, once per swipe; sideways scrolls that
// nothing under the pointer can follow are swallowed so they never reach other windows' gestures.
class ViewerSwipe {
  public:
    struct Result {
        bool swallow = false;
        std::optional<int> step;
        bool operator==(const Result&) const = default;
    };

    // `sidewaysScrollable`: something under the pointer scrolls sideways.
    Result scroll(const Scroll& scroll, bool viewing, bool sidewaysScrollable);

    // A swipe steps once it has gone this far sideways.
    static constexpr double stepDistance = 30;
    // A wheel notch (120 eighths of a degree) counts as this many points, so each notch steps once.
    static constexpr double pointsPerEighth = 0.5;

  private:
    double swiped_ = 0;
    bool stepped_ = false;
};

}  // namespace island
