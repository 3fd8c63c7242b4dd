// Server events: the one place where what a server pushes changes the store.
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
    auto keyOf = [&](const std::string& sessionId) { return SessionKey{server, sessionId}; };

    if (name == "agent_event") {
        if (auto event = payloadOf<AgentEvent>(frame)) apply(keyOf(event->sessionId), *event);
    } else if (name == "live_state") {
        if (auto state = payloadOf<LiveState>(frame)) liveState(server, *state);
    } else if (name == "bot_stalls_changed") {
        if (auto stalls = payloadOf<BotStalls>(frame)) {
            edit(stallCards_, Field::stallCards,
                 [&](auto& cards) { return put(cards[server], stalls->botId, std::move(*stalls)); });
        }
    } else if (name == "session_serving") {
        if (auto serving = payloadOf<ServingEvent>(frame)) {
            auto key = keyOf(serving->sessionId);
            edit(serving_, Field::serving, [&](auto& table) {
                if (serving->ports.empty()) return table.erase(key) > 0;
                return put(table, key, std::move(serving->ports));
            });
        }
    } else if (name == "boat_alerts") {
        if (!home_ || server != *home_) return;  // boats are the home server's to report
        if (auto alerts = payloadOf<BoatAlerts>(frame))
            assign(boatAlerts_, std::move(alerts->alerts), Field::boatAlerts);
    } else if (name == "queue_changed") {
        if (auto queue = payloadOf<QueueChanged>(frame)) {
            auto key = keyOf(queue->sessionId);
            edit(queued_, Field::queued, [&](auto& table) {
                if (queue->queued.empty()) return table.erase(key) > 0;
                return put(table, key, std::move(queue->queued));
            });
        }
    } else if (name == "session_status") {
        if (auto status = payloadOf<StatusEvent>(frame)) sessionStatus(server, *status);
    } else if (name == "session_title") {
        if (auto title = payloadOf<TitleEvent>(frame)) {
            auto key = keyOf(title->sessionId);
            if (!items_.contains(key)) return;
            edit(items_, Field::items, [&](auto& items) {
                auto& item = items.at(key);
                if (item.title == title->title) return false;
                item.title = title->title;
                return true;
            });
        }
    } else if (name == "session_deleted") {
        if (auto deleted = payloadOf<DeletedEvent>(frame)) forget(keyOf(deleted->sessionId));
    } else if (name == "clone_progress") {
        if (auto progress = payloadOf<CloneProgress>(frame)) {
            edit(cloneProgress_, Field::cloneProgress,
                 [&](auto& table) { return put(table[server], progress->slug, progress->line); });
        }
    } else if (name == "host_changed") {
        linksMayHaveMoved();
    } else if (name == "bots_changed") {
        later([this, server] { return loadBots(server); });
    } else if (name == "drafts_changed") {
        assign(draftsRevision_, draftsRevision_ + 1, Field::draftsRevision);
    } else if (name == "routines_changed") {
        assign(routinesRevision_, routinesRevision_ + 1, Field::routinesRevision);
    } else if (name == "machines_shared") {
        if (auto sharing = payloadOf<Sharing>(frame))
            later(
                [this, server, machines = std::move(sharing->machines)] { return share(server, machines); });
    } else if (name == "session_created" || name == "session_changed") {
        if (auto item = payloadOf<SessionItem>(frame)) sessionItem(server, *item, name == "session_created");
    }
}

