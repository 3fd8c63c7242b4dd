// Server events: the one place where what a server pushes changes the store.
#include <algorithm>
#include <utility>

#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

namespace {

constexpr auto running = "in_progress";

const std::string* askedRequest(const AgentEvent& event) {
    if (auto* permission = event.payload.as<PermissionRequest>()) return &permission->requestId;
    if (auto* questions = event.payload.as<QuestionsRequest>()) return &questions->requestId;
    return nullptr;
}

// The payload of an event frame as T, or nothing when it does not read.
template <typename T>
std::optional<T> payloadOf(const QByteArray& frame) {
    try {
        return decode<EventFrame<T>>(frame).payload;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void Store::handle(const QUuid& server, const std::string& name, const QByteArray& frame) {
    const auto& handlers = eventHandlers();
    auto handler =
        std::find_if(handlers.begin(), handlers.end(), [&](const EventHandler& h) { return name == h.name; });
    if (handler != handlers.end()) handler->apply(*this, server, frame);
}

const std::vector<Store::EventHandler>& Store::eventHandlers() {
    // Each reads its payload; one that does not read is ignored.
    static const std::vector<EventHandler> handlers = {
        {"agent_event",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto event = payloadOf<AgentEvent>(frame)) store.apply({server, event->sessionId}, *event);
         }},
        {"live_state",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto state = payloadOf<LiveState>(frame)) store.liveState(server, *state);
         }},
        {"bot_stalls_changed",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             auto stalls = payloadOf<BotStalls>(frame);
             if (!stalls) return;
             store.edit(store.activityPart_.stallCards_, Field::stallCards, [&](auto& cards) {
                 auto& table = cards[server];
                 const std::string bot = stalls->botId;
                 const bool changed = put(table, bot, std::move(*stalls));
                 return store_detail::capped(table, bot) || changed;
             });
         }},
        {"session_serving",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             auto serving = payloadOf<ServingEvent>(frame);
             if (!serving) return;
             const SessionKey key{server, serving->sessionId};
             store.edit(store.activityPart_.serving_, Field::serving, [&](auto& table) {
                 if (serving->ports.empty()) return table.erase(key) > 0;
                 const bool changed = put(table, key, std::move(serving->ports));
                 return store.bounded(table) || changed;
             });
         }},
        {"boat_alerts",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (!store.serversPart_.home_ || server != *store.serversPart_.home_)
                 return;  // boats are the home server's to report
             if (auto alerts = payloadOf<BoatAlerts>(frame))
                 store.assign(store.activityPart_.boatAlerts_, std::move(alerts->alerts), Field::boatAlerts);
         }},
        {"queue_changed",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             auto queue = payloadOf<QueueChanged>(frame);
             if (!queue) return;
             const SessionKey key{server, queue->sessionId};
             store.edit(store.activityPart_.queued_, Field::queued, [&](auto& table) {
                 if (queue->queued.empty()) return table.erase(key) > 0;
                 const bool changed = put(table, key, std::move(queue->queued));
                 return store.bounded(table) || changed;
             });
         }},
        {"session_status",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto status = payloadOf<StatusEvent>(frame)) store.sessionStatus(server, *status);
         }},
        {"session_title",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             auto title = payloadOf<TitleEvent>(frame);
             if (!title) return;
             const SessionKey key{server, title->sessionId};
             if (!store.indexPart_.items_.contains(key)) return;
             store.touch(key);
             store.edit(store.indexPart_.items_, Field::items, [&](auto& items) {
                 auto& item = items.at(key);
                 if (item.title == title->title) return false;
                 item.title = title->title;
                 return true;
             });
         }},
        {"session_deleted",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto deleted = payloadOf<DeletedEvent>(frame))
                 store.forget(SessionKey{server, deleted->sessionId});
         }},
        {"clone_progress",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             auto progress = payloadOf<CloneProgress>(frame);
             if (!progress) return;
             store.edit(store.activityPart_.cloneProgress_, Field::cloneProgress, [&](auto& table) {
                 auto& lines = table[server];
                 const bool changed = put(lines, progress->slug, progress->line);
                 return store_detail::capped(lines, progress->slug) || changed;
             });
         }},
        {"host_changed", [](Store& store, const QUuid&, const QByteArray&) { store.linksMayHaveMoved(); }},
        {"bots_changed",
         [](Store& store, const QUuid& server, const QByteArray&) {
             store.later([&store, server] { return store.loadBots(server); });
         }},
        {"drafts_changed",
         [](Store& store, const QUuid&, const QByteArray&) {
             store.assign(store.activityPart_.draftsRevision_, store.activityPart_.draftsRevision_ + 1,
                          Field::draftsRevision);
         }},
        {"routines_changed",
         [](Store& store, const QUuid&, const QByteArray&) {
             store.assign(store.activityPart_.routinesRevision_, store.activityPart_.routinesRevision_ + 1,
                          Field::routinesRevision);
         }},
        {"machines_shared",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto sharing = payloadOf<Sharing>(frame)) {
                 store.later([&store, server, machines = std::move(sharing->machines)] {
                     return store.share(server, machines);
                 });
             }
         }},
        {"session_created",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto item = payloadOf<SessionItem>(frame)) store.sessionItem(server, *item, true);
         }},
        {"session_changed",
         [](Store& store, const QUuid& server, const QByteArray& frame) {
             if (auto item = payloadOf<SessionItem>(frame)) store.sessionItem(server, *item, false);
         }},
    };
    return handlers;
}

