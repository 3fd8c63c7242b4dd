#pragma once

#include <QCoro/QCoroTask>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"
#include "island/protocol/boat_alert.h"

namespace island {

// The boat pills: the alerts the user dismissed and the last refused extension.
class BoatsPart : public ComposerPart {
  public:
    using ComposerPart::ComposerPart;

    const std::vector<BoatAlert>& dismissedBoats() const { return dismissedBoats_; }
    // Why the last extension of the shown alert failed (read with the Store's boat alerts, which a view
    // showing it also observes).
    std::optional<std::string> boatRefused() const;
    // An extension of the boat with this `server` is on its way. Kept here rather than in the pill, so a
    // pill that is replaced and comes back while the request runs does not offer Extend again.
    bool extending(const std::string& server) const { return extending_.contains(server); }

    void dismissBoat(const BoatAlert& alert);
    QCoro::Task<> extendBoat(BoatAlert alert, int minutes);

  private:
    friend class Composer;
    std::vector<BoatAlert> dismissedBoats_;
    std::optional<BoatRefusal> refusal_;
    std::set<std::string> boatsWarned_;
    std::set<std::string> extending_;
};

}  // namespace island
