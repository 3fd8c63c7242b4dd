// Relayed machines: machines that a server shares become servers of their own, reached through it. When the
// same machine is also linked directly (its twin), only one path to it is kept: the direct one while it
// works, the relayed one while the direct one is lost.
//
// This happens only in a store without a home server. The island's store always has one and reaches other
// machines through the desktop app's links instead, so there every operation here returns at once.
#include <algorithm>

#include "island/platform/keychain.h"
#include "island/store/store_internal.h"

namespace island {

bool Store::isDirect(const QUuid& id) const {
    auto found = std::find_if(serversPart_.servers_.begin(), serversPart_.servers_.end(),
                              [&](const Server& s) { return s.id == id; });
    return found != serversPart_.servers_.end() && !found->via;
}

QCoro::Task<> Store::loadShared(QUuid id) {
    auto server = std::find_if(serversPart_.servers_.begin(), serversPart_.servers_.end(),
                               [&](const Server& s) { return s.id == id; });
    // Only direct servers of a store without a home server share machines; the others have none to wait for.
    const bool shares = !serversPart_.home_ && server != serversPart_.servers_.end() && !server->via;
    if (auto link = connection(id); shares && link) {
        try {
            auto sharing = co_await call(link, request::ShareMachines());
            if (!current(id, link)) co_return;
            if (sharing) co_await share(id, std::move(sharing->machines));
        } catch (const std::exception&) {
            // The relayed servers stay as they were.
        }
    }
    if (!connections_.contains(id)) co_return;  // forgotten meanwhile
    edit(serversPart_.awaitingShares_, Field::awaitingShares, [&](auto& set) { return set.erase(id) > 0; });
}

QCoro::Task<> Store::share(QUuid parent, std::vector<Sharing::Machine> machines) {
    if (serversPart_.home_ || !isDirect(parent)) co_return;
    shared_[parent] = std::move(machines);

    // The keyring answers asynchronously, so another list for this parent may arrive, or the parent may go,
    // while the tokens are read: what is applied is the parent's newest list, if the parent is still here.
    const Twins twins = co_await directTwins();
    auto list = shared_.find(parent);
    if (list == shared_.end() || !isDirect(parent)) co_return;
    const auto latest = list->second;
    const std::string url =
        std::find_if(serversPart_.servers_.begin(), serversPart_.servers_.end(), [&](const Server& s) {
            return s.id == parent;
        })->url;
    auto has = [&](const std::string& machine) {
        return std::any_of(latest.begin(), latest.end(),
                           [&](const Sharing::Machine& m) { return m.id == machine; });
    };

    // Machines the parent no longer shares.
    const auto known = serversPart_.servers_;
    for (const auto& server : known) {
        if (server.via && server.via->parent == parent && !has(server.via->machine)) forget(server.id);
    }

    for (const auto& machine : latest) {
        const Via via{parent, machine.id};
        const QUuid id = relayedId(parent, machine.id);
        auto held = std::find_if(serversPart_.servers_.begin(), serversPart_.servers_.end(),
                                 [&](const Server& s) { return s.id == id; });
        if (held == serversPart_.servers_.end()) {
            if (holdBack(via, twins)) continue;
            Server relayed{id, machine.name, url, true, via};
            edit(serversPart_.servers_, Field::servers, [&](auto& list) {
                // After the parent and the machines it already brought, so each parent's group keeps the
                // order in which its machines arrived.
                auto last = std::find_if(list.rbegin(), list.rend(), [&](const Server& s) {
                    return s.id == parent || (s.via && s.via->parent == parent);
                });
                list.insert(last == list.rend() ? list.end() : last.base(), relayed);
                return true;
            });
            start(relayed, {}, std::nullopt);
        } else if (twinUp(via, twins)) {
            forget(id);
        } else if (held->name != machine.name) {
            edit(serversPart_.servers_, Field::servers, [&](auto&) {
                held->name = machine.name;
                return true;
            });
        }
    }

    ServerSet covered;
    for (const auto& server : serversPart_.servers_) {
        if (!server.via) continue;
        auto identity = identities_.find(*server.via);
        if (identity == identities_.end()) continue;
        if (auto twin = twins.find(identity->second); twin != twins.end()) covered.insert(twin->second);
    }
    assign(serversPart_.covered_, std::move(covered), Field::covered);
}

QCoro::Task<Store::Twins> Store::directTwins() {
    auto alive = alive_;
    std::vector<QUuid> direct;
    for (const auto& server : serversPart_.servers_) {
        if (!server.via && server.on) direct.push_back(server.id);
    }
    Twins twins;
    for (const auto& id : direct) {
        auto token = co_await keychain_.get(QString::fromStdString(uuidText(id)));
        if (!*alive) throw store_detail::StoreGone{};
        // A later server with the same identity wins.
        if (token) twins[serverId(token->toStdString())] = id;
    }
    co_return twins;
}

bool Store::twinUp(const Via& via, const Twins& twins) const {
    auto identity = identities_.find(via);
    if (identity == identities_.end()) return false;
    auto twin = twins.find(identity->second);
    if (twin == twins.end()) return false;
    auto state = serversPart_.serverState_.find(twin->second);
    return state != serversPart_.serverState_.end() &&
           state->second.kind == Connection::State::Kind::connected;
}

bool Store::holdBack(const Via& via, const Twins& twins) const {
    auto identity = identities_.find(via);
    if (identity == identities_.end()) return false;  // not known yet: it cannot be matched to a twin
    auto twin = twins.find(identity->second);
    if (twin == twins.end()) return false;
    if (!serversPart_.lost_.contains(twin->second)) return true;  // the direct twin serves the machine
    return serversPart_.lost_.contains(via.parent);  // the relayed path stands in unless it is lost too
}

void Store::reshare() {
    if (resharing_) return;
    resharing_ = true;
    later([this]() -> QCoro::Task<> {
        resharing_ = false;
        const auto lists = shared_;
        for (const auto& [parent, machines] : lists) co_await share(parent, machines);
    });
}

}  // namespace island
