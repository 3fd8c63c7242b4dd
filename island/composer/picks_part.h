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

// The picks of a new session: project checkout, agent harness, model and effort, permission stance,
// worktree, the open drop-down, and what each server offers to pick from.
class PicksPart : public ComposerPart {
  public:
    using ComposerPart::ComposerPart;

    const std::optional<Checkout>& checkout() const { return checkout_; }
    const std::string& harness() const { return harness_; }
    const std::map<std::string, std::string>& modelPicks() const { return modelPicks_; }
    const std::map<std::string, std::string>& effortPicks() const { return effortPicks_; }
    const std::string& stance() const { return stance_; }
    const std::optional<MenuID>& openMenu() const { return openMenu_; }
    const std::vector<Checkout>& checkouts() const { return checkouts_; }
    const ServerMap<std::vector<AgentAvailability>>& agentsOn() const { return agentsOn_; }
    const ServerMap<std::map<std::string, std::vector<Model>>>& modelsOn() const { return modelsOn_; }

    QUuid pickedServer() const;
    bool worktree() const;
    std::string modelId() const;
    std::optional<Model> model() const;
    std::vector<Model> shortlist() const;
    std::vector<Checkout> siblings() const;
    std::vector<std::vector<Checkout>> projectGroups() const;
    bool showsMachine() const;
    // The checkout of the group used last (the latest `lastSelected` as an instant, the earlier of equals);
    // none for an empty group.
    static std::optional<Checkout> lastUsedCheckout(const std::vector<Checkout>& list);
    // What groups checkouts into one project: the remote, else the checkout itself.
    static std::string groupKey(const Checkout& checkout);
    // Names servers as the Store does (a view showing it also observes the Store's servers part).
    std::string checkoutLabel(const Checkout& checkout, bool fullPath) const;

    void setHarness(std::string harness);
    void setStance(std::string stance);
    void setWorktree(bool on);
    void setOpenMenu(std::optional<MenuID> menu);
    void pickCheckout(const Checkout& checkout);
    void pickModel(const std::string& id);
    void pickEffort(const std::string& effort, const std::string& modelId);
    void nextAgent();
    void nextModel();
    void nextEffort();
    void nextProject();
    QCoro::Task<> loadPicks();
    QCoro::Task<> loadModels();

  private:
    friend class Composer;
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
