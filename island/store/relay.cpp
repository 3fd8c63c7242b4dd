/*
 * Turns the machine lists of direct servers into relayed entries in `servers_`, and drops an entry
 * when a direct link to the same machine is up. A list enters through share(), which stores it in
 * `shared_` before it suspends; reshare() plays the stored lists through share() again. Matching
 * rests on two sources: the identities that connected() takes from handshakes and saves, and those
 * that directTwins() derives from keychain tokens. Since each keychain read suspends, what was
 * looked up before one has to be looked up again after it.
 */
#include "island/store/relay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/store/servers_part.h"
#include "island/store/store_internal.h"

namespace island {

Relay::Relay(std::shared_ptr<const bool> alive, ServersPart& servers, Keychain& keychain, Defaults& defaults,
             std::function<void(const QUuid&)> forget)
    : alive_(std::move(alive)),
      servers_(servers),
      keychain_(keychain),
      defaults_(defaults),
      forget_(std::move(forget)) {
    // With the identities of earlier runs loaded, share() can match a machine to its twin before
    // that machine's first handshake in this run.
    identities_ = savedIdentities();
}

// False for an id that is no longer listed as well as for a relayed one, so share() also uses it
// to see whether the parent is still there.
bool Relay::isDirect(const QUuid& id) const {
    const auto* server = servers_.find(id);
    return server && !server->via;
}

// Direct servers, unknown ids and links without an identity answer true, as there is nothing to
// match. After false the server has already been forgotten.
QCoro::Task<bool> Relay::connected(QUuid id) {
    const auto* server = servers_.find(id);
    if (!server || !server->via) co_return true;
    // Copied, because the server's entry may change or go while directTwins() is suspended.
    const Via via = *server->via;
    auto link = servers_.connection(id);
    if (!link || !link->welcome() || !link->welcome()->identity) co_return true;
    const auto& identity = *link->welcome()->identity;
    // Only a new or changed identity is saved and looked at again: with "a" held, a handshake
    // giving "a" does nothing, while "b" replaces it, is written out and starts a reshare.
    if (auto held = identities_.find(via); held == identities_.end() || held->second != identity) {
        identities_[via] = identity;
        saveIdentities();
        reshare();
    }
    // A machine that is also reached directly, over a link that is up, needs no relayed path.
    const auto twins = co_await directTwins();
    if (!twinUp(via, twins)) co_return true;
    // The identity stays in `identities_` on purpose: the reshare then finds the machine unlisted,
    // and holdBack() keeps it out as long as its twin is not lost. Erasing the identity here would
    // let the machine be listed again.
    forget_(id);
    reshare();
    co_return false;
}

// A failed call, an empty reply and a server that is not direct all still reach sharesRead(); only
// a link that was replaced during the call returns before it.
QCoro::Task<> Relay::loadShared(QUuid id) {
    auto link = servers_.connection(id);
    if (link && isDirect(id)) {
        try {
            auto sharing = co_await store_detail::call(alive_, link, request::ShareMachines());
            if (!servers_.current(id, link)) co_return;
            if (sharing) co_await share(id, std::move(sharing->machines));
        } catch (const std::exception&) {
            // The relayed servers stay as they were.
        }
    }
    servers_.sharesRead(id);
}

QCoro::Task<> Relay::share(QUuid parent, std::vector<Sharing::Machine> machines) {
    if (!isDirect(parent)) co_return;
    shared_[parent] = std::move(machines);

    // The keyring answers asynchronously, so another list for this parent may arrive, or the parent may go,
    // while the tokens are read: what is applied is the parent's newest list, if the parent is still here.
    const Twins twins = co_await directTwins();
    auto list = shared_.find(parent);
    if (list == shared_.end() || !isDirect(parent)) co_return;
    const auto latest = list->second;
    const std::string url = servers_.find(parent)->url;
    auto has = [&](const std::string& machine) {
        return std::any_of(latest.begin(), latest.end(),
                           [&](const Sharing::Machine& m) { return m.id == machine; });
    };

    // Machines the parent no longer shares.
    const auto known = servers_.servers();
    // A copy, since forget_ takes servers out of the list being walked.
    for (const auto& server : known) {
        if (server.via && server.via->parent == parent && !has(server.via->machine)) forget_(server.id);
    }

    for (const auto& machine : latest) {
        const Via via{parent, machine.id};
        const QUuid id = relayedId(parent, machine.id);
        const auto* held = servers_.find(id);
        if (!held) {
            // Unlisted and listed machines are judged differently. If the twin is neither up nor
            // lost, holdBack() keeps an unlisted machine out, but twinUp() is false, so one
            // already listed stays.
            if (holdBack(via, twins)) continue;
            Server relayed{id, machine.name, url, true, via};
            servers_.listRelayed(relayed);
            servers_.start(relayed, {}, std::nullopt);
        } else if (twinUp(via, twins)) {
            forget_(id);
        } else {
            servers_.rename(id, machine.name);
        }
    }

    // Direct servers whose machine also has a relayed entry. The set is built from the relayed
    // servers of every parent, not just this one, because setCovered() receives it whole: with a
    // relayed server of identity "x" and a direct one whose token gives "x", it holds the direct
    // one.
    ServerSet covered;
    for (const auto& server : servers_.servers()) {
        if (!server.via) continue;
        auto identity = identities_.find(*server.via);
        if (identity == identities_.end()) continue;
        if (auto twin = twins.find(identity->second); twin != twins.end()) covered.insert(twin->second);
    }
    servers_.setCovered(std::move(covered));
}

QCoro::Task<Relay::Twins> Relay::directTwins() {
    // Kept in the coroutine's own frame: the Relay may be gone when the keychain answers, and then
    // `alive_` could not be read. The check after each read must come before any use of a member.
    auto alive = alive_;
    std::vector<QUuid> direct;
    for (const auto& server : servers_.servers()) {
        // Servers that are switched off are left out, so they are nobody's twin. The ids are
        // gathered first because the server list may change between keychain reads.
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

bool Relay::twinUp(const Via& via, const Twins& twins) const {
    auto identity = identities_.find(via);
    if (identity == identities_.end()) return false;
    auto twin = twins.find(identity->second);
    return twin != twins.end() && servers_.isUp(twin->second);
}

bool Relay::holdBack(const Via& via, const Twins& twins) const {
    auto identity = identities_.find(via);
    if (identity == identities_.end()) return false;  // not known yet: it cannot be matched to a twin
    auto twin = twins.find(identity->second);
    if (twin == twins.end()) return false;
    // With the twin not lost the answer is true; with the twin lost and the parent not, false, so
    // the relayed path is started; with both lost, true again.
    if (!servers_.lost().contains(twin->second)) return true;  // the direct twin serves the machine
    return servers_.lost().contains(via.parent);  // the relayed path stands in unless it is lost too
}

void Relay::reshare() {
    if (resharing_) return;
    resharing_ = true;
    store_detail::later(alive_, [this]() -> QCoro::Task<> {
        // Cleared before the work starts, so calls made in one turn share a single round, yet a
        // call made while share() is suspended schedules another.
        resharing_ = false;
        // A copy, because share() writes to `shared_` and forgotten() erases from it while this
        // loop is suspended.
        const auto lists = shared_;
        for (const auto& [parent, machines] : lists) co_await share(parent, machines);
    });
}

// Reads a flat array in which each key object is followed by its identity, such as
// [{"parent":…,"machine":"m"},"x"]. One malformed entry or an odd length discards the whole list;
// the identities are then learned again from handshakes.
std::unordered_map<Via, std::string> Relay::savedIdentities() const {
    std::unordered_map<Via, std::string> result;
    auto bytes = defaults_.data(keys::sharedIdentities);
    if (!bytes) return result;
    const auto document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray()) return result;
    const auto entries = document.array();
    if (entries.size() % 2 != 0) return {};
    for (qsizetype i = 0; i < entries.size(); i += 2) {
        const auto via = entries[i].toObject();
        const auto parent = QUuid::fromString(via.value("parent").toString());
        const auto machine = via.value("machine");
        const auto identity = entries[i + 1];
        if (parent.isNull() || !machine.isString() || !identity.isString()) return {};
        result[Via{parent, machine.toString().toStdString()}] = identity.toString().toStdString();
    }
    return result;
}

// Writes the whole map each time, in the alternating form that savedIdentities() reads; the two
// must change together.
void Relay::saveIdentities() {
    QJsonArray entries;
    for (const auto& [via, identity] : identities_) {
        entries.append(QJsonObject{{"parent", QString::fromStdString(uuidText(via.parent))},
                                   {"machine", QString::fromStdString(via.machine)}});
        entries.append(QString::fromStdString(identity));
    }
    defaults_.setData(keys::sharedIdentities, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

}  // namespace island
