#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {

// Why a session waits for the user, and since when.
struct Need {
    std::string text;
    std::string at;

    bool operator==(const Need&) const = default;
    friend std::size_t hashValue(const Need& n) { return hashOf(n.text, n.at); }
    static Need read(const Reader& r);
    void write(Writer& w) const;
};

// One session (a "task") of one server, as the session index lists it.
struct SessionItem {
    std::string sessionId;
    std::string harness;
    std::string cwd;
    std::string projectPath;
    std::string title;
    std::string model;
    std::optional<std::string> effort;
    std::string permissionMode;
    std::optional<bool> fast;
    std::string status;    // "in_progress" while a turn runs, "completed", ...
    std::string modified;  // ISO 8601
    std::optional<bool> archived;
    std::optional<std::string> branch;
    std::optional<std::string> worktreeName;
    std::optional<bool> worktreeRemoved;
    std::optional<bool> hidden;
    std::optional<bool> pinned;
    std::optional<bool> aside;
    std::optional<std::string> parentSessionId;
    std::optional<std::string> created;
    std::optional<Need> need;
    std::optional<std::string> adoptedBy;
    std::optional<std::string> routineRun;
    std::optional<std::string> forkFrom;

    bool operator==(const SessionItem&) const = default;
    friend std::size_t hashValue(const SessionItem& s) {
        return hashOf(s.sessionId, s.harness, s.cwd, s.projectPath, s.title, s.model, s.effort,
                      s.permissionMode, s.fast, s.status, s.modified, s.archived, s.branch, s.worktreeName,
                      s.worktreeRemoved, s.hidden, s.pinned, s.aside, s.parentSessionId, s.created, s.need,
                      s.adoptedBy, s.routineRun, s.forkFrom);
    }
    static SessionItem read(const Reader& r);
    void write(Writer& w) const;
};

// One message waiting behind a running turn.
struct Queued {
    std::string id;
    std::string text;
    std::vector<std::string> attachmentPaths;

    bool operator==(const Queued&) const = default;
    friend std::size_t hashValue(const Queued& q) { return hashOf(q.id, q.text, q.attachmentPaths); }
    static Queued read(const Reader& r);
};

// Payload of `queue_changed`: one session's queue as it now stands.
struct QueueChanged {
    std::string sessionId;
    std::vector<Queued> queued;

    bool operator==(const QueueChanged&) const = default;
    friend std::size_t hashValue(const QueueChanged& q) { return hashOf(q.sessionId, q.queued); }
    static QueueChanged read(const Reader& r);
};

// Payload of `session_serving`: the ports a session serves.
struct ServingEvent {
    std::string sessionId;
    std::vector<std::int64_t> ports;

    bool operator==(const ServingEvent&) const = default;
    friend std::size_t hashValue(const ServingEvent& s) { return hashOf(s.sessionId, s.ports); }
    static ServingEvent read(const Reader& r);
};

// Payload of `session_status`.
struct StatusEvent {
    std::string sessionId;
    std::string status;
    std::optional<std::string> modified;

    bool operator==(const StatusEvent&) const = default;
    friend std::size_t hashValue(const StatusEvent& s) { return hashOf(s.sessionId, s.status, s.modified); }
    static StatusEvent read(const Reader& r);
};

// Payload of `session_title`.
struct TitleEvent {
    std::string sessionId;
    std::string title;

    bool operator==(const TitleEvent&) const = default;
    friend std::size_t hashValue(const TitleEvent& t) { return hashOf(t.sessionId, t.title); }
    static TitleEvent read(const Reader& r);
};

// Payload of `session_deleted`.
struct DeletedEvent {
    std::string sessionId;

    bool operator==(const DeletedEvent&) const = default;
    friend std::size_t hashValue(const DeletedEvent& d) { return hashOf(d.sessionId); }
    static DeletedEvent read(const Reader& r);
};

// Reply of `send_msg`. `snapshot` is the session's index entry, not a transcript page; `queued` is set
// when the message waits behind a running turn instead of being sent.
struct SendOutcome {
    std::optional<SessionItem> snapshot;
    std::optional<Queued> queued;

    bool operator==(const SendOutcome&) const = default;
    friend std::size_t hashValue(const SendOutcome& s) { return hashOf(s.snapshot, s.queued); }
    static SendOutcome read(const Reader& r);
};

}  // namespace island