void Store::liveState(const QUuid& server, const LiveState& state) {
    auto ofServer = [&](const auto& table) {
        std::vector<SessionKey> keys;
        for (const auto& [key, value] : table) {
            if (key.server == server) keys.push_back(key);
        }
        return keys;
    };
    for (const auto& key : ofServer(activityPart_.asks_)) {
        edit(activityPart_.asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
    }
    edit(activityPart_.tasks_, Field::tasks, [&](auto& tasks) {
        return std::erase_if(tasks, [&](const auto& entry) { return entry.first.server == server; }) > 0;
    });
    for (const auto& event : state.asks) {
        edit(activityPart_.asks_, Field::asks, [&](auto& asks) {
            asks[SessionKey{server, event.sessionId}].push_back(event);
            return true;
        });
    }
    for (const auto& event : state.tasks) {
        auto* list = event.payload.as<Payload::BackgroundTasks>();
        if (!list) continue;
        edit(activityPart_.tasks_, Field::tasks, [&](auto& tasks) {
            return put(tasks, SessionKey{server, event.sessionId}, list->tasks);
        });
    }
    if (serversPart_.home_ && server == *serversPart_.home_ && state.boat)
        assign(activityPart_.boatAlerts_, *state.boat, Field::boatAlerts);
    if (state.queued) {
        auto fresh = activityPart_.queued_;
        std::erase_if(fresh, [&](const auto& entry) { return entry.first.server == server; });
        for (const auto& queue : *state.queued) {
            if (!queue.queued.empty())
                fresh.insert_or_assign(SessionKey{server, queue.sessionId}, queue.queued);
        }
        assign(activityPart_.queued_, std::move(fresh), Field::queued);
    }
    auto serving = activityPart_.serving_;
    std::erase_if(serving, [&](const auto& entry) { return entry.first.server == server; });
    for (const auto& ports : state.serving.value_or(std::vector<ServingEvent>{})) {
        if (!ports.ports.empty()) serving.insert_or_assign(SessionKey{server, ports.sessionId}, ports.ports);
    }
    assign(activityPart_.serving_, std::move(serving), Field::serving);
    edit(activityPart_.stallCards_, Field::stallCards, [&](auto& cards) {
        if (!state.stalls) return cards.erase(server) > 0;
        std::map<std::string, BotStalls> table;
        for (const auto& entry : *state.stalls) {
            if (entry.value) table.insert_or_assign(entry.value->botId, *entry.value);
        }
        return put(cards, server, std::move(table));
    });
}

void Store::sessionStatus(const QUuid& server, const StatusEvent& event) {
    const SessionKey key{server, event.sessionId};
    statuses_.insert_or_assign(key, event);
    bounded(statuses_);
    notice(key);
    auto item = indexPart_.items_.find(key);
    if (item != indexPart_.items_.end()) {
        if (item->second.status == running && event.status != running) {
            // The turn ended: its branch may have a new pull request.
            later([this, server, path = item->second.projectPath] {
                return loadMarks(server, true, std::set<std::string>{path});
            });
        }
        touch(key);
        edit(indexPart_.items_, Field::items, [&](auto& items) {
            auto& listed = items.at(key);
            const auto before = listed;
            listed.status = event.status;
            if (event.modified) listed.modified = *event.modified;
            return !(listed == before);
        });
    }
    if (event.status != running) {
        strand(key);
        if (bot(key)) later([this, server] { return loadPreviews(server); });
    }
}

void Store::sessionItem(const QUuid& server, const SessionItem& item, bool created) {
    const SessionKey key{server, item.sessionId};
    if (deleted_.contains(key)) return;
    dropStalePick(key, item);
    touch(key);
    edit(indexPart_.items_, Field::items, [&](auto& items) { return put(items, key, item); });
    later([this, server, path = item.projectPath] {
        return loadMarks(server, false, std::set<std::string>{path});
    });
    if (!created) return;
    // A new session outside every known bot's folder may be the first chat of a bot not loaded yet.
    if (!bot(key)) later([this, server] { return loadBots(server); });
}

void Store::apply(const SessionKey& key, const AgentEvent& event) {
    notice(key);
    const auto& payload = event.payload;
    if (auto* message = payload.as<Payload::UserMessage>()) {
        if (activityPart_.queued_.contains(key)) {
            edit(activityPart_.queued_, Field::queued, [&](auto& queued) {
                return std::erase_if(queued.at(key),
                                     [&](const Queued& q) { return q.text == message->text; }) > 0;
            });
        }
    } else if (auto* request = askedRequest(event)) {
        auto held = activityPart_.asks_.find(key);
        const bool known = held != activityPart_.asks_.end() &&
                           std::any_of(held->second.begin(), held->second.end(), [&](const AgentEvent& ask) {
                               auto* id = askedRequest(ask);
                               return id && *id == *request;
                           });
        if (!known) {
            edit(activityPart_.asks_, Field::asks, [&](auto& asks) {
                asks[key].push_back(event);
                bounded(asks);
                return true;
            });
        }
    } else if (auto* decided = payload.as<Payload::PermissionDecided>()) {
        retire(key, decided->requestId);
    } else if (auto* background = payload.as<Payload::BackgroundTasks>()) {
        edit(activityPart_.tasks_, Field::tasks, [&](auto& tasks) {
            const bool changed = put(tasks, key, background->tasks);
            return bounded(tasks) || changed;
        });
        edit(activityPart_.serving_, Field::serving, [&](auto& serving) { return serving.erase(key) > 0; });
        auto item = indexPart_.items_.find(key);
        if (background->tasks.empty() && (item == indexPart_.items_.end() || item->second.status != running))
            strand(key);
    } else if (auto* switched = payload.as<Payload::AgentSwitched>()) {
        if (indexPart_.items_.contains(key)) {
            touch(key);
            edit(indexPart_.items_, Field::items, [&](auto& items) {
                auto& item = items.at(key);
                if (item.harness == switched->to) return false;
                item.harness = switched->to;
                return true;
            });
        }
        auto pick = indexPart_.unsent_.find(key);
        if (pick != indexPart_.unsent_.end() && pick->second.harness == switched->to) {
            edit(indexPart_.unsent_, Field::unsent, [&](auto& unsent) { return unsent.erase(key) > 0; });
        }
    }
    if (payload.isTransient()) return;
    if (transcriptsPart_.transcripts_.contains(key)) {
        edit(transcriptsPart_.transcripts_, Field::transcripts, [&](auto& transcripts) {
            transcripts.at(key).append(event);
            return true;
        });
    } else if (auto loading = arriving_.find(key); loading != arriving_.end()) {
        // The first page is being read: the event joins it once it lands.
        constexpr std::size_t heldAtMost = 10000;
        if (loading->second.size() < heldAtMost) loading->second.push_back(event);
    }
}

void Store::notice(const SessionKey& key) {
    if (indexPart_.items_.contains(key)) return;
    auto& reread = rereads_[key.server];
    if (reread.pending.contains(key) || reread.unlisted.contains(key)) return;
    if (reread.pending.size() >= store_detail::unknownSlack) return;  // the queued read covers enough
    reread.pending.insert(key);
    if (reread.running) return;  // queued: the running read goes again when it ends
    reread.running = true;
    later([this, server = key.server]() -> QCoro::Task<> {
        for (;;) {
            auto reread = rereads_.find(server);
            if (reread == rereads_.end()) co_return;  // forgotten meanwhile
            if (reread->second.pending.empty()) {
                reread->second.running = false;
                break;
            }
            const SessionSet asked = std::exchange(reread->second.pending, {});
            co_await loadIndex(server);
            reread = rereads_.find(server);
            if (reread == rereads_.end()) co_return;
            auto& unlisted = reread->second.unlisted;
            for (const auto& key : asked) {
                if (indexPart_.items_.contains(key)) continue;
                if (unlisted.size() >= 4 * store_detail::unknownSlack) unlisted.clear();
                unlisted.insert(key);
            }
        }
        co_await loadMarks(server, false, std::nullopt);
    });
}

void Store::strand(const SessionKey& key) {
    if (auto item = indexPart_.items_.find(key);
        item != indexPart_.items_.end() && item->second.status == running)
        return;
    if (auto tasks = activityPart_.tasks_.find(key);
        tasks != activityPart_.tasks_.end() && !tasks->second.empty())
        return;
    edit(activityPart_.asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
}

}  // namespace island
