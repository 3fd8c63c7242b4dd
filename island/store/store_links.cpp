// Server links: starting one per server, tracking their health, reconnecting when the network returns,
// dropping and forgetting servers, following the desktop app's links, and the loads after a handshake.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <algorithm>

#include "island/platform/defaults.h"
#include "island/platform/folders.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/store/store_internal.h"

namespace island {

namespace {

// The time runs from the first drop, not from the latest failed reconnect, because downSince_
// keeps the start of the outage.
constexpr Duration lostAfter = std::chrono::seconds(10);
// A link must stay up this long before its outage counts as over: a server that answers the handshake and
// drops at once keeps counting from when it first went down, and so shows as lost.
constexpr Duration steadyAfter = std::chrono::seconds(10);

bool isConnected(const Connection::State& state) {
    return state.kind == Connection::State::Kind::connected;
}
bool isFailed(const Connection::State& state) {
    return state.kind == Connection::State::Kind::failed;
}

// The folder under the cache root that holds a server's cache files.
QString cacheFolderOf(const QUuid& id) {
    return cacheFolder() + "/vorn/" + QString::fromStdString(uuidText(id));
}

}  // namespace

// Builds and registers the link for one server. When `read` answers at once the link connects
// right away; otherwise the first connect waits for the keychain token. A link already registered
// under the same id is not stopped here, so follow() stops it before calling.
void Store::start(const Server& server, Read read, std::optional<std::string> client) {
    const auto first = read ? read() : std::nullopt;
    // Shared by the refresh callback below and connectWithKeychainToken, so a token that the
    // keychain delivers later reaches the link through the next refresh.
    auto last = std::make_shared<LastAddress>(LastAddress{server.url, first ? first->token : std::string()});
    auto link = makeLink_(LinkSpec{
        .server = server.id,
        .url = server.url,
        .token = last->token,
        .client = std::move(client),
        .via = server.via ? std::optional(server.via->machine) : std::nullopt,
        .refresh = [read, last]() -> std::optional<island::Link::Address> {
            // A fresh read wins and is remembered. When a later read answers nothing, the link
            // goes on with the last known address and token instead of losing them.
            if (read) {
                if (auto now = read()) {
                    *last = {now->url, now->token};
                    return now;
                }
            }
            // With no address at all, say that nothing was read: the link then waits and reads again instead of
            // failing for good on an empty address.
            if (last->url.empty()) return std::nullopt;
            return island::Link::Address{last->url, last->token};
        },
    });

    const QUuid id = server.id;
    // The link can outlive the Store, so the callback holds the guard weakly and returns before
    // touching `this` when the guard has expired or reads false.
    link->setOnState([this, alive = std::weak_ptr(alive_), id](const Connection::State& state) {
        if (auto live = alive.lock(); !live || !*live) return;
        edit(serversPart_.serverState_, Field::serverState, [&](auto& states) {
            auto [at, added] = states.try_emplace(id, state);
            // The first state recorded for a server counts as a change even though there is no
            // earlier one to compare it with; after that, an equal state counts as none.
            if (added) return true;
            if (at->second == state) return false;
            at->second = state;
            return true;
        });
        track(id, state);
        if (isConnected(state)) later([this, id] { return connected(id); });
    });
    link->setOnEvent(
        [this, alive = std::weak_ptr(alive_), id](const std::string& name, const QByteArray& frame) {
            if (auto live = alive.lock(); !live || !*live) return;
            handle(id, name, frame);
        });

    // Registered before any connect, because connectWithKeychainToken gives up unless it finds
    // this very link under the server's id.
    connections_[id] = link;
    // Only a server without `via` is put in the set. Starting it again while it is still there
    // makes insert answer false, so nothing counts as changed.
    if (!server.via)
        edit(serversPart_.awaitingShares_, Field::awaitingShares,
             [&](auto& set) { return set.insert(id).second; });

    if (first) {
        if (!link->connected() && !link->stopped()) link->connect();
    } else {
        // The keyring answers on a worker thread, so the first connect waits for it.
        later([this, server, link, last] { return connectWithKeychainToken(server, link, last); });
    }
}

// The arguments are taken by value because the coroutine suspends on the keychain and may resume
// long after start() has returned.
QCoro::Task<> Store::connectWithKeychainToken(Server server, std::shared_ptr<island::Link> link,
                                              std::shared_ptr<LastAddress> last) {
    auto alive = alive_;
    // A server reached through another one uses the token stored for its parent, so the lookup
    // goes by the parent's id.
    const QUuid account = server.via ? server.via->parent : server.id;
    auto token = co_await keychain_.get(QString::fromStdString(uuidText(account)));
    // `alive` is a local copy of the guard, so it can be read after the wait even when the Store
    // is gone; no member may be touched before this check.
    if (!*alive) co_return;
    auto current = connections_.find(server.id);
    if (current == connections_.end() || current->second != link) co_return;  // replaced meanwhile
    // A missing keychain entry becomes an empty token, and the link still connects with it.
    last->token = token ? token->toStdString() : std::string();
    if (!link->connected() && !link->stopped()) link->connect();
}

// A server with no recorded state, such as one just dropped, counts as not up.
bool Store::isUp(const QUuid& id) const {
    auto state = serversPart_.serverState_.find(id);
    return state != serversPart_.serverState_.end() && isConnected(state->second);
}

// Compares the link itself and not just the id, so a link that was replaced under the same server
// is no longer current.
bool Store::current(const QUuid& server, const std::shared_ptr<island::Link>& link) const {
    auto found = connections_.find(server);
    return found != connections_.end() && found->second == link;
}

// Turns a link state into outage bookkeeping. A failed link is lost at once; a connected one
// leaves the lost set but keeps its outage start until it has proved steady; any other state
// begins or continues an outage and its countdown.
void Store::track(const QUuid& id, const Connection::State& state) {
    if (isFailed(state)) {
        steady_.erase(id);
        edit(serversPart_.lost_, Field::lost, [&](auto& set) { return set.insert(id).second; });
        reshare();
        return;
    }
    if (isConnected(state)) {
        countdowns_.erase(id);
        edit(serversPart_.lost_, Field::lost, [&](auto& set) { return set.erase(id) > 0; });
        reshare();
        if (!downSince_.contains(id)) return;
        // With a drop at 0s, a connect at 1s and a drop at 2s, the start stays at 0s and the
        // server is lost at 10s. If it stays up from 1s to 11s, the start is erased and the next
        // drop counts afresh.
        steady_[id] = clock_.after(steadyAfter, [this, id] {
            if (isUp(id)) downSince_.erase(id);
        });
        return;
    }
    steady_.erase(id);
    // try_emplace leaves an existing start alone, so the state changes of repeated reconnects
    // cannot push the lost mark further away.
    downSince_.try_emplace(id, clock_.now());
    countDown(id);
}

// Counts the server's outage to the lost mark, from when it began.
void Store::countDown(const QUuid& id) {
    // The server must already have an entry in downSince_, since at() throws without one; track()
    // adds it just before calling.
    const WallTime since = downSince_.at(id);
    // For an outage that began at 0s, a call at 4s leaves 6s to wait, while a call at 12s leaves
    // minus 2s and marks the server lost immediately.
    const auto left = std::chrono::duration_cast<Duration>(since + lostAfter - clock_.now());
    auto markLost = [this, id] {
        edit(serversPart_.lost_, Field::lost, [&](auto& set) { return set.insert(id).second; });
        reshare();
    };
    if (left <= Duration::zero()) {
        markLost();
        return;
    }
    countdowns_[id] = clock_.after(left, [this, id, since, markLost] {
        auto down = downSince_.find(id);
        // The countdown counts only for the outage it was started for. If the entry is gone, has a
        // newer start because resume() restarted it, or the server is up, nothing is marked.
        if (down == downSince_.end() || down->second != since || isUp(id)) return;
        markLost();
    });
}

void Store::watchNetwork() {
    connect(&reachability_, &Reachability::updated, this, [this](bool ok) {
        later([this, ok]() -> QCoro::Task<> {
            // Compared before online_ is assigned below, so only a change from offline to online
            // resumes the links; repeated reports of a working network do nothing.
            if (ok && !serversPart_.online_) resume(true);
            assign(serversPart_.online_, ok, Field::online);
            co_return;
        });
    });
}

// Gives servers that are down a fresh outage count and connects their links again. Failed servers
// keep their lost mark until they actually connect.
void Store::resume(bool now) {
    // Both loops walk copies, because the calls inside them can lead to changes in the original
    // tables.
    const auto states = serversPart_.serverState_;
    for (const auto& [id, state] : states) {
        if (isConnected(state) || isFailed(state)) continue;
        edit(serversPart_.lost_, Field::lost, [&](auto& set) { return set.erase(id) > 0; });
        // Erased before track(), which then records the present moment as the start. A server that
        // was down for 8s gets a full 10s again rather than the remaining 2s.
        downSince_.erase(id);
        countdowns_.erase(id);
        track(id, state);
    }
    const auto links = connections_;
    for (const auto& [id, link] : links) {
        if (link->connected()) continue;
        // With `now`, stopped links are connected too, which is how a server that refused the
        // token gets another try when the network returns.
        if (now || !link->stopped()) link->connect();
    }
}

// Stops the server's link and clears what is held for it, after doing the same for servers reached
// through it. The server's own entry in servers_ and its transcripts stay; forget() removes those.
void Store::drop(const QUuid& id) {
    const auto known = serversPart_.servers_;
    for (const auto& server : known) {
        if (!server.via || server.via->parent != id) continue;
        // The recursion clears a relayed server completely before its list entry goes. The loop
        // walks a copy, so erasing from servers_ does not disturb it.
        drop(server.id);
        edit(serversPart_.servers_, Field::servers, [&](auto& list) {
            return std::erase_if(list, [&](const Server& s) { return s.id == server.id; }) > 0;
        });
    }
    if (auto link = connections_.find(id); link != connections_.end()) {
        // Holds the link while its table entry is erased, so it is still there to be stopped, and
        // whatever stop() sets off no longer finds it registered.
        auto stopped = link->second;
        connections_.erase(link);
        stopped->stop();
    }
    // Comes after stop(), so that a state reported while stopping is erased as well and does not
    // bring the entry back.
    edit(serversPart_.serverState_, Field::serverState, [&](auto& states) { return states.erase(id) > 0; });

    // Everything held for the server goes with it, so that nothing it sent outlives it.
    auto eachKey = [&](const auto& table, auto&& removeOne) {
        // The keys are collected first, because erasing from the table while walking it would
        // invalidate the iterator.
        std::vector<SessionKey> keys;
        for (const auto& [key, value] : table) {
            if (key.server == id) keys.push_back(key);
        }
        for (const auto& key : keys) removeOne(key);
    };
    eachKey(indexPart_.items_, [&](const SessionKey& key) {
        edit(indexPart_.items_, Field::items, [&](auto& items) { return items.erase(key) > 0; });
    });
    eachKey(activityPart_.asks_, [&](const SessionKey& key) {
        edit(activityPart_.asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
    });
    edit(marksPart_.marks_, Field::marks, [&](auto& marks) {
        return std::erase_if(marks, [&](const auto& e) { return e.first.server == id; }) > 0;
    });
    std::erase_if(marksAt_, [&](const auto& entry) { return entry.first.server == id; });
    auto ofServer = [&](const auto& entry) { return entry.first.server == id; };
    edit(activityPart_.tasks_, Field::tasks, [&](auto& tasks) { return std::erase_if(tasks, ofServer) > 0; });
    edit(activityPart_.serving_, Field::serving,
         [&](auto& serving) { return std::erase_if(serving, ofServer) > 0; });
    edit(activityPart_.queued_, Field::queued,
         [&](auto& queued) { return std::erase_if(queued, ofServer) > 0; });
    edit(indexPart_.projects_, Field::projects, [&](auto& projects) { return projects.erase(id) > 0; });
    edit(botsPart_.bots_, Field::bots, [&](auto& bots) { return bots.erase(id) > 0; });
    edit(indexPart_.loadErrors_, Field::loadErrors, [&](auto& errors) { return errors.erase(id) > 0; });
    edit(indexPart_.listed_, Field::listed, [&](auto& set) { return set.erase(id) > 0; });
    edit(botsPart_.botsRead_, Field::botsRead, [&](auto& set) { return set.erase(id) > 0; });
    edit(serversPart_.awaitingShares_, Field::awaitingShares, [&](auto& set) { return set.erase(id) > 0; });
    edit(serversPart_.lost_, Field::lost, [&](auto& set) { return set.erase(id) > 0; });
    edit(activityPart_.stallCards_, Field::stallCards, [&](auto& cards) { return cards.erase(id) > 0; });
    edit(activityPart_.cloneProgress_, Field::cloneProgress,
         [&](auto& progress) { return progress.erase(id) > 0; });
    edit(transcriptsPart_.transcriptErrors_, Field::transcriptErrors,
         [&](auto& errors) { return std::erase_if(errors, ofServer) > 0; });
    edit(transcriptsPart_.olderErrors_, Field::olderErrors,
         [&](auto& errors) { return std::erase_if(errors, ofServer) > 0; });
    // Sets hold bare session keys while maps hold key and value pairs, hence a second predicate
    // beside ofServer.
    auto keyOfServer = [&](const SessionKey& key) { return key.server == id; };
    edit(transcriptsPart_.olderLoading_, Field::olderLoading,
         [&](auto& loading) { return std::erase_if(loading, keyOfServer) > 0; });
    edit(botsPart_.previews_, Field::previews,
         [&](auto& previews) { return std::erase_if(previews, ofServer) > 0; });
    edit(indexPart_.unsent_, Field::unsent,
         [&](auto& unsent) { return std::erase_if(unsent, ofServer) > 0; });
    edit(indexPart_.switches_, Field::switches,
         [&](auto& switches) { return std::erase_if(switches, ofServer) > 0; });
    edit(indexPart_.sends_, Field::sends, [&](auto& sends) { return std::erase_if(sends, ofServer) > 0; });
    std::erase_if(statuses_, ofServer);
    std::erase_if(arriving_, ofServer);
    std::erase_if(deleted_, keyOfServer);
    std::erase_if(waiting_, keyOfServer);
    std::erase_if(marking_, [&](const ProjectKey& key) { return key.server == id; });
    rereads_.erase(id);
    indexReads_.erase(id);
    downSince_.erase(id);
    countdowns_.erase(id);
    steady_.erase(id);
}

// Removes a server for good, along with the servers reached through it: drop() clears the link and
// live data, then the transcripts, read marks and list entry follow.
void Store::forget(const QUuid& id) {
    ServerSet gone{id};
    // Must run before drop(), which takes the relayed servers out of servers_; afterwards their
    // ids could no longer be found for the transcripts and cache folders.
    for (const auto& server : serversPart_.servers_) {
        if (server.via && server.via->parent == id) gone.insert(server.id);
    }
    drop(id);
    shared_.erase(id);
    std::vector<SessionKey> closing;
    for (const auto& [key, transcript] : transcriptsPart_.transcripts_) {
        if (gone.contains(key.server)) closing.push_back(key);
    }
    for (const auto& key : closing) {
        edit(transcriptsPart_.transcripts_, Field::transcripts,
             [&](auto& transcripts) { return transcripts.erase(key) > 0; });
    }
    edit(transcriptsPart_.serverRead_, Field::serverRead, [&](auto& read) {
        return std::erase_if(read, [&](const SessionKey& k) { return gone.contains(k.server); }) > 0;
    });
    edit(serversPart_.servers_, Field::servers,
         [&](auto& list) { return std::erase_if(list, [&](const Server& s) { return s.id == id; }) > 0; });

    // The island writes no cache files, but a folder left by an older version goes with its server.
    QStringList folders;
    for (const auto& server : gone) folders << cacheFolderOf(server);
    // The deletion runs on a worker thread and captures only the paths, so it does not depend on
    // the Store still existing.
    QThreadPool::globalInstance()->start([folders] {
        for (const auto& folder : folders) QDir(folder).removeRecursively();
    });
}

// Makes the server list match `links`: servers not listed are forgotten, except the home server,
// new ones are added and started, and known ones are renamed or get a new link as needed.
void Store::follow(const std::vector<Followed>& links) {
    // A copy, because forget() erases from servers_. A relayed server that went with its parent
    // may still come up here, and forgetting it again finds nothing to erase.
    const auto known = serversPart_.servers_;
    for (const auto& server : known) {
        if (serversPart_.home_ && server.id == *serversPart_.home_) continue;
        const bool linked = std::any_of(links.begin(), links.end(),
                                        [&](const Followed& l) { return l.server.id == server.id; });
        if (!linked) forget(server.id);
    }
    for (const auto& [server, url, token] : links) {
        edit(serversPart_.servers_, Field::servers, [&](auto& list) {
            auto held =
                std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == server.id; });
            if (held == list.end()) {
                list.push_back(server);
                return true;
            }
            if (held->name == server.name) return false;
            held->name = server.name;
            return true;
        });
        if (auto link = connection(server.id)) {
            // A link with the same address and token is kept, so a mere rename does not break the
            // connection. Going from token "t1" to "t2" stops the old link and starts another.
            if (link->url() == url && link->token() == token) continue;
            link->stop();
        }
        // This `read` always answers, so the keychain is not asked for a followed server.
        start(
            server,
            [url, token] {
                return std::optional(island::Link::Address{url, token});
            },
            std::nullopt);
    }
}

