/*
 * Keeps an orb's engine alive across view updates and draws it at the time its shared clock gives.
 */
#include "island/orbs/orb.h"

namespace island::orbs {

Orb::Orb(OrbState state, OrbVariant variant, double size, double speed, bool paused,
         std::optional<std::string> label, double density, double dotSize, double tilt,
         std::optional<OrbDirection> direction)
    : config_{lookOf(state, variant), size, density, dotSize, tilt, direction},
      speed_(speed),
      paused_(paused),
      label_(std::move(label)) {}

std::string Orb::clockKey() const {
    return orbs::clockKey(config_.look, speed_);
}

void Orb::update(const Orb& next) {
    // The assignment overwrites the engine with the one `next` holds, so ours is set aside first
    // and put back only if the configuration is still the same.
    auto engine = std::move(engine_);
    *this = next;
    if (engine && engine->config == config_) engine_ = std::move(engine);
}

void Orb::paint(QPainter& painter, const QBrush& foreground, double nowMs, bool reduceMotion,
                OrbClocks& clocks) {
    // Copies of an orb share the engine until one of them needs another.
    if (!engine_ || !(engine_->config == config_)) engine_ = std::make_shared<OrbEngine>(config_);
    double t = reduceMotion ? 0 : clocks.tick(clockKey(), nowMs, speed_);
    engine_->render(t, painter, foreground);
}

}  // namespace island::orbs
