// The picks for a new session: machine and project, harness, model, effort, stance and worktree; how they
// load from the connected servers, settle, are remembered, and step from key to key.

#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/platform/defaults.h"
#include "island/protocol/dates.h"
#include "island/protocol/picks.h"

namespace island {

namespace {

// The wait granted to the server in server_. loadPicks gives the others five seconds, because it
// finishes only once the slowest server has answered or timed out.
constexpr Duration callTimeout = std::chrono::seconds(60);

// A server's projects and agents, or the first failure met.
struct Offer {
    QUuid server;
    std::vector<Project> projects;
    std::vector<AgentAvailability> agents;
    // Once this is set the whole offer is ignored: loadPicks takes neither projects nor agents
    // from it, even when one of the two calls succeeded.
    std::exception_ptr failure;
};

}  // namespace

// ---- The picked checkout ----

void Composer::setCheckout(std::optional<Checkout> checkout) {
    const auto serverOf = [](const std::optional<Checkout>& c) {
        return c ? std::optional(c->server) : std::nullopt;
    };
    // Read before putCheckout replaces the pick. Having no checkout counts as a value of its own,
    // so going from none to one, or back, also settles the picks.
    const auto was = serverOf(picksPart_.checkout());
    picksPart_.putCheckout(std::move(checkout));
    // Another machine may run other harnesses and models: settle them for it.
    if (serverOf(picksPart_.checkout()) != was) later([this] { return settlePicks(); });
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
        // The composer and the id are parameters, not captures: the closure is a temporary that
        // dies with this statement, while parameters are kept in the coroutine's own frame.
        asked.push_back([](Composer* self, QUuid id) -> QCoro::Task<Offer> {
            const Duration timeout = id == self->server_ ? callTimeout : std::chrono::seconds(5);
            Offer offer{id, {}, {}, {}};
            auto projects = self->call(id, request::PickProjects{timeout});
            auto agents = self->call(id, request::AgentAvailabilityOf{timeout});
            try {
                offer.projects = co_await std::move(projects);
            } catch (const ComposerGone&) {
                // ComposerGone ends the load instead of counting as this server's failure, so
                // nothing after the await goes on to use self.
                throw;
            } catch (const std::exception&) {
                offer.failure = std::current_exception();
            }
            try {
                // Awaited even when the projects failed. The list is then dropped, and the
                // projects' failure stays the one reported.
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
        // Shared between offers and the wrapper task that fills it. The slots keep the order of
        // ids whatever order the servers answer in, so the checkouts come out in a steady order.
        auto slot = std::make_shared<Offer>();
        offers.push_back(slot);
        running.push_back(
            [](QCoro::Task<Offer> task, std::shared_ptr<Offer> slot, Composer* self) -> QCoro::Task<> {
                *slot = co_await std::move(task);
                // Each server's agents count as soon as it answers.
                if (!slot->failure) self->picksPart_.putAgents(slot->server, slot->agents);
            }(std::move(task), slot, this));
    }
    for (auto& task : running) co_await std::move(task);

    std::optional<std::string> failure;
    std::vector<Checkout> checkouts;
    for (const auto& offer : offers) {
        if (offer->failure) {
            // A failure is shown only for the server in server_; another machine that fails just
            // adds no checkouts.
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
    picksPart_.putCheckouts(std::move(checkouts));

    // Looks the pick up again by id, so that it takes the freshly loaded copy. A pick that is no
    // longer listed gives way to the last used checkout, and an empty list leaves nothing picked.
    const auto same =
        picksPart_.checkout()
            ? std::find_if(picksPart_.checkouts().begin(), picksPart_.checkouts().end(),
                           [&](const Checkout& c) { return c.id() == picksPart_.checkout()->id(); })
            : picksPart_.checkouts().end();
    setCheckout(same != picksPart_.checkouts().end() ? std::optional(*same)
                                                     : PicksPart::lastUsedCheckout(picksPart_.checkouts()));
    // setCheckout settles only when the server changes, but the agents of an unchanged server may
    // be new as well. The check in loadModels keeps two settlings from asking for the same models
    // twice.
    co_await settlePicks();
}

QCoro::Task<> Composer::settlePicks() {
    // A harness available on the picked server is kept; otherwise the first available one replaces
    // it. With claude_code picked and the list claude_code (unavailable), codex (available), the
    // pick becomes codex. If the agents are unknown or none is available, the harness stays as it
    // is.
    const auto agents = picksPart_.agentsOn().find(picksPart_.pickedServer());
    if (agents != picksPart_.agentsOn().end()) {
        const auto& list = agents->second;
        const auto usable = [](const AgentAvailability& a) { return a.available; };
        const auto firstUsable = std::find_if(list.begin(), list.end(), usable);
        const bool current = std::any_of(list.begin(), list.end(), [this](const AgentAvailability& a) {
            return a.available && a.harness == picksPart_.harness();
        });
        if (firstUsable != list.end() && !current) picksPart_.setHarness(firstUsable->harness);
    }
    co_await loadModels();
}

QCoro::Task<> Composer::loadModels() {
    // Copied, because the picks may change during the await and the answer must be stored under
    // the pair it was asked for.
    const std::string harness = picksPart_.harness();
    const QUuid server = picksPart_.pickedServer();
    // The order matters: startLoadingModels marks the pair as loading, so it is reached only when
    // the models are not there yet. A pair that is already loading returns here without waiting
    // for it.
    if (picksPart_.hasModels(server, harness) || !picksPart_.startLoadingModels(server, harness)) co_return;
    std::optional<std::string> failure;
    try {
        // Built as a named local and moved in, not written as a temporary inside the co_await
        // expression. The test with the long harness name watches over this.
        request::ListModels list{harness};
        auto models = co_await call(server, std::move(list));
        picksPart_.putModels(server, harness, std::move(models));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Reached after success and failure alike; a pair left marked as loading could not be asked
    // for again.
    picksPart_.endLoadingModels(server, harness);
    if (failure) setNotice(*failure);
}

// ---- Menus ----

std::string Composer::checkoutLabel(const Checkout& checkout, bool fullPath) const {
    std::string name = fullPath ? checkout.project.path : std::string(lastComponent(checkout.project.path));
    const auto group = picksPart_.siblings();
    // Counts within the picked checkout's group, not the argument's. With app at home and app and
    // app-2 on Studio, home counts 1 of 3 and gets the machine name alone, while Studio counts 2
    // and needs the project name as well.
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

void Composer::pickCheckout(Checkout checkout) {
    const auto listed = picksPart_.touch(checkout, stamp(clock_.now()));
    // The listed copy carries the new time; a checkout that is not listed is picked as given. It
    // is copied here, not moved, since the capture below still reads its server and path.
    setCheckout(listed ? *listed : checkout);
    // Sent and forgotten: the server keeps its older time until a later pick reaches it.
    later([this, server = checkout.server, path = checkout.project.path]() -> QCoro::Task<> {
        try {
            request::SetLastSelectedProject told{path};
            co_await call(server, std::move(told));
        } catch (const std::exception&) {
        }
    });
}

// ---- Stepping ----

void Composer::nextProject() {
    // Steps between groups, not single checkouts, and lands on the last used checkout of the next
    // group. Going through pickCheckout gives the step a new time and tells the server, just like
    // a pick from the menu.
    const auto groups = picksPart_.projectGroups();
    std::vector<std::string> keys;
    for (const auto& group : groups) keys.push_back(PicksPart::groupKey(group.front()));
    const auto next =
        cycleAfter(keys, picksPart_.checkout() ? std::optional(PicksPart::groupKey(*picksPart_.checkout()))
                                               : std::nullopt);
    if (!next) return;
    for (const auto& group : groups) {
        if (PicksPart::groupKey(group.front()) == *next) {
            if (const auto pick = PicksPart::lastUsedCheckout(group)) pickCheckout(*pick);
            return;
        }
    }
}

}  // namespace island
