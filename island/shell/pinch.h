#pragma once

#include <QInputDevice>
#include <QList>
#include <optional>

namespace island {

// Turns a trackpad pinch over the island into showing or hiding its transcript: a spread beyond 0.15
// shows it, a pinch beyond 0.15 hides it, each at most once per gesture in one direction. A gesture that
// began elsewhere does nothing.
class PinchTracker {
  public:
    static constexpr double threshold = 0.15;

    // A new gesture; `overIsland`: the island is shown and the pointer is over its panel.
    void begin(bool overIsland);
    // Adds the gesture's magnification step; answers the transcript state to set when it changes.
    std::optional<bool> step(double delta, bool islandShown, bool transcriptShown);

  private:
    double pinched_ = 0;
    bool onCard_ = false;
};

// Whether a user can pinch at all: Qt hands the island a pinch as a zoom gesture only from a touchpad (on
// X11 through XInput 2.4's gesture events), so the island hints at the gesture only where one is attached.
bool pinchAvailable(const QList<const QInputDevice*>& devices = QInputDevice::devices());

}  // namespace island
