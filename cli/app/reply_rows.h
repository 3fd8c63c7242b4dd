/*
 * Plain aggregates that carry one row of a reply between JSON, typed members and debug text
 * without any conversion code of their own. A decoder starts from an empty row and walks the tuple
 * from `fields()`, so the tuple's order is also the order of the array form, of the written keys
 * and of the debug text. The `Absent` argument of an entry governs reading and the `Written`
 * argument governs writing; the two are independent. The rows share no state, and only BotSummary
 * holds another record.
 */
#pragma once

// The records that the desktop app's replies list. Each declares its fields once; reading (object or
// array form), writing (for --json) and debug text all follow that table. Wire keys are camelCase.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/support/json_record.h"

namespace cli {

struct SessionSummary {
    std::string session_id{};
    std::string title{};
    std::string cwd{};
    std::string project_path{};
    std::optional<std::string> branch{};
    std::optional<std::string> worktree_name{};  // none when it runs in the project folder itself
    // Free text here, so a status that this tool doesn't know is kept as it came and causes no
    // error.
    std::string status{};
    std::string modified{};
    std::optional<std::string> parent_session_id{};
    // A missing key reads as false, but an explicit null is refused with "expected a boolean",
    // because the member isn't optional.
    bool hidden = false;
    // A null and a missing key both read as none, and none is written by dropping the key, so
    // `"machine":null` doesn't survive a round trip.
    std::optional<std::string> machine{};
    bool held = false;  // the change waits until the session's machine is reachable

    // Opens the debug text, as in `LinkedOrg { name: ... }`. It is a literal, so it has to be
    // changed by hand when the type is renamed.
    static constexpr std::string_view record_name = "SessionSummary";
    // Completes the decoder's messages, for example "invalid length 4, expected struct
    // SessionSummary with 12 elements". The tests compare those messages word for word.
    static constexpr std::string_view record_expecting = "struct SessionSummary";
    // Where an entry has two names, the first is the JSON key and the second the name in the debug
    // text; one name serves for both when they agree. The entries hold member pointers, not
    // values, so the table needs no row to exist.
    static constexpr auto fields() {
        using S = SessionSummary;
        // The array form takes 8 to 12 elements, because only the last four entries may be cut
        // off. `branch` and `worktreeName` may be missing from an object, but an array must hold
        // something in their places, null if need be, since required entries follow them. A new
        // entry belongs at the end with an `Absent` argument, or shorter arrays stop being
        // readable.
        return std::tuple{
            field("sessionId", "session_id", &S::session_id),
            field("title", &S::title),
            field("cwd", &S::cwd),
            field("projectPath", "project_path", &S::project_path),
            field("branch", &S::branch, Absent::none_in_object),
            field("worktreeName", "worktree_name", &S::worktree_name, Absent::none_in_object),
            field("status", &S::status),
            field("modified", &S::modified),
            field("parentSessionId", "parent_session_id", &S::parent_session_id, Absent::none),
            field("hidden", &S::hidden, Absent::none),
            field("machine", &S::machine, Absent::none, Written::omitted_when_empty),
            field("held", &S::held, Absent::none, Written::omitted_when_empty),
        };
    }
    // Compares member by member, so a row read from an object equals one read from an array when
    // the values agree.
    bool operator==(const SessionSummary&) const = default;
};

struct ServerSummary {
    std::string id{};
    std::string name{};
    std::string address{};
    std::string status{};
    // None is still written, as `"error":null`, whereas an empty `unfinished` takes its key away
    // with it.
    std::optional<std::string> error{};
    std::vector<std::string> unfinished{};  // titles of its tasks that still looked unfinished

