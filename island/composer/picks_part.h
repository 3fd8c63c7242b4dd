#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"
#include "island/protocol/pick_types.h"
#include "island/store/keyed.h"

namespace island {

class Defaults;

// The picks of a new session: project checkout, agent harness, model and effort, permission stance,
// worktree, the open drop-down, and what each server offers to pick from.
class PicksPart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual std::string checkoutLabel(const Checkout& checkout, bool fullPath) const = 0;
        virtual void pickCheckout(Checkout checkout) = 0;
        virtual void nextProject() = 0;
        virtual QCoro::Task<> loadPicks() = 0;
        virtual QCoro::Task<> loadModels() = 0;

      protected:
        ~Actions() = default;
    };

    // `server` is the local server, the machine picked while no checkout is. Reads the harness, the model
    // and effort picks, the stance and the worktree choices from the settings.
    PicksPart(Actions& actions, QUuid server, Defaults& defaults);

    const std::optional<Checkout>& checkout() const { return checkout_; }
    const std::string& harness() const { return harness_; }
    const std::map<std::string, std::string>& modelPicks() const { return modelPicks_; }
    const std::map<std::string, std::string>& effortPicks() const { return effortPicks_; }
    const std::string& stance() const { return stance_; }
    const std::optional<MenuID>& openMenu() const { return openMenu_; }
    const std::vector<Checkout>& checkouts() const { return checkouts_; }
    const ServerMap<std::vector<AgentAvailability>>& agentsOn() const { return agentsOn_; }
    const ServerMap<std::map<std::string, std::vector<Model>>>& modelsOn() const { return modelsOn_; }

    // The checkout's server, else the local server.
    QUuid pickedServer() const;
    // Whether a new session in the picked project works in a worktree; true unless chosen otherwise.
    bool worktree() const;
    // The model a new session would use, and its entry in the picked server's list when it has one.
    std::string modelId() const;
    std::optional<Model> model() const;
    // The models to offer: the primary ones, and the model in effect.
    std::vector<Model> shortlist() const;
    // The picked checkout's group; empty with no checkout.
    std::vector<Checkout> siblings() const;
    // Checkouts grouped by repository (the remote, else the checkout itself), in first-seen order.
    std::vector<std::vector<Checkout>> projectGroups() const;
    bool showsMachine() const;
    // The checkout of the group used last (the latest `lastSelected` as an instant, the earlier of equals);
    // none for an empty group.
    static std::optional<Checkout> lastUsedCheckout(const std::vector<Checkout>& list);
    // What groups checkouts into one project: the remote, else the checkout itself.
    static std::string groupKey(const Checkout& checkout);
    // Names servers as the Store does (a view showing it also observes the Store's servers part).
    std::string checkoutLabel(const Checkout& checkout, bool fullPath) const;

    // The harness, the stance, the worktree choice and the model and effort picks are kept in the settings;
    // each write stores its value, equal or not.
    void setHarness(std::string harness);
    void setStance(std::string stance);
    void setWorktree(bool on);
    void setOpenMenu(std::optional<MenuID> menu);
    void pickCheckout(Checkout checkout);
    void pickModel(const std::string& id);
    void pickEffort(const std::string& effort, const std::string& modelId);
    void nextAgent();
    void nextModel();
    void nextEffort();
    void nextProject();
    QCoro::Task<> loadPicks();
    QCoro::Task<> loadModels();

    // ---- The Composer's ----
    bool putCheckout(std::optional<Checkout> checkout) { return assign(checkout_, std::move(checkout)); }
    void putCheckouts(std::vector<Checkout> checkouts) { assign(checkouts_, std::move(checkouts)); }
    // The checkout as listed, its `lastSelected` now `when`; none when it is not listed.
    std::optional<Checkout> touch(const Checkout& checkout, const std::string& when);
    void putAgents(const QUuid& server, std::vector<AgentAvailability> agents);
    void putModels(const QUuid& server, const std::string& harness, std::vector<Model> models);
    bool hasModels(const QUuid& server, const std::string& harness) const;
    // A server and harness whose models are being asked for are not asked for twice: false while they are.
    bool startLoadingModels(const QUuid& server, const std::string& harness);
    void endLoadingModels(const QUuid& server, const std::string& harness);

  private:
    Actions& actions_;
    Defaults& defaults_;
    const QUuid server_;
    std::optional<Checkout> checkout_;
    std::string harness_;
    std::map<std::string, std::string> modelPicks_;
    std::map<std::string, std::string> effortPicks_;
    std::string stance_;
    std::map<std::string, bool> worktreeByProject_;
    std::optional<MenuID> openMenu_;
    std::vector<Checkout> checkouts_;
    ServerMap<std::vector<AgentAvailability>> agentsOn_;
    ServerMap<std::map<std::string, std::vector<Model>>> modelsOn_;
    std::set<std::pair<QUuid, std::string>> loadingModels_;
};

}  // namespace island