void Store::liveState(const QUuid& server, const LiveState& state) {
    auto ofServer = [&](const auto& table) {
        std::vector<SessionKey> keys;
        for (const auto& [key, value] : table) {
            if (key.server == server) keys.push_back(key);
        }
        return keys;
    };
    for (const auto& key : ofServer(asks_)) {
        edit(asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
    }
    edit(tasks_, Field::tasks, [&](auto& tasks) {
        return std::erase_if(tasks, [&](const auto& entry) { return entry.first.server == server; }) > 0;
    });
    for (const auto& event : state.asks) {
        edit(asks_, Field::asks, [&](auto& asks) {
            asks[SessionKey{server, event.sessionId}].push_back(event);
            return true;
        });
    }
    for (const auto& event : state.tasks) {
        auto* list = event.payload.as<Payload::BackgroundTasks>();
        if (!list) continue;
        edit(tasks_, Field::tasks, [&](auto& tasks) {
            return put(tasks, SessionKey{server, event.sessionId}, list->tasks);
        });
    }
    if (home_ && server == *home_ && state.boat) assign(boatAlerts_, *state.boat, Field::boatAlerts);
    if (state.queued) {
        auto fresh = queued_;
        std::erase_if(fresh, [&](const auto& entry) { return entry.first.server == server; });
        for (const auto& queue : *state.queued) {
            if (!queue.queued.empty())
                fresh.insert_or_assign(SessionKey{server, queue.sessionId}, queue.queued);
        }
        assign(queued_, std::move(fresh), Field::queued);
    }
    auto serving = serving_;
    std::erase_if(serving, [&](const auto& entry) { return entry.first.server == server; });
    for (const auto& ports : state.serving.value_or(std::vector<ServingEvent>{})) {
        if (!ports.ports.empty()) serving.insert_or_assign(SessionKey{server, ports.sessionId}, ports.ports);
    }
    assign(serving_, std::move(serving), Field::serving);
    edit(stallCards_, Field::stallCards, [&](auto& cards) {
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
    ++statusHeard_[key];
    notice(key);
    auto item = items_.find(key);
    if (item != items_.end()) {
        if (item->second.status == running && event.status != running) {
            // The turn ended: its branch may have a new pull request.
            later([this, server, path = item->second.projectPath] {
                return loadMarks(server, true, std::set<std::string>{path});
            });
        }
        edit(items_, Field::items, [&](auto& items) {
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
    edit(items_, Field::items, [&](auto& items) { return put(items, key, item); });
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
        if (queued_.contains(key)) {
            edit(queued_, Field::queued, [&](auto& queued) {
                return std::erase_if(queued.at(key),
                                     [&](const Queued& q) { return q.text == message->text; }) > 0;
            });
        }
    } else if (auto* request = askedRequest(event)) {
        auto held = asks_.find(key);
        const bool known = held != asks_.end() &&
                           std::any_of(held->second.begin(), held->second.end(), [&](const AgentEvent& ask) {
                               auto* id = askedRequest(ask);
                               return id && *id == *request;
                           });
        if (!known) {
            edit(asks_, Field::asks, [&](auto& asks) {
                asks[key].push_back(event);
                return true;
            });
        }
    } else if (auto* decided = payload.as<Payload::PermissionDecided>()) {
        retire(key, decided->requestId);
    } else if (auto* background = payload.as<Payload::BackgroundTasks>()) {
        edit(tasks_, Field::tasks, [&](auto& tasks) { return put(tasks, key, background->tasks); });
        edit(serving_, Field::serving, [&](auto& serving) { return serving.erase(key) > 0; });
        auto item = items_.find(key);
        if (background->tasks.empty() && (item == items_.end() || item->second.status != running))
            strand(key);
    } else if (auto* switched = payload.as<Payload::AgentSwitched>()) {
        if (items_.contains(key)) {
            edit(items_, Field::items, [&](auto& items) {
                auto& item = items.at(key);
                if (item.harness == switched->to) return false;
                item.harness = switched->to;
                return true;
            });
        }
        auto pick = unsent_.find(key);
        if (pick != unsent_.end() && pick->second.harness == switched->to) {
            edit(unsent_, Field::unsent, [&](auto& unsent) { return unsent.erase(key) > 0; });
        }
    }
    if (payload.isTransient()) return;
    if (transcripts_.contains(key)) {
        edit(transcripts_, Field::transcripts, [&](auto& transcripts) {
            transcripts.at(key).append(event);
            return true;
        });
    }
}

void Store::notice(const SessionKey& key) {
    if (items_.contains(key) || reading_.contains(key.server)) return;
    reading_.insert(key.server);
    later([this, server = key.server]() -> QCoro::Task<> {
        co_await loadIndex(server);
        reading_.erase(server);
        co_await loadMarks(server, false, std::nullopt);
    });
}

void Store::strand(const SessionKey& key) {
    if (auto item = items_.find(key); item != items_.end() && item->second.status == running) return;
    if (auto tasks = tasks_.find(key); tasks != tasks_.end() && !tasks->second.empty()) return;
    edit(asks_, Field::asks, [&](auto& asks) { return asks.erase(key) > 0; });
}

}  // namespace island
