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
    session::New args;
    bool operator==(const SessionNew&) const = default;
};
struct SessionLs {
    session::Ls args;
    bool operator==(const SessionLs&) const = default;
};
struct SessionSend {
    session::Send args;
    bool operator==(const SessionSend&) const = default;
};
struct SessionRename {
    session::Rename args;
    bool operator==(const SessionRename&) const = default;
};
struct SessionModel {
    session::ModelArgs args;
    bool operator==(const SessionModel&) const = default;
};
struct SessionStop {
    session::SessionArg args;
    bool operator==(const SessionStop&) const = default;
};
struct SessionSettle {
    session::Settle args;
    bool operator==(const SessionSettle&) const = default;
};
struct SessionUnsettle {
    session::SessionArg args;
    bool operator==(const SessionUnsettle&) const = default;
};
struct SessionSetAside {
    session::SessionArg args;
    bool operator==(const SessionSetAside&) const = default;
};
struct SessionUnsetAside {
    session::SessionArg args;
    bool operator==(const SessionUnsetAside&) const = default;
};
struct SessionDetach {
    session::SessionArg args;
    bool operator==(const SessionDetach&) const = default;
};
struct SessionAttach {
    session::Attach args;
    bool operator==(const SessionAttach&) const = default;
};
struct SessionMergeCard {
    session::SessionArg args;
    bool operator==(const SessionMergeCard&) const = default;
};
struct SessionIssueCard {
    session::IssueCardArgs args;
    bool operator==(const SessionIssueCard&) const = default;
};
struct SessionNeed {
    session::Need args;
    bool operator==(const SessionNeed&) const = default;
};
struct SessionReact {
    session::ReactArgs args;
    bool operator==(const SessionReact&) const = default;
};

// issue
struct IssueLink {
    issue::IssueLinkArgs args;
    bool operator==(const IssueLink&) const = default;
};
struct IssueUnlink {
    issue::IssueLinkArgs args;
    bool operator==(const IssueUnlink&) const = default;
};

// draft
struct DraftNew {
    draft::NewDraft args;
    bool operator==(const DraftNew&) const = default;
};
struct DraftLs {
    draft::DraftLs args;
    bool operator==(const DraftLs&) const = default;
};
struct DraftRm {
    draft::DraftRef args;
    bool operator==(const DraftRm&) const = default;
};
struct DraftStart {
    draft::DraftRef args;
    bool operator==(const DraftStart&) const = default;
};

// bot routine
struct RoutineAdd {
    bot::AddArgs args;
    bool operator==(const RoutineAdd&) const = default;
};
struct RoutineLs {
    bot::LsArgs args;
    bool operator==(const RoutineLs&) const = default;
};
struct RoutinePause {
    bot::RoutineArg args;
    bool operator==(const RoutinePause&) const = default;
};
struct RoutineResume {
    bot::RoutineArg args;
    bool operator==(const RoutineResume&) const = default;
};
struct RoutineRm {
    bot::RoutineArg args;
    bool operator==(const RoutineRm&) const = default;
};
struct RoutineRun {
    bot::RoutineArg args;
    bool operator==(const RoutineRun&) const = default;
};

}  // namespace cmd

using RoutineSubcommand = std::variant<cmd::RoutineAdd, cmd::RoutineLs, cmd::RoutinePause, cmd::RoutineResume,
                                       cmd::RoutineRm, cmd::RoutineRun>;

