// The Store itself: making and wiring its parts, the lookups and operations it hands on to them, and what
// spans several parts: what follows a handshake, following the desktop app's links, forgetting a server.
#include "island/store/store.h"

#include <QDir>
#include <QThreadPool>
#include <algorithm>

#include "island/platform/folders.h"
#include "island/platform/reachability.h"
#include "island/store/store_internal.h"

namespace island {

namespace {

// The folder under the cache root that holds a server's cache files.
QString cacheFolderOf(const QUuid& id) {
    return cacheFolder() + "/vorn/" + QString::fromStdString(uuidText(id));
}

}  // namespace

Store::Store(Services services, QObject* parent) : Store(services, WithRelay{true}, parent) {}

Store::Store(Server local, Read read, Services services, QObject* parent)
    : Store(services, WithRelay{false}, parent) {
    // Set before the link starts, so `isHome` already answers for this server when its handshake
    // is followed up.
    serversPart_.setHome(local);
    serversPart_.start(local, std::move(read), "island");
}

// Both public constructors end here, each with its own copy of the services, from which `makeLink`
// may be moved. `indexPart_` is given a predicate that reaches `botsPart_` through `this`, because
// `botsPart_` itself needs `indexPart_`; it may not be asked before both exist.
Store::Store(Services& services, WithRelay withRelay, QObject* parent)
    : QObject(parent),
      clock_(services.clock),
      serversPart_(alive_, services.clock, services.keychain,
                   services.makeLink ? std::move(services.makeLink) : connectionLinks(services.clock)),
      indexPart_(alive_, services.clock, serversPart_,
                 [this](const SessionKey& key) { return botsPart_.bot(key).has_value(); }),
      botsPart_(alive_, serversPart_, indexPart_),
      transcriptsPart_(alive_, serversPart_, botsPart_),
      activityPart_(alive_, serversPart_, indexPart_),
      marksPart_(alive_, services.clock, serversPart_, indexPart_),
      relay_(withRelay.value
                 ? std::make_unique<Relay>(alive_, serversPart_, services.keychain, services.defaults,
                                           [this](const QUuid& id) { forget(id); })
                 : nullptr) {
    // Comes before the network is watched, so the parts' signals and the hooks are connected by
    // the time links are resumed.
    wire();
    serversPart_.watch(services.reachability);
}

Store::~Store() {
    // Operations that resume from here on end quietly; the links stop while every part is still whole, so
    // calls they fail at once resume into live objects.
    *alive_ = false;
    serversPart_.stopAll();
}

void Store::wire() {
    for (StorePart* part : std::initializer_list<StorePart*>{
             &serversPart_, &indexPart_, &botsPart_, &transcriptsPart_, &activityPart_, &marksPart_}) {
        observe(*part);
    }
    serversPart_.setHooks(ServersPart::Hooks{
        .event = [this](const QUuid& server, const std::string& name,
                        const QByteArray& frame) { handle(server, name, frame); },
        .up = [this](const QUuid& id) { store_detail::later(alive_, [this, id] { return connected(id); }); },
        .health =
            [this] {
                // A Store with a home server has no relay, and a change of health then asks for
                // nothing here.
                if (relay_) relay_->reshare();
            },
    });
    // When the index of a server was read again, all of its pull-request marks are loaded again.
    // The load goes through `followUps_`, which `drop` clears for a server that goes.
    indexPart_.onReread = [this](const QUuid& server) {
        followUps_.start(server, FollowUps::Kind::allMarks, {}, false,
                         [this, server](bool) { return marksPart_.load(server, false, std::nullopt); });
    };
}

// A part's `changed` is passed on to those who observe the Store, first by field and then as a
// whole; its `written` sets off the Store's own reactions to two fields.
void Store::observe(StorePart& part) {
    connect(&part, &StorePart::changed, this, [this](Field field) {
        emit fieldChanged(field);
        emit changed();
    });
    connect(&part, &StorePart::written, this, [this](Field field) {
        if (field == Field::asks) asksChanged();
        if (field == Field::boatAlerts) boatChanged();
    });
}

void Store::fail(std::optional<std::string> text) {
    // The same text twice in a row signals once; after `clearLastError` it signals again.
    if (lastError_ == text) return;
    lastError_ = std::move(text);
    emit fieldChanged(Field::lastError);
    emit changed();
}

void Store::clearLastError() {
    fail(std::nullopt);
}

// ---- Lookups ----

std::optional<Bot> Store::bot(const SessionKey& key) const {
    return botsPart_.bot(key);
}
QCoro::Task<std::string> Store::upload(QUuid server, std::string path, std::string name, Alive alive) const {
    // Held for the whole upload, so the link object stays alive even if the server is dropped
    // meanwhile.
    auto link = serversPart_.connection(server);
    if (!link) throw VornError("Not connected");
    std::exception_ptr failure;
    std::string kept;
    try {
        kept = co_await link->upload(std::move(path), std::move(name));
    } catch (...) {
        // Kept and not thrown on at once, so the check of `alive` below comes first on success and
        // on failure alike.
        failure = std::current_exception();
    }
    // An owner that has gone gets `OwnerGone` even when the upload itself failed.
    if (!*alive) throw OwnerGone{};
    if (failure) std::rethrow_exception(failure);
    co_return kept;
}
std::optional<std::string> Store::machine(const QUuid& id) const {
    return serversPart_.machine(id);
}
std::string Store::name(const QUuid& id) const {
    return serversPart_.name(id);
}
std::vector<Server> Store::live() const {
    return serversPart_.live();
}
std::optional<PrMark> Store::prMark(const SessionKey& key, const SessionItem& item) const {
    return marksPart_.prMark(key, item);
}
std::vector<SessionKey> Store::botChat(const QUuid& server, const Bot& bot) const {
    return botsPart_.botChat(server, bot);
}

// ---- Operations handed on to a part ----

void Store::resume(bool now) {
    serversPart_.resume(now);
}
void Store::setUnsent(const SessionKey& key, std::optional<AgentPick> pick) {
    indexPart_.setUnsent(key, std::move(pick));
}
QCoro::Task<> Store::load(SessionKey key) {
    return transcriptsPart_.load(std::move(key));
}
QCoro::Task<> Store::retryLoad(SessionKey key) {
    return transcriptsPart_.retryLoad(std::move(key));
}
QCoro::Task<> Store::loadOlder(SessionKey key) {
    return transcriptsPart_.loadOlder(std::move(key));
}
void Store::dropTranscripts(std::optional<SessionKey> keeping) {
    transcriptsPart_.drop(std::move(keeping));
}
QCoro::Task<> Store::pollMarks() {
    return marksPart_.poll();
}

// A failure is both returned to the caller and shown as the last error; success leaves an earlier
// error standing. `answer` and `mergeTask` below work the same way.
QCoro::Task<std::optional<std::string>> Store::respond(SessionKey key, std::string requestId,
                                                       std::string optionId) {
    auto failure = co_await activityPart_.respond(std::move(key), std::move(requestId), std::move(optionId));
    if (failure) fail(failure);
    co_return failure;
}

QCoro::Task<std::optional<std::string>> Store::answer(SessionKey key, std::string requestId,
                                                      std::map<std::string, std::string> answers) {
    auto failure = co_await activityPart_.answer(std::move(key), std::move(requestId), std::move(answers));
    if (failure) fail(failure);
    co_return failure;
}

QCoro::Task<std::optional<std::string>> Store::mergeTask(QUuid server, std::string taskId, std::string cwd,
                                                         std::int64_t number, std::string branch,
                                                         std::string method) {
    auto failure = co_await marksPart_.merge(server, std::move(taskId), std::move(cwd), number,
                                             std::move(branch), std::move(method));
    if (failure) fail(failure);
    co_return failure;
}

void Store::created(const QUuid& server, const SessionItem& item) {
    // Filed in the index before its marks are asked for.
    indexPart_.record(SessionKey{server, item.sessionId}, item);
    // Only the new session's project is loaded. Its path is copied, since `item` is a reference
    // that may be gone when the task runs.
    store_detail::later(alive_, [this, server, path = item.projectPath] {
        return marksPart_.load(server, false, std::set<std::string>{path});
    });
}

// ---- Links ----

void Store::drop(const QUuid& id) {
    // A copy, because the loop unlists servers as it goes.
    const auto known = serversPart_.servers();
    for (const auto& server : known) {
        if (!server.via || server.via->parent != id) continue;
        // The servers relayed through this one go first and leave the list as well; `id` itself
        // stays listed, which `forget` sees to. Dropping A, with A1 and A2 behind it, leaves A
        // alone in the list.
        drop(server.id);
        serversPart_.unlist(server.id);
    }
    // The link is stopped before the parts let go of the server's data, so it does not go on
    // filling them.
    serversPart_.drop(id);
    // Everything held for the server goes with it, so that nothing it sent outlives it.
    indexPart_.dropServer(id);
    activityPart_.dropServer(id);
    marksPart_.dropServer(id);
    botsPart_.dropServer(id);
    transcriptsPart_.dropServer(id);
    followUps_.dropServer(id);
}

void Store::forget(const QUuid& id) {
    // Gathered before `drop`, which unlists the relayed servers; afterwards their folders could no
    // longer be told.
    ServerSet gone{id};
    for (const auto& server : serversPart_.servers()) {
        if (server.via && server.via->parent == id) gone.insert(server.id);
    }
    drop(id);
    if (relay_) relay_->forgotten(id);
    serversPart_.unlist(id);

    // The island writes no cache files, but a folder left by an older version goes with its server.
    QStringList folders;
    for (const auto& server : gone) folders << cacheFolderOf(server);
    // Removing folders can take long, so it is done on a pool thread. The task holds its own copy
    // of the paths and nothing of the Store, which may be gone before it ends.
    QThreadPool::globalInstance()->start([folders] {
        for (const auto& folder : folders) QDir(folder).removeRecursively();
    });
}

void Store::follow(const std::vector<Followed>& links) {
    // `forget` changes the list, so the loop walks a copy.
    const auto known = serversPart_.servers();
    for (const auto& server : known) {
        // The home server stays even when the links do not name it.
        if (serversPart_.isHome(server.id)) continue;
        const bool linked = std::any_of(links.begin(), links.end(),
                                        [&](const Followed& l) { return l.server.id == server.id; });
        if (!linked) forget(server.id);
    }
    for (const auto& [server, url, token] : links) {
        // Listed before its link starts, as `connected` gives up on a server that is not in the
        // list.
        serversPart_.list(server);
        if (auto link = serversPart_.connection(server.id)) {
            // With the same url and token the link is left alone, so following an unchanged list
            // cuts no connection.
            if (link->url() == url && link->token() == token) continue;
            // `start` only replaces the link in the map, so the old one is stopped here.
            link->stop();
        }
        // The read answers at once with the copied address, so the link connects without waiting
        // for the keychain. A new token arrives through another `follow`, which makes a new link.
        serversPart_.start(
            server,
            [url, token] {
                return std::optional(island::Link::Address{url, token});
            },
            std::nullopt);
    }
}

// Runs after each handshake, so also on every reconnect. Tasks handed to `later` are not waited
// for; the awaited steps run one after another, and one that throws ends those behind it.
QCoro::Task<> Store::connected(QUuid id) {
    // The relay can answer false, and then nothing is loaded for this handshake.
    if (relay_ && !co_await relay_->connected(id)) co_return;
    // The wait above gives time for the server to be forgotten.
    if (!serversPart_.find(id)) co_return;  // removed meanwhile
    if (serversPart_.isHome(id)) linksMayHaveMoved();
    onConnected(id);

    store_detail::later(alive_, [this, id] { return botsPart_.load(id); });
    if (relay_) {
        store_detail::later(alive_, [this, id] { return relay_->loadShared(id); });
    } else {
        // Without a relay no shares will be read, so the server is taken off the waiting set right
        // away.
        serversPart_.sharesRead(id);  // only a store without a home server takes on shared machines
    }
    // Told of the new link before the load that uses it.
    indexPart_.relinked(id);

    // Previews, transcripts, projects and marks start only once the index load has ended.
    co_await indexPart_.load(id);
    store_detail::later(alive_, [this, id] { return botsPart_.loadPreviews(id); });
    co_await transcriptsPart_.relinked(id);
    co_await indexPart_.loadProjects(id);
    co_await marksPart_.load(id, false, std::nullopt);
}

}  // namespace island
