/*
 * Defines plain value types that carry the arguments of a parsed command line. Each record pairs
 * its members with a static `fields()` tuple built by `arg`, whose entries tie an argument id to a
 * pointer to a member, so generic code can fill a record without knowing its type by name. Adding
 * an argument therefore takes two edits here, the member and its entry. The types hold values
 * only: rules between arguments, such as two that exclude each other, are not expressed in them.
 */
#pragma once

// The typed argument records of every leaf command, in `cli::args`, one namespace per command group. Each
// lists its fields once in `fields()`, under the ids of the arguments they are read from (the ids the tree
// declares); `command_from_matches` reads every record from that table. A text or value field is required,
// an optional one may be absent, a list takes every value given, a flag is false unless set.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/command_line/value_parsers.h"
#include "cli/support/json_record.h"

namespace cli {

using Path = std::filesystem::path;

// One field of an argument record, read from the argument of that id.
template <class Owner, class T>
constexpr Field<Owner, T> arg(std::string_view id, T Owner::*member) {
    // `Owner` and `T` are deduced from the member pointer, so `arg("port", &Start::port)` yields a
    // `Field<Start, std::uint16_t>` and the table carries the exact type to read. Nothing ties the
    // id to the member's name, so a misspelt id still compiles.
    return field(id, member);
}

namespace args {

namespace session {

struct New {
    std::string prompt{};
    std::optional<Path> project{};
    bool no_worktree = false;
    // `nullopt` means the option was not given, which stays distinct from an empty string.
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    std::optional<std::string> harness{};
    std::optional<std::string> base{};
    std::optional<std::string> title{};
    // Kept as text, unlike the integers of `IssueCardArgs::numbers`, so the type itself does not
    // demand that an entry be a number.
    std::vector<std::string> issues{};
    bool fast = false;
    bool hidden = false;
    // The return type is deduced because it would otherwise spell out one `Field` type per entry.
    // Naming `&New::prompt` inside the class works because the class counts as complete within its
    // member function bodies.
    static constexpr auto fields() {
        return std::tuple{
            arg("prompt", &New::prompt), arg("project", &New::project), arg("no_worktree", &New::no_worktree),
            arg("model", &New::model),   arg("effort", &New::effort),   arg("harness", &New::harness),
            arg("base", &New::base),     arg("title", &New::title),     arg("issues", &New::issues),
            arg("fast", &New::fast),     arg("hidden", &New::hidden),
        };
    }
    // Compares the members themselves, not the `fields()` table. A member left out of the table
    // keeps its default, so comparing a parsed record with an expected one exposes the gap,
    // provided the expected value is not the default.
    bool operator==(const New&) const = default;
};

struct Ls {
    bool all = false;
    bool json = false;
    // Paths compare by their elements, without consulting the disk: `a//b` equals `a/b`, but
    // `a/./b` does not.
    std::optional<Path> project{};
    static constexpr auto fields() {
        return std::tuple{
            arg("all", &Ls::all),
            arg("json", &Ls::json),
            arg("project", &Ls::project),
        };
    }
    bool operator==(const Ls&) const = default;
};

struct Send {
    std::string session_id{};
    std::string prompt{};
    static constexpr auto fields() {
        return std::tuple{
            arg("session_id", &Send::session_id),
            arg("prompt", &Send::prompt),
        };
    }
    bool operator==(const Send&) const = default;
};

// Shares its name with `machine::Rename` but not its fields, so code that uses both namespaces
// must qualify it.
struct Rename {
    std::string session_id{};
    std::string title{};
    static constexpr auto fields() {
        return std::tuple{
            arg("session_id", &Rename::session_id),
            arg("title", &Rename::title),
        };
    }
    bool operator==(const Rename&) const = default;
};

// `model` and `effort` are independent, so a record may carry one, both or neither, and code that
// applies it must cope with all four cases.
struct ModelArgs {
    std::string session_id{};
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    static constexpr auto fields() {
        return std::tuple{
            arg("session_id", &ModelArgs::session_id),
            arg("model", &ModelArgs::model),
            arg("effort", &ModelArgs::effort),
        };
    }
    bool operator==(const ModelArgs&) const = default;
};

struct SessionArg {
    std::string session_id{};
    // With a single entry the braces still deduce a one-element tuple, so code that walks the
    // table sees the same shape as for longer records.
    static constexpr auto fields() { return std::tuple{arg("session_id", &SessionArg::session_id)}; }
    bool operator==(const SessionArg&) const = default;
};

struct Settle {
    std::string session_id{};
    // Deletion has to be asked for: a record whose flag was not given carries false.
    bool delete_worktree = false;
    static constexpr auto fields() {
        return std::tuple{
            arg("session_id", &Settle::session_id),
            arg("delete_worktree", &Settle::delete_worktree),
        };
    }
    bool operator==(const Settle&) const = default;
};

// Both members are strings, so swapping the two member pointers in `fields()` would still compile
// and silently put the session in `bot`.
struct Attach {
    std::string session_id{};
    std::string bot{};
    static constexpr auto fields() {
        return std::tuple{
            arg("session_id", &Attach::session_id),
            arg("bot", &Attach::bot),
        };
    }
    bool operator==(const Attach&) const = default;
};

struct IssueCardArgs {
    std::string repo{};
    // The unsigned type cannot hold a negative number, so the sign has to be dealt with before a
    // value is stored: -1 converted directly would become the largest 64-bit value. Repeated
    // numbers are kept.
    std::vector<std::uint64_t> numbers{};
    static constexpr auto fields() {
        return std::tuple{
            arg("repo", &IssueCardArgs::repo),
            arg("numbers", &IssueCardArgs::numbers),
        };
    }
    bool operator==(const IssueCardArgs&) const = default;
};

struct Need {
    std::string session_id{};
    // Optional although the session is not, so a record with only `session_id` is complete and
    // readers must test this before using it.
    std::optional<std::string> need{};
    static constexpr auto fields() {
        return std::tuple{
            arg("session_id", &Need::session_id),
            arg("need", &Need::need),
        };
    }
    bool operator==(const Need&) const = default;
};

struct ReactArgs {
    std::string emoji{};
    static constexpr auto fields() { return std::tuple{arg("emoji", &ReactArgs::emoji)}; }
    bool operator==(const ReactArgs&) const = default;
};

}  // namespace session

namespace issue {

struct IssueLinkArgs {
    // One list for the whole run of words, with no mark for which entry is a session and which an
    // issue. `session` can also be set on its own, so a reader has to look at both members before
    // splitting the list.
    std::vector<std::string> session_and_issues{};
    std::optional<std::string> session{};
    std::optional<std::string> title{};
    std::optional<std::string> url{};
    static constexpr auto fields() {
        return std::tuple{
            arg("session_and_issues", &IssueLinkArgs::session_and_issues),
            arg("session", &IssueLinkArgs::session),
            arg("title", &IssueLinkArgs::title),
            arg("url", &IssueLinkArgs::url),
        };
    }
    bool operator==(const IssueLinkArgs&) const = default;
};

}  // namespace issue

namespace draft {

// Overlaps with `session::New` but is a separate type without `no_worktree`, `title`, `issues` and
// `hidden`. An option added to one does not reach the other.
struct NewDraft {
    std::string prompt{};
    std::optional<Path> project{};
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    std::optional<std::string> harness{};
    bool fast = false;
    std::optional<std::string> base{};
    static constexpr auto fields() {
        return std::tuple{
            arg("prompt", &NewDraft::prompt),   arg("project", &NewDraft::project),
            arg("model", &NewDraft::model),     arg("effort", &NewDraft::effort),
            arg("harness", &NewDraft::harness), arg("fast", &NewDraft::fast),
            arg("base", &NewDraft::base),
        };
    }
    bool operator==(const NewDraft&) const = default;
};

// Has the same three members as `session::Ls`, yet the two types neither convert to nor compare
// with each other.
struct DraftLs {
    bool all = false;
    bool json = false;
    std::optional<Path> project{};
    static constexpr auto fields() {
        return std::tuple{
            arg("all", &DraftLs::all),
            arg("json", &DraftLs::json),
            arg("project", &DraftLs::project),
        };
    }
    bool operator==(const DraftLs&) const = default;
};

struct DraftRef {
    std::string id{};
    static constexpr auto fields() { return std::tuple{arg("id", &DraftRef::id)}; }
    bool operator==(const DraftRef&) const = default;
};

}  // namespace draft

namespace bot {

struct NewBot {
    std::string name{};
    // `shape` and `colour` are free text here; the record does not limit them to a set of known
    // names.
    std::optional<std::string> shape{};
    std::optional<std::string> colour{};
    static constexpr auto fields() {
        return std::tuple{
            arg("name", &NewBot::name),
            arg("shape", &NewBot::shape),
            arg("colour", &NewBot::colour),
        };
    }
    bool operator==(const NewBot&) const = default;
};

struct BotLs {
    bool json = false;
    static constexpr auto fields() { return std::tuple{arg("json", &BotLs::json)}; }
    bool operator==(const BotLs&) const = default;
};

struct BotSend {
    std::string bot{};
    std::string prompt{};
    bool ask = false;
    static constexpr auto fields() {
        return std::tuple{
            arg("bot", &BotSend::bot),
            arg("prompt", &BotSend::prompt),
            arg("ask", &BotSend::ask),
        };
    }
    bool operator==(const BotSend&) const = default;
};

struct BotRename {
    std::string bot{};
    std::string name{};
    static constexpr auto fields() {
        return std::tuple{
            arg("bot", &BotRename::bot),
            arg("name", &BotRename::name),
        };
    }
    bool operator==(const BotRename&) const = default;
};

struct BotArg {
    std::string bot{};
    static constexpr auto fields() { return std::tuple{arg("bot", &BotArg::bot)}; }
    bool operator==(const BotArg&) const = default;
};

// `every`, `at`, `days` and `check` are held as unparsed text, and the type allows any mix of
// them, including none. Code that uses the record must decide which combinations make sense.
struct AddArgs {
    std::string name{};
    std::string prompt{};
    std::optional<std::string> every{};
    std::optional<std::string> at{};
    std::optional<std::string> days{};
    std::optional<std::string> check{};
    std::optional<std::string> bot{};
    static constexpr auto fields() {
        return std::tuple{
            arg("name", &AddArgs::name), arg("prompt", &AddArgs::prompt), arg("every", &AddArgs::every),
            arg("at", &AddArgs::at),     arg("days", &AddArgs::days),     arg("check", &AddArgs::check),
            arg("bot", &AddArgs::bot),
        };
    }
    bool operator==(const AddArgs&) const = default;
};

struct LsArgs {
    // Optional here but required in `BotArg`, so this record is also valid with no bot named.
    std::optional<std::string> bot{};
    bool json = false;
    static constexpr auto fields() {
        return std::tuple{
            arg("bot", &LsArgs::bot),
            arg("json", &LsArgs::json),
        };
    }
    bool operator==(const LsArgs&) const = default;
};

struct RoutineArg {
    std::string routine{};
    static constexpr auto fields() { return std::tuple{arg("routine", &RoutineArg::routine)}; }
    bool operator==(const RoutineArg&) const = default;
};

}  // namespace bot

namespace browser {

// One flat record for the words and every option that may accompany them. The type does not say
// which options belong to which words, so it can hold `url` and `load` together, and the reader
// has to sort that out.
struct BrowserCommand {
    // The vector keeps the words in order, which matters to a reader that tells them apart by
    // position.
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
    static constexpr auto fields() {
        return std::tuple{
            arg("words", &BrowserCommand::words),     arg("session", &BrowserCommand::session),
            arg("json", &BrowserCommand::json),       arg("interactive", &BrowserCommand::interactive),
            arg("compact", &BrowserCommand::compact), arg("selector", &BrowserCommand::selector),
            arg("name", &BrowserCommand::name),       arg("exact", &BrowserCommand::exact),
            arg("url", &BrowserCommand::url),         arg("text", &BrowserCommand::text),
            arg("load", &BrowserCommand::load),       arg("full", &BrowserCommand::full),
        };
    }
    bool operator==(const BrowserCommand&) const = default;
};

}  // namespace browser

namespace media {

struct VideoAdd {
    Path file{};
    std::optional<std::string> name{};
    std::optional<std::string> session{};
    static constexpr auto fields() {
        return std::tuple{
            arg("file", &VideoAdd::file),
            arg("name", &VideoAdd::name),
            arg("session", &VideoAdd::session),
        };
    }
    bool operator==(const VideoAdd&) const = default;
};

// Laid out exactly like `VideoAdd`, but being its own type lets overloads tell an image from a
// video without a tag member.
struct ImageAdd {
    Path file{};
    std::optional<std::string> name{};
    std::optional<std::string> session{};
    static constexpr auto fields() {
        return std::tuple{
            arg("file", &ImageAdd::file),
            arg("name", &ImageAdd::name),
            arg("session", &ImageAdd::session),
        };
    }
    bool operator==(const ImageAdd&) const = default;
};

}  // namespace media

namespace share {

struct Start {
    // Sixteen bits hold 0 to 65535. A wider number must be range-checked before it is stored,
    // since 65536 would wrap to 0, which is also the value before the argument is read.
    std::uint16_t port = 0;
    static constexpr auto fields() { return std::tuple{arg("port", &Start::port)}; }
    bool operator==(const Start&) const = default;
};

struct Stop {
    std::uint16_t port = 0;
    static constexpr auto fields() { return std::tuple{arg("port", &Stop::port)}; }
    bool operator==(const Stop&) const = default;
};

}  // namespace share

namespace upload {

struct Upload {
    std::vector<Path> files{};
    static constexpr auto fields() { return std::tuple{arg("files", &Upload::files)}; }
    bool operator==(const Upload&) const = default;
};

}  // namespace upload

namespace machine {

struct Add {
    // Names the file, not the token in it; the record neither opens the file nor checks that it
    // exists.
    std::optional<Path> token_file{};
    std::string name{};
    std::vector<std::string> address{};
    static constexpr auto fields() {
        return std::tuple{
            arg("token_file", &Add::token_file),
            arg("name", &Add::name),
            arg("address", &Add::address),
        };
    }
    bool operator==(const Add&) const = default;
};

struct ServerLs {
    bool json = false;
    static constexpr auto fields() { return std::tuple{arg("json", &ServerLs::json)}; }
    bool operator==(const ServerLs&) const = default;
};

// Carries a name and nothing about what to do with it, so the action has to be known from outside
// the record.
struct Named {
    std::string name{};
    static constexpr auto fields() { return std::tuple{arg("name", &Named::name)}; }
    bool operator==(const Named&) const = default;
};

struct Rename {
    std::string name{};
    std::string new_name{};
    static constexpr auto fields() {
        return std::tuple{
            arg("name", &Rename::name),
            arg("new_name", &Rename::new_name),
        };
    }
    bool operator==(const Rename&) const = default;
};

struct Share {
    // Two-valued like a flag, but read from a stated value. `off` is merely the starting value, so
    // without its entry in `fields()` the record would stay at `off` whatever was typed.
    OnOff state = OnOff::off;
    static constexpr auto fields() { return std::tuple{arg("state", &Share::state)}; }
    bool operator==(const Share&) const = default;
};

}  // namespace machine

namespace server {

struct Install {
    std::vector<std::string> tools{};
    static constexpr auto fields() { return std::tuple{arg("tools", &Install::tools)}; }
    bool operator==(const Install&) const = default;
};

struct Run {
    // Words stay separate, one string per argument, so an argument containing spaces remains a
    // single entry and needs no quoting again.
    std::vector<std::string> args{};
    static constexpr auto fields() { return std::tuple{arg("args", &Run::args)}; }
    bool operator==(const Run&) const = default;
};

struct Tunnel {
    OnOff state = OnOff::off;
    static constexpr auto fields() { return std::tuple{arg("state", &Tunnel::state)}; }
    bool operator==(const Tunnel&) const = default;
};

// Of `server assistant add`.
struct Add {
    // The only member: `machine::Add` shares the type's name and none of its content.
    bool read_only = false;
    static constexpr auto fields() { return std::tuple{arg("read_only", &Add::read_only)}; }
    bool operator==(const Add&) const = default;
};

struct Revoke {
    std::string id{};
    static constexpr auto fields() { return std::tuple{arg("id", &Revoke::id)}; }
    bool operator==(const Revoke&) const = default;
};

}  // namespace server

namespace update {

struct Update {
    bool force = false;
    // Left empty when no channel was named, which leaves the choice to the code that handles the
    // record.
    std::optional<std::string> channel{};
    static constexpr auto fields() {
        return std::tuple{
            arg("force", &Update::force),
            arg("channel", &Update::channel),
        };
    }
    bool operator==(const Update&) const = default;
};

}  // namespace update

namespace completion {

struct Completion {
    // An enum member needs some starting value; `bash` here is not the result of detecting the
    // user's shell.
    Shell shell = Shell::bash;
    static constexpr auto fields() { return std::tuple{arg("shell", &Completion::shell)}; }
    bool operator==(const Completion&) const = default;
};

}  // namespace completion

// The hidden top-level `tunnel`, the older spelling of turning the public address on.
namespace legacy {

struct Tunnel {
    // Starts at 7417, where the ports in `share` start at 0, so even a default-constructed record
    // names a specific port. `server::Tunnel` holds a state instead and has no port.
    std::uint16_t port = 7417;
    static constexpr auto fields() { return std::tuple{arg("port", &Tunnel::port)}; }
    bool operator==(const Tunnel&) const = default;
};

}  // namespace legacy

}  // namespace args

}  // namespace cli
