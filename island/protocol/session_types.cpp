/*
 * Converts session records, queue contents and session events between JSON objects and structs.
 * Each `read` takes the members by key from a `Reader`, and nested records go through their own
 * `read`: an outcome holds a session item, which may hold a need. A missing required key makes the
 * whole decode fail, while a missing optional one leaves the member unset. Only `Need` and
 * `SessionItem` also have a `write` here; the others are only read.
 */
#include "island/protocol/session_types.h"

namespace island {

Need Need::read(const Reader& r) {
    return {
        .text = r.required<std::string>("text"),
        .at = r.required<std::string>("at"),
    };
}

void Need::write(Writer& w) const {
    w.field("text", text);
    w.field("at", at);
}

SessionItem SessionItem::read(const Reader& r) {
    // Designated initializers must follow the order in which the struct declares its members, so a
    // new member needs the same place in both. Nine keys are required; the other fifteen may be
    // absent. An absent flag such as "pinned" stays unset, which is distinct from false.
    return {
        .sessionId = r.required<std::string>("sessionId"),
        .harness = r.required<std::string>("harness"),
        .cwd = r.required<std::string>("cwd"),
        .projectPath = r.required<std::string>("projectPath"),
        .title = r.required<std::string>("title"),
        .model = r.required<std::string>("model"),
        .effort = r.optional<std::string>("effort"),
        .permissionMode = r.required<std::string>("permissionMode"),
        .fast = r.optional<bool>("fast"),
        .status = r.required<std::string>("status"),
        .modified = r.required<std::string>("modified"),
        .archived = r.optional<bool>("archived"),
        .branch = r.optional<std::string>("branch"),
        .worktreeName = r.optional<std::string>("worktreeName"),
        .worktreeRemoved = r.optional<bool>("worktreeRemoved"),
        .hidden = r.optional<bool>("hidden"),
        .pinned = r.optional<bool>("pinned"),
        .aside = r.optional<bool>("aside"),
        .parentSessionId = r.optional<std::string>("parentSessionId"),
        .created = r.optional<std::string>("created"),
        .need = r.optional<Need>("need"),
        .adoptedBy = r.optional<std::string>("adoptedBy"),
        .routineRun = r.optional<std::string>("routineRun"),
        .forkFrom = r.optional<std::string>("forkFrom"),
    };
}

// Uses the same keys in the same order as `read`. A key spelled differently in the two would lose
// its value on a round trip, or make reading fail if it is required.
void SessionItem::write(Writer& w) const {
    w.field("sessionId", sessionId);
    w.field("harness", harness);
    w.field("cwd", cwd);
    w.field("projectPath", projectPath);
    w.field("title", title);
    w.field("model", model);
    w.field("effort", effort);
    w.field("permissionMode", permissionMode);
    w.field("fast", fast);
    w.field("status", status);
    w.field("modified", modified);
    w.field("archived", archived);
    w.field("branch", branch);
    w.field("worktreeName", worktreeName);
    w.field("worktreeRemoved", worktreeRemoved);
    w.field("hidden", hidden);
    w.field("pinned", pinned);
    w.field("aside", aside);
    w.field("parentSessionId", parentSessionId);
    w.field("created", created);
    w.field("need", need);
    w.field("adoptedBy", adoptedBy);
    w.field("routineRun", routineRun);
    w.field("forkFrom", forkFrom);
}

Queued Queued::read(const Reader& r) {
    // "attachmentPaths" is required, so a message without attachments has to carry an empty array.
    return {
        .id = r.required<std::string>("id"),
        .text = r.required<std::string>("text"),
        .attachmentPaths = r.required<std::vector<std::string>>("attachmentPaths"),
    };
}

QueueChanged QueueChanged::read(const Reader& r) {
    // The list is required too: a queue that has emptied arrives as an empty array, not as a
    // missing key.
    return {
        .sessionId = r.required<std::string>("sessionId"),
        .queued = r.required<std::vector<Queued>>("queued"),
    };
}

ServingEvent ServingEvent::read(const Reader& r) {
    // As with the queue, a session that serves nothing is told by an empty "ports" array.
    return {
        .sessionId = r.required<std::string>("sessionId"),
        .ports = r.required<std::vector<std::int64_t>>("ports"),
    };
}

StatusEvent StatusEvent::read(const Reader& r) {
    // "modified" may be absent, so whoever applies the event must handle a status that comes
    // without a time.
    return {
        .sessionId = r.required<std::string>("sessionId"),
        .status = r.required<std::string>("status"),
        .modified = r.optional<std::string>("modified"),
    };
}

TitleEvent TitleEvent::read(const Reader& r) {
    return {
        .sessionId = r.required<std::string>("sessionId"),
        .title = r.required<std::string>("title"),
    };
}

DeletedEvent DeletedEvent::read(const Reader& r) {
    return {.sessionId = r.required<std::string>("sessionId")};
}

SendOutcome SendOutcome::read(const Reader& r) {
    // Both keys are optional, so an empty object reads successfully with neither member set, and
    // nothing here stops both from being set. Callers must test each one before use.
    return {
        .snapshot = r.optional<SessionItem>("snapshot"),
        .queued = r.optional<Queued>("queued"),
    };
}

}  // namespace island
