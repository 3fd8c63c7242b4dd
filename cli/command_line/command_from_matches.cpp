#include <fmt/format.h>

#include "cli/command_line/cli_command.h"

namespace cli {
namespace {

ConversionError missing_argument(const std::string& id) {
    return {ConversionError::Kind::missing_argument,
            "the following required argument was not provided: " + id};
}

ConversionError invalid_subcommand(const std::string& name) {
    return {ConversionError::Kind::invalid_subcommand,
            fmt::format("the subcommand '{}' wasn't recognized", name)};
}

std::pair<std::string, Matches> require_subcommand(Matches& matches) {
    auto sub = matches.take_subcommand();
    if (!sub) {
        throw ConversionError{ConversionError::Kind::missing_subcommand,
                              "a subcommand is required but one was not provided"};
    }
    return std::move(*sub);
}

// Reads one record's fields by id, moving each value out.
class Reader {
  public:
    explicit Reader(Matches& matches) : matches_(matches) {}

    template <typename T>
    T required(const std::string& id) {
        auto value = matches_.take_one<T>(id);
        if (!value) throw missing_argument(id);
        return std::move(*value);
    }

    template <typename T>
    std::optional<T> optional(const std::string& id) {
        return matches_.take_one<T>(id);
    }

    bool flag(const std::string& id) { return required<bool>(id); }

    template <typename T>
    std::vector<T> list(const std::string& id) {
        return matches_.take_all<T>(id);
    }

    std::string text(const std::string& id) { return required<std::string>(id); }
    std::optional<std::string> optional_text(const std::string& id) { return optional<std::string>(id); }
    std::optional<Path> optional_path(const std::string& id) { return optional<Path>(id); }

