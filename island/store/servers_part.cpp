/*
 * Keeps the list of servers with one link for each, and turns what the links report into the set
 * of lost servers. `start` files a link and sets its handlers; each state it reports goes into
 * `serverState_` and then through `track`, which counts an outage, ends it or marks the server
 * lost. The link handlers check the alive flag before they touch a member, since a link can report
 * after the Store has gone. `drop` undoes what `start` and `track` filed but leaves the entry in
 * `servers_`, which `unlist` removes.
 */
#include "island/store/servers_part.h"

#include <algorithm>
#include <utility>

#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/store/store_internal.h"
#include "island/support/token.h"

namespace island {

namespace {

// Counted from when the outage began, in `downSince_`, and not from the latest drop.
constexpr Duration lostAfter = std::chrono::seconds(10);
// A link must stay up this long before its outage counts as over.
constexpr Duration steadyAfter = std::chrono::seconds(10);

bool isConnected(const Connection::State& state) {
    return state.kind == Connection::State::Kind::connected;
}
bool isFailed(const Connection::State& state) {
    return state.kind == Connection::State::Kind::failed;
}

}  // namespace

ServersPart::ServersPart(std::shared_ptr<const bool> alive, Clock& clock, Keychain& keychain,
                         MakeLink makeLink)
    : StorePart(std::move(alive)), clock_(clock), keychain_(keychain), makeLink_(std::move(makeLink)) {}

ServersPart::~ServersPart() {
    stopAll();
}

void ServersPart::stopAll() {
    // Emptied before the first stop, so whatever a stop calls back into finds no link here, and a
    // second call (the Store's destructor, then this class's) has nothing left to stop.
    const auto links = std::exchange(links_, {});
    for (const auto& [id, link] : links) link->stop();
}

// The pointer leads into `servers_`, so it must not be kept across a change to the list.
const Server* ServersPart::find(const QUuid& id) const {
    auto found = std::find_if(servers_.begin(), servers_.end(), [&](const Server& s) { return s.id == id; });
    return found == servers_.end() ? nullptr : &*found;
}

std::shared_ptr<Link> ServersPart::connection(const QUuid& id) const {
    auto found = links_.find(id);
    return found == links_.end() ? nullptr : found->second;
}

Connection* ServersPart::imageServer(const QUuid& id) const {
    auto link = connection(id);
    return link ? link->connection() : nullptr;
}

// Compares the link objects and not their addresses: a new link to the same url is another link.
bool ServersPart::current(const QUuid& server, const std::shared_ptr<Link>& link) const {
    auto found = links_.find(server);
    return found != links_.end() && found->second == link;
}

bool ServersPart::isUp(const QUuid& id) const {
    auto state = serverState_.find(id);
    return state != serverState_.end() && isConnected(state->second);
}

std::optional<std::string> ServersPart::machine(const QUuid& id) const {
    if (isHome(id)) return std::nullopt;
    return name(id);
}

std::string ServersPart::name(const QUuid& id) const {
    const auto* server = find(id);
    return server ? server->name : "Server";
}

std::vector<Server> ServersPart::live() const {
    std::vector<Server> result;
    std::copy_if(servers_.begin(), servers_.end(), std::back_inserter(result),
                 [](const Server& s) { return s.on; });
    return result;
}

void ServersPart::setHome(const Server& server) {
    assign(servers_, {server}, StoreField::servers);
    home_ = server.id;
}

void ServersPart::list(const Server& server) {
    edit(servers_, StoreField::servers, [&](auto& list) {
        auto held =
            std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == server.id; });
        if (held == list.end()) {
            list.push_back(server);
            return true;
        }
        // Only the name is taken over; the held entry's place and its other fields stay as they
        // were.
        if (held->name == server.name) return false;
        held->name = server.name;
        return true;
    });
}

// `server.via` must be set. An entry with the same id is not looked for, so a server listed twice
// appears twice.
void ServersPart::listRelayed(const Server& server) {
    const QUuid parent = server.via->parent;
    edit(servers_, StoreField::servers, [&](auto& list) {
        auto last = std::find_if(list.rbegin(), list.rend(), [&](const Server& s) {
            return s.id == parent || (s.via && s.via->parent == parent);
        });
        // The search runs from the back, and `base()` of the entry it finds is the place right
        // after it. With A, A1, B listed and A as the parent, it finds A1 and the new server lands
        // before B. An unlisted parent puts it last.
        list.insert(last == list.rend() ? list.end() : last.base(), server);
        return true;
    });
}

