// The picks for a new session: machine and project, harness, model, effort, stance and worktree; how they
// load from the connected servers, settle, are remembered, and step from key to key.

#include <QJsonObject>
#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/platform/defaults.h"
#include "island/protocol/dates.h"
#include "island/protocol/picks.h"

namespace island {

namespace {

constexpr Duration callTimeout = std::chrono::seconds(60);

std::map<QString, QString> textMap(const std::map<std::string, std::string>& map) {
    std::map<QString, QString> stored;
    for (const auto& [key, value] : map)
        stored.emplace(QString::fromStdString(key), QString::fromStdString(value));
    return stored;
}

// A server's projects and agents, or the first failure met.
struct Offer {
    QUuid server;
    std::vector<Project> projects;
    std::vector<AgentAvailability> agents;
    std::exception_ptr failure;
};

}  // namespace

// ---- The picked checkout ----

void Composer::setCheckout(std::optional<Checkout> checkout) {
    const auto serverOf = [](const std::optional<Checkout>& c) {
        return c ? std::optional(c->server) : std::nullopt;
    };
    const auto was = serverOf(picksPart_.checkout_);
    assign(picksPart_, picksPart_.checkout_, std::move(checkout));
    // Another machine may run other harnesses and models: settle them for it.
    if (serverOf(picksPart_.checkout_) != was) later([this] { return settlePicks(); });
}

QUuid Composer::pickedServer() const {
    return picksPart_.checkout_ ? picksPart_.checkout_->server : server_;
}

bool Composer::worktree() const {
    if (!picksPart_.checkout_) return true;
    const auto choice = picksPart_.worktreeByProject_.find(picksPart_.checkout_->project.path);
    return choice == picksPart_.worktreeByProject_.end() || choice->second;
}

void Composer::setWorktree(bool on) {
    if (!picksPart_.checkout_) return;
    picksPart_.worktreeByProject_[picksPart_.checkout_->project.path] = on;
    notify(picksPart_);
    QJsonObject stored;
    for (const auto& [path, flag] : picksPart_.worktreeByProject_)
        stored.insert(QString::fromStdString(path), flag);
    defaults_.setValue(keys::worktreeByProject, stored);
}

std::string Composer::modelId() const {
    static const std::vector<Model> none;
    const std::vector<Model>* models = &none;
    if (const auto on = picksPart_.modelsOn_.find(pickedServer()); on != picksPart_.modelsOn_.end()) {
        if (const auto list = on->second.find(picksPart_.harness_); list != on->second.end())
            models = &list->second;
    }
    std::string pick;
    if (const auto remembered = picksPart_.modelPicks_.find(picksPart_.harness_);
        remembered != picksPart_.modelPicks_.end()) {
        pick = remembered->second;
    } else if (const auto fallback = Picks::defaultModel().find(picksPart_.harness_);
               fallback != Picks::defaultModel().end()) {
        pick = fallback->second;
    }
    return Picks::usableModel(*models, pick, picksPart_.harness_);
}

std::optional<Model> Composer::model() const {
    const auto on = picksPart_.modelsOn_.find(pickedServer());
    if (on == picksPart_.modelsOn_.end()) return std::nullopt;
    const auto list = on->second.find(picksPart_.harness_);
    if (list == on->second.end()) return std::nullopt;
    const std::string id = modelId();
    const auto found =
        std::find_if(list->second.begin(), list->second.end(), [&](const Model& m) { return m.id == id; });
    if (found == list->second.end()) return std::nullopt;
    return *found;
}

// ---- Loading ----

QCoro::Task<> Composer::loadPicks() {
    std::vector<QUuid> ids;
    for (const auto& server : store_.servers()) {
        const auto state = store_.serverState().find(server.id);
        if (state != store_.serverState().end() && state->second.kind == Connection::State::Kind::connected)
            ids.push_back(server.id);
    }

    // Every server at once, and both calls of a server at once.
    std::vector<QCoro::Task<Offer>> asked;
    for (const QUuid& id : ids) {
        asked.push_back([](Composer* self, QUuid id) -> QCoro::Task<Offer> {
            const Duration timeout = id == self->server_ ? callTimeout : std::chrono::seconds(5);
            Offer offer{id, {}, {}, {}};
            auto projects = self->call(id, request::PickProjects{timeout});
            auto agents = self->call(id, request::AgentAvailabilityOf{timeout});
            try {
                offer.projects = co_await std::move(projects);
            } catch (const ComposerGone&) {
                throw;
            } catch (const std::exception&) {
                offer.failure = std::current_exception();
            }
            try {
                auto list = co_await std::move(agents);
                if (!offer.failure) offer.agents = std::move(list);
            } catch (const ComposerGone&) {
                throw;
            } catch (const std::exception&) {
                if (!offer.failure) offer.failure = std::current_exception();
            }
            co_return offer;
        }(this, id));
    }
    // Tasks start when first awaited; start them all before awaiting any.
    std::vector<std::shared_ptr<Offer>> offers;
    std::vector<QCoro::Task<>> running;
    for (auto& task : asked) {
        auto slot = std::make_shared<Offer>();
        offers.push_back(slot);
        running.push_back(
            [](QCoro::Task<Offer> task, std::shared_ptr<Offer> slot, Composer* self) -> QCoro::Task<> {
                *slot = co_await std::move(task);
                // Each server's agents count as soon as it answers.
                if (!slot->failure)
                    self->assign(self->picksPart_, self->picksPart_.agentsOn_[slot->server], slot->agents);
            }(std::move(task), slot, this));
    }
    for (auto& task : running) co_await std::move(task);

    std::optional<std::string> failure;
    std::vector<Checkout> checkouts;
    for (const auto& offer : offers) {
        if (offer->failure) {
            if (offer->server == server_) {
                try {
                    std::rethrow_exception(offer->failure);
                } catch (const std::exception& error) {
                    failure = error.what();
                }
            }
            continue;
        }
        for (const auto& project : offer->projects) checkouts.push_back(Checkout{offer->server, project});
    }
    if (failure) setNotice(*failure);
    assign(picksPart_, picksPart_.checkouts_, std::move(checkouts));

    const auto same =
        picksPart_.checkout_
            ? std::find_if(picksPart_.checkouts_.begin(), picksPart_.checkouts_.end(),
                           [&](const Checkout& c) { return c.id() == picksPart_.checkout_->id(); })
            : picksPart_.checkouts_.end();
    setCheckout(same != picksPart_.checkouts_.end() ? std::optional(*same)
                                                    : lastUsedCheckout(picksPart_.checkouts_));
    co_await settlePicks();
}

QCoro::Task<> Composer::settlePicks() {
    const auto agents = picksPart_.agentsOn_.find(pickedServer());
    if (agents != picksPart_.agentsOn_.end()) {
        const auto& list = agents->second;
        const auto usable = [](const AgentAvailability& a) { return a.available; };
        const auto firstUsable = std::find_if(list.begin(), list.end(), usable);
        const bool current = std::any_of(list.begin(), list.end(), [this](const AgentAvailability& a) {
            return a.available && a.harness == picksPart_.harness_;
        });
        if (firstUsable != list.end() && !current) setHarness(firstUsable->harness);
    }
    co_await loadModels();
}

QCoro::Task<> Composer::loadModels() {
    const std::string harness = picksPart_.harness_;
    const QUuid server = pickedServer();
    if (const auto on = picksPart_.modelsOn_.find(server);
        on != picksPart_.modelsOn_.end() && on->second.contains(harness))
        co_return;
    // A pair already being asked for is not asked for twice.
    const auto pair = std::make_pair(server, harness);
    if (!picksPart_.loadingModels_.insert(pair).second) co_return;
    std::optional<std::string> failure;
    try {
        request::ListModels list{harness};
        auto models = co_await call(server, std::move(list));
        auto all = picksPart_.modelsOn_;
        all[server][harness] = std::move(models);
        assign(picksPart_, picksPart_.modelsOn_, std::move(all));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    picksPart_.loadingModels_.erase(pair);
    if (failure) setNotice(*failure);
}

std::optional<Checkout> Composer::lastUsedCheckout(const std::vector<Checkout>& list) {
    return PicksPart::lastUsedCheckout(list);
}

// ---- Menus ----

std::string Composer::groupKey(const Checkout& checkout) {
    return PicksPart::groupKey(checkout);
}

std::vector<std::vector<Checkout>> Composer::projectGroups() const {
    std::vector<std::vector<Checkout>> groups;
    std::map<std::string, std::size_t> index;
    for (const auto& checkout : picksPart_.checkouts_) {
        const auto [at, added] = index.emplace(groupKey(checkout), groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(checkout);
    }
    return groups;
}

std::vector<Checkout> Composer::siblings() const {
    std::vector<Checkout> group;
    if (!picksPart_.checkout_) return group;
    const std::string key = groupKey(*picksPart_.checkout_);
    for (const auto& checkout : picksPart_.checkouts_) {
        if (groupKey(checkout) == key) group.push_back(checkout);
    }
    return group;
}

bool Composer::showsMachine() const {
    return siblings().size() >= 2 || (picksPart_.checkout_ && picksPart_.checkout_->server != server_);
}

std::vector<Model> Composer::shortlist() const {
    std::vector<Model> list;
    const auto on = picksPart_.modelsOn_.find(pickedServer());
    if (on == picksPart_.modelsOn_.end()) return list;
    const auto models = on->second.find(picksPart_.harness_);
    if (models == on->second.end()) return list;
    const std::string current = modelId();
    for (const auto& model : models->second) {
        if (!model.secondary.value_or(false) || model.id == current) list.push_back(model);
    }
    return list;
}

std::string Composer::checkoutLabel(const Checkout& checkout, bool fullPath) const {
    std::string name = fullPath ? checkout.project.path : std::string(lastComponent(checkout.project.path));
    const auto group = siblings();
    const auto onServer = std::count_if(group.begin(), group.end(),
                                        [&](const Checkout& c) { return c.server == checkout.server; });
    if (std::size_t(onServer) == group.size() && checkout.server == server_) return name;
    std::string machine = "Server";
    for (const auto& server : store_.servers()) {
        if (server.id == checkout.server) machine = server.name;
    }
    if (onServer < 2) return machine;
    return machine + " \u00b7 " + name;
}

void Composer::pickCheckout(const Checkout& checkout) {
    const std::string now = stamp(clock_.now());
    auto checkouts = picksPart_.checkouts_;
    const auto same = std::find_if(checkouts.begin(), checkouts.end(),
                                   [&](const Checkout& c) { return c.id() == checkout.id(); });
    if (same != checkouts.end()) {
        const auto index = std::size_t(same - checkouts.begin());
        same->project.lastSelected = now;
        assign(picksPart_, picksPart_.checkouts_, std::move(checkouts));
        setCheckout(picksPart_.checkouts_[index]);
    } else {
        setCheckout(checkout);
    }
    // Sent and forgotten: the server keeps its older time until a later pick reaches it.
    later([this, server = checkout.server, path = checkout.project.path]() -> QCoro::Task<> {
        try {
            request::SetLastSelectedProject told{path};
            co_await call(server, std::move(told));
        } catch (const std::exception&) {
        }
    });
}

void Composer::pickModel(const std::string& id) {
    auto picks = picksPart_.modelPicks_;
    picks[picksPart_.harness_] = id;
    assign(picksPart_, picksPart_.modelPicks_, std::move(picks));
    defaults_.setStringMap(keys::newModels, textMap(picksPart_.modelPicks_));
}

void Composer::pickEffort(const std::string& effort, const std::string& modelId) {
    auto picks = picksPart_.effortPicks_;
    picks[modelId] = effort;
    assign(picksPart_, picksPart_.effortPicks_, std::move(picks));
    defaults_.setStringMap(keys::newEfforts, textMap(picksPart_.effortPicks_));
}

// ---- Stepping ----

void Composer::nextAgent() {
    std::vector<std::string> usable;
    if (const auto agents = picksPart_.agentsOn_.find(pickedServer()); agents != picksPart_.agentsOn_.end()) {
        for (const auto& agent : agents->second) {
            if (agent.available) usable.push_back(agent.harness);
        }
    }
    setHarness(after(usable, std::optional(picksPart_.harness_)).value_or(picksPart_.harness_));
}

void Composer::nextModel() {
    std::vector<std::string> ids;
    for (const auto& model : shortlist()) ids.push_back(model.id);
    if (const auto next = after(ids, std::optional(modelId()))) pickModel(*next);
}

void Composer::nextEffort() {
    const auto current = model();
    if (!current) return;
    const auto remembered = picksPart_.effortPicks_.find(current->id);
    const auto effort = Picks::usableEffort(*current, remembered == picksPart_.effortPicks_.end()
                                                          ? std::nullopt
                                                          : std::optional(remembered->second));
    if (const auto next = after(current->efforts, effort)) pickEffort(*next, current->id);
}

void Composer::nextProject() {
    const auto groups = projectGroups();
    std::vector<std::string> keys;
    for (const auto& group : groups) keys.push_back(groupKey(group.front()));
    const auto next =
        after(keys, picksPart_.checkout_ ? std::optional(groupKey(*picksPart_.checkout_)) : std::nullopt);
    if (!next) return;
    for (const auto& group : groups) {
        if (groupKey(group.front()) == *next) {
            if (const auto pick = lastUsedCheckout(group)) pickCheckout(*pick);
            return;
        }
    }
}

}  // namespace island
