// Boat pills: which alerts the user dismissed, announcing a boat once per appearance, and extending a
// boat's time through the local server.

#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"

namespace island {

void Composer::boatChanged() {
    const bool fresh = boatsPart_.heard(store_.boatAlerts());
    if (fresh && !islandPart_.shown()) announce(true);
    pillChanged();
}

void Composer::dismissBoat(BoatAlert alert) {
    boatsPart_.dismiss(alert);
    pillChanged();
}

std::optional<std::string> Composer::boatRefused() const {
    return boatsPart_.refusedFor(store_.boatAlerts());
}

QCoro::Task<> Composer::extendBoat(BoatAlert alert, int minutes) {
    // One extension of a boat at a time: the pill shows it on its way wherever it is drawn.
    if (!boatsPart_.beginExtending(alert.server)) co_return;
    // Always the local server, whichever server reported the boat.
    request::ExtendBoat extend;
    extend.server = alert.server;
    extend.minutes = minutes;
    try {
        co_await call(server_, std::move(extend));
        boatsPart_.endExtending(alert.server, std::nullopt);
    } catch (const std::exception& error) {
        boatsPart_.endExtending(alert.server, std::string(error.what()));
    }
}

}  // namespace island