  private:
    Matches& matches_;
};

// Records shared by several commands have one reader each.

args::session::New read_new(Matches& m) {
    Reader r(m);
    args::session::New args;
    args.prompt = r.text("prompt");
    args.project = r.optional_path("project");
    args.no_worktree = r.flag("no_worktree");
    args.model = r.optional_text("model");
    args.effort = r.optional_text("effort");
    args.harness = r.optional_text("harness");
    args.base = r.optional_text("base");
    args.title = r.optional_text("title");
    args.issues = r.list<std::string>("issues");
    args.fast = r.flag("fast");
    args.hidden = r.flag("hidden");
    return args;
}

args::session::Ls read_ls(Matches& m) {
    Reader r(m);
    args::session::Ls args;
    args.all = r.flag("all");
    args.json = r.flag("json");
    args.project = r.optional_path("project");
    return args;
}

args::session::Send read_send(Matches& m) {
    Reader r(m);
    args::session::Send args;
    args.session_id = r.text("session_id");
    args.prompt = r.text("prompt");
    return args;
}

args::session::SessionArg read_session_arg(Matches& m) {
    return {Reader(m).text("session_id")};
}

SessionSubcommand read_session(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    Reader r(sub);
    if (name == "new") return cmd::SessionNew{read_new(sub)};
    if (name == "ls") return cmd::SessionLs{read_ls(sub)};
    if (name == "send") return cmd::SessionSend{read_send(sub)};
    if (name == "rename") {
        args::session::Rename args;
        args.session_id = r.text("session_id");
        args.title = r.text("title");
        return cmd::SessionRename{args};
    }
    if (name == "model") {
        args::session::ModelArgs args;
        args.session_id = r.text("session_id");
        args.model = r.optional_text("model");
        args.effort = r.optional_text("effort");
        return cmd::SessionModel{args};
    }
    if (name == "stop") return cmd::SessionStop{read_session_arg(sub)};
    if (name == "settle") {
        args::session::Settle args;
        args.session_id = r.text("session_id");
        args.delete_worktree = r.flag("delete_worktree");
        return cmd::SessionSettle{args};
    }
    if (name == "unsettle") return cmd::SessionUnsettle{read_session_arg(sub)};
    if (name == "set-aside") return cmd::SessionSetAside{read_session_arg(sub)};
    if (name == "unset-aside") return cmd::SessionUnsetAside{read_session_arg(sub)};
    if (name == "detach") return cmd::SessionDetach{read_session_arg(sub)};
    if (name == "attach") {
        args::session::Attach args;
        args.session_id = r.text("session_id");
        args.bot = r.text("bot");
        return cmd::SessionAttach{args};
    }
    if (name == "merge-card") return cmd::SessionMergeCard{read_session_arg(sub)};
    if (name == "issue-card") {
        args::session::IssueCardArgs args;
        args.repo = r.text("repo");
        args.numbers = r.list<std::uint64_t>("numbers");
        return cmd::SessionIssueCard{args};
    }
    if (name == "need") {
        args::session::Need args;
        args.session_id = r.text("session_id");
        args.need = r.optional_text("need");
        return cmd::SessionNeed{args};
    }
    if (name == "react") return cmd::SessionReact{{r.text("emoji")}};
    throw invalid_subcommand(name);
}

args::issue::IssueLinkArgs read_issue_link(Matches& m) {
    Reader r(m);
    args::issue::IssueLinkArgs args;
    args.session_and_issues = r.list<std::string>("session_and_issues");
    args.session = r.optional_text("session");
    args.title = r.optional_text("title");
    args.url = r.optional_text("url");
    return args;
}

IssueSubcommand read_issue(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    if (name == "link") return cmd::IssueLink{read_issue_link(sub)};
    if (name == "unlink") return cmd::IssueUnlink{read_issue_link(sub)};
    throw invalid_subcommand(name);
}

args::draft::DraftRef read_draft_ref(Matches& m) {
    return {Reader(m).text("id")};
}

DraftSubcommand read_draft(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    Reader r(sub);
    if (name == "new") {
        args::draft::NewDraft args;
        args.prompt = r.text("prompt");
        args.project = r.optional_path("project");
        args.model = r.optional_text("model");
        args.effort = r.optional_text("effort");
        args.harness = r.optional_text("harness");
        args.fast = r.flag("fast");
        args.base = r.optional_text("base");
        return cmd::DraftNew{args};
    }
    if (name == "ls") {
        args::draft::DraftLs args;
        args.all = r.flag("all");
        args.json = r.flag("json");
        args.project = r.optional_path("project");
        return cmd::DraftLs{args};
    }
    if (name == "rm") return cmd::DraftRm{read_draft_ref(sub)};
    if (name == "start") return cmd::DraftStart{read_draft_ref(sub)};
    throw invalid_subcommand(name);
}

args::bot::RoutineArg read_routine_arg(Matches& m) {
    return {Reader(m).text("routine")};
}

RoutineSubcommand read_routine(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    Reader r(sub);
    if (name == "add") {
        args::bot::AddArgs args;
        args.name = r.text("name");
        args.prompt = r.text("prompt");
        args.every = r.optional_text("every");
        args.at = r.optional_text("at");
        args.days = r.optional_text("days");
        args.check = r.optional_text("check");
        args.bot = r.optional_text("bot");
        return cmd::RoutineAdd{args};
    }
    if (name == "ls") {
        args::bot::LsArgs args;
        args.bot = r.optional_text("bot");
        args.json = r.flag("json");
        return cmd::RoutineLs{args};
    }
    if (name == "pause") return cmd::RoutinePause{read_routine_arg(sub)};
    if (name == "resume") return cmd::RoutineResume{read_routine_arg(sub)};
    if (name == "rm") return cmd::RoutineRm{read_routine_arg(sub)};
    if (name == "run") return cmd::RoutineRun{read_routine_arg(sub)};
    throw invalid_subcommand(name);
}

BotSubcommand read_bot(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    Reader r(sub);
    if (name == "new") {
        args::bot::NewBot args;
        args.name = r.text("name");
        args.shape = r.optional_text("shape");
        args.colour = r.optional_text("colour");
        return cmd::BotNew{args};
    }
    if (name == "ls") return cmd::BotLs{{r.flag("json")}};
    if (name == "send") {
        args::bot::BotSend args;
        args.bot = r.text("bot");
        args.prompt = r.text("prompt");
        args.ask = r.flag("ask");
        return cmd::BotSend{args};
    }
    if (name == "rename") {
        args::bot::BotRename args;
        args.bot = r.text("bot");
        args.name = r.text("name");
        return cmd::BotRename{args};
    }
    if (name == "rm") return cmd::BotRm{{r.text("bot")}};
    if (name == "routine") return cmd::BotRoutine{read_routine(sub)};
    throw invalid_subcommand(name);
}

args::browser::BrowserCommand read_browser(Matches& m) {
    Reader r(m);
    args::browser::BrowserCommand args;
    args.words = r.list<std::string>("words");
    args.session = r.optional_text("session");
    args.json = r.flag("json");
    args.interactive = r.flag("interactive");
    args.compact = r.flag("compact");
    args.selector = r.optional_text("selector");
    args.name = r.optional_text("name");
    args.exact = r.flag("exact");
    args.url = r.optional_text("url");
    args.text = r.optional_text("text");
    args.load = r.optional_text("load");
    args.full = r.flag("full");
    return args;
}

template <typename Media>
Media read_media(Matches& m) {
    Reader r(m);
    Media args;
    args.file = r.required<Path>("file");
    args.name = r.optional_text("name");
    args.session = r.optional_text("session");
    return args;
}

args::share::ShareArgs read_share(Matches& m) {
    Reader r(m);
    args::share::ShareArgs args;
    args.port = r.optional<std::uint16_t>("port");
    args.session = r.optional_text("session");
    if (auto sub = m.take_subcommand()) {
        auto& [name, matches] = *sub;
        Reader s(matches);
        if (name == "start") {
            args.subcommand = cmd::ShareStart{{s.required<std::uint16_t>("port")}};
        } else if (name == "stop") {
            args.subcommand = cmd::ShareStop{{s.required<std::uint16_t>("port")}};
        } else if (name == "ls") {
            args.subcommand = cmd::ShareLs{read_ls(matches)};
        } else {
            throw invalid_subcommand(name);
        }
    }
    return args;
}

args::machine::Named read_named(Matches& m) {
    return {Reader(m).text("name")};
}

MachineSubcommand read_machine(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    Reader r(sub);
    if (name == "add") {
        args::machine::Add args;
        args.token_file = r.optional_path("token_file");
        args.name = r.text("name");
        args.address = r.list<std::string>("address");
        return cmd::MachineAdd{args};
    }
    if (name == "ls") return cmd::MachineLs{{r.flag("json")}};
    if (name == "rm") return cmd::MachineRm{read_named(sub)};
    if (name == "rename") {
        args::machine::Rename args;
        args.name = r.text("name");
        args.new_name = r.text("new_name");
        return cmd::MachineRename{args};
    }
    if (name == "connect") return cmd::MachineConnect{read_named(sub)};
    if (name == "disconnect") return cmd::MachineDisconnect{read_named(sub)};
    if (name == "share") return cmd::MachineShare{{r.required<OnOff>("state")}};
    throw invalid_subcommand(name);
}

args::server::Install read_install(Matches& m) {
    return {Reader(m).list<std::string>("tools")};
}
args::server::Run read_run(Matches& m) {
    return {Reader(m).list<std::string>("args")};
}
args::server::Tunnel read_tunnel_state(Matches& m) {
    return {Reader(m).required<OnOff>("state")};
}

AssistantSubcommand read_assistant(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    Reader r(sub);
    if (name == "add") return cmd::AssistantAdd{{r.flag("read_only")}};
    if (name == "ls") return cmd::AssistantLs{};
    if (name == "revoke") return cmd::AssistantRevoke{{r.text("id")}};
    throw invalid_subcommand(name);
}

ServerSubcommand read_server(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    if (name == "install") return cmd::ServerInstall{read_install(sub)};
    if (name == "start") return cmd::ServerStart{};
    if (name == "run") return cmd::ServerRun{read_run(sub)};
    if (name == "stop") return cmd::ServerStop{};
    if (name == "status") return cmd::ServerStatus{};
    if (name == "tunnel") return cmd::ServerTunnel{read_tunnel_state(sub)};
    if (name == "pair") return cmd::ServerPair{};
    if (name == "assistant") return cmd::ServerAssistant{read_assistant(sub)};
    throw invalid_subcommand(name);
}

ServiceMode read_service(Matches& m) {
    auto [name, sub] = require_subcommand(m);
    if (name == "start") return ServiceMode::start;
    if (name == "status") return ServiceMode::status;
    if (name == "uninstall") return ServiceMode::uninstall;
    if (name == "tunnel") {
        return read_tunnel_state(sub).state == OnOff::on ? ServiceMode::tunnel_on : ServiceMode::tunnel_off;
    }
    throw invalid_subcommand(name);
}

}  // namespace

CliCommand command_from_matches(Matches& matches) {
    auto [name, sub] = require_subcommand(matches);
    Reader r(sub);
    if (name == "session") return cmd::Session{read_session(sub)};
    if (name == "issue") return cmd::Issue{read_issue(sub)};
    if (name == "draft") return cmd::Draft{read_draft(sub)};
    if (name == "bot") return cmd::Bot{read_bot(sub)};
    if (name == "browser") return cmd::Browser{read_browser(sub)};
    if (name == "video") {
        auto [leaf, leaf_matches] = require_subcommand(sub);
        if (leaf == "add") return cmd::Video{cmd::VideoAdd{read_media<args::media::VideoAdd>(leaf_matches)}};
        throw invalid_subcommand(leaf);
    }
    if (name == "image") {
        auto [leaf, leaf_matches] = require_subcommand(sub);
        if (leaf == "add") return cmd::Image{cmd::ImageAdd{read_media<args::media::ImageAdd>(leaf_matches)}};
        throw invalid_subcommand(leaf);
    }
    if (name == "share") return cmd::Share{read_share(sub)};
    if (name == "upload") return cmd::Upload{{r.list<Path>("files")}};
    if (name == "machine") return cmd::Machine{read_machine(sub)};
    if (name == "server") return cmd::Server{read_server(sub)};
    if (name == "login") return cmd::Login{};
    if (name == "logout") return cmd::Logout{};
    if (name == "update") return cmd::Update{{r.flag("force"), r.optional_text("channel")}};
    if (name == "skill") {
        auto [leaf, leaf_matches] = require_subcommand(sub);
        if (leaf == "install") return cmd::Skill{cmd::SkillInstall{}};
        throw invalid_subcommand(leaf);
    }
    if (name == "completion") return cmd::Completion{{r.required<Shell>("shell")}};
    if (name == "new") return cmd::New{read_new(sub)};
    if (name == "ls") return cmd::Ls{read_ls(sub)};
    if (name == "send") return cmd::Send{read_send(sub)};
    if (name == "setup") return cmd::Setup{read_install(sub)};
    if (name == "serve") return cmd::Serve{read_run(sub)};
    if (name == "service") return cmd::Service{read_service(sub)};
    if (name == "tunnel") return cmd::Tunnel{{r.required<std::uint16_t>("port")}};
    throw invalid_subcommand(name);
}

}  // namespace cli
