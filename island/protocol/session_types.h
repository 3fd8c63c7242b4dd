#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "island/protocol/fields.h"
#include "island/protocol/hashing.h"
#include "island/protocol/optional_box.h"
#include "island/protocol/reader.h"
#include "island/protocol/shared_text.h"
#include "island/protocol/stamp.h"
#include "island/protocol/writer.h"

namespace island {

// Whether an id can name one session apart from every other. Half a surrogate pair in a message reads as
// U+FFFD, so ids that differed only there would read alike and two sessions would become one entry: an id
// holding U+FFFD names none.
inline bool usableSessionId(std::string_view id) {
    return id.find("\xEF\xBF\xBD") == std::string_view::npos;
}

// Why a session waits for the user, and since when.
struct Need {
    std::string text;
    std::string at;

    static constexpr auto fields() { return std::tuple{field("text", &Need::text), field("at", &Need::at)}; }
    friend bool operator==(const Need& a, const Need& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Need& n) { return fieldsHash(n); }
    static Need read(const Reader& r) { return readFields<Need>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// One session (a "task") of one server, as the session index lists it. A server may list tens of thousands,
// so fields that are seldom set are kept out of line (`OptionalBox`): an absent one costs a pointer; the
// folders, which many sessions share, are shared texts that an index reply reads once per folder; and the
// times are instants, not their texts.
struct SessionItem {
    std::string sessionId;
    std::string harness;
    SharedText cwd;
    SharedText projectPath;
    std::string title;
    std::string model;
    OptionalBox<std::string> effort;
    std::string permissionMode;
    std::optional<bool> fast;
    std::string status;  // "in_progress" while a turn runs, "completed", ...
    Stamp modified;
    std::optional<bool> archived;
    std::optional<std::string> branch;
    std::optional<std::string> worktreeName;
    std::optional<bool> worktreeRemoved;
    std::optional<bool> hidden;
    std::optional<bool> pinned;
    std::optional<bool> aside;
    OptionalBox<std::string> parentSessionId;
    std::optional<Stamp> created;
    OptionalBox<Need> need;
    OptionalBox<std::string> adoptedBy;
    OptionalBox<std::string> routineRun;
    OptionalBox<std::string> forkFrom;

    static constexpr auto fields() {
        using S = SessionItem;
        return std::tuple{
            field("sessionId", &S::sessionId),
            field("harness", &S::harness),
            field("cwd", &S::cwd),
            field("projectPath", &S::projectPath),
            field("title", &S::title),
            field("model", &S::model),
            field("effort", &S::effort),
            field("permissionMode", &S::permissionMode),
            field("fast", &S::fast),
            field("status", &S::status),
            field("modified", &S::modified),
            field("archived", &S::archived),
            field("branch", &S::branch),
            field("worktreeName", &S::worktreeName),
            field("worktreeRemoved", &S::worktreeRemoved),
            field("hidden", &S::hidden),
            field("pinned", &S::pinned),
            field("aside", &S::aside),
            field("parentSessionId", &S::parentSessionId),
            field("created", &S::created),
            field("need", &S::need),
            field("adoptedBy", &S::adoptedBy),
            field("routineRun", &S::routineRun),
            field("forkFrom", &S::forkFrom),
        };
    }
    friend bool operator==(const SessionItem& a, const SessionItem& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const SessionItem& s) { return fieldsHash(s); }
    static SessionItem read(const Reader& r) { return readFields<SessionItem>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// One message waiting behind a running turn.
struct Queued {
    std::string id;
    std::string text;
    std::vector<std::string> attachmentPaths;

    static constexpr auto fields() {
        return std::tuple{field("id", &Queued::id), field("text", &Queued::text),
                          field("attachmentPaths", &Queued::attachmentPaths)};
    }
    friend bool operator==(const Queued& a, const Queued& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Queued& q) { return fieldsHash(q); }
    static Queued read(const Reader& r) { return readFields<Queued>(r); }
};

// Payload of `queue_changed`: one session's queue as it now stands.
struct QueueChanged {
    std::string sessionId;
    std::vector<Queued> queued;

    static constexpr auto fields() {
        return std::tuple{field("sessionId", &QueueChanged::sessionId),
                          field("queued", &QueueChanged::queued)};
    }
    friend bool operator==(const QueueChanged& a, const QueueChanged& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const QueueChanged& q) { return fieldsHash(q); }
    static QueueChanged read(const Reader& r) { return readFields<QueueChanged>(r); }
};

// Payload of `session_serving`: the ports a session serves.
struct ServingEvent {
    std::string sessionId;
    std::vector<std::int64_t> ports;

    static constexpr auto fields() {
        return std::tuple{field("sessionId", &ServingEvent::sessionId), field("ports", &ServingEvent::ports)};
    }
    friend bool operator==(const ServingEvent& a, const ServingEvent& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const ServingEvent& s) { return fieldsHash(s); }
    static ServingEvent read(const Reader& r) { return readFields<ServingEvent>(r); }
};

// Payload of `session_status`.
struct StatusEvent {
    std::string sessionId;
    std::string status;
    std::optional<Stamp> modified;

    static constexpr auto fields() {
        return std::tuple{field("sessionId", &StatusEvent::sessionId), field("status", &StatusEvent::status),
                          field("modified", &StatusEvent::modified)};
    }
    friend bool operator==(const StatusEvent& a, const StatusEvent& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const StatusEvent& s) { return fieldsHash(s); }
    static StatusEvent read(const Reader& r) { return readFields<StatusEvent>(r); }
};

// Payload of `session_title`.
struct TitleEvent {
    std::string sessionId;
    std::string title;

    static constexpr auto fields() {
        return std::tuple{field("sessionId", &TitleEvent::sessionId), field("title", &TitleEvent::title)};
    }
    friend bool operator==(const TitleEvent& a, const TitleEvent& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const TitleEvent& t) { return fieldsHash(t); }
    static TitleEvent read(const Reader& r) { return readFields<TitleEvent>(r); }
};

// Payload of `session_deleted`.
struct DeletedEvent {
    std::string sessionId;

    static constexpr auto fields() { return std::tuple{field("sessionId", &DeletedEvent::sessionId)}; }
    friend bool operator==(const DeletedEvent& a, const DeletedEvent& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const DeletedEvent& d) { return fieldsHash(d); }
    static DeletedEvent read(const Reader& r) { return readFields<DeletedEvent>(r); }
};

// Reply of `send_msg`. `snapshot` is the session's index entry, not a transcript page; `queued` is set
// when the message waits behind a running turn instead of being sent.
struct SendOutcome {
    std::optional<SessionItem> snapshot;
    std::optional<Queued> queued;

    static constexpr auto fields() {
        return std::tuple{field("snapshot", &SendOutcome::snapshot), field("queued", &SendOutcome::queued)};
    }
    friend bool operator==(const SendOutcome& a, const SendOutcome& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const SendOutcome& s) { return fieldsHash(s); }
    static SendOutcome read(const Reader& r) { return readFields<SendOutcome>(r); }
};

}  // namespace island
