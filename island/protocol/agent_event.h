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
#include "island/protocol/pull_request_types.h"
#include "island/protocol/reader.h"
#include "island/protocol/shared_text.h"

namespace island {

// An image held by a server or found on the web; any of the three may be missing.
struct ImageRef {
    std::optional<std::string> path;
    std::optional<std::string> url;
    std::optional<std::string> mimeType;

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
    std::string text;
    bool isError = false;
    std::vector<ImageRef> images;
    bool cut = false;

    bool operator==(const ToolResult&) const = default;
    friend std::size_t hashValue(const ToolResult& t) { return hashOf(t.text, t.isError, t.images, t.cut); }
    static ToolResult read(const Reader& r);
};

// One file of what an agent learned.
struct Lesson {
    std::string path;
    std::string kind;
    std::string change;
    std::string summary;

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
    std::string taskId;
    std::optional<std::string> taskType;
    std::optional<std::string> description;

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
        std::optional<std::string> finalText;
        bool operator==(const TurnCompleted&) const = default;
    };
    struct UserMessage {
        std::string text;
        std::optional<std::string> fromTitle;
        std::optional<std::string> fromId;
        bool queued = false;
        std::vector<ImageRef> images;
        bool kickoff = false;
        std::optional<std::string> fromBot;
        bool operator==(const UserMessage&) const = default;
    };
    struct AssistantText {
        SharedText text;  // megabytes at times: the turns and views that show it share it
        bool operator==(const AssistantText&) const = default;
    };
    struct ToolStarted {
        std::string callId;
        std::string name;
        std::string toolType;
        JSON input;
        std::optional<std::string> title;
        bool operator==(const ToolStarted&) const = default;
    };
    struct ToolCompleted {
        std::string callId;
        ToolResult result;
        bool operator==(const ToolCompleted&) const = default;
    };
    struct PermissionDecided {
        std::string requestId;
        bool operator==(const PermissionDecided&) const = default;
    };
    struct BackgroundTasks {
        std::vector<BackgroundTask> tasks;
        bool operator==(const BackgroundTasks&) const = default;
    };
    struct SubagentStarted {
        std::string agentId;
        std::optional<std::string> label;
        std::optional<std::string> description;
        bool operator==(const SubagentStarted&) const = default;
    };
    struct SubagentProgress {
        std::string agentId;
        std::optional<std::string> description;
        bool operator==(const SubagentProgress&) const = default;
    };
    struct SubagentCompleted {
        std::string agentId;
        bool operator==(const SubagentCompleted&) const = default;
    };
    struct IssueApproved {
        std::string cardId;
        std::int64_t number = 0;
        bool operator==(const IssueApproved&) const = default;
    };
    struct TaskStarted {
        std::string taskId;
        std::optional<std::string> title;
        bool operator==(const TaskStarted&) const = default;
    };
    struct Learned {
        std::string commit;
        std::vector<Lesson> files;
        bool operator==(const Learned&) const = default;
    };
    struct LearnedUndone {
        std::string commit;
        std::string path;
        bool operator==(const LearnedUndone&) const = default;
    };
    struct Reaction {
        std::string messageId;
        std::string emoji;
        bool byUser = false;
        bool operator==(const Reaction&) const = default;
    };
    struct AgentSwitched {
        std::string to;
        bool operator==(const AgentSwitched&) const = default;
    };
    struct Error {
        std::string message;
        bool operator==(const Error&) const = default;
    };
    // An unknown kind, or a known one whose keys did not read; `type` is the payload's type text.
    struct Other {
        std::string type;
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
    std::string id;
    std::string sessionId;
    std::optional<std::string> ts;
    std::optional<std::string> harness;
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