    static constexpr std::string_view record_name = "ServerSummary";
    static constexpr std::string_view record_expecting = "struct ServerSummary";
    static constexpr auto fields() {
        using S = ServerSummary;
        // Four entries are required, so the array form takes 4 to 6 elements.
        return std::tuple{
            field("id", &S::id),
            field("name", &S::name),
            field("address", &S::address),
            field("status", &S::status),
            field("error", &S::error, Absent::none),
            field("unfinished", &S::unfinished, Absent::none, Written::omitted_when_empty),
        };
    }
    bool operator==(const ServerSummary&) const = default;
};

struct DraftSummary {
    std::string id{};
    std::string prompt{};
    std::string project_path{};
    std::string harness{};
    std::string model{};
    std::optional<std::string> effort{};
    // The false here is only the starting value: the key is required, and a draft without it fails
    // with "missing field `useWorktree`".
    bool use_worktree = false;
    std::string created{};

    static constexpr std::string_view record_name = "DraftSummary";
    static constexpr std::string_view record_expecting = "struct DraftSummary";
    static constexpr auto fields() {
        using S = DraftSummary;
        // An object may leave out `effort`, but an array can't, since two required entries come
        // after it. All eight elements must be there, with null in the sixth place when there is
        // no effort.
        return std::tuple{
            field("id", &S::id),
            field("prompt", &S::prompt),
            field("projectPath", "project_path", &S::project_path),
            field("harness", &S::harness),
            field("model", &S::model),
            field("effort", &S::effort, Absent::none),
            field("useWorktree", "use_worktree", &S::use_worktree),
            field("created", &S::created),
        };
    }
    bool operator==(const DraftSummary&) const = default;
};

struct IssueLink {
    std::string identifier{};
    std::string title{};
    std::string url{};

    static constexpr std::string_view record_name = "IssueLink";
    static constexpr std::string_view record_expecting = "struct IssueLink";
    static constexpr auto fields() {
        // No entry has an `Absent` argument, so all three are required in both forms; `["i","t"]`
        // is refused for its length of 2.
        return std::tuple{
            field("identifier", &IssueLink::identifier),
            field("title", &IssueLink::title),
            field("url", &IssueLink::url),
        };
    }
    bool operator==(const IssueLink&) const = default;
};

struct SharedPort {
    // The type sets the accepted range of 0 to 65535. Values such as 70000, -1 and 8080.0 are
    // refused instead of being wrapped or rounded.
    std::uint16_t port = 0;
    std::string url{};
    // Not optional, so a missing key leaves it empty while an explicit null is an error. An empty
    // one is written as `"sessionId":""`, not dropped.
    std::string session_id{};

    static constexpr std::string_view record_name = "SharedPort";
    static constexpr std::string_view record_expecting = "struct SharedPort";
    static constexpr auto fields() {
        return std::tuple{
            field("port", &SharedPort::port),
            field("url", &SharedPort::url),
            field("sessionId", "session_id", &SharedPort::session_id, Absent::none),
        };
    }
    bool operator==(const SharedPort&) const = default;
};

struct LinkedOrg {
    std::string name{};
    std::string slug{};
    std::string site{};

    static constexpr std::string_view record_name = "LinkedOrg";
    static constexpr std::string_view record_expecting = "struct LinkedOrg";
    static constexpr auto fields() {
        // Exactly three elements in array form; even an empty array is an error and not an empty
        // row.
        return std::tuple{
            field("name", &LinkedOrg::name),
            field("slug", &LinkedOrg::slug),
            field("site", &LinkedOrg::site),
        };
    }
    bool operator==(const LinkedOrg&) const = default;
};

struct AssistantSummary {
    std::string id{};
    std::string name{};
    std::string access{};
    std::string created{};
    // Required and without a none state, unlike `last_run` of a routine: a row that lacks the key
    // is refused.
    std::string last_used{};

