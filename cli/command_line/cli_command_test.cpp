/*
 * Checks that command lines become the right typed command values and that tree, conversion and
 * outline agree. Tables pair words with an expected CliCommand and run through one parameterised
 * test. Separate tests cover the global machine option, conversion failures and the names of
 * commands, which are walked through the variants at compile time against the tree from build_cli.
 * The last test runs the same lines against that tree and the outline, reducing each run to an
 * Outcome so that values, help and errors can be compared.
 */
#include "cli/command_line/cli_command.h"

#include <gtest/gtest.h>

#include "cli/command_line/test_support.h"

namespace cli {
namespace {

using testing::parse_command;

// The words start after the program name. The expected value is a whole CliCommand, so a row fixes
// the chosen command as well as its fields.
struct Case {
    std::vector<std::string> words;
    CliCommand expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failing row is then shown as its command line.
void PrintTo(const Case& c, std::ostream* out) {
    for (const auto& word : c.words) *out << word << ' ';
}

class CommandValues : public ::testing::TestWithParam<Case> {};

TEST_P(CommandValues, ParseIntoTheirRecords) {
    const Case& c = GetParam();
    // A field that a row leaves out keeps its default in the expected value, so an argument that
    // sets the wrong field fails the row too.
    EXPECT_EQ(parse_command(c.words), c.expected);
}

args::session::New new_record(std::string prompt) {
    args::session::New args;
    args.prompt = std::move(prompt);
    return args;
}

// Repeated options collect in order, so two --issue options give {ZEM-53, ZEM-54}. The issue-card
// row pins how numbers are read: 12, #15, ##18 and +3 become 12, 15, 18 and 3. The top-level
// spellings yield alternatives of their own, such as cmd::New, and not a cmd::Session.
const Case session_cases[] = {
    {{"session", "new", "fix the login"}, cmd::Session{cmd::SessionNew{new_record("fix the login")}}},
    {{"session",  "new",     "p",         "--project", "~/repo", "--model", "opus",
      "--effort", "high",    "--harness", "codex",     "--base", "main",    "--title",
      "T",        "--issue", "ZEM-53",    "--issue",   "ZEM-54", "--fast",  "--hidden"},
     cmd::Session{cmd::SessionNew{{.prompt = "p",
                                   .project = Path("~/repo"),
                                   .no_worktree = false,
                                   .model = "opus",
                                   .effort = "high",
                                   .harness = "codex",
                                   .base = "main",
                                   .title = "T",
                                   .issues = {"ZEM-53", "ZEM-54"},
                                   .fast = true,
                                   .hidden = true}}}},
    // The hidden alias parses exactly as the option it stands for.
    {{"session", "new", "p", "--from", "main"},
     cmd::Session{cmd::SessionNew{{.prompt = "p", .base = "main"}}}},
    {{"session", "new", "p", "--no-worktree"},
     cmd::Session{cmd::SessionNew{{.prompt = "p", .no_worktree = true}}}},
    // Options go before or after positionals, and "=" joins a value.
    {{"session", "new", "--title=T", "p"}, cmd::Session{cmd::SessionNew{{.prompt = "p", .title = "T"}}}},
    // After a lone "--" a word that begins with a hyphen is a value.
    {{"session", "new", "--", "-v is broken"}, cmd::Session{cmd::SessionNew{new_record("-v is broken")}}},
    {{"session", "ls"}, cmd::Session{cmd::SessionLs{}}},
    {{"session", "ls", "--all", "--json", "--project", "."},
     cmd::Session{cmd::SessionLs{{.all = true, .json = true, .project = Path(".")}}}},
    {{"session", "send", "s1", "hello"}, cmd::Session{cmd::SessionSend{{"s1", "hello"}}}},
    {{"session", "rename", "s1", "New title"}, cmd::Session{cmd::SessionRename{{"s1", "New title"}}}},
    {{"session", "model", "s1"}, cmd::Session{cmd::SessionModel{{"s1", std::nullopt, std::nullopt}}}},
    {{"session", "model", "s1", "opus", "--effort", "max"},
     cmd::Session{cmd::SessionModel{{"s1", "opus", "max"}}}},
    {{"session", "stop", "s1"}, cmd::Session{cmd::SessionStop{{"s1"}}}},
    {{"session", "settle", "s1", "--delete-worktree"}, cmd::Session{cmd::SessionSettle{{"s1", true}}}},
    {{"session", "unsettle", "s1"}, cmd::Session{cmd::SessionUnsettle{{"s1"}}}},
    {{"session", "set-aside", "s1"}, cmd::Session{cmd::SessionSetAside{{"s1"}}}},
    {{"session", "unset-aside", "s1"}, cmd::Session{cmd::SessionUnsetAside{{"s1"}}}},
    {{"session", "detach", "s1"}, cmd::Session{cmd::SessionDetach{{"s1"}}}},
    {{"session", "attach", "s1", "--bot", "scout"}, cmd::Session{cmd::SessionAttach{{"s1", "scout"}}}},
    {{"session", "merge-card", "s1"}, cmd::Session{cmd::SessionMergeCard{{"s1"}}}},
    {{"session", "issue-card", "o/r", "12", "#15", "##18", "+3"},
     cmd::Session{cmd::SessionIssueCard{{"o/r", {12, 15, 18, 3}}}}},
    {{"session", "need", "s1"}, cmd::Session{cmd::SessionNeed{{"s1", std::nullopt}}}},
    {{"session", "need", "s1", "Pick one"}, cmd::Session{cmd::SessionNeed{{"s1", "Pick one"}}}},
    {{"session", "react", "👀"}, cmd::Session{cmd::SessionReact{{"👀"}}}},
    // The older top-level spellings carry the same records as their modern forms.
    {{"new", "p", "--issue", "A"}, cmd::New{{.prompt = "p", .issues = {"A"}}}},
    {{"ls", "--all"}, cmd::Ls{{.all = true}}},
    {{"send", "s1", "hi"}, cmd::Send{{"s1", "hi"}}},
};
INSTANTIATE_TEST_SUITE_P(Session, CommandValues, ::testing::ValuesIn(session_cases));

// Braces without field names fill a record in declaration order: {scout, nullopt, teal} leaves the
// shape unset. Routine commands nest one level deeper, Bot holding BotRoutine holding RoutineAdd,
// just as the words `bot routine add` do.
const Case group_cases[] = {
    {{"issue", "link", "ZEM-53"}, cmd::Issue{cmd::IssueLink{{.session_and_issues = {"ZEM-53"}}}}},
    {{"issue", "unlink", "s1", "ZEM-53", "o/r#12", "--session", "s2", "--title", "T", "--url", "u"},
     cmd::Issue{cmd::IssueUnlink{{{"s1", "ZEM-53", "o/r#12"}, "s2", "T", "u"}}}},
    {{"draft", "new", "p", "--base", "b", "--fast"},
     cmd::Draft{cmd::DraftNew{{.prompt = "p", .fast = true, .base = "b"}}}},
    {{"draft", "ls", "--all"}, cmd::Draft{cmd::DraftLs{{.all = true}}}},
    {{"draft", "rm", "d1"}, cmd::Draft{cmd::DraftRm{{"d1"}}}},
    {{"draft", "start", "d1"}, cmd::Draft{cmd::DraftStart{{"d1"}}}},
    {{"bot", "new", "scout", "--color", "teal"}, cmd::Bot{cmd::BotNew{{"scout", std::nullopt, "teal"}}}},
    {{"bot", "new", "scout", "--colour", "teal", "--shape", "sun"},
     cmd::Bot{cmd::BotNew{{"scout", "sun", "teal"}}}},
    {{"bot", "ls", "--json"}, cmd::Bot{cmd::BotLs{{true}}}},
    {{"bot", "send", "scout", "look", "--ask"}, cmd::Bot{cmd::BotSend{{"scout", "look", true}}}},
    {{"bot", "rename", "scout", "ranger"}, cmd::Bot{cmd::BotRename{{"scout", "ranger"}}}},
    {{"bot", "rm", "scout"}, cmd::Bot{cmd::BotRm{{"scout"}}}},
    {{"bot", "routine", "add", "PR watch", "check PRs"},
     cmd::Bot{cmd::BotRoutine{cmd::RoutineAdd{{.name = "PR watch", .prompt = "check PRs"}}}}},
    {{"bot", "routine", "add", "n", "p", "--every", "2h", "--at", "9am", "--days", "mon,fri", "--check",
      "gh pr ls", "--bot", "scout"},
     cmd::Bot{cmd::BotRoutine{cmd::RoutineAdd{{"n", "p", "2h", "9am", "mon,fri", "gh pr ls", "scout"}}}}},
    {{"bot", "routine", "ls", "--bot", "scout"}, cmd::Bot{cmd::BotRoutine{cmd::RoutineLs{{"scout", false}}}}},
    {{"bot", "routine", "pause", "r1"}, cmd::Bot{cmd::BotRoutine{cmd::RoutinePause{{"r1"}}}}},
    {{"bot", "routine", "resume", "r1"}, cmd::Bot{cmd::BotRoutine{cmd::RoutineResume{{"r1"}}}}},
    {{"bot", "routine", "rm", "r1"}, cmd::Bot{cmd::BotRoutine{cmd::RoutineRm{{"r1"}}}}},
    {{"bot", "routine", "run", "r1"}, cmd::Bot{cmd::BotRoutine{cmd::RoutineRun{{"r1"}}}}},
};
INSTANTIATE_TEST_SUITE_P(IssuesDraftsBots, CommandValues, ::testing::ValuesIn(group_cases));

// -200 stays a word, while -ics equals -i -c -s, its last letter taking main as the value. `share
// 3000` stores the port in the record of share and `share start 3000` stores it in ShareStart;
// --session goes to the record of share even when it follows start.
const Case surroundings_cases[] = {
    {{"browser", "scroll", "down", "-200"}, cmd::Browser{{.words = {"scroll", "down", "-200"}}}},
    {{"browser", "snapshot", "-i", "-c", "-s", "main"},
     cmd::Browser{{.words = {"snapshot"}, .interactive = true, .compact = true, .selector = "main"}}},
    {{"browser", "snapshot", "-ics", "main"},
     cmd::Browser{{.words = {"snapshot"}, .interactive = true, .compact = true, .selector = "main"}}},
    {{"browser", "--session", "s1", "find", "role", "button", "click", "--name", "OK", "--exact"},
     cmd::Browser{
         {.words = {"find", "role", "button", "click"}, .session = "s1", .name = "OK", .exact = true}}},
    {{"browser", "wait", "--url", "u", "--text", "t", "--load", "l", "--json"},
     cmd::Browser{{.words = {"wait"}, .json = true, .url = "u", .text = "t", .load = "l"}}},
    {{"browser", "screenshot", "--full"}, cmd::Browser{{.words = {"screenshot"}, .full = true}}},
    {{"video", "add", "a.mov", "demo", "--session", "s1"},
     cmd::Video{cmd::VideoAdd{{Path("a.mov"), "demo", "s1"}}}},
    {{"image", "add", "a.png"}, cmd::Image{cmd::ImageAdd{{Path("a.png"), std::nullopt, std::nullopt}}}},
    {{"share", "3000"}, cmd::Share{{.port = 3000}}},
    {{"share", "--session", "s"}, cmd::Share{{.session = "s"}}},
    {{"share", "start", "3000", "--session", "s"},
     cmd::Share{{.session = "s", .subcommand = cmd::ShareStart{{3000}}}}},
    {{"share", "stop", "0"}, cmd::Share{{.subcommand = cmd::ShareStop{{0}}}}},
    {{"share", "ls", "--all", "--json"},
     cmd::Share{{.subcommand = cmd::ShareLs{{.all = true, .json = true}}}}},
    {{"upload", "a.png", "b.mp4"}, cmd::Upload{{{Path("a.png"), Path("b.mp4")}}}},
};
INSTANTIATE_TEST_SUITE_P(Surroundings, CommandValues, ::testing::ValuesIn(surroundings_cases));

// The address takes the words after the name as they come, so --token-file is an option only ahead
// of it. `--tools git,gh --install codex` splits at the comma and fills one list of three. An
// empty new name is kept as an empty string, and `tunnel` without --port gets 7417.
const Case machine_cases[] = {
    {{"machine", "add", "vps", "ssh", "-p", "2222", "me@host"},
     cmd::Machine{cmd::MachineAdd{{std::nullopt, "vps", {"ssh", "-p", "2222", "me@host"}}}}},
    // Once the address has its first word, an option name is just another word of it.
    {{"machine", "add", "vps", "ws://h", "--token-file", "t"},
     cmd::Machine{cmd::MachineAdd{{std::nullopt, "vps", {"ws://h", "--token-file", "t"}}}}},
    {{"machine", "add", "--token-file", "t", "mac", "wss://h"},
     cmd::Machine{cmd::MachineAdd{{Path("t"), "mac", {"wss://h"}}}}},
    {{"machine", "ls", "--json"}, cmd::Machine{cmd::MachineLs{{true}}}},
    {{"machine", "rm", "vps"}, cmd::Machine{cmd::MachineRm{{"vps"}}}},
    {{"machine", "rename", "old", ""}, cmd::Machine{cmd::MachineRename{{"old", ""}}}},
    {{"machine", "connect", "vps"}, cmd::Machine{cmd::MachineConnect{{"vps"}}}},
    {{"machine", "disconnect", "vps"}, cmd::Machine{cmd::MachineDisconnect{{"vps"}}}},
    {{"machine", "share", "on"}, cmd::Machine{cmd::MachineShare{{OnOff::on}}}},
    {{"server", "install", "--tools", "git,gh", "--install", "codex"},
     cmd::Server{cmd::ServerInstall{{{"git", "gh", "codex"}}}}},
    {{"server", "start"}, cmd::Server{cmd::ServerStart{}}},
    {{"server", "run", "--port", "9000"}, cmd::Server{cmd::ServerRun{{{"--port", "9000"}}}}},
    {{"server", "run"}, cmd::Server{cmd::ServerRun{}}},
    {{"server", "stop"}, cmd::Server{cmd::ServerStop{}}},
    {{"server", "status"}, cmd::Server{cmd::ServerStatus{}}},
    {{"server", "tunnel", "off"}, cmd::Server{cmd::ServerTunnel{{OnOff::off}}}},
    {{"server", "pair"}, cmd::Server{cmd::ServerPair{}}},
    {{"server", "assistant", "add", "--read-only"},
     cmd::Server{cmd::ServerAssistant{cmd::AssistantAdd{{true}}}}},
    {{"server", "assistant", "ls"}, cmd::Server{cmd::ServerAssistant{cmd::AssistantLs{}}}},
    {{"server", "assistant", "revoke", "a1"},
     cmd::Server{cmd::ServerAssistant{cmd::AssistantRevoke{{"a1"}}}}},
    {{"login"}, cmd::Login{}},
    {{"logout"}, cmd::Logout{}},
    {{"update"}, cmd::Update{{false, std::nullopt}}},
    {{"update", "--force", "--channel", "beta"}, cmd::Update{{true, "beta"}}},
    {{"skill", "install"}, cmd::Skill{cmd::SkillInstall{}}},
    {{"completion", "zsh"}, cmd::Completion{{Shell::zsh}}},
    {{"setup", "--tools", "git"}, cmd::Setup{{{"git"}}}},
    {{"serve", "--port", "9000"}, cmd::Serve{{{"--port", "9000"}}}},
    {{"service", "start"}, cmd::Service{ServiceMode::start}},
    {{"service", "status"}, cmd::Service{ServiceMode::status}},
    {{"service", "uninstall"}, cmd::Service{ServiceMode::uninstall}},
    {{"service", "tunnel", "on"}, cmd::Service{ServiceMode::tunnel_on}},
    {{"service", "tunnel", "off"}, cmd::Service{ServiceMode::tunnel_off}},
    {{"tunnel"}, cmd::Tunnel{{7417}}},
    {{"tunnel", "--port", "8080"}, cmd::Tunnel{{8080}}},
};
INSTANTIATE_TEST_SUITE_P(MachinesAndServers, CommandValues, ::testing::ValuesIn(machine_cases));

TEST(CommandValues, MachineParsesTheSameBeforeTheCommandAndAfterItsLastArgument) {
    const CommandDef root = build_cli();
    Matches before = parse_args(root, {"vorn", "--machine", "studio", "session", "ls"});
    // The option is typed two levels down here, yet must be found in the root's matches, which is
    // where both reads look.
    Matches after = parse_args(root, {"vorn", "session", "ls", "--all", "--machine=studio"});
    EXPECT_EQ(before.take_one<std::string>("machine"), "studio");
    EXPECT_EQ(after.take_one<std::string>("machine"), "studio");
    // Taking machine leaves the subcommand in place, and the conversion reads only the subcommand,
    // so the matches can still be converted.
    EXPECT_EQ(command_from_matches(before), CliCommand(cmd::Session{cmd::SessionLs{}}));
}

// Equality goes down through arguments and subcommands, so state carried from one build to the
// next would show here.
TEST(CommandValues, TheTreeIsTheSameOnEveryBuild) {
    EXPECT_EQ(build_cli(), build_cli());
}

TEST(CommandValues, ConversionNamesWhatTheTreeAndTheRecordsDisagreeOn) {
    // Matches made by hand, as a tree that drifted from the records would produce them.
    auto convert = [](Matches matches) {
        // The lambda owns its matches, since the conversion empties them as it reads.
        try {
            command_from_matches(matches);
        } catch (const ConversionError& error) {
            return error;
        }
        // Reached when nothing was thrown; the default error then fails the expected message.
        return ConversionError{};
    };
    Matches none;
    EXPECT_EQ(convert(std::move(none)).message, "a subcommand is required but one was not provided");

    Matches unknown;
    // routine exists below bot but not at the top level. The conversion compares it with each
    // top-level name in turn and throws after the last, without reading the empty matches.
    unknown.set_subcommand("routine", std::make_unique<Matches>());
    const ConversionError invalid = convert(std::move(unknown));
    EXPECT_EQ(invalid.kind, ConversionError::Kind::invalid_subcommand);
    EXPECT_EQ(invalid.message, "the subcommand 'routine' wasn't recognized");

    Matches attach;
    // Built from the inside out, because each set_subcommand call takes ownership: the leaf needs
    // its value before it moves into session.
    auto session = std::make_unique<Matches>();
    auto leaf = std::make_unique<Matches>();
    // The record of attach also requires bot. Its fields are looked up by key, and the first
    // required one without a value is named in the error.
    leaf->add("session_id", Value{std::string("s1")});
    session->set_subcommand("attach", std::move(leaf));
    attach.set_subcommand("session", std::move(session));
    EXPECT_EQ(convert(std::move(attach)).message, "the following required argument was not provided: bot");
}

// The names a variant of commands knows, in order, each checked against the tree below it.
template <class Commands>
std::vector<std::string> names_checked_against(const CommandDef& parent);

// Compares a node's children with the variant in the command's `sub` member and recurses through
// names_checked_against. A command without that member is passed over at compile time even if its
// node has children, which is why share is checked separately below.
template <class Command>
void expect_children_agree(const CommandDef& def) {
    if constexpr (requires { &Command::sub; }) {
        using Subcommands = decltype(Command::sub);
        std::vector<std::string> declared;
        for (const auto& child : def.subcommands) {
            // help has no command value, so it must not count in the comparison.
            if (child.name != "help") declared.push_back(child.name);
        }
        // Comparing whole lists catches a command that only the tree has, and a wrong order. A
        // name that only the variant has fails in the lookup of name_checked_against.
        EXPECT_EQ(declared, names_checked_against<Subcommands>(def)) << "below " << def.name;
    }
}

// Returns void because ASSERT_NE requires it. A failed lookup leaves only this function, so the
// fold goes on to the other alternatives, and the name is already recorded by then.
template <class Command>
void name_checked_against(const CommandDef& parent, std::vector<std::string>& names) {
    names.emplace_back(Command::name);
    const CommandDef* def = parent.find_subcommand(Command::name);
    ASSERT_NE(def, nullptr) << Command::name << " below " << parent.name;
    expect_children_agree<Command>(*def);
}

// Each alternative is checked by a function of its own rather than by a lambda inside the fold: clang 16
// crashes on that lambda.
template <class Commands>
std::vector<std::string> names_checked_against(const CommandDef& parent) {
    std::vector<std::string> names;
    // Called at once to turn the index sequence into the pack I. The comma fold runs left to
    // right, so three alternatives are visited as 0, 1, 2 and the names keep the variant's order.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (name_checked_against<std::variant_alternative_t<I, Commands>>(parent, names), ...);
    }
    (std::make_index_sequence<std::variant_size_v<Commands>>{});
    return names;
}

// Every command value names a command of the tree, in the tree's order, at every level: the tree, the
// conversion and the dispatch cannot drift apart.
TEST(CommandValues, NameTheCommandsOfTheTreeInItsOrder) {
    const CommandDef root = build_cli();
    std::vector<std::string> declared;
    for (const auto& child : root.subcommands) {
        if (child.name != "help") declared.push_back(child.name);
    }
    EXPECT_EQ(declared, names_checked_against<CliCommand>(root));
    // share keeps its optional subcommand inside its argument record, beside port and session, so
    // the walk above finds no `sub` member and does not reach ShareSubcommand.
    const CommandDef* share = root.find_subcommand("share");
    ASSERT_NE(share, nullptr);
    std::vector<std::string> share_names;
    for (const auto& child : share->subcommands) {
        if (child.name != "help") share_names.push_back(child.name);
    }
    EXPECT_EQ(share_names, names_checked_against<ShareSubcommand>(*share));
}

// How a command line ends: its command value, or the conversion's message, or what the parser printed.
struct Outcome {
    std::optional<CliCommand> command;
    std::string failure;
    // Set only when the parser ended the run; it separates help from usage errors and parser
    // errors from conversion failures even where the text is equal.
    std::optional<ErrorKind> kind;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << (outcome.command ? "a command value" : "") << outcome.failure;
}

// Brings the ways a run can end into one comparable value. The inner try covers the conversion,
// which starts once parsing has returned. The outer one takes what the parser throws, and that
// includes help and version output as well as errors.
Outcome outcome_of(const CommandDef& root, const std::vector<std::string>& words) {
    try {
        Matches matches = parse_args(root, testing::with_program(words));
        try {
            return {command_from_matches(matches), "", std::nullopt};
        } catch (const ConversionError& error) {
            return {std::nullopt, error.message, std::nullopt};
        }
    } catch (const CliError& error) {
        return {std::nullopt, error.output().plain(), error.kind()};
    }
}

// Every command's path, the root's (empty) first.
void collect_paths(const CommandDef& node, std::vector<std::string> path,
                   std::vector<std::vector<std::string>>& out) {
    out.push_back(path);
    for (const auto& sub : node.subcommands) {
        // Each child extends a fresh copy, so the names of siblings do not pile up: below {bot}
        // come {bot, new} and {bot, ls}, not {bot, new, ls}.
        auto below = path;
        below.push_back(sub.name);
        collect_paths(sub, std::move(below), out);
    }
}

// The outline the tool parses against builds each command as the arguments reach it: whatever they are,
// the run must end exactly as against the whole tree, help, usage errors and suggestions included.
TEST(CommandValues, TheOutlineParsesEveryLineAsTheWholeTree) {
    const CommandDef whole = build_cli();
    const CommandDef outline = build_cli_outline();
    for (std::size_t i = 0; i < whole.subcommands.size(); ++i) {
        EXPECT_EQ(outline.subcommands[i].name, whole.subcommands[i].name);
        EXPECT_EQ(outline.subcommands[i].about, whole.subcommands[i].about);
        EXPECT_EQ(outline.subcommands[i].hidden, whole.subcommands[i].hidden);
        // Shows that the commands are still unbuilt. Were they filled in already, the comparison
        // below would set one whole tree against another and prove nothing about building on
        // demand.
        EXPECT_TRUE(outline.subcommands[i].subcommands.empty() && outline.subcommands[i].args.empty());
    }
    std::vector<std::vector<std::string>> paths;
    // The paths come from the whole tree, as the outline has no second level to walk yet.
    collect_paths(whole, {}, paths);
    // These add what the generated lines below lack: realistic values, the machine option ahead of
    // or between command words, a port before a subcommand of share, misspelt commands, an option
    // without its value, and a command word after a lone --.
    std::vector<std::vector<std::string>> lines = {
        {"session", "new", "fix it", "--project", "/p", "--fast"},
        {"--machine", "box", "session", "ls", "--all"},
        {"session", "--machine", "box", "ls"},
        {"share", "3000"},
        {"share", "start", "3000"},
        {"share", "3000", "start"},
        {"browser", "click", "#submit", "-ic"},
        {"bot", "routine", "add", "daily", "report", "--every", "1d"},
        {"service", "tunnel", "on"},
        {"tunnel", "--port", "7"},
        {"new", "p"},
        {"machine", "add", "vps", "ssh", "-p", "2222", "user@host"},
        {"sesion"},
        {"help", "sesion"},
        {"--machine"},
        {"--", "session"},
        {"-V"},
        {"--version", "session"},
    };
    // Each command gets seven lines, six with a tail and one with help in front. For {session, ls}
    // they run from `session ls` and `session ls --help` to `help session ls`; for the root's
    // empty path the tail stands alone.
    for (const auto& path : paths) {
        // The empty tail runs the command bare, --nope is an unknown option, and --machine m tries
        // the global option at each depth. What word means depends on the command: a value, a
        // stray argument or an unknown subcommand.
        for (const std::vector<std::string>& tail :
             {std::vector<std::string>{}, {"--help"}, {"-h"}, {"--nope"}, {"word"}, {"--machine", "m"}}) {
            auto line = path;
            line.insert(line.end(), tail.begin(), tail.end());
            lines.push_back(line);
        }
        auto help = path;
        help.insert(help.begin(), "help");
        lines.push_back(help);
    }
    for (const auto& line : lines) {
        std::string shown;
        for (const auto& word : line) shown += word + " ";
        EXPECT_EQ(outcome_of(outline, line), outcome_of(whole, line)) << shown;
    }
}

}  // namespace
}  // namespace cli