// Reads a flat array in which each `via` object is followed by its identity string, so four
// elements make two entries. Missing data gives an empty map, and one malformed pair discards
// everything read so far.
std::unordered_map<Via, std::string> Store::savedIdentities() const {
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
        // QUuid::fromString gives a null id for text it cannot parse, so a bad parent is caught
        // here as well.
        if (parent.isNull() || !machine.isString() || !identity.isString()) return {};
        result[Via{parent, machine.toString().toStdString()}] = identity.toString().toStdString();
    }
    return result;
}

// Writes the whole map in the alternating form that savedIdentities() expects; the two must change
// together.
void Store::saveIdentities() {
    QJsonArray entries;
    for (const auto& [via, identity] : identities_) {
        entries.append(QJsonObject{{"parent", QString::fromStdString(uuidText(via.parent))},
                                   {"machine", QString::fromStdString(via.machine)}});
        entries.append(QString::fromStdString(identity));
    }
    defaults_.setData(keys::sharedIdentities, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

// Runs after each handshake. Bots, shared servers and previews load on the side, while the index,
// the transcripts, the projects and the marks are awaited one after another.
QCoro::Task<> Store::connected(QUuid id) {
    // Looks the server up anew at each use, because servers_ may change while the coroutine is
    // suspended and an iterator kept across a wait could dangle.
    auto known = [&] {
        return std::find_if(serversPart_.servers_.begin(), serversPart_.servers_.end(),
                            [&](const Server& s) { return s.id == id; });
    };
    if (auto server = known(); server != serversPart_.servers_.end() && server->via) {
        // Copied, because it is used again after the wait for directTwins(), when the list entry
        // may be gone.
        const Via via = *server->via;
        auto link = connection(id);
        if (link && link->welcome() && link->welcome()->identity) {
            const auto& identity = *link->welcome()->identity;
            // Only a new or changed identity is saved, so an ordinary reconnect does not rewrite
            // the defaults.
            if (auto held = identities_.find(via); held == identities_.end() || held->second != identity) {
                identities_[via] = identity;
                saveIdentities();
                reshare();
            }
            // A machine that is also reached directly, over a link that is up, needs no relayed path.
            const auto twins = co_await directTwins();
            if (twinUp(via, twins)) {
                forget(id);
                reshare();
                co_return;
            }
        }
    }
    if (known() == serversPart_.servers_.end()) co_return;  // removed meanwhile
    if (serversPart_.home_ && id == *serversPart_.home_) linksMayHaveMoved();
    onConnected(id);

    later([this, id] { return loadBots(id); });
    later([this, id] { return loadShared(id); });
    std::erase_if(statuses_, [&](const auto& entry) { return entry.first.server == id; });
    if (auto reread = rereads_.find(id); reread != rereads_.end()) reread->second.unlisted.clear();

    // Awaited before the transcripts, so session pages are requested only after the index request
    // has finished.
    co_await loadIndex(id);
    later([this, id] { return loadPreviews(id); });

    // Gathers the sessions that were waiting for the link, those already held and those whose load
    // failed. The set reloads a session found in several tables once, and it stays stable while
    // reload() suspends and the tables change.
    SessionSet again;
    for (auto key = waiting_.begin(); key != waiting_.end();) {
        if (key->server == id) {
            again.insert(*key);
            key = waiting_.erase(key);
        } else {
            ++key;
        }
    }
    for (const auto& [key, transcript] : transcriptsPart_.transcripts_) {
        if (key.server == id) again.insert(key);
    }
    for (const auto& [key, error] : transcriptsPart_.transcriptErrors_) {
        if (key.server == id) again.insert(key);
    }
    // Reloads go one at a time, and projects and marks wait until the last one is done.
    for (const auto& key : again) co_await reload(key);

    co_await loadProjects(id);
    co_await loadMarks(id, false, std::nullopt);
}

}  // namespace island
