// Sending a message to an existing session, switching its agent first when the caller asks for another
// harness.
#include <QUuid>

#include "island/protocol/dates.h"
#include "island/protocol/picks.h"
#include "island/store/store.h"
#include "island/store/store_internal.h"

namespace island {

namespace {

// A harness without an entry in the label table is shown by its raw id, so messages built from
// this still name something.
std::string label(const std::string& harness) {
    const auto& labels = Picks::agentLabels();
    auto found = labels.find(harness);
    return found == labels.end() ? harness : found->second;
}

// A failure of the send, with the text the user sees.
struct SendFailed {
    // Handed to `fail` unchanged by the last handlers of `send`.
    std::string text;
};

// The requests that read a session's index entry, and its last turn. Built outside the coroutines: a
// braced argument list inside a co_await expression trips GCC 12.
request::SessionEntry indexEntry(const SessionKey& key) {
    return {key.id};
}
request::NewestTurns lastTurn(const SessionKey& key) {
    return {key.id, 1, {}};
}

// Tells whether a user message has reached the session; a snapshot without events gives false.
// `send` uses it to see if an earlier attempt at a switch already delivered.
bool asksUser(const Snapshot& snapshot) {
    return std::any_of(snapshot.events.begin(), snapshot.events.end(), [](const AgentEvent& event) {
        return event.payload.as<Payload::UserMessage>() != nullptr;
    });
}

}  // namespace

// Returns the session that took the message: `key` itself, or the new session when a bot chat
// changes harness. Every failure is reported through `fail` and gives nullopt.
QCoro::Task<std::optional<SessionKey>> Store::send(
    SessionKey key, std::string prompt, std::vector<std::string> attachments,
    std::optional<std::string> harness, std::optional<std::string> model, std::optional<std::string> effort,
    std::optional<std::string> stance, std::optional<bool> fast) {
    // Every call of this send goes through this link, even when the store replaces it meanwhile.
    auto link = serversPart_.connection(key.server);
    if (!link) {
        fail("Not connected");
        co_return std::nullopt;
    }
    try {
        // The entry is read from the server first because the harness, status, model and directory
        // used below all come from it.
        auto entry = co_await store_detail::call(alive_, link, indexEntry(key));
        if (!entry) throw SendFailed{"Session not found"};
        indexPart_.record(key, *entry);

        const std::string h = harness.value_or(entry->harness);
        // Naming the harness the session already has is not a change, so its model and effort are
        // kept.
        const bool changes = harness && *harness != entry->harness;
        if (changes && entry->status == "in_progress") {
            throw SendFailed{"Wait for this turn to finish before switching to " + label(h) + "."};
        }

        request::Agent agent;
        agent.harness = h;
        if (model) {
            agent.model = *model;
        } else if (changes) {
            // The entry's model belongs to the old harness, so a switch without a chosen model
            // takes the new harness's default, or an empty string if it has none.
            const auto& defaults = Picks::defaultModel();
            auto found = defaults.find(h);
            agent.model = found == defaults.end() ? std::string() : found->second;
        } else {
            agent.model = entry->model;
        }
        if (effort) {
            // On a switch without a chosen effort the field stays as constructed, since the old
            // value was picked for another harness.
            agent.effort = *effort;
        } else if (!changes) {
            agent.effort = entry->effort;
        }
        agent.fast = fast.value_or(entry->fast.value_or(false));
        const std::string chosenStance = stance.value_or(entry->permissionMode);

        // Captures by reference and reads `agent` when called, so `permissionMode` must be set
        // before the call.
        auto message = [&](const SessionKey& target, bool isNewSession) {
            return request::SendMessage{.sessionId = target.id,
                                        .prompt = prompt,
                                        .attachmentPaths = attachments,
                                        .cwd = entry->cwd,
                                        .isNewSession = isNewSession,
                                        .sentAt = sentAt(clock_),
                                        .agent = agent};
        };

        if (changes && botsPart_.bot(key)) {
            // A bot chat goes on in a new session of the new harness; `switches` remembers it so that a
            // repeated send neither starts a second session nor delivers the message twice.
            agent.permissionMode = Picks::stanceFor(h, chosenStance);
            auto newTarget = [&] {
                SessionKey target{key.server,
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString()};
                // Remembered before anything is sent, so a retry after a failed send finds the
                // same id.
                indexPart_.setSwitch(key, target);
                return target;
            };
            auto known = indexPart_.switches().find(key);
            SessionKey target = known != indexPart_.switches().end() ? known->second : newTarget();
            std::optional<SessionItem> started;
            try {
                // A failed read leaves `started` empty, just like a session that was not found;
                // the message then goes out under the same target id.
                started = co_await store_detail::call(alive_, link, indexEntry(target));
            } catch (const std::exception&) {
            }
            if (started) {
                created(key.server, *started);
                auto last = co_await store_detail::call(alive_, link, lastTurn(target));
                // The earlier attempt got through although its reply did not, so the switch is
                // closed here without sending again.
                if (last && asksUser(*last)) {
                    indexPart_.clearSwitch(key);
                    indexPart_.setUnsent(key, std::nullopt);
                    co_return target;
                }
                // The remembered switch is kept, so the next try checks this same session again.
                if (started->status == "in_progress")
                    throw SendFailed{"The switch is still starting. Try again in a moment."};
                // The session exists but is idle and shows no user message, so a fresh id replaces
                // it in `switches`.
                target = newTarget();
            }
            auto outcome = co_await store_detail::call(alive_, link, message(target, true));
            co_return co_await accepted(link, key, target, std::move(outcome));
        }

        // Plan mode on pi bypasses `stanceFor` and is passed on as it is.
        agent.permissionMode =
            (h == "pi" && chosenStance == "plan") ? "plan" : Picks::stanceFor(h, chosenStance);
        if (changes) {
            request::SwitchAgent switchTo{key.id, agent};
            try {
                // The switch has to succeed before the message goes out, or the old harness would
                // answer it.
                co_await store_detail::call(alive_, link, std::move(switchTo));
            } catch (const std::exception& error) {
                if (store_detail::describe(error).find("unknown command") != std::string::npos) {
                    throw SendFailed{"Update this server to switch a task to " + label(h) + "."};
                }
                throw;
            }
        }
        auto outcome = co_await store_detail::call(alive_, link, message(key, false));
        co_return co_await accepted(link, key, key, std::move(outcome));
    } catch (const SendFailed& failure) {
        // `SendFailed` does not derive from `std::exception`, so it needs this handler of its own.
        fail(failure.text);
    } catch (const std::exception& error) {
        fail(store_detail::describe(error));
    }
    co_return std::nullopt;
}

// Common end of both paths in `send`. `key` is where the user wrote and `target` where the message
// went; they differ only after a bot chat's switch.
QCoro::Task<std::optional<SessionKey>> Store::accepted(std::shared_ptr<island::Link> link, SessionKey key,
                                                       SessionKey target, SendOutcome outcome) {
    if (outcome.snapshot) created(key.server, *outcome.snapshot);
    try {
        auto entry = co_await store_detail::call(alive_, link, indexEntry(target));
        if (entry) indexPart_.record(target, *entry);
    } catch (const std::exception&) {
        // The message went out; a failed follow-up read does not fail the send.
    }
    // The unsent text and the switch are filed under the original session, while the queue and the
    // send count belong to the target.
    indexPart_.setUnsent(key, std::nullopt);
    indexPart_.clearSwitch(key);
    if (outcome.queued) activityPart_.queue(target, *outcome.queued);
    indexPart_.countSend(target);
    co_return target;
}

}  // namespace island
