// Which alerts the user dismissed, announcing a boat once per appearance, and the extensions on their way.

#include "island/composer/boats_part.h"

#include <algorithm>

namespace island {

// Tracks alerts by two different identities: dismissals are matched with `sameAlert`, while
// warnings, refusals and running extensions go by server. `heard` takes each new list of alerts,
// prunes what no longer applies and says whether to announce. An extension is bracketed by
// `beginExtending` and `endExtending`, the latter storing or clearing the single refusal that
// `refusedFor` reads.
bool BoatsPart::isDismissed(const BoatAlert& alert) const {
    return std::any_of(dismissedBoats_.begin(), dismissedBoats_.end(),
                       [&](const BoatAlert& dismissed) { return sameAlert(dismissed, alert); });
}

std::optional<std::string> BoatsPart::refusedFor(const std::vector<BoatAlert>& alerts) const {
    // Only the first undismissed alert matters. With alerts for a and b and a's dismissed, a
    // refusal for b is returned, but one for a is not.
    const auto shown =
        std::find_if(alerts.begin(), alerts.end(), [this](const BoatAlert& a) { return !isDismissed(a); });
    if (shown == alerts.end() || !refusal_ || refusal_->server != shown->server) return std::nullopt;
    return refusal_->why;
}

void BoatsPart::putRefusal(std::optional<BoatRefusal> refusal) {
    refusal_ = std::move(refusal);
    notify();
}

bool BoatsPart::heard(const std::vector<BoatAlert>& alerts) {
    // An empty list matches nothing, so it forgets every dismissal.
    std::erase_if(dismissedBoats_, [&](const BoatAlert& dismissed) {
        return std::none_of(alerts.begin(), alerts.end(),
                            [&](const BoatAlert& alert) { return sameAlert(dismissed, alert); });
    });
    notify();
    std::set<std::string> servers;
    for (const auto& alert : alerts) servers.insert(alert.server);
    if (refusal_ && !servers.contains(refusal_->server)) putRefusal(std::nullopt);
    // Compared with the previous set, so this must run before `boatsWarned_` is replaced. After
    // {a}, hearing {a, b} gives true and {a} false; a server that drops out and returns counts as
    // new again.
    const bool fresh = std::any_of(servers.begin(), servers.end(), [this](const std::string& server) {
        return !boatsWarned_.contains(server);
    });
    boatsWarned_ = std::move(servers);
    return fresh;
}

void BoatsPart::dismiss(const BoatAlert& alert) {
    // Keeps one entry per alert, however often it is dismissed.
    if (!isDismissed(alert)) dismissedBoats_.push_back(alert);
    notify();
    if (refusal_ && refusal_->server == alert.server) putRefusal(std::nullopt);
}

bool BoatsPart::beginExtending(const std::string& server) {
    // The guard is per server, so extensions on different servers may run side by side.
    if (extending_.contains(server)) return false;
    extending_.insert(server);
    notify();
    return true;
}

void BoatsPart::endExtending(const std::string& server, std::optional<std::string> why) {
    extending_.erase(server);
    notify();
    // Just one refusal is kept, so the newest outcome decides: a failure replaces it and a success
    // clears it.
    if (why)
        putRefusal(BoatRefusal{server, std::move(*why)});
    else
        putRefusal(std::nullopt);
}

std::optional<std::string> BoatsPart::boatRefused() const {
    return actions_.boatRefused();
}
void BoatsPart::dismissBoat(BoatAlert alert) {
    actions_.dismissBoat(std::move(alert));
}
QCoro::Task<> BoatsPart::extendBoat(BoatAlert alert, int minutes) {
    return actions_.extendBoat(alert, minutes);
}

}  // namespace island
