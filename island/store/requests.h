/*
 * Describes commands as plain structs: a caller fills the members, and args() turns them into the
 * JSON arguments at the time of sending. The command's name, time-out and `Reply` belong to the
 * type, so they are known without an instance. The two reply structs at the top each name their
 * keys once, in fields(), and decoding, equality and hashing all work from that list. Where
 * `Reply` is an optional, the caller has to deal with an empty one, as Relay::loadShared() does.
 */
#pragma once

// The commands the Store sends a server: one type per command, naming the command, its time-out, its
// arguments and the type its reply is read as. `Store::call` takes one of these and answers its `Reply`.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/bot_types.h"
#include "island/protocol/fields.h"
#include "island/protocol/json.h"
#include "island/protocol/live_state.h"
#include "island/protocol/pick_types.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"
#include "island/store/index_reply.h"
#include "island/support/clock.h"

namespace island {

// The reply of `work_status`: the branch a server observes in a session's folder.
struct WorkStatus {
    // Both members may be null or absent and then read as empty. A value of the wrong type, such
    // as "3" for `dirty`, fails the whole read.
    std::optional<std::string> branch;
    std::optional<std::int64_t> dirty;

    // A member missing from this list would be neither read nor compared nor hashed, so a new
    // member has to be added here too.
    static constexpr auto fields() {
        return std::tuple{field("branch", &WorkStatus::branch), field("dirty", &WorkStatus::dirty)};
    }
    friend bool operator==(const WorkStatus& a, const WorkStatus& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const WorkStatus& w) { return fieldsHash(w); }
    static WorkStatus read(const Reader& r) { return readFields<WorkStatus>(r); }
};

// The reply of `worktree_disposition`.
struct WorktreeDisposition {
    // These defaults serve values made in code only. Since no member is optional, a reply that
    // lacks `unpushedCommits` fails to read instead of passing for 0, which would look like a
    // worktree with nothing to lose.
    bool exists = false;
    std::int64_t changedFiles = 0;
    std::int64_t unpushedCommits = 0;

    static constexpr auto fields() {
        using W = WorktreeDisposition;
        return std::tuple{field("exists", &W::exists), field("changedFiles", &W::changedFiles),
                          field("unpushedCommits", &W::unpushedCommits)};
    }
    friend bool operator==(const WorktreeDisposition& a, const WorktreeDisposition& b) {
        return fieldsEqual(a, b);
    }
    friend std::size_t hashValue(const WorktreeDisposition& w) { return fieldsHash(w); }
    static WorktreeDisposition read(const Reader& r) { return readFields<WorktreeDisposition>(r); }
};

namespace request {

// Used by each request here except MergePr, which waits 120 s.
constexpr Duration usualTimeout = std::chrono::seconds(60);

// The agent settings a message is sent with, as `send_msg` and `switch_agent` take them.
struct Agent {
    std::string harness;
    std::string model;
    std::optional<std::string> effort;  // sent as null when absent
    bool fast = false;
    std::string permissionMode;

