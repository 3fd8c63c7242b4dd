#pragma once

// The typed argument records of every leaf command, in `cli::args`, one namespace per command group. Field
// names are the argument ids; fields are in declaration order.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line/value_parsers.h"

namespace cli {

using Path = std::filesystem::path;

namespace args {

namespace session {

struct New {
    std::string prompt{};
    std::optional<Path> project{};
    bool no_worktree = false;
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    std::optional<std::string> harness{};
    std::optional<std::string> base{};
    std::optional<std::string> title{};
    std::vector<std::string> issues{};
    bool fast = false;
    bool hidden = false;
    bool operator==(const New&) const = default;
};

struct Ls {
    bool all = false;
    bool json = false;
    std::optional<Path> project{};
    bool operator==(const Ls&) const = default;
};

struct Send {
    std::string session_id{};
    std::string prompt{};
    bool operator==(const Send&) const = default;
};

struct Rename {
    std::string session_id{};
    std::string title{};
    bool operator==(const Rename&) const = default;
};

struct ModelArgs {
    std::string session_id{};
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    bool operator==(const ModelArgs&) const = default;
};

struct SessionArg {
    std::string session_id{};
    bool operator==(const SessionArg&) const = default;
};

struct Settle {
    std::string session_id{};
    bool delete_worktree = false;
    bool operator==(const Settle&) const = default;
};

struct Attach {
    std::string session_id{};
    std::string bot{};
    bool operator==(const Attach&) const = default;
};

struct IssueCardArgs {
    std::string repo{};
    std::vector<std::uint64_t> numbers{};
    bool operator==(const IssueCardArgs&) const = default;
};

struct Need {
    std::string session_id{};
    std::optional<std::string> need{};
    bool operator==(const Need&) const = default;
};

struct ReactArgs {
    std::string emoji{};
    bool operator==(const ReactArgs&) const = default;
};

}  // namespace session

namespace issue {

struct IssueLinkArgs {
    std::vector<std::string> session_and_issues{};
    std::optional<std::string> session{};
    std::optional<std::string> title{};
    std::optional<std::string> url{};
    bool operator==(const IssueLinkArgs&) const = default;
};

}  // namespace issue

namespace draft {

struct NewDraft {
    std::string prompt{};
    std::optional<Path> project{};
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    std::optional<std::string> harness{};
    bool fast = false;
    std::optional<std::string> base{};
    bool operator==(const NewDraft&) const = default;
};

struct DraftLs {
    bool all = false;
    bool json = false;
    std::optional<Path> project{};
    bool operator==(const DraftLs&) const = default;
};

struct DraftRef {
    std::string id{};
    bool operator==(const DraftRef&) const = default;
};

}  // namespace draft

namespace bot {

struct NewBot {
    std::string name{};
    std::optional<std::string> shape{};
    std::optional<std::string> colour{};
    bool operator==(const NewBot&) const = default;
};

struct BotLs {
    bool json = false;
    bool operator==(const BotLs&) const = default;
};

struct BotSend {
    std::string bot{};
    std::string prompt{};
    bool ask = false;
    bool operator==(const BotSend&) const = default;
};

struct BotRename {
    std::string bot{};
    std::string name{};
    bool operator==(const BotRename&) const = default;
};

struct BotArg {
    std::string bot{};
    bool operator==(const BotArg&) const = default;
};

struct AddArgs {
    std::string name{};
    std::string prompt{};
    std::optional<std::string> every{};
    std::optional<std::string> at{};
    std::optional<std::string> days{};
    std::optional<std::string> check{};
    std::optional<std::string> bot{};
    bool operator==(const AddArgs&) const = default;
};

struct LsArgs {
    std::optional<std::string> bot{};
    bool json = false;
    bool operator==(const LsArgs&) const = default;
};

struct RoutineArg {
    std::string routine{};
    bool operator==(const RoutineArg&) const = default;
};

}  // namespace bot

namespace browser {

struct BrowserCommand {
    std::vector<std::string> words{};
    std::optional<std::string> session{};
    bool json = false;
    bool interactive = false;
    bool compact = false;
    std::optional<std::string> selector{};
    std::optional<std::string> name{};
    bool exact = false;
    std::optional<std::string> url{};
    std::optional<std::string> text{};
    std::optional<std::string> load{};
    bool full = false;
    bool operator==(const BrowserCommand&) const = default;
};

}  // namespace browser

namespace media {

struct VideoAdd {
    Path file{};
    std::optional<std::string> name{};
    std::optional<std::string> session{};
    bool operator==(const VideoAdd&) const = default;
};

struct ImageAdd {
    Path file{};
    std::optional<std::string> name{};
    std::optional<std::string> session{};
    bool operator==(const ImageAdd&) const = default;
};

}  // namespace media

namespace share {

struct Start {
    std::uint16_t port = 0;
    bool operator==(const Start&) const = default;
};

struct Stop {
    std::uint16_t port = 0;
    bool operator==(const Stop&) const = default;
};

}  // namespace share

namespace upload {

struct Upload {
    std::vector<Path> files{};
    bool operator==(const Upload&) const = default;
};

}  // namespace upload

namespace machine {

struct Add {
    std::optional<Path> token_file{};
    std::string name{};
    std::vector<std::string> address{};
    bool operator==(const Add&) const = default;
};

struct ServerLs {
    bool json = false;
    bool operator==(const ServerLs&) const = default;
};

struct Named {
    std::string name{};
    bool operator==(const Named&) const = default;
};

struct Rename {
    std::string name{};
    std::string new_name{};
    bool operator==(const Rename&) const = default;
};

struct Share {
    OnOff state = OnOff::off;
    bool operator==(const Share&) const = default;
};

}  // namespace machine

namespace server {

struct Install {
    std::vector<std::string> tools{};
    bool operator==(const Install&) const = default;
};

struct Run {
    std::vector<std::string> args{};
    bool operator==(const Run&) const = default;
};

struct Tunnel {
    OnOff state = OnOff::off;
    bool operator==(const Tunnel&) const = default;
};

// Of `server assistant add`.
struct Add {
    bool read_only = false;
    bool operator==(const Add&) const = default;
};

struct Revoke {
    std::string id{};
    bool operator==(const Revoke&) const = default;
};

}  // namespace server

namespace update {

struct Update {
    bool force = false;
    std::optional<std::string> channel{};
    bool operator==(const Update&) const = default;
};

}  // namespace update

namespace completion {

struct Completion {
    Shell shell = Shell::bash;
    bool operator==(const Completion&) const = default;
};

}  // namespace completion

// The hidden top-level `tunnel`, the older spelling of turning the public address on.
namespace legacy {

struct Tunnel {
    std::uint16_t port = 7417;
    bool operator==(const Tunnel&) const = default;
};

}  // namespace legacy

}  // namespace args

}  // namespace cli
