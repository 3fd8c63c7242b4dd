/*
 * Holds tables of live session activity and changes them as events arrive. A full snapshot goes
 * through heardLive, which rebuilds a server's entries, while the other heard methods apply single
 * changes on top. Writes go through edit or assign with the field they touch, and the callbacks
 * given to edit return whether they changed the table. The asks and the set of their request ids
 * have to move together, so code that adds or removes an ask also updates askIds_. Answers travel
 * the other way: respond and answer send a request through reply, which retires the ask once the
 * call succeeds.
 */
#include "island/store/activity_part.h"

#include <algorithm>

#include "island/store/index_part.h"
#include "island/store/servers_part.h"
#include "island/store/store_internal.h"

namespace island {

using store_detail::put;

namespace {
// Gives the request id for the two payloads that wait for the user, and null for any other event,
// so it also serves as the test for an ask. The pointer leads into the event and is good only as
// long as the event is.
const std::string* askedRequest(const AgentEvent& event) {
    if (auto* permission = event.payload.as<PermissionRequest>()) return &permission->requestId;
    if (auto* questions = event.payload.as<QuestionsRequest>()) return &questions->requestId;
    return nullptr;
}
}  // namespace

// Both parts are kept by reference and must outlive this one.
ActivityPart::ActivityPart(std::shared_ptr<const bool> alive, const ServersPart& servers,
                           const IndexPart& index)
    : StorePart(std::move(alive)), servers_(servers), index_(index) {}

// Shared path of respond and answer. The key and request id are taken by value because the
// coroutine still needs them after it has been suspended in the call.
template <typename R>
QCoro::Task<std::optional<std::string>> ActivityPart::reply(SessionKey key, std::string requestId,
                                                            R request) {
    // The ask stays until its server has taken the answer: an answer that could not be sent leaves it
    // answerable, so it is never lost without the user knowing.
    auto link = servers_.connection(key.server);
    if (!link) co_return std::optional<std::string>("Not connected");
    try {
        co_await call(link, std::move(request));
    } catch (const std::exception& error) {
        // A failed call becomes its text here and returns before retire, which is what keeps the
        // ask in place.
        co_return std::optional(store_detail::describe(error));
    }
    retire(key, requestId);
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> ActivityPart::respond(SessionKey key, std::string requestId,
                                                              std::string optionId) {
    // The request copies the id and request id before the next line moves both into reply, so the
    // two statements cannot be merged or swapped.
    request::RespondPermission respond{key.id, requestId, std::move(optionId)};
    co_return co_await reply(std::move(key), std::move(requestId), std::move(respond));
}

QCoro::Task<std::optional<std::string>> ActivityPart::answer(SessionKey key, std::string requestId,
                                                             std::map<std::string, std::string> answers) {
    request::AnswerQuestions answer{key.id, requestId, std::move(answers)};
    co_return co_await reply(std::move(key), std::move(requestId), std::move(answer));
}

// Removes one ask from the list and its id from the set. Finding nothing is normal: an answer sent
// from here may be followed by a PermissionDecided event for the same request, and the second pass
// changes nothing. The session's entry stays, even with an empty list.
void ActivityPart::retire(const SessionKey& key, const std::string& requestId) {
    edit(asks_, StoreField::asks, [&](auto& asks) {
        auto list = asks.find(key);
        if (list == asks.end()) return false;
        return std::erase_if(list->second, [&](const AgentEvent& event) {
                   auto* id = askedRequest(event);
                   return id && *id == requestId;
               }) > 0;
    });
    if (auto ids = askIds_.find(key); ids != askIds_.end()) ids->second.erase(requestId);
}

// What a missing piece of the snapshot means differs by table. Asks, tasks and served ports are
// cleared for this server and refilled with whatever is there; stall cards are erased when the
// snapshot has none. Queues and boat alerts are left as they were when the snapshot does not carry
// them. Entries of other servers are untouched throughout.
void ActivityPart::heardLive(const QUuid& server, const LiveState& state) {
    auto ofServer = [&](const auto& entry) { return entry.first.server == server; };
    // The keys are collected first because the erasing below would invalidate an iterator over
    // asks_.
    std::vector<SessionKey> asked;
    for (const auto& [key, value] : asks_) {
        if (key.server == server) asked.push_back(key);
    }
    for (const auto& key : asked) {
        edit(asks_, StoreField::asks, [&](auto& asks) { return asks.erase(key) > 0; });
    }
    std::erase_if(askIds_, ofServer);
    edit(tasks_, StoreField::tasks, [&](auto& tasks) { return std::erase_if(tasks, ofServer) > 0; });
    for (const auto& event : state.asks) {
        edit(asks_, StoreField::asks, [&](auto& asks) {
            const SessionKey key{server, event.sessionId.str()};
            asks[key].push_back(event);
            if (auto* id = askedRequest(event)) askIds_[key].insert(*id);
            return true;
        });
    }
    for (const auto& event : state.tasks) {
        auto* list = event.payload.as<Payload::BackgroundTasks>();
        if (!list) continue;
        edit(tasks_, StoreField::tasks, [&](auto& tasks) {
            return put(tasks, SessionKey{server, event.sessionId.str()}, list->tasks);
        });
    }
    if (servers_.isHome(server) && state.boat) assign(boatAlerts_, *state.boat, StoreField::boatAlerts);
    if (state.queued) {
        // Works on a copy and assigns it once, so the cleared state in between is never stored.
        // Sessions with an empty queue get no entry, as in heardQueue.
        auto fresh = queued_;
        std::erase_if(fresh, ofServer);
        for (const auto& queue : *state.queued) {
            if (!queue.queued.empty())
                fresh.insert_or_assign(SessionKey{server, queue.sessionId}, queue.queued);
        }
        assign(queued_, std::move(fresh), StoreField::queued);
    }
    auto serving = serving_;
    std::erase_if(serving, ofServer);
    // A missing list is read as an empty one, so the server's old ports go either way.
    for (const auto& ports : state.serving.value_or(std::vector<ServingEvent>{})) {
        if (!ports.ports.empty()) serving.insert_or_assign(SessionKey{server, ports.sessionId}, ports.ports);
    }
    assign(serving_, std::move(serving), StoreField::serving);
    edit(stallCards_, StoreField::stallCards, [&](auto& cards) {
        if (!state.stalls) return cards.erase(server) > 0;
        std::map<std::string, BotStalls> table;
        for (const auto& entry : *state.stalls) {
            // Entries without a value are skipped, and a later entry for the same bot replaces an
            // earlier one.
            if (entry.value) table.insert_or_assign(entry.value->botId, *entry.value);
        }
        return put(cards, server, std::move(table));
    });
}

// Applies one event; at most one branch runs, and events of other kinds change nothing.
void ActivityPart::heard(const SessionKey& key, const AgentEvent& event) {
    const auto& payload = event.payload;
    if (auto* message = payload.as<Payload::UserMessage>()) {
        // The callback uses at, which throws for an unknown session, so this check has to come
        // first.
        if (queued_.contains(key)) {
            edit(queued_, StoreField::queued, [&](auto& queued) {
                // Matched by text alone: every queued entry with the message's text is removed.
                return std::erase_if(queued.at(key),
                                     [&](const Queued& q) { return q.text == message->text; }) > 0;
            });
        }
    } else if (auto* request = askedRequest(event)) {
        const auto ids = askIds_.find(key);
        // An ask can be heard again, for example after a snapshot already contained it. Its id is
        // then in the set and the event is ignored, so it is listed once.
        const bool known = ids != askIds_.end() && ids->second.contains(*request);
        if (!known) {
            edit(asks_, StoreField::asks, [&](auto& asks) {
                asks[key].push_back(event);
                askIds_[key].insert(*request);
                // Bounding may drop whole sessions from the asks, so the ids of sessions that went
                // are dropped in the same step. Otherwise a dropped ask heard again would pass for
                // known and never return.
                if (store_detail::bounded(asks, index_.items()))
                    std::erase_if(askIds_, [&](const auto& entry) { return !asks.contains(entry.first); });
                return true;
            });
        }
    } else if (auto* decided = payload.as<Payload::PermissionDecided>()) {
        retire(key, decided->requestId.str());
    } else if (auto* background = payload.as<Payload::BackgroundTasks>()) {
        edit(tasks_, StoreField::tasks, [&](auto& tasks) {
            const bool changed = put(tasks, key, background->tasks);
            // The bound is applied first in the expression: the other way round, a change would
            // short-circuit it and the table could grow.
            return store_detail::bounded(tasks, index_.items()) || changed;
        });
        // A new task list discards the ports known for the session; they return with the next
        // heardServing.
        edit(serving_, StoreField::serving, [&](auto& serving) { return serving.erase(key) > 0; });
        // Has to follow the write to tasks_, because strand reads the list from there.
        if (background->tasks.empty()) strand(key);
    }
}

// Clears the asks only when the index says the session is not running and no task is left; a
// missing task entry counts as none. An idle session with one background task therefore keeps its
// asks until a later empty list.
void ActivityPart::strand(const SessionKey& key) {
    if (index_.running(key)) return;
    if (auto tasks = tasks_.find(key); tasks != tasks_.end() && !tasks->second.empty()) return;
    edit(asks_, StoreField::asks, [&](auto& asks) { return asks.erase(key) > 0; });
    askIds_.erase(key);
}

void ActivityPart::heardStalls(const QUuid& server, BotStalls stalls) {
    edit(stallCards_, StoreField::stallCards, [&](auto& cards) {
        auto& table = cards[server];
        // Copied out because stalls is moved into the table on the next line, while capped still
        // needs the bot's id.
        const std::string bot = stalls.botId;
        const bool changed = put(table, bot, std::move(stalls));
        return store_detail::capped(table, bot) || changed;
    });
}

// An empty port list erases the session's entry instead of storing an empty one, so an entry
// written here has at least one port.
void ActivityPart::heardServing(const QUuid& server, ServingEvent serving) {
    const SessionKey key{server, serving.sessionId};
    edit(serving_, StoreField::serving, [&](auto& table) {
        if (serving.ports.empty()) return table.erase(key) > 0;
        const bool changed = put(table, key, std::move(serving.ports));
        return store_detail::bounded(table, index_.items()) || changed;
    });
}

// The new list replaces the old one whole; nothing is merged.
void ActivityPart::heardBoats(const QUuid& server, std::vector<BoatAlert> alerts) {
    if (!servers_.isHome(server)) return;
    assign(boatAlerts_, std::move(alerts), StoreField::boatAlerts);
}

// The event carries the session's whole queue, so it replaces the stored one, including entries
// added by queue.
void ActivityPart::heardQueue(const QUuid& server, QueueChanged queue) {
    const SessionKey key{server, queue.sessionId};
    edit(queued_, StoreField::queued, [&](auto& table) {
        if (queue.queued.empty()) return table.erase(key) > 0;
        const bool changed = put(table, key, std::move(queue.queued));
        return store_detail::bounded(table, index_.items()) || changed;
    });
}

// Keeps only the latest line for each slug; a new line overwrites the one before.
void ActivityPart::heardClone(const QUuid& server, const CloneProgress& progress) {
    edit(cloneProgress_, StoreField::cloneProgress, [&](auto& table) {
        auto& lines = table[server];
        const bool changed = put(lines, progress.slug, progress.line);
        return store_detail::capped(lines, progress.slug) || changed;
    });
}

// A bare counter: going from 3 to 4 says that something changed, not what.
void ActivityPart::draftsChanged() {
    assign(draftsRevision_, draftsRevision_ + 1, StoreField::draftsRevision);
}

void ActivityPart::routinesChanged() {
    assign(routinesRevision_, routinesRevision_ + 1, StoreField::routinesRevision);
}

// The server's own report may have put the message here already, so an equal entry is not added
// twice.
void ActivityPart::queue(const SessionKey& key, const Queued& queued) {
    edit(queued_, StoreField::queued, [&](auto& table) {
        auto& list = table[key];
        if (std::find(list.begin(), list.end(), queued) != list.end()) return false;
        list.push_back(queued);
        return true;
    });
}

// Drops the asks and their ids only; the session's queue, tasks and ports stay.
void ActivityPart::forget(const SessionKey& key) {
    edit(asks_, StoreField::asks, [&](auto& asks) { return asks.erase(key) > 0; });
    askIds_.erase(key);
}

// Clears every table that is keyed by server or session. Boat alerts and the two revisions carry
// no server and are kept.
void ActivityPart::dropServer(const QUuid& server) {
    auto ofServer = [&](const auto& entry) { return entry.first.server == server; };
    // Every write of the asks notifies, so only a server with asks writes them.
    if (std::any_of(asks_.begin(), asks_.end(), ofServer))
        edit(asks_, StoreField::asks, [&](auto& asks) { return std::erase_if(asks, ofServer) > 0; });
    std::erase_if(askIds_, ofServer);
    edit(tasks_, StoreField::tasks, [&](auto& tasks) { return std::erase_if(tasks, ofServer) > 0; });
    edit(serving_, StoreField::serving, [&](auto& serving) { return std::erase_if(serving, ofServer) > 0; });
    edit(queued_, StoreField::queued, [&](auto& queued) { return std::erase_if(queued, ofServer) > 0; });
    edit(stallCards_, StoreField::stallCards, [&](auto& cards) { return cards.erase(server) > 0; });
    edit(cloneProgress_, StoreField::cloneProgress,
         [&](auto& progress) { return progress.erase(server) > 0; });
}

}  // namespace island
