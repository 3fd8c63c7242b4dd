// Boat pills: which alerts the user dismissed, announcing a boat once per appearance, and extending a
// boat's time through the local server.

#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"

namespace island {

bool Composer::isDismissed(const BoatAlert& alert) const {
    return std::any_of(boatsPart_.dismissedBoats_.begin(), boatsPart_.dismissedBoats_.end(),
                       [&](const BoatAlert& dismissed) { return sameAlert(dismissed, alert); });
}

void Composer::setRefusal(std::optional<BoatRefusal> refusal) {
    boatsPart_.refusal_ = std::move(refusal);
    notify(boatsPart_);
}

void Composer::boatChanged() {
    const auto& alerts = store_.boatAlerts();
    // Dismissals of alerts that are gone, or whose stop time moved, are forgotten.
    std::erase_if(boatsPart_.dismissedBoats_, [&](const BoatAlert& dismissed) {
        return std::none_of(alerts.begin(), alerts.end(),
                            [&](const BoatAlert& alert) { return sameAlert(dismissed, alert); });
    });
    notify(boatsPart_);
    std::set<std::string> servers;
    for (const auto& alert : alerts) servers.insert(alert.server);
    if (boatsPart_.refusal_ && !servers.contains(boatsPart_.refusal_->server)) setRefusal(std::nullopt);
    const bool fresh = std::any_of(servers.begin(), servers.end(), [this](const std::string& server) {
        return !boatsPart_.boatsWarned_.contains(server);
    });
    if (fresh && !islandPart_.shown_) announce(true);
    boatsPart_.boatsWarned_ = std::move(servers);
    pillChanged();
}

void Composer::dismissBoat(const BoatAlert& alert) {
    if (!isDismissed(alert)) boatsPart_.dismissedBoats_.push_back(alert);
    notify(boatsPart_);
    if (boatsPart_.refusal_ && boatsPart_.refusal_->server == alert.server) setRefusal(std::nullopt);
    pillChanged();
}

std::optional<std::string> Composer::boatRefused() const {
    const auto& alerts = store_.boatAlerts();
    const auto shown =
        std::find_if(alerts.begin(), alerts.end(), [this](const BoatAlert& a) { return !isDismissed(a); });
    if (shown == alerts.end() || !boatsPart_.refusal_ || boatsPart_.refusal_->server != shown->server)
        return std::nullopt;
    return boatsPart_.refusal_->why;
}

QCoro::Task<> Composer::extendBoat(BoatAlert alert, int minutes) {
    // One extension of a boat at a time: the pill shows it on its way wherever it is drawn.
    if (boatsPart_.extending_.contains(alert.server)) co_return;
    boatsPart_.extending_.insert(alert.server);
    notify(boatsPart_);
    const auto ended = [this, server = alert.server] {
        boatsPart_.extending_.erase(server);
        notify(boatsPart_);
    };
    // Always the local server, whichever server reported the boat.
    request::ExtendBoat extend;
    extend.server = alert.server;
    extend.minutes = minutes;
    try {
        co_await call(server_, std::move(extend));
        ended();
        setRefusal(std::nullopt);
    } catch (const std::exception& error) {
        ended();
        setRefusal(BoatRefusal{alert.server, error.what()});
    }
}

}  // namespace island
