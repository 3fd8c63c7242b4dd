#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "island/protocol/ask_types.h"
#include "island/protocol/fields.h"
#include "island/protocol/hashing.h"
#include "island/protocol/json.h"
#include "island/protocol/pooled_text.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/reader.h"

namespace island {

// An image held by a server or found on the web; any of the three may be missing.
struct ImageRef {
    std::optional<PooledText> path;
    std::optional<PooledText> url;
    std::optional<PooledText> mimeType;

    static constexpr auto fields() {
        return std::tuple{field("path", &ImageRef::path), field("url", &ImageRef::url),
                          field("mimeType", &ImageRef::mimeType)};
    }
    friend bool operator==(const ImageRef& a, const ImageRef& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const ImageRef& i) { return fieldsHash(i); }
    static ImageRef read(const Reader& r) { return readFields<ImageRef>(r); }
};

// The result of one tool call. `cut` tells that the server shortened the structured result.
struct ToolResult {
    PooledText text;
    bool isError = false;
    std::vector<ImageRef> images;
    bool cut = false;

    bool operator==(const ToolResult&) const = default;
    friend std::size_t hashValue(const ToolResult& t) { return hashOf(t.text, t.isError, t.images, t.cut); }
    static ToolResult read(const Reader& r);
};

// One file of what an agent learned.
struct Lesson {
    PooledText path;
    PooledText kind;
    PooledText change;
    PooledText summary;

    static constexpr auto fields() {
        return std::tuple{field("path", &Lesson::path), field("kind", &Lesson::kind),
                          field("change", &Lesson::change), field("summary", &Lesson::summary)};
    }
    friend bool operator==(const Lesson& a, const Lesson& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Lesson& l) { return fieldsHash(l); }
    static Lesson read(const Reader& r) { return readFields<Lesson>(r); }
};

// One running background task of a session.
struct BackgroundTask {
    PooledText taskId;
    std::optional<PooledText> taskType;
    std::optional<PooledText> description;

    static constexpr auto fields() {
        return std::tuple{field("taskId", &BackgroundTask::taskId),
                          field("taskType", &BackgroundTask::taskType),
                          field("description", &BackgroundTask::description)};
    }
    friend bool operator==(const BackgroundTask& a, const BackgroundTask& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const BackgroundTask& b) { return fieldsHash(b); }
    static BackgroundTask read(const Reader& r) { return readFields<BackgroundTask>(r); }
};

// What an agent event carries: one kind chosen by the payload's "type". Kinds that carry one record
// (a permission request, questions, a merge or issue card) hold that record itself.
struct Payload {
    struct TurnCompleted {
        bool failed = false;
        std::optional<PooledText> finalText;
        bool operator==(const TurnCompleted&) const = default;
    };
    struct UserMessage {
        PooledText text;
        std::optional<PooledText> fromTitle;
        std::optional<PooledText> fromId;
        bool queued = false;
        std::vector<ImageRef> images;
        bool kickoff = false;
        std::optional<PooledText> fromBot;
        bool operator==(const UserMessage&) const = default;
    };
    struct AssistantText {
        PooledText text;  // megabytes at times: the turns and views that show it share it
        bool operator==(const AssistantText&) const = default;
    };
    struct ToolStarted {
        PooledText callId;
        PooledText name;
        PooledText toolType;
        JSON input;
        std::optional<PooledText> title;
        bool operator==(const ToolStarted&) const = default;
    };
    struct ToolCompleted {
        PooledText callId;
        ToolResult result;
        bool operator==(const ToolCompleted&) const = default;
    };
    struct PermissionDecided {
        PooledText requestId;
        bool operator==(const PermissionDecided&) const = default;
    };
    struct BackgroundTasks {
        std::vector<BackgroundTask> tasks;
        bool operator==(const BackgroundTasks&) const = default;
    };
    struct SubagentStarted {
        PooledText agentId;
        std::optional<PooledText> label;
        std::optional<PooledText> description;
        bool operator==(const SubagentStarted&) const = default;
    };
    struct SubagentProgress {
        PooledText agentId;
        std::optional<PooledText> description;
        bool operator==(const SubagentProgress&) const = default;
    };
    struct SubagentCompleted {
        PooledText agentId;
        bool operator==(const SubagentCompleted&) const = default;
    };
    struct IssueApproved {
        PooledText cardId;
        std::int64_t number = 0;
        bool operator==(const IssueApproved&) const = default;
    };
    struct TaskStarted {
        PooledText taskId;
        std::optional<PooledText> title;
        bool operator==(const TaskStarted&) const = default;
    };
    struct Learned {
        PooledText commit;
        std::vector<Lesson> files;
        bool operator==(const Learned&) const = default;
    };
    struct LearnedUndone {
        PooledText commit;
        PooledText path;
        bool operator==(const LearnedUndone&) const = default;
    };
    struct Reaction {
        PooledText messageId;
        PooledText emoji;
        bool byUser = false;
        bool operator==(const Reaction&) const = default;
    };
    struct AgentSwitched {
        PooledText to;
        bool operator==(const AgentSwitched&) const = default;
    };
    struct Error {
        PooledText message;
        bool operator==(const Error&) const = default;
    };
    // An unknown kind, or a known one whose keys did not read; `type` is the payload's type text.
    struct Other {
        PooledText type;
        bool operator==(const Other&) const = default;
    };

    // In the order of the kinds; the index of a kind is stable.
    using Kind =
        std::variant<TurnCompleted, UserMessage, AssistantText, ToolStarted, ToolCompleted, PermissionRequest,
                     QuestionsRequest, PermissionDecided, BackgroundTasks, SubagentStarted, SubagentProgress,
                     SubagentCompleted, MergeCard, IssueCard, IssueApproved, TaskStarted, Learned,
                     LearnedUndone, Reaction, AgentSwitched, Error, Other>;

    Kind kind = Other{"unknown"};

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&kind);
    }

    // Streaming noise the store drops instead of keeping: text deltas, usage, model requests, repo
    // changes.
    bool isTransient() const;

    // Never fails for what the object holds: an unknown kind, or a known one whose keys do not read,
    // becomes `Other` with the type text ("unknown" when "type" is missing or not text).
    static Payload read(const Reader& r);

    bool operator==(const Payload&) const = default;
};

// The images under "images" of a payload or tool result. Never fails: a missing or malformed list gives
// none, and elements that do not read as an image are left out.
std::vector<ImageRef> decodeImages(const Reader& r);

// One event of one session's transcript.
struct AgentEvent {
    PooledText id;
    PooledText sessionId;
    std::optional<PooledText> ts;
    std::optional<PooledText> harness;
    std::optional<JSON> subagent;
    Payload payload;

    bool operator==(const AgentEvent&) const = default;
    static AgentEvent read(const Reader& r);
};

// A page of a session's transcript, oldest event first.
struct Snapshot {
    std::vector<AgentEvent> events;
    std::optional<std::int64_t> olderBefore;

    bool operator==(const Snapshot&) const = default;
    static Snapshot read(const Reader& r);
};

}  // namespace island