    static constexpr std::string_view record_name = "AssistantSummary";
    static constexpr std::string_view record_expecting = "struct AssistantSummary";
    static constexpr auto fields() {
        using S = AssistantSummary;
        return std::tuple{
            field("id", &S::id),
            field("name", &S::name),
            field("access", &S::access),
            field("created", &S::created),
            field("lastUsed", "last_used", &S::last_used),
        };
    }
    bool operator==(const AssistantSummary&) const = default;
};

struct RoutineSummary {
    std::string id{};
    std::string bot{};
    std::string name{};
    std::string prompt{};
    std::string schedule{};
    std::optional<std::string> check{};  // shell command run first; it decides whether the bot is woken
    // Required, although other flags such as `hidden` and `working` may be missing and then read
    // as false.
    bool paused = false;
    std::optional<std::string> next_run{};
    std::optional<std::string> last_result{};
    std::optional<std::string> last_run{};

    static constexpr std::string_view record_name = "RoutineSummary";
    static constexpr std::string_view record_expecting = "struct RoutineSummary";
    static constexpr auto fields() {
        using S = RoutineSummary;
        // The array form takes 7 to 10 elements: `paused` in seventh place is required, so `check`
        // before it can be null but not cut off. Nothing is omitted on writing, so the JSON has
        // all ten keys, with null for each none.
        return std::tuple{
            field("id", &S::id),
            field("bot", &S::bot),
            field("name", &S::name),
            field("prompt", &S::prompt),
            field("schedule", &S::schedule),
            field("check", &S::check, Absent::none),
            field("paused", &S::paused),
            field("nextRun", "next_run", &S::next_run, Absent::none),
            field("lastResult", "last_result", &S::last_result, Absent::none),
            field("lastRun", "last_run", &S::last_run, Absent::none),
        };
    }
    bool operator==(const RoutineSummary&) const = default;
};

struct BotTask {
    std::string session_id{};
    std::string title{};
    std::string project_path{};
    std::optional<std::string> branch{};
    bool working = false;

    static constexpr std::string_view record_name = "BotTask";
    static constexpr std::string_view record_expecting = "struct BotTask";
    static constexpr auto fields() {
        using S = BotTask;
        // Three to five elements in array form, so `["s","t","/p"]` is a whole task with no branch
        // that isn't working.
        return std::tuple{
            field("sessionId", "session_id", &S::session_id),
            field("title", &S::title),
            field("projectPath", "project_path", &S::project_path),
            field("branch", &S::branch, Absent::none),
            field("working", &S::working, Absent::none),
        };
    }
    bool operator==(const BotTask&) const = default;
};

struct BotSummary {
    std::string id{};
    std::string name{};
    std::string path{};
    std::optional<std::string> session_id{};
    std::optional<std::string> shape{};
    // A whole number is accepted and becomes a double, so `210` comes back out as `210.0`.
    std::optional<double> hue{};        // degrees
    std::optional<std::string> role{};  // the first line of its instructions
    bool working = false;
    // Each element may be an object or an array. A fault in one of them fails the whole bot, as
    // the too short task in `"tasks":[["s","t"]]` does.
    std::vector<BotTask> tasks{};

    static constexpr std::string_view record_name = "BotSummary";
    static constexpr std::string_view record_expecting = "struct BotSummary";
    static constexpr auto fields() {
        using S = BotSummary;
        // Only `id`, `name` and `path` are required. A missing `sessionId`, `shape` or `hue` is
        // written as null, but an absent `role` and an empty `tasks` lose their keys, so the
        // smallest output has seven keys.
        return std::tuple{
            field("id", &S::id),
            field("name", &S::name),
            field("path", &S::path),
            field("sessionId", "session_id", &S::session_id, Absent::none),
            field("shape", &S::shape, Absent::none),
            field("hue", &S::hue, Absent::none),
            field("role", &S::role, Absent::none, Written::omitted_when_empty),
            field("working", &S::working, Absent::none),
            field("tasks", &S::tasks, Absent::none, Written::omitted_when_empty),
        };
    }
    bool operator==(const BotSummary&) const = default;
};

}  // namespace cli
