/*
 * Turns the server's JSON into typed events. A snapshot reads its events, an event reads its
 * payload, and the payload's "type" text picks a reader from a table that builds the matching
 * kind. Fields a kind cannot do without are required, and others fall back to a default or stay
 * absent. A kind that fails to decode, or has no reader, is kept as its bare type text, so trouble
 * inside a payload does not cost the event around it.
 */
#include "island/protocol/agent_event.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace island {

namespace {

using Kind = Payload::Kind;
using KindReader = Kind (*)(const Reader&);

// The payload's "from" object names the session or bot that sent a message. It is read as a whole: one
// value that is neither text nor null makes it absent.
struct From {
    std::optional<PooledText> title;
    std::optional<PooledText> sessionId;
    std::optional<PooledText> botId;

    static From read(const Value& value) {
        From from;
        // For example, {"title": "A", "x": 5} fails on the number although nothing uses "x", and
        // the message is then read as having no sender.
        value.forEachMember([&](std::string_view key, const Value& entry) {
            std::optional<PooledText>* field = key == "title"       ? &from.title
                                               : key == "sessionId" ? &from.sessionId
                                               : key == "botId"     ? &from.botId
                                                                    : nullptr;
            if (field) {
                *field = readValue<std::optional<PooledText>>(entry);
            } else {
                readValue<std::optional<std::string_view>>(entry);  // only to fail on what is not text
            }
        });
        return from;
    }
};

// An error whose stop reason begins with "aborted" is not a failure: status "error" with "aborted"
// gives false, while "error" with no stop reason gives true, as the empty default does not match
// the prefix.
Kind readTurnCompleted(const Reader& r) {
    const std::string_view stopReason = r.optional<std::string_view>("stopReason").value_or("");
    const std::string_view status = r.required<std::string_view>("status");
    return Payload::TurnCompleted{
        .failed = status == "error" && !stopReason.starts_with("aborted"),
        .finalText = r.optional<PooledText>("finalText"),
    };
}

Kind readUserMessage(const Reader& r) {
    // A malformed sender costs only the sender's fields. The message text is required, and without
    // it the whole payload falls back to its type text.
    From from = r.tolerant<From>("from").value_or(From());
    return Payload::UserMessage{
        .text = r.required<PooledText>("text"),
        .fromTitle = std::move(from.title),
        .fromId = std::move(from.sessionId),
        .queued = r.tolerant<bool>("queued").value_or(false),
        .images = decodeImages(r),
        .kickoff = r.tolerant<bool>("kickoff").value_or(false),
        .fromBot = std::move(from.botId),
    };
}

// Keyed by the payload's "type" text.
constexpr std::array<std::pair<std::string_view, KindReader>, 21> kindReaders{{
    {"turn_completed", readTurnCompleted},
    {"user_message", readUserMessage},
    {"assistant_text",
     [](const Reader& r) -> Kind { return Payload::AssistantText{r.required<PooledText>("text")}; }},
    {"tool_call_started",
     [](const Reader& r) -> Kind {
         // A call without a type or input still counts as started, with "other" and an empty JSON
         // value in their place, but one without a call id or name does not.
         return Payload::ToolStarted{
             .callId = r.required<PooledText>("callId"),
             .name = r.required<PooledText>("name"),
             .toolType = r.tolerant<PooledText>("toolType").value_or("other"),
             .input = r.tolerant<JSON>("input").value_or(JSON()),
             .title = r.optional<PooledText>("title"),
         };
     }},
    {"tool_call_completed",
     [](const Reader& r) -> Kind {
         return Payload::ToolCompleted{r.required<PooledText>("callId"), r.required<ToolResult>("result")};
     }},
    {"permission_requested", [](const Reader& r) -> Kind { return PermissionRequest::read(r); }},
    {"questions_asked", [](const Reader& r) -> Kind { return QuestionsRequest::read(r); }},
    {"permission_decided",
     [](const Reader& r) -> Kind { return Payload::PermissionDecided{r.required<PooledText>("requestId")}; }},
    {"background_tasks_changed",
     [](const Reader& r) -> Kind {
         // The list has to be there: a payload without it fails to decode instead of reading as no
         // tasks at all.
         return Payload::BackgroundTasks{r.required<std::vector<BackgroundTask>>("tasks")};
     }},
    {"subagent_started",
     [](const Reader& r) -> Kind {
         // A missing agent id becomes empty text, here and in the progress and completed readers
         // alike, so the event keeps its kind and users of the id must expect an empty one.
         return Payload::SubagentStarted{
             .agentId = r.tolerant<PooledText>("agentId").value_or(""),
             .label = r.tolerant<PooledText>("label"),
             .description = r.tolerant<PooledText>("description"),
         };
     }},
    {"subagent_progress",
     [](const Reader& r) -> Kind {
         return Payload::SubagentProgress{
             .agentId = r.tolerant<PooledText>("agentId").value_or(""),
             .description = r.tolerant<PooledText>("description"),
         };
     }},
    {"subagent_completed",
     [](const Reader& r) -> Kind {
         return Payload::SubagentCompleted{r.tolerant<PooledText>("agentId").value_or("")};
     }},
    {"merge_card", [](const Reader& r) -> Kind { return MergeCard::read(r); }},
    {"issue_card", [](const Reader& r) -> Kind { return IssueCard::read(r); }},
    {"issue_approved",
     [](const Reader& r) -> Kind {
         return Payload::IssueApproved{r.required<PooledText>("cardId"), r.required<std::int64_t>("number")};
     }},
    {"task_started",
     [](const Reader& r) -> Kind {
         return Payload::TaskStarted{r.required<PooledText>("taskId"), r.tolerant<PooledText>("title")};
     }},
    {"learned",
     [](const Reader& r) -> Kind {
         return Payload::Learned{r.required<PooledText>("commit"), r.required<std::vector<Lesson>>("files")};
     }},
    {"learned_undone",
     [](const Reader& r) -> Kind {
         return Payload::LearnedUndone{r.required<PooledText>("commit"), r.required<PooledText>("path")};
     }},
    {"reaction",
     [](const Reader& r) -> Kind {
         // A reaction counts as the user's only when the payload says so.
         return Payload::Reaction{
             .messageId = r.required<PooledText>("messageId"),
             .emoji = r.required<PooledText>("emoji"),
             .byUser = r.tolerant<bool>("byUser").value_or(false),
         };
     }},
    {"agent_switched",
     [](const Reader& r) -> Kind { return Payload::AgentSwitched{r.required<PooledText>("to")}; }},
    {"error", [](const Reader& r) -> Kind { return Payload::Error{r.required<PooledText>("message")}; }},
}};

}  // namespace