void ServersPart::rename(const QUuid& id, const std::string& name) {
    edit(servers_, StoreField::servers, [&](auto& list) {
        auto held = std::find_if(list.begin(), list.end(), [&](const Server& s) { return s.id == id; });
        if (held == list.end() || held->name == name) return false;
        held->name = name;
        return true;
    });
}

void ServersPart::unlist(const QUuid& id) {
    edit(servers_, StoreField::servers,
         [&](auto& list) { return std::erase_if(list, [&](const Server& s) { return s.id == id; }) > 0; });
}

void ServersPart::start(const Server& server, Read read, std::optional<std::string> client) {
    const auto first = read ? read() : std::nullopt;
    // Shared by `refresh` and the keychain task. The url starts as the server's own even when
    // `read` answered another; the first `refresh` that reads an address replaces both.
    auto last = std::make_shared<LastAddress>(LastAddress{server.url, first ? first->token : std::string()});
    auto link = makeLink_(LinkSpec{
        .server = server.id,
        .url = server.url,
        .token = last->token,
        .client = std::move(client),
        .via = server.via ? std::optional(server.via->machine) : std::nullopt,
        .refresh = [read, last]() -> std::optional<Link::Address> {
            if (read) {
                // What is read is also kept, so a later read that answers nothing falls back on
                // the newest address and not on the one the link started with.
                if (auto now = read()) {
                    *last = {now->url, now->token};
                    return now;
                }
            }
            // With no address at all, say that nothing was read: the link then waits and reads again instead of
            // failing for good on an empty address.
            if (last->url.empty()) return std::nullopt;
            return Link::Address{last->url, last->token};
        },
    });

    const QUuid id = server.id;
    link->setOnState([this, alive = std::weak_ptr(alive()), id](const Connection::State& state) {
        // The flag is held weakly and checked before `this` is used, because the link may outlive
        // the Store.
        if (auto live = alive.lock(); !live || !*live) return;
        // Filed before `track` and the hook run, since `isUp` reads the state from here.
        edit(serverState_, StoreField::serverState,
             [&](auto& states) { return store_detail::put(states, id, state); });
        track(id, state);
        if (isConnected(state) && hooks_.up) hooks_.up(id);
    });
    link->setOnEvent(
        [this, alive = std::weak_ptr(alive()), id](const std::string& name, const QByteArray& frame) {
            if (auto live = alive.lock(); !live || !*live) return;
            if (hooks_.event) hooks_.event(id, name, frame);
        });

    // An earlier link is replaced but not stopped here; a caller that replaces one stops it first,
    // as `Store::follow` does.
    links_[id] = link;
    // `sharesRead` or `drop` takes it out again.
    if (!server.via)
        edit(awaitingShares_, StoreField::awaitingShares, [&](auto& set) { return set.insert(id).second; });

    if (first) {
        // By now both handlers are set and the link is filed, so a state reported from within
        // `connect` is not missed.
        if (!link->connected() && !link->stopped()) link->connect();
    } else {
        // The keyring answers on a worker thread, so the first connect waits for it.
        later([this, server, link, last] { return connectWithKeychainToken(server, link, last); });
    }
}

// The arguments are taken by value because the task outlives the call that started it.
QCoro::Task<> ServersPart::connectWithKeychainToken(Server server, std::shared_ptr<Link> link,
                                                    std::shared_ptr<LastAddress> last) {
    // A copy in the coroutine's own frame: after the wait `this` may be gone, and the flag must be
    // readable without it.
    auto alive = this->alive();
    // A relayed server has no keychain entry of its own here: its parent's token is used.
    const QUuid account = server.via ? server.via->parent : server.id;
    auto token = co_await keychain_.get(QString::fromStdString(uuidText(account)));
    if (!*alive) co_return;
    if (!current(server.id, link)) co_return;  // replaced meanwhile
    const std::string read = token ? token->toStdString() : std::string();
    // A missing or unusable token becomes an empty one, and the link connects all the same.
    // `refresh` answers with this token as long as `read` gives nothing.
    last->token = usableToken(read) ? read : std::string();
    if (!link->connected() && !link->stopped()) link->connect();
}

