#pragma once

// The commands the Composer sends: one type per command, naming the command, its time-out, its arguments
// and the type its reply is read as, as the Store's are (requests.h). `Link::call` takes one of these (the
// Composer's through `Store::call`). A request whose time-out depends on where it goes holds it as a member.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "island/composer/composer_types.h"
#include "island/protocol/json.h"
#include "island/protocol/pick_types.h"
#include "island/store/requests.h"

namespace island::request {

// ---- Dictation, on the local server ----

struct StartTranscription {
    static constexpr auto cmd = "start_transcription";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<Refusal>;
    JSON::Object args() const { return {}; }
};

struct CancelTranscription {
    static constexpr auto cmd = "cancel_transcription";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    JSON::Object args() const { return {}; }
};

struct TranscriptionLevel {
    static constexpr auto cmd = "transcription_level";
    static constexpr Duration timeout = usualTimeout;
    using Reply = double;
    JSON::Object args() const { return {}; }
};

// Transcribing takes as long as the recording was.
constexpr Duration transcriptionTimeout = std::chrono::seconds(180);

// Stops the recording and answers its words.
struct StopTranscription {
    static constexpr auto cmd = "stop_transcription";
    static constexpr Duration timeout = transcriptionTimeout;
    using Reply = Outcome;
    JSON::Object args() const { return {}; }
};

// The words so far, while the recording goes on.
struct CutTranscription {
    static constexpr auto cmd = "cut_transcription";
    static constexpr Duration timeout = transcriptionTimeout;
    using Reply = Outcome;
    JSON::Object args() const { return {}; }
};

// Transcribes the kept audio of a failed transcription or cut again.
struct RetryTranscription {
    static constexpr auto cmd = "retry_transcription";
    static constexpr Duration timeout = transcriptionTimeout;
    using Reply = Outcome;
    std::string path;
    JSON::Object args() const {
        JSON::Object args;
        args["path"] = path;
        return args;
    }
};

// ---- The desktop app, through the local server ----

struct IslandOpened {
    static constexpr auto cmd = "island_opened";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    JSON::Object args() const { return {}; }
};

// The session the desktop app shows: its id, or anything else for none.
struct SelectedSession {
    static constexpr auto cmd = "selected_session";
    static constexpr Duration timeout = std::chrono::milliseconds(500);
    using Reply = JSON;
    JSON::Object args() const { return {}; }
};

struct IslandLinks {
    static constexpr auto cmd = "island_links";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::optional<std::vector<LinkRecord>>;
    JSON::Object args() const { return {}; }
};

struct ShowSession {
    static constexpr auto cmd = "show_session";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string sessionId;
    JSON::Object args() const {
        JSON::Object args;
        args["sessionId"] = sessionId;
        return args;
    }
};

struct ExtendBoat {
    static constexpr auto cmd = "extend_boat";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string server;  // the boat's server, as the alert names it
    int minutes = 0;
    JSON::Object args() const {
        JSON::Object args;
        args["id"] = server;
        args["minutes"] = minutes;
        return args;
    }
};

// Saves a draft in the desktop app: the text, where it goes and the agent it is for.
struct CreateDraft {
    static constexpr auto cmd = "create_draft";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string id;
    std::string prompt;
    std::string created;      // the island's time stamp
    std::string projectPath;  // qualified by the machine for another server's project
    std::string harness;
    std::string model;
    std::optional<std::string> effort;  // sent as null when absent
    std::string permissionMode;
    bool fast = false;
    bool useWorktree = false;
    JSON::Object args() const {
        JSON::Object draft;
        draft["id"] = id;
        draft["prompt"] = prompt;
        draft["created"] = created;
        draft["projectPath"] = projectPath;
        draft["harness"] = harness;
        draft["model"] = model;
        draft["effort"] = effort ? JSON(*effort) : JSON(nullptr);
        draft["permissionMode"] = permissionMode;
        draft["fast"] = fast;
        draft["useWorktree"] = useWorktree;
        JSON::Object args;
        args["draft"] = JSON(std::move(draft));
        return args;
    }
};

// ---- Picks for a new session, on every connected server ----

// The projects to pick from: unlike the Store's `ListProjects`, a reply without a list is a failure.
struct PickProjects {
    static constexpr auto cmd = "list_projects";
    using Reply = std::vector<Project>;
    Duration timeout = usualTimeout;  // another machine's projects are waited for less
    JSON::Object args() const { return {}; }
};

struct AgentAvailabilityOf {
    static constexpr auto cmd = "agent_availability";
    using Reply = std::vector<AgentAvailability>;
    Duration timeout = usualTimeout;
    JSON::Object args() const { return {}; }
};

struct ListModels {
    static constexpr auto cmd = "list_models";
    static constexpr Duration timeout = usualTimeout;
    using Reply = std::vector<Model>;
    std::string harness;
    JSON::Object args() const {
        JSON::Object args;
        args["harness"] = harness;
        return args;
    }
};

struct SetLastSelectedProject {
    static constexpr auto cmd = "set_last_selected_project";
    static constexpr Duration timeout = usualTimeout;
    using Reply = JSON;
    std::string path;
    JSON::Object args() const {
        JSON::Object args;
        args["path"] = path;
        return args;
    }
};

}  // namespace island::request
