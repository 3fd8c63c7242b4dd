/*
 * Models a parsed command line as a tree of values. `command_from_matches` takes the parser's
 * `Matches` and returns a `CliCommand`, whose alternative is the top-level command; a group's
 * `sub` holds a second variant, and `bot routine` goes one level deeper. Code that handles a
 * command picks its way through these variants from the outside in and ends at a leaf, with its
 * `args` where it has one. Variants store their alternatives by value, so leaf structs come first,
 * then the variant over them, then the group containing it, which is why `cmd` is closed and
 * reopened.
 */
#pragma once

// `CliCommand`: what one command line asks for, as a value. Each leaf command is a small struct in
// `cli::cmd` named by its path (`cmd::SessionStop` is `vorn session stop`) holding its typed record as
// `args`; a group holds the union of its subcommands. Main dispatches on it; handlers read only it.

#include <optional>
#include <variant>

#include "cli/command_line/matches.h"
#include "cli/command_line/records.h"

namespace cli {
namespace cmd {

// session
struct SessionNew {
    // Static, so it takes no space in the object, plays no part in `==` and can be read as
    // `cmd::SessionNew::name` without an instance. It is one word of the path, not a unique key:
    // `SessionNew`, `DraftNew`, `BotNew` and the top-level `New` all say "new".
    static constexpr std::string_view name = "new";
    // The member can share its name with the namespace `args` because lookup of a name before `::`
    // considers only namespaces, types and templates. The top-level `New` holds this same record
    // type, so a field added for `session new` appears in `new` as well.
    args::session::New args;
    // Compares the members, here just `args`. It relies on the record having `==`: if a record
    // loses its own, this defaulted operator becomes deleted, and comparing a variant that
    // contains the command no longer compiles.
    bool operator==(const SessionNew&) const = default;
};
struct SessionLs {
    static constexpr std::string_view name = "ls";
    args::session::Ls args;
    bool operator==(const SessionLs&) const = default;
};
struct SessionSend {
    static constexpr std::string_view name = "send";
    args::session::Send args;
    bool operator==(const SessionSend&) const = default;
};
struct SessionRename {
    static constexpr std::string_view name = "rename";
    args::session::Rename args;
    bool operator==(const SessionRename&) const = default;
};
struct SessionModel {
    static constexpr std::string_view name = "model";
    args::session::ModelArgs args;
    bool operator==(const SessionModel&) const = default;
};
struct SessionStop {
    static constexpr std::string_view name = "stop";
    // `unsettle`, `set-aside`, `unset-aside`, `detach` and `merge-card` hold the same record type.
    // Only the struct type tells these commands apart, so a function given just the record can't
    // know which was asked for; the choice has to be made where the variant is visited.
    args::session::SessionArg args;
    bool operator==(const SessionStop&) const = default;
};
struct SessionSettle {
    static constexpr std::string_view name = "settle";
    args::session::Settle args;
    bool operator==(const SessionSettle&) const = default;
};
struct SessionUnsettle {
    static constexpr std::string_view name = "unsettle";
    args::session::SessionArg args;
    bool operator==(const SessionUnsettle&) const = default;
};
struct SessionSetAside {
    static constexpr std::string_view name = "set-aside";
    args::session::SessionArg args;
    bool operator==(const SessionSetAside&) const = default;
};
struct SessionUnsetAside {
    static constexpr std::string_view name = "unset-aside";
    args::session::SessionArg args;
    bool operator==(const SessionUnsetAside&) const = default;
};
struct SessionDetach {
    static constexpr std::string_view name = "detach";
    args::session::SessionArg args;
    bool operator==(const SessionDetach&) const = default;
};
struct SessionAttach {
    static constexpr std::string_view name = "attach";
    args::session::Attach args;
    bool operator==(const SessionAttach&) const = default;
};
struct SessionMergeCard {
    static constexpr std::string_view name = "merge-card";
    args::session::SessionArg args;
    bool operator==(const SessionMergeCard&) const = default;
};
struct SessionIssueCard {
    static constexpr std::string_view name = "issue-card";
    args::session::IssueCardArgs args;
    bool operator==(const SessionIssueCard&) const = default;
};
struct SessionNeed {
    static constexpr std::string_view name = "need";
    args::session::Need args;
    bool operator==(const SessionNeed&) const = default;
};
struct SessionReact {
    static constexpr std::string_view name = "react";
    args::session::ReactArgs args;
    bool operator==(const SessionReact&) const = default;
};

// issue
struct IssueLink {
    static constexpr std::string_view name = "link";
    args::issue::IssueLinkArgs args;
    bool operator==(const IssueLink&) const = default;
};
struct IssueUnlink {
    static constexpr std::string_view name = "unlink";
    // The same record type as `link`. Equal `args` still don't make the two commands equal, since
    // a variant compares which alternative it holds before it compares the contents.
    args::issue::IssueLinkArgs args;
    bool operator==(const IssueUnlink&) const = default;
};

// draft
struct DraftNew {
    static constexpr std::string_view name = "new";
    args::draft::NewDraft args;
    bool operator==(const DraftNew&) const = default;
};
struct DraftLs {
    static constexpr std::string_view name = "ls";
    // The record and the command are both called `DraftLs`. Unqualified, the name means this
    // struct here, so the record must be written with its namespace.
    args::draft::DraftLs args;
    bool operator==(const DraftLs&) const = default;
};
struct DraftRm {
    static constexpr std::string_view name = "rm";
    args::draft::DraftRef args;
    bool operator==(const DraftRm&) const = default;
};
struct DraftStart {
    static constexpr std::string_view name = "start";
    // Shares `DraftRef` with `rm`, so a dispatch that mixes up the two branches still compiles.
    args::draft::DraftRef args;
    bool operator==(const DraftStart&) const = default;
};

// bot routine
struct RoutineAdd {
    static constexpr std::string_view name = "add";
    args::bot::AddArgs args;
    bool operator==(const RoutineAdd&) const = default;
};
struct RoutineLs {
    static constexpr std::string_view name = "ls";
    args::bot::LsArgs args;
    bool operator==(const RoutineLs&) const = default;
};
struct RoutinePause {
    static constexpr std::string_view name = "pause";
    // `resume`, `rm` and `run` take the same `RoutineArg`; as with the session commands, the
    // alternative carries the action and the record only its input.
    args::bot::RoutineArg args;
    bool operator==(const RoutinePause&) const = default;
};
struct RoutineResume {
    static constexpr std::string_view name = "resume";
    args::bot::RoutineArg args;
    bool operator==(const RoutineResume&) const = default;
};
struct RoutineRm {
    static constexpr std::string_view name = "rm";
    args::bot::RoutineArg args;
    bool operator==(const RoutineRm&) const = default;
};
struct RoutineRun {
    static constexpr std::string_view name = "run";
    args::bot::RoutineArg args;
    bool operator==(const RoutineRun&) const = default;
};

}  // namespace cmd

using RoutineSubcommand = std::variant<cmd::RoutineAdd, cmd::RoutineLs, cmd::RoutinePause, cmd::RoutineResume,
                                       cmd::RoutineRm, cmd::RoutineRun>;

namespace cmd {

// bot
struct BotNew {
    static constexpr std::string_view name = "new";
    args::bot::NewBot args;
    bool operator==(const BotNew&) const = default;
};
struct BotLs {
    static constexpr std::string_view name = "ls";
    args::bot::BotLs args;
    bool operator==(const BotLs&) const = default;
};
struct BotSend {
    static constexpr std::string_view name = "send";
    args::bot::BotSend args;
    bool operator==(const BotSend&) const = default;
};
struct BotRename {
    static constexpr std::string_view name = "rename";
    args::bot::BotRename args;
    bool operator==(const BotRename&) const = default;
};
struct BotRm {
    static constexpr std::string_view name = "rm";
    args::bot::BotArg args;
    bool operator==(const BotRm&) const = default;
};
struct BotRoutine {
    static constexpr std::string_view name = "routine";
    // `bot routine pause` becomes a `cmd::Bot` whose `sub` holds a `BotRoutine`, whose own `sub`
    // holds a `RoutinePause`. `RoutineSubcommand` must be defined above this struct, because a
    // by-value member needs a complete type.
    RoutineSubcommand sub;
    bool operator==(const BotRoutine&) const = default;
};

// video, image
struct VideoAdd {
    static constexpr std::string_view name = "add";
    args::media::VideoAdd args;
    bool operator==(const VideoAdd&) const = default;
};
struct ImageAdd {
    static constexpr std::string_view name = "add";
    args::media::ImageAdd args;
    bool operator==(const ImageAdd&) const = default;
};

// share
struct ShareStart {
    static constexpr std::string_view name = "start";
    args::share::Start args;
    bool operator==(const ShareStart&) const = default;
};
struct ShareStop {
    static constexpr std::string_view name = "stop";
    args::share::Stop args;
    bool operator==(const ShareStop&) const = default;
};
struct ShareLs {
    static constexpr std::string_view name = "ls";
    // Borrows the record of `session ls`, so a change to that record reaches `session ls`, `share
    // ls` and the top-level `ls` together.
    args::session::Ls args;
    bool operator==(const ShareLs&) const = default;
};

// machine
struct MachineAdd {
    static constexpr std::string_view name = "add";
    args::machine::Add args;
    bool operator==(const MachineAdd&) const = default;
};
struct MachineLs {
    static constexpr std::string_view name = "ls";
    args::machine::ServerLs args;
    bool operator==(const MachineLs&) const = default;
};
struct MachineRm {
    static constexpr std::string_view name = "rm";
    args::machine::Named args;
    bool operator==(const MachineRm&) const = default;
};
struct MachineRename {
    static constexpr std::string_view name = "rename";
    args::machine::Rename args;
    bool operator==(const MachineRename&) const = default;
};
struct MachineConnect {
    static constexpr std::string_view name = "connect";
    // `Named` also serves `rm` and `disconnect`.
    args::machine::Named args;
    bool operator==(const MachineConnect&) const = default;
};
struct MachineDisconnect {
    static constexpr std::string_view name = "disconnect";
    args::machine::Named args;
    bool operator==(const MachineDisconnect&) const = default;
};
struct MachineShare {
    static constexpr std::string_view name = "share";
    args::machine::Share args;
    bool operator==(const MachineShare&) const = default;
};

// server assistant
struct AssistantAdd {
    static constexpr std::string_view name = "add";
    args::server::Add args;
    bool operator==(const AssistantAdd&) const = default;
};
// Has no `args`, so any two values are equal. A generic visitor that reads `.args` from every
// alternative of `AssistantSubcommand` doesn't compile because of this one.
struct AssistantLs {
    static constexpr std::string_view name = "ls";
    bool operator==(const AssistantLs&) const = default;
};
struct AssistantRevoke {
    static constexpr std::string_view name = "revoke";
    args::server::Revoke args;
    bool operator==(const AssistantRevoke&) const = default;
};

}  // namespace cmd

using SessionSubcommand =
    std::variant<cmd::SessionNew, cmd::SessionLs, cmd::SessionSend, cmd::SessionRename, cmd::SessionModel,
                 cmd::SessionStop, cmd::SessionSettle, cmd::SessionUnsettle, cmd::SessionSetAside,
                 cmd::SessionUnsetAside, cmd::SessionDetach, cmd::SessionAttach, cmd::SessionMergeCard,
                 cmd::SessionIssueCard, cmd::SessionNeed, cmd::SessionReact>;
using IssueSubcommand = std::variant<cmd::IssueLink, cmd::IssueUnlink>;
using DraftSubcommand = std::variant<cmd::DraftNew, cmd::DraftLs, cmd::DraftRm, cmd::DraftStart>;
using BotSubcommand =
    std::variant<cmd::BotNew, cmd::BotLs, cmd::BotSend, cmd::BotRename, cmd::BotRm, cmd::BotRoutine>;
using VideoSubcommand = std::variant<cmd::VideoAdd>;
using ImageSubcommand = std::variant<cmd::ImageAdd>;
using ShareSubcommand = std::variant<cmd::ShareStart, cmd::ShareStop, cmd::ShareLs>;
using MachineSubcommand = std::variant<cmd::MachineAdd, cmd::MachineLs, cmd::MachineRm, cmd::MachineRename,
                                       cmd::MachineConnect, cmd::MachineDisconnect, cmd::MachineShare>;
using AssistantSubcommand = std::variant<cmd::AssistantAdd, cmd::AssistantLs, cmd::AssistantRevoke>;

namespace args::share {

// `share` takes a port of its own (the older spelling) or one of its subcommands. With neither, it parses,
// and its handler refuses it.
struct ShareArgs {
    // An empty optional means no port was given, which is distinct from a port of 0. The type
    // allows values up to 65535.
    std::optional<std::uint16_t> port{};
    std::optional<std::string> session{};
    // Nothing in the type stops `port` and `subcommand` from both being set, so code reading this
    // struct has to decide which it looks at first. The struct is defined here and not with the
    // other records because it stores `ShareSubcommand`, which is built from the command structs
    // above.
    std::optional<ShareSubcommand> subcommand{};
    bool operator==(const ShareArgs&) const = default;
};

}  // namespace args::share

// What the background server service is asked to do; `server start|status|stop|tunnel` and the hidden
// `service` group both end here.
enum class ServiceMode { tunnel_on, tunnel_off, start, status, uninstall };

namespace cmd {

// server
struct ServerInstall {
    static constexpr std::string_view name = "install";
    args::server::Install args;
    bool operator==(const ServerInstall&) const = default;
};
struct ServerStart {
    // `server start` is held as a `Server` containing this struct, not as a `Service` with
    // `ServiceMode::start`; the two are different alternatives of `CliCommand` and never compare
    // equal. The step to a `ServiceMode` therefore comes after the command value is built.
    static constexpr std::string_view name = "start";
    bool operator==(const ServerStart&) const = default;
};
struct ServerRun {
    static constexpr std::string_view name = "run";
    args::server::Run args;
    bool operator==(const ServerRun&) const = default;
};
struct ServerStop {
    static constexpr std::string_view name = "stop";
    bool operator==(const ServerStop&) const = default;
};
struct ServerStatus {
    static constexpr std::string_view name = "status";
    bool operator==(const ServerStatus&) const = default;
};
struct ServerTunnel {
    static constexpr std::string_view name = "tunnel";
    args::server::Tunnel args;
    bool operator==(const ServerTunnel&) const = default;
};
struct ServerPair {
    static constexpr std::string_view name = "pair";
    bool operator==(const ServerPair&) const = default;
};
struct ServerAssistant {
    static constexpr std::string_view name = "assistant";
    // A nested group like `BotRoutine`: `server assistant ls` is a `Server` holding a
    // `ServerAssistant` holding an `AssistantLs`.
    AssistantSubcommand sub;
    bool operator==(const ServerAssistant&) const = default;
};

}  // namespace cmd

using ServerSubcommand =
    std::variant<cmd::ServerInstall, cmd::ServerStart, cmd::ServerRun, cmd::ServerStop, cmd::ServerStatus,
                 cmd::ServerTunnel, cmd::ServerPair, cmd::ServerAssistant>;

namespace cmd {

struct SkillInstall {
    static constexpr std::string_view name = "install";
    bool operator==(const SkillInstall&) const = default;
};

// The 23 top-level commands, in dispatch order.
struct Session {
    static constexpr std::string_view name = "session";
    // A variant has no state for "no subcommand"; default construction would pick its first
    // alternative, `SessionNew`. A missing subcommand must therefore be reported as an error and
    // can't be stored here.
    SessionSubcommand sub;
    bool operator==(const Session&) const = default;
};
struct Issue {
    static constexpr std::string_view name = "issue";
    IssueSubcommand sub;
    bool operator==(const Issue&) const = default;
};
struct Draft {
    static constexpr std::string_view name = "draft";
    DraftSubcommand sub;
    bool operator==(const Draft&) const = default;
};
struct Bot {
    static constexpr std::string_view name = "bot";
    BotSubcommand sub;
    bool operator==(const Bot&) const = default;
};
struct Browser {
    static constexpr std::string_view name = "browser";
    // There is no `sub` variant with an alternative per verb, so dispatch on the types in this
    // header stops at `browser`, and the rest has to be read from the record.
    args::browser::BrowserCommand args;
    bool operator==(const Browser&) const = default;
};
struct Video {
    static constexpr std::string_view name = "video";
    // A variant of one alternative keeps the same shape as the larger groups, so the same visiting
    // code works and a second subcommand can be added to the alias.
    VideoSubcommand sub;
    bool operator==(const Video&) const = default;
};
struct Image {
    static constexpr std::string_view name = "image";
    ImageSubcommand sub;
    bool operator==(const Image&) const = default;
};
struct Share {
    static constexpr std::string_view name = "share";
    // Unlike the other groups, the subcommand sits in `args.subcommand` and is optional, so code
    // that expects a `sub` member on each group needs a separate case for `share`.
    args::share::ShareArgs args;
    bool operator==(const Share&) const = default;
};
struct Upload {
    static constexpr std::string_view name = "upload";
    args::upload::Upload args;
    bool operator==(const Upload&) const = default;
};
struct Machine {
    static constexpr std::string_view name = "machine";
    MachineSubcommand sub;
    bool operator==(const Machine&) const = default;
};
struct Server {
    static constexpr std::string_view name = "server";
    ServerSubcommand sub;
    bool operator==(const Server&) const = default;
};
struct Login {
    static constexpr std::string_view name = "login";
    bool operator==(const Login&) const = default;
};
struct Logout {
    static constexpr std::string_view name = "logout";
    bool operator==(const Logout&) const = default;
};
struct Update {
    static constexpr std::string_view name = "update";
    args::update::Update args;
    bool operator==(const Update&) const = default;
};
struct Skill {
    static constexpr std::string_view name = "skill";
    std::variant<SkillInstall> sub;
    bool operator==(const Skill&) const = default;
};
struct Completion {
    static constexpr std::string_view name = "completion";
    args::completion::Completion args;
    bool operator==(const Completion&) const = default;
};
struct New {
    static constexpr std::string_view name = "new";
    // The record of `session new`, but a separate alternative: `new` and `session new` with equal
    // arguments are still unequal as `CliCommand` values. `Ls` and `Send` below pair with `session
    // ls` and `session send` in the same way.
    args::session::New args;
    bool operator==(const New&) const = default;
};
struct Ls {
    static constexpr std::string_view name = "ls";
    args::session::Ls args;
    bool operator==(const Ls&) const = default;
};
struct Send {
    static constexpr std::string_view name = "send";
    args::session::Send args;
    bool operator==(const Send&) const = default;
};
struct Setup {
    static constexpr std::string_view name = "setup";
    // The record type of `server install`, so one function taking it can serve both commands.
    args::server::Install args;
    bool operator==(const Setup&) const = default;
};
struct Serve {
    static constexpr std::string_view name = "serve";
    // Likewise the record type of `server run`.
    args::server::Run args;
    bool operator==(const Serve&) const = default;
};
struct Service {
    static constexpr std::string_view name = "service";
    // Has no default value: `Service{}` gives `tunnel_on`, the first enumerator, while a plain
    // `Service s;` leaves the mode indeterminate. Set it explicitly.
    ServiceMode mode;
    bool operator==(const Service&) const = default;
};
struct Tunnel {
    static constexpr std::string_view name = "tunnel";
    // Names a record apart from the `args::server::Tunnel` that `server tunnel` holds, so a field
    // added to one spelling has to be considered for the other.
    args::legacy::Tunnel args;
    bool operator==(const Tunnel&) const = default;
};

}  // namespace cmd

using CliCommand = std::variant<cmd::Session, cmd::Issue, cmd::Draft, cmd::Bot, cmd::Browser, cmd::Video,
                                cmd::Image, cmd::Share, cmd::Upload, cmd::Machine, cmd::Server, cmd::Login,
                                cmd::Logout, cmd::Update, cmd::Skill, cmd::Completion, cmd::New, cmd::Ls,
                                cmd::Send, cmd::Setup, cmd::Serve, cmd::Service, cmd::Tunnel>;

// The error the conversion fails with; in a build whose tree and records agree it never reaches a user.
struct ConversionError {
    // The struct has no base class, so `catch (const std::exception&)` doesn't catch it; a handler
    // must name `ConversionError` or use `catch (...)`.
    enum class Kind { missing_subcommand, missing_argument, invalid_subcommand };
    Kind kind;
    std::string message;
};

// Turns a parse result into a command value, moving values out of it. Throws `ConversionError`.
CliCommand command_from_matches(Matches& matches);

}  // namespace cli