    // Writes its five keys into arguments the caller has begun, at the top level and not as a
    // nested object. A key of the same name that is already there is overwritten.
    void into(JSON::Object& args) const {
        args["harness"] = harness;
        args["model"] = model;
        // Both arms are made JSON so that the conditional has one type; the key is sent either
        // way.
        args["effort"] = effort ? JSON(*effort) : JSON(nullptr);
        args["fast"] = fast;
        args["permissionMode"] = permissionMode;
    }
};

struct ListSessionIndexItems {
    static constexpr auto cmd = "list_session_index_items";
    static constexpr Duration timeout = usualTimeout;
    // The reply frame as it came: it is read against the sessions the index holds (`compareIndex`).
    using Reply = QByteArray;
    JSON::Object args() const { return {{"archived", false}}; }
};

struct ListProjects {
    static constexpr auto cmd = "list_projects";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<std::vector<Project>>;
    JSON::Object args() const { return {}; }
};

struct ListBots {
    static constexpr auto cmd = "list_bots";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<std::vector<Bot>>;
    JSON::Object args() const { return {}; }
};

struct BotPreviews {
    static constexpr auto cmd = "bot_previews";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<std::map<std::string, BotPreview>>;
    std::vector<std::string> sessionIds;
    // Each id becomes a JSON string; with no ids the key is still sent, with an empty array.
    JSON::Object args() const { return {{"sessionIds", JSON::Array(sessionIds.begin(), sessionIds.end())}}; }
};

// One call covers one project folder. The reply is a flat list in which a branch may occur several
// times; pickMark() chooses among those.
struct PrMarks {
    static constexpr auto cmd = "pr_marks";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<std::vector<PrMark>>;
    std::string cwd;
    JSON::Object args() const { return {{"cwd", cwd}}; }
};

struct ShareMachines {
    static constexpr auto cmd = "share_machines";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<Sharing>;
    JSON::Object args() const { return {}; }
};

// A session's index entry: `get_session_by_id` with no turns.
struct SessionEntry {
    // The same command as NewestTurns, read as another type: with `turns` at 0 the caller wants
    // the entry's fields and not the transcript.
    static constexpr auto cmd = "get_session_by_id";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<SessionItem>;
    std::string sessionId;
    JSON::Object args() const { return {{"sessionId", sessionId}, {"turns", 0}}; }
};

// The newest turns of a session's transcript. `form` holds the keys that pick the transcript's form
// ("lite" off the home server, "bot" for a bot chat).
struct NewestTurns {
    static constexpr auto cmd = "get_session_by_id";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<Snapshot>;
    std::string sessionId;
    int turns = 0;
    JSON::Object form;
    JSON::Object args() const {
        JSON::Object args{{"sessionId", sessionId}, {"turns", turns}};
        // Applied last, so a key in `form` would replace `sessionId` or `turns` if it had the same
        // name. With "lite" in `form`, three arguments are sent; with an empty `form`, two.
        for (const auto& [key, value] : form) args[key] = value;
        return args;
    }
};

// The turns before `before`.
struct OlderTurns {
    // `Reply` is a plain Snapshot here, whereas NewestTurns allows an empty one: this request has
    // no value for "no such page".
    static constexpr auto cmd = "get_session_page";
    static constexpr Duration timeout = usualTimeout;
    using Reply = Snapshot;
    std::string sessionId;
    std::int64_t before = 0;
    int turns = 0;
    JSON::Object form;
    JSON::Object args() const {
        JSON::Object args{{"sessionId", sessionId}, {"before", before}, {"turns", turns}};
        for (const auto& [key, value] : form) args[key] = value;
        return args;
    }
};

// Serves both a new session and a further message in an existing one; `isNewSession` tells them
// apart and is false unless set.
struct SendMessage {
    static constexpr auto cmd = "send_msg";
    static constexpr Duration timeout = usualTimeout;
    using Reply = SendOutcome;
    std::string sessionId;
    std::string prompt;
    std::vector<std::string> attachmentPaths;
    std::string cwd;
    bool isNewSession = false;
    // A new session works in a worktree of its project.
    bool useWorktree = false;
    // Has no useful default: the caller must fill it before args() is called.
    JSON sentAt;  // the time of sending, as the machine writes it
    Agent agent;
    JSON::Object args() const {
        // `branch`, `worktreeName` and `baseRef` go out as null whatever the caller sets, so
        // `useWorktree` is the only say a caller has about the worktree.
        JSON::Object args{{"sessionId", sessionId},
                          {"prompt", prompt},
                          {"attachmentPaths", JSON::Array(attachmentPaths.begin(), attachmentPaths.end())},
                          {"cwd", cwd},
                          {"branch", nullptr},
                          {"useWorktree", useWorktree},
                          {"worktreeName", nullptr},
                          {"baseRef", nullptr},
                          {"isNewSession", isNewSession},
                          {"device", "island"},
                          {"sentAt", sentAt}};
        agent.into(args);
        return args;
    }
};

// Takes the same agent keys as SendMessage, through Agent::into(), so a setting added there
// reaches both commands.
struct SwitchAgent {
    static constexpr auto cmd = "switch_agent";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string sessionId;
    Agent agent;
    JSON::Object args() const {
        JSON::Object args{{"sessionId", sessionId}};
        agent.into(args);
        return args;
    }
};

// `requestId` ties the answer to one particular request of the session, so the session's id alone
// is not enough.
struct RespondPermission {
    static constexpr auto cmd = "respond_permission";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string sessionId;
    std::string requestId;
    std::string optionId;
    JSON::Object args() const {
        return {{"sessionId", sessionId}, {"requestId", requestId}, {"optionId", optionId}};
    }
};

struct AnswerQuestions {
    static constexpr auto cmd = "answer_questions";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string sessionId;
    std::string requestId;
    std::map<std::string, std::string> answers;
    JSON::Object args() const {
        JSON::Object texts;
        // The map's keys are unique, so emplace() drops no answer. An entry "Which branch?" with
        // "main" becomes {"Which branch?":"main"} under `answers`.
        for (const auto& [question, text] : answers) texts.emplace(question, text);
        return {{"sessionId", sessionId}, {"requestId", requestId}, {"answers", std::move(texts)}};
    }
};

struct MergePr {
    static constexpr auto cmd = "merge_pr";
    // Twice the usual time; a caller that waits on a merge has to allow for it.
    static constexpr Duration timeout = std::chrono::seconds(120);
    using Reply = JSON;
    std::string cwd;
    std::int64_t number = 0;
    std::string method;
    std::string settle;  // the task's session id: the server may settle it itself
    JSON::Object args() const {
        return {{"cwd", cwd}, {"number", number}, {"method", method}, {"settle", settle}};
    }
};

// Asks by folder and not by session id, unlike the worktree requests below.
struct WorkStatusOf {
    static constexpr auto cmd = "work_status";
    static constexpr Duration timeout = usualTimeout;
    using Reply = WorkStatus;
    std::string cwd;
    JSON::Object args() const { return {{"cwd", cwd}}; }
};

struct SetSessionFlags {
    static constexpr auto cmd = "set_session_flags";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string sessionId;
    // False takes a session out of the archive, so a caller that means to archive must set it.
    bool archived = false;
    JSON::Object args() const { return {{"sessionId", sessionId}, {"archived", archived}}; }
};

// An empty reply is not the same as one whose `exists` is false, and it gives no counts to decide
// a removal on.
struct WorktreeDispositionOf {
    static constexpr auto cmd = "worktree_disposition";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<WorktreeDisposition>;
    std::string sessionId;
    JSON::Object args() const { return {{"sessionId", sessionId}}; }
};

// Carries nothing about changed files or unpushed commits, so a caller that must not lose work has
// to ask with WorktreeDispositionOf first: 2 changed files and 0 unpushed commits already mean
// something would be lost.
struct RemoveSessionWorktree {
    static constexpr auto cmd = "remove_session_worktree";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string sessionId;
    JSON::Object args() const { return {{"sessionId", sessionId}}; }
};

}  // namespace request

}  // namespace island