// Reads each image on its own, so one that does not decode is dropped and the others keep their
// order: of three entries with a bad second one, the first and third remain. A missing or
// malformed list gives an empty vector, never a failure.
std::vector<ImageRef> decodeImages(const Reader& r) {
    std::vector<ImageRef> images;
    if (auto elements = r.tolerant<std::vector<Lenient<ImageRef>>>("images")) {
        for (auto& element : *elements) {
            if (element.value) images.push_back(std::move(*element.value));
        }
    }
    return images;
}

ToolResult ToolResult::read(const Reader& r) {
    // The server marks a structured result it shortened with "_cut": true; anything else is not a cut.
    const std::optional<Reader> structured = r.tolerant<Reader>("structured");
    // Only the text is indispensable: without it the result fails, and with it the
    // tool_call_completed payload that holds it.
    return {
        .text = r.required<PooledText>("text"),
        .isError = r.optional<bool>("isError").value_or(false),
        .images = decodeImages(r),
        .cut = structured && structured->tolerant<bool>("_cut").value_or(false),
    };
}

Payload Payload::read(const Reader& r) {
    // No reader is keyed "unknown", so a payload without a usable type ends as Other with that
    // text.
    const std::string_view type = r.tolerant<std::string_view>("type").value_or("unknown");
    const auto found = std::find_if(kindReaders.begin(), kindReaders.end(),
                                    [&](const auto& entry) { return entry.first == type; });
    if (found != kindReaders.end()) {
        try {
            // Only decoding errors are caught; any other exception passes on to the caller.
            return {found->second(r)};
        } catch (const DecodeError&) {
            // A malformed kind is kept as its type text rather than losing the event.
        }
    }
    // Reached for a type without a reader and for a known one that failed: an "error" payload
    // lacking its message ends here as Other with the type "error".
    return {Other{PooledText::pooled(type)}};
}

// Works only because these four types have no entry in kindReaders and so end as Other. Giving one
// of them a reader would make this answer false for it, unless the check changes too.
bool Payload::isTransient() const {
    const Other* other = as<Other>();
    if (!other) return false;
    const std::string_view t = other->type;
    return t == "delta" || t == "usage_update" || t == "model_request_started" || t == "repo_changed";
}

// The ids and the presence of a payload are required, while a payload of an unknown or malformed
// kind still gives an event.
AgentEvent AgentEvent::read(const Reader& r) {
    return {
        .id = r.required<PooledText>("id"),
        .sessionId = r.required<PooledText>("sessionId"),
        .ts = r.optional<PooledText>("ts"),
        .harness = r.optional<PooledText>("harness"),
        .subagent = r.optional<JSON>("subagent"),
        .payload = r.required<Payload>("payload"),
    };
}

// A missing "olderBefore" stays empty and is not turned into 0, so the two can be told apart.
Snapshot Snapshot::read(const Reader& r) {
    return {
        .events = r.required<std::vector<AgentEvent>>("events"),
        .olderBefore = r.optional<std::int64_t>("olderBefore"),
    };
}

}  // namespace island
