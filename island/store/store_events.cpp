// Server events: the one table that hands what a server pushes to the parts it concerns.
#include <algorithm>
#include <utility>

#include "island/store/store.h"
#include "island/store/store_internal.h"

namespace island {

namespace {

// The one status that means a turn is still running; heardStatus treats any other value as not
// running.
constexpr auto inProgress = "in_progress";

// The payload of an event frame as T, or nothing when it does not read or names a session by an id that
// could be another's.
template <typename T>
std::optional<T> payloadOf(const QByteArray& frame) {
    // Decoding reports a bad frame by throwing. Turning that into nothing here lets each handler
    // drop the frame with a plain if.
    try {
        T payload = decode<EventFrame<T>>(frame).payload;
        // Settled at compile time for each payload type: one without a sessionId member skips the
        // check and still compiles.
        if constexpr (requires { payload.sessionId; }) {
            if (!usableSessionId(payload.sessionId)) return std::nullopt;
        }
        return payload;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// The server id comes from the caller, not the frame, so a frame cannot choose which server's
// state it changes. A name missing from the table is ignored.
void Store::handle(const QUuid& server, const std::string& name, const QByteArray& frame) {
    const auto& handlers = eventHandlers();
    auto handler =
        std::find_if(handlers.begin(), handlers.end(), [&](const EventHandler& h) { return name == h.name; });
    if (handler != handlers.end()) handler->apply(*this, server, frame);
}

// The table is built on first use and shared by all stores, so the handlers capture nothing and
// get their store as an argument.
const std::vector<Store::EventHandler>& Store::eventHandlers() {
    // Each reads its payload; one that does not read is ignored.
    static const std::vector<EventHandler> handlers = {
        {"agent_event",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto event = payloadOf<AgentEvent>(frame))
                 store.heard({server, event->sessionId.str()}, *event);
         }},
        {"live_state",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto state = payloadOf<LiveState>(frame)) store.activityPart_.heardLive(server, *state);
         }},
        {"bot_stalls_changed",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto stalls = payloadOf<BotStalls>(frame))
                 store.activityPart_.heardStalls(server, std::move(*stalls));
         }},
        {"session_serving",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto serving = payloadOf<ServingEvent>(frame))
                 store.activityPart_.heardServing(server, std::move(*serving));
         }},
        {"boat_alerts",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto alerts = payloadOf<BoatAlerts>(frame))
                 store.activityPart_.heardBoats(server, std::move(alerts->alerts));
         }},
        {"queue_changed",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto queue = payloadOf<QueueChanged>(frame))
                 store.activityPart_.heardQueue(server, std::move(*queue));
         }},
        {"session_status",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto status = payloadOf<StatusEvent>(frame)) store.heardStatus(server, *status);
         }},
        {"session_title",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto title = payloadOf<TitleEvent>(frame)) store.indexPart_.heardTitle(server, *title);
         }},
        {"session_deleted",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto deleted = payloadOf<DeletedEvent>(frame)) {
                 // The same session id may exist on two servers, so the key pairs it with the
                 // server that reported the deletion.
                 const SessionKey key{server, deleted->sessionId};
                 store.indexPart_.forget(key);
                 store.activityPart_.forget(key);
             }
         }},
        {"clone_progress",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto progress = payloadOf<CloneProgress>(frame))
                 store.activityPart_.heardClone(server, *progress);
         }},
        {"host_changed", [](Store& store, const QUuid&, const QByteArray&) { store.linksMayHaveMoved(); }},
        {"bots_changed",
         [](Store& store, const QUuid& server, const QByteArray&) { store.loadBotsLater(server); }},
        {"drafts_changed",
         [](Store& store, const QUuid&, const QByteArray&) { store.activityPart_.draftsChanged(); }},
        {"routines_changed",
         [](Store& store, const QUuid&, const QByteArray&) { store.activityPart_.routinesChanged(); }},
        {"machines_shared",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (!store.relay_) return;  // only a store without a home server takes on shared machines
             if (auto sharing = payloadOf<Sharing>(frame)) {
                 // The list is moved into the lambda because the payload ends with this handler.
                 // The store is held by reference only, which is why alive_ goes along.
                 store_detail::later(store.alive_, [&store, server, machines = std::move(sharing->machines)] {
                     return store.relay_->share(server, machines);
                 });
             }
         }},
        {"session_created",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             // Takes the same path as session_changed; the true flag is what may also cause the
             // bots to be read again.
             if (auto item = payloadOf<SessionItem>(frame)) store.heardItem(server, std::move(*item), true);
         }},
        {"session_changed",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto item = payloadOf<SessionItem>(frame)) store.heardItem(server, std::move(*item), false);
         }},
    };
    return handlers;
}

// The index and the activity part hear of each event, transient or not. Transient ones stop there
// and never reach the transcripts.
void Store::heard(const SessionKey& key, const AgentEvent& event) {
    indexPart_.notice(key);
    activityPart_.heard(key, event);
    // An agent switch also changes what the index holds for the session, so it is passed on in
    // addition to the calls above.
    if (auto* switched = event.payload.as<Payload::AgentSwitched>())
        indexPart_.heardSwitch(key, switched->to.str());
    if (!event.payload.isTransient()) transcriptsPart_.heard(key, event);
}

void Store::heardStatus(const QUuid& server, const StatusEvent& event) {
    // A turn that ended may have given its branch a new pull request.
    if (auto ended = indexPart_.heardStatus(server, event)) loadMarksLater(server, *ended, true);
    // From here on the session is not running. A status of in_progress must not reach strand or
    // cause a preview load.
    if (event.status == inProgress) return;
    const SessionKey key{server, event.sessionId};
    activityPart_.strand(key);
    // A bot chat that has stopped may have a new last message, so the server's previews are asked
    // for again; other sessions have no preview to renew.
    if (botsPart_.bot(key)) {
        followUps_.start(server, FollowUps::Kind::previews, {}, false,
                         [this, server](bool) { return botsPart_.loadPreviews(server); });
    }
}

void Store::heardItem(const QUuid& server, SessionItem item, bool created) {
    // The key and project path are copied out first, because the item is moved into the index
    // below.
    SessionKey key{server, item.sessionId};
    std::string project = item.projectPath;
    // When the index turns the item down, neither marks nor bots are loaded for it.
    if (!indexPart_.heardItem(key, std::move(item))) return;
    loadMarksLater(server, project, false);
    if (!created) return;
    // A new session outside every known bot's folder may be the first chat of a bot not loaded yet.
    if (!botsPart_.bot(key)) loadBotsLater(server);
}

void Store::loadBotsLater(const QUuid& server) {
    // Bots are loaded for a whole server, so the path stays empty; the lambda ignores the force
    // flag it is handed.
    followUps_.start(server, FollowUps::Kind::bots, {}, false,
                     [this, server](bool) { return botsPart_.load(server); });
}

void Store::loadMarksLater(const QUuid& server, const std::string& path, bool force) {
    // The path is passed to start as well as captured, so the follow-up is known by server, kind
    // and path. The load uses the forced value handed to the lambda, not the force given here, and
    // covers just this one path.
    followUps_.start(server, FollowUps::Kind::marks, path, force, [this, server, path](bool forced) {
        return marksPart_.load(server, forced, std::set<std::string>{path});
    });
}

}  // namespace island
