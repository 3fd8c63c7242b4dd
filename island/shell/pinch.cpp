/*
 * Sums a gesture's magnification steps and measures the total against the transcript state the
 * caller passes in. The tracker keeps no copy of that state, so the same answer repeats until the
 * caller applies it.
 */
#include "island/shell/pinch.h"

namespace island {

void PinchTracker::begin(bool overIsland) {
    pinched_ = 0;
    onCard_ = overIsland;
}

std::optional<bool> PinchTracker::step(double delta, bool islandShown, bool transcriptShown) {
    if (!onCard_ || !islandShown) return std::nullopt;
    pinched_ += delta;
    // The bounds are strict: a total of exactly 0.15 or anything nearer zero keeps the current
    // state.
    bool wanted = pinched_ > threshold ? true : pinched_ < -threshold ? false : transcriptShown;
    if (wanted == transcriptShown) return std::nullopt;
    return wanted;
}

bool pinchAvailable(const QList<const QInputDevice*>& devices) {
    for (const QInputDevice* device : devices) {
        if (device && device->type() == QInputDevice::DeviceType::TouchPad) return true;
    }
    return false;
}

}  // namespace island