// Sorts a state into three: failed is lost at once, connected ends the count, and anything else, a
// first attempt to connect included, counts as down.
void ServersPart::track(const QUuid& id, const Connection::State& state) {
    if (isFailed(state)) {
        steady_.erase(id);
        markLost(id);
        return;
    }
    if (isConnected(state)) {
        countdowns_.erase(id);
        edit(lost_, StoreField::lost, [&](auto& set) { return set.erase(id) > 0; });
        if (hooks_.health) hooks_.health();
        // Without an outage on record there is nothing for a steady link to end.
        if (!downSince_.contains(id)) return;
        // The outage's start is kept until the link has been up for the whole time; a drop before
        // that erases this timer and the old count goes on.
        steady_[id] = clock_.after(steadyAfter, [this, id] {
            if (isUp(id)) downSince_.erase(id);
        });
        return;
    }
    steady_.erase(id);
    // Keeps the first start if there is one. Down at 0 s, up at 4 s and down again at 6 s leaves 4
    // s to the lost mark, not 10.
    downSince_.try_emplace(id, clock_.now());
    countDown(id);
}

void ServersPart::markLost(const QUuid& id) {
    edit(lost_, StoreField::lost, [&](auto& set) { return set.insert(id).second; });
    // Runs even when the server was already marked.
    if (hooks_.health) hooks_.health();
}

// Counts the server's outage to the lost mark, from when it began.
void ServersPart::countDown(const QUuid& id) {
    // Throws without an entry, so `track` makes one just before it calls this.
    const WallTime since = downSince_.at(id);
    const auto left = std::chrono::duration_cast<Duration>(since + lostAfter - clock_.now());
    if (left <= Duration::zero()) {
        markLost(id);
        return;
    }
    // Takes the place of the server's earlier timer, so repeated down states leave one count.
    countdowns_[id] = clock_.after(left, [this, id, since] {
        auto down = downSince_.find(id);
        // The outage may have ended, a new one may have begun after `resume` reset the start, or
        // the link may be up without yet being steady. In none of these is the server lost by this
        // count.
        if (down == downSince_.end() || down->second != since || isUp(id)) return;
        markLost(id);
    });
}

void ServersPart::watch(Reachability& reachability) {
    connect(&reachability, &Reachability::updated, this, [this](bool ok) {
        later([this, ok]() -> QCoro::Task<> {
            // Compared before `online_` is written, so only the change from offline to online
            // reconnects; a repeated "ok" does nothing.
            if (ok && !online_) resume(true);
            assign(online_, ok, StoreField::online);
            co_return;
        });
    });
}

void ServersPart::resume(bool now) {
    // Walks a copy, since links may report new states into `serverState_` meanwhile.
    const auto states = serverState_;
    for (const auto& [id, state] : states) {
        if (isConnected(state) || isFailed(state)) continue;
        edit(lost_, StoreField::lost, [&](auto& set) { return set.erase(id) > 0; });
        // Has to go before `track`, whose `try_emplace` would otherwise keep the old start and
        // leave less than the full 10 s.
        downSince_.erase(id);
        countdowns_.erase(id);
        track(id, state);
    }
    const auto links = links_;
    for (const auto& [id, link] : links) {
        if (link->connected()) continue;
        // A stopped link is connected again only when `now` is set.
        if (now || !link->stopped()) link->connect();
    }
}

void ServersPart::drop(const QUuid& id) {
    if (auto link = links_.find(id); link != links_.end()) {
        auto stopped = link->second;
        // Out of the map before it stops, so `current` already answers false to anything the stop
        // sets off.
        links_.erase(link);
        stopped->stop();
    }
    // Cleared after the stop, because a state reported while stopping would be filed anew.
    edit(serverState_, StoreField::serverState, [&](auto& states) { return states.erase(id) > 0; });
    edit(awaitingShares_, StoreField::awaitingShares, [&](auto& set) { return set.erase(id) > 0; });
    edit(lost_, StoreField::lost, [&](auto& set) { return set.erase(id) > 0; });
    downSince_.erase(id);
    countdowns_.erase(id);
    steady_.erase(id);
}

void ServersPart::sharesRead(const QUuid& id) {
    if (!links_.contains(id)) return;  // forgotten meanwhile
    edit(awaitingShares_, StoreField::awaitingShares, [&](auto& set) { return set.erase(id) > 0; });
}

void ServersPart::setCovered(ServerSet covered) {
    assign(covered_, std::move(covered), StoreField::covered);
}

}  // namespace island
