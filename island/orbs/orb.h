#pragma once

#include <QBrush>
#include <memory>
#include <optional>
#include <string>

#include "island/orbs/orb_clock.h"
#include "island/orbs/orb_engine.h"

class QPainter;

namespace island::orbs {

// A dot orb as its view keeps it: the configuration, the clock's speed, whether it is paused, and the
// engine built for the configuration (rebuilt only when the configuration changes, never per frame, so
// the walks and rolls of an engine carry on through changes of speed, pause or label).
class Orb {
  public:
    Orb(OrbState state, OrbVariant variant, double size, double speed = 1, bool paused = false,
        std::optional<std::string> label = std::nullopt, double density = 1, double dotSize = 1,
        double tilt = 20, std::optional<OrbDirection> direction = std::nullopt);

    const OrbConfig& config() const { return config_; }
    double speed() const { return speed_; }
    // The timeline asks for frames only while this is true.
    bool animating(bool reduceMotion) const { return !paused_ && !reduceMotion; }
    const std::optional<std::string>& label() const { return label_; }
    // "working@1.0": orbs with the same key move in step.
    std::string clockKey() const;

    // Takes a new value of the view; keeps the engine unless the configuration changed.
    void update(const Orb& next);

    // Draws the frame at wall time `nowMs` into the orb's `size` x `size` square at the painter's origin.
    // With reduced motion the orb draws at t = 0 and the shared clock does not move.
    void paint(QPainter& painter, const QBrush& foreground, double nowMs, bool reduceMotion,
               OrbClocks& clocks = orbClocks());

    // The engine of the last frame (for tests); none before the first.
    const OrbEngine* engine() const { return engine_.get(); }

  private:
    OrbConfig config_;
    double speed_;
    bool paused_;
    std::optional<std::string> label_;
    std::shared_ptr<OrbEngine> engine_;  // the view-state holder
};

}  // namespace island::orbs