namespace cmd {

// bot
struct BotNew {
    bot::NewBot args;
    bool operator==(const BotNew&) const = default;
};
struct BotLs {
    bot::BotLs args;
    bool operator==(const BotLs&) const = default;
};
struct BotSend {
    bot::BotSend args;
    bool operator==(const BotSend&) const = default;
};
struct BotRename {
    bot::BotRename args;
    bool operator==(const BotRename&) const = default;
};
struct BotRm {
    bot::BotArg args;
    bool operator==(const BotRm&) const = default;
};
struct BotRoutine {
    RoutineSubcommand sub;
    bool operator==(const BotRoutine&) const = default;
};

// video, image
struct VideoAdd {
    media::VideoAdd args;
    bool operator==(const VideoAdd&) const = default;
};
struct ImageAdd {
    media::ImageAdd args;
    bool operator==(const ImageAdd&) const = default;
};

// share
struct ShareStart {
    share::Start args;
    bool operator==(const ShareStart&) const = default;
};
struct ShareStop {
    share::Stop args;
    bool operator==(const ShareStop&) const = default;
};
struct ShareLs {
    session::Ls args;
    bool operator==(const ShareLs&) const = default;
};

// machine
struct MachineAdd {
    machine::Add args;
    bool operator==(const MachineAdd&) const = default;
};
struct MachineLs {
    machine::ServerLs args;
    bool operator==(const MachineLs&) const = default;
};
struct MachineRm {
    machine::Named args;
    bool operator==(const MachineRm&) const = default;
};
struct MachineRename {
    machine::Rename args;
    bool operator==(const MachineRename&) const = default;
};
struct MachineConnect {
    machine::Named args;
    bool operator==(const MachineConnect&) const = default;
};
struct MachineDisconnect {
    machine::Named args;
    bool operator==(const MachineDisconnect&) const = default;
};
struct MachineShare {
    machine::Share args;
    bool operator==(const MachineShare&) const = default;
};

// server assistant
struct AssistantAdd {
    server::Add args;
    bool operator==(const AssistantAdd&) const = default;
};
struct AssistantLs {
    bool operator==(const AssistantLs&) const = default;
};
struct AssistantRevoke {
    server::Revoke args;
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

namespace share {

// `share` takes a port of its own (the older spelling) or one of its subcommands; the handler refuses
// neither.
struct ShareArgs {
    std::optional<std::uint16_t> port{};
    std::optional<std::string> session{};
    std::optional<ShareSubcommand> subcommand{};
    bool operator==(const ShareArgs&) const = default;
};

}  // namespace share

// What the background server service is asked to do; `server start|status|stop|tunnel` and the hidden
// `service` group both end here.
enum class ServiceMode { tunnel_on, tunnel_off, start, status, uninstall };

namespace cmd {

// server
struct ServerInstall {
    server::Install args;
    bool operator==(const ServerInstall&) const = default;
};
struct ServerStart {
    bool operator==(const ServerStart&) const = default;
};
struct ServerRun {
    server::Run args;
    bool operator==(const ServerRun&) const = default;
};
struct ServerStop {
    bool operator==(const ServerStop&) const = default;
};
struct ServerStatus {
    bool operator==(const ServerStatus&) const = default;
};
struct ServerTunnel {
    server::Tunnel args;
    bool operator==(const ServerTunnel&) const = default;
};
struct ServerPair {
    bool operator==(const ServerPair&) const = default;
};
struct ServerAssistant {
    AssistantSubcommand sub;
    bool operator==(const ServerAssistant&) const = default;
};

}  // namespace cmd

using ServerSubcommand =
    std::variant<cmd::ServerInstall, cmd::ServerStart, cmd::ServerRun, cmd::ServerStop, cmd::ServerStatus,
                 cmd::ServerTunnel, cmd::ServerPair, cmd::ServerAssistant>;

namespace cmd {

struct SkillInstall {
    bool operator==(const SkillInstall&) const = default;
};

// The 23 top-level commands, in dispatch order.
struct Session {
    SessionSubcommand sub;
    bool operator==(const Session&) const = default;
};
struct Issue {
    IssueSubcommand sub;
    bool operator==(const Issue&) const = default;
};
struct Draft {
    DraftSubcommand sub;
    bool operator==(const Draft&) const = default;
};
struct Bot {
    BotSubcommand sub;
    bool operator==(const Bot&) const = default;
};
struct Browser {
    browser::BrowserCommand args;
    bool operator==(const Browser&) const = default;
};
struct Video {
    VideoSubcommand sub;
    bool operator==(const Video&) const = default;
};
struct Image {
    ImageSubcommand sub;
    bool operator==(const Image&) const = default;
};
struct Share {
    share::ShareArgs args;
    bool operator==(const Share&) const = default;
};
struct Upload {
    upload::Upload args;
    bool operator==(const Upload&) const = default;
};
struct Machine {
    MachineSubcommand sub;
    bool operator==(const Machine&) const = default;
};
struct Server {
    ServerSubcommand sub;
    bool operator==(const Server&) const = default;
};
struct Login {
    bool operator==(const Login&) const = default;
};
struct Logout {
    bool operator==(const Logout&) const = default;
};
struct Update {
    update::Update args;
    bool operator==(const Update&) const = default;
};
struct Skill {
    std::variant<SkillInstall> sub;
    bool operator==(const Skill&) const = default;
};
struct Completion {
    completion::Completion args;
    bool operator==(const Completion&) const = default;
};
struct New {
    session::New args;
    bool operator==(const New&) const = default;
};
struct Ls {
    session::Ls args;
    bool operator==(const Ls&) const = default;
};
struct Send {
    session::Send args;
    bool operator==(const Send&) const = default;
};
struct Setup {
    server::Install args;
    bool operator==(const Setup&) const = default;
};
struct Serve {
    server::Run args;
    bool operator==(const Serve&) const = default;
};
struct Service {
    ServiceMode mode;
    bool operator==(const Service&) const = default;
};
struct Tunnel {
    legacy::Tunnel args;
    bool operator==(const Tunnel&) const = default;
};

}  // namespace cmd

using CliCommand = std::variant<cmd::Session, cmd::Issue, cmd::Draft, cmd::Bot, cmd::Browser, cmd::Video,
                                cmd::Image, cmd::Share, cmd::Upload, cmd::Machine, cmd::Server, cmd::Login,
                                cmd::Logout, cmd::Update, cmd::Skill, cmd::Completion, cmd::New, cmd::Ls,
                                cmd::Send, cmd::Setup, cmd::Serve, cmd::Service, cmd::Tunnel>;

// The error the conversion fails with; in a build whose tree and records agree it never reaches a user.
struct ConversionError {
    enum class Kind { missing_subcommand, missing_argument, invalid_subcommand };
    Kind kind;
    std::string message;
};

// Turns a parse result into a command value, moving values out of it. Throws `ConversionError`.
CliCommand command_from_matches(Matches& matches);

}  // namespace cli
