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
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual std::optional<std::string> boatRefused() const = 0;
        virtual void dismissBoat(BoatAlert alert) = 0;
        virtual QCoro::Task<> extendBoat(BoatAlert alert, int minutes) = 0;

      protected:
        ~Actions() = default;
    };

    explicit BoatsPart(Actions& actions) : actions_(actions) {}

    const std::vector<BoatAlert>& dismissedBoats() const { return dismissedBoats_; }
    // Why the last extension of the shown alert failed (read with the Store's boat alerts, which a view
    // showing it also observes).
    std::optional<std::string> boatRefused() const;
    // An extension of the boat with this `server` is on its way. Kept here rather than in the pill, so a
    // pill that is replaced and comes back while the request runs does not offer Extend again.
    bool extending(const std::string& server) const { return extending_.contains(server); }

    void dismissBoat(BoatAlert alert);
    QCoro::Task<> extendBoat(BoatAlert alert, int minutes);

    // ---- The Composer's ----
    bool isDismissed(const BoatAlert& alert) const;
    // Why the last extension failed, when it was of the first of `alerts` not dismissed.
    std::optional<std::string> refusedFor(const std::vector<BoatAlert>& alerts) const;
    // The Store's alerts changed: dismissals of alerts that are gone, or whose stop time moved, are forgotten,
    // and so is a refusal for a server with no alert. Answers whether a server has an alert it had none of
    // before, which is announced.
    bool heard(const std::vector<BoatAlert>& alerts);
    // Dismisses the alert until its stop time moves, with any refusal of its server's extension.
    void dismiss(const BoatAlert& alert);
    // Starts an extension of the boat on `server`; false while one is on its way.
    bool beginExtending(const std::string& server);
    // The extension's answer: nothing when the server took it, else why not.
    void endExtending(const std::string& server, std::optional<std::string> why);

  private:
    Actions& actions_;
    // Every write announces, equal or not.
    void putRefusal(std::optional<BoatRefusal> refusal);

    std::vector<BoatAlert> dismissedBoats_;
    std::optional<BoatRefusal> refusal_;
    std::set<std::string> boatsWarned_;
    std::set<std::string> extending_;
};

}  // namespace island
