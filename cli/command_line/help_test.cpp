/*
 * Checks the help text from end to end: command-line words go through the parser, which hands a
 * request for help back as an error carrying the text, and that text is compared with whole
 * expected screens or searched for fragments. The goldens cover the root, a group and a leaf
 * command, in short and long form at 100 columns. Narrower widths are tested through COLUMNS,
 * which belongs to the whole process, so it has to be cleared again after use. The colour tests
 * leave the parser out and call the rendering and the colour decision directly.
 */
#include "cli/command_line/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/command_line/chars.h"
#include "cli/command_line/test_support.h"

namespace cli {
namespace {

using testing::parse_failure;

// Help as printed to a pipe or a terminal of 100 columns or more.
std::string help_for(const std::vector<std::string>& words) {
    // Help takes the same route as a failed parse, so the kind tells the two apart. EXPECT records
    // a mismatch and goes on, so the caller's comparison still shows which text came instead.
    const CliError help = parse_failure(words);
    EXPECT_EQ(help.kind(), ErrorKind::display_help);
    return help.output().plain();
}

class HelpText : public ::testing::Test {
  protected:
    // A COLUMNS value from the shell, or one left by an earlier test in the process, would rewrap
    // the text and break the goldens. Without it the width comes from standard output, and a pipe
    // gives the full 100.
    void SetUp() override { unsetenv("COLUMNS"); }
};

// Short form of the root. "completion" is the widest command at 10, so the help of commands starts
// at column 2 + 10 + 2 = 14; "--machine <NAME>" at 20 puts that of options at 24. The share entry
// shows a break: its first line has 96 columns, and " stop" would make it 101. The raw string
// starts right after the parenthesis and closes after a line break, because help begins with text
// and ends in a line feed.
const char* const golden_RootShort = R"golden(Run and manage Vorn sessions.

Usage: vorn [OPTIONS] <COMMAND>

Commands:
  session     Start, list and message sessions, and settle or rename them
  issue       Tag a session with the issue its work is against
  draft       Save tasks for later, list them, and start or remove them
  bot         Make, list, message, rename and delete bots
  browser     Drive this session's browser: open pages, read them, click and type
  video       Put a video where this session's chat plays it
  image       Put a screenshot where this session's chat shows it
  share       Publish one of this session's dev servers as a public link, list the live ones, or
              stop one
  machine     The machines this one reaches: add, list, rename, connect, remove
  server      This machine's Vorn server: install, start, stop, run in the foreground
  login       Link this machine's Vorn server to an org at vorn.dev
  logout      Unlink this machine's Vorn server from its org
  update      Upgrade this binary to the newest release
  skill       Manage the skill that documents this CLI
  completion  Print a completion script for a shell: bash, zsh, fish, elvish or powershell
  help        Print this message or the help of the given subcommand(s)

Options:
      --machine <NAME>  Run this on another machine, as `vorn machine ls` names it. `session ls`
                        also takes `all`. A session id finds its machine on its own
  -h, --help            Print help (see more with '--help')
  -V, --version         Print version
)golden";

// Long form of the root. The long about takes the place of the short one and keeps its own
// paragraphs. Commands stay in two columns, while each option has its help on lines of its own, 10
// columns in, with a blank line between entries. The hint at -h now points to the short form.
const char* const golden_RootLong = R"golden(Run and manage Vorn sessions.

Vorn runs coding agents in parallel, one session per piece of work. This creates those sessions from
the command line, so an agent in one session can fan work out into several.

Requires the Vorn app to be running.

Usage: vorn [OPTIONS] <COMMAND>

Commands:
  session     Start, list and message sessions, and settle or rename them
  issue       Tag a session with the issue its work is against
  draft       Save tasks for later, list them, and start or remove them
  bot         Make, list, message, rename and delete bots
  browser     Drive this session's browser: open pages, read them, click and type
  video       Put a video where this session's chat plays it
  image       Put a screenshot where this session's chat shows it
  share       Publish one of this session's dev servers as a public link, list the live ones, or
              stop one
  machine     The machines this one reaches: add, list, rename, connect, remove
  server      This machine's Vorn server: install, start, stop, run in the foreground
  login       Link this machine's Vorn server to an org at vorn.dev
  logout      Unlink this machine's Vorn server from its org
  update      Upgrade this binary to the newest release
  skill       Manage the skill that documents this CLI
  completion  Print a completion script for a shell: bash, zsh, fish, elvish or powershell
  help        Print this message or the help of the given subcommand(s)

Options:
      --machine <NAME>
          Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`.
          A session id finds its machine on its own

  -h, --help
          Print help (see a summary with '-h')

  -V, --version
          Print version
)golden";

// Short form of a group. `--machine` is a global option of the root, picked up from the path.
// There is no -V row, as that needs a version on the command itself. "unset-aside" (11) puts the
// help at column 2 + 11 + 2 = 15. The first line of `react` is exactly 100 columns wide with its
// emoji counted as two, which the limit still allows.
const char* const golden_GroupShort = R"golden(Start, list and message sessions, and settle or rename them

Usage: vorn session [OPTIONS] <COMMAND>

Commands:
  new          Start a new session working on a prompt
  ls           List sessions
  send         Send a message into a session that already exists
  rename       Rename a session. Its title stays yours: no generated one replaces it
  model        Switch a session's model or effort, like its composer's model picker. Takes effect
               from its next turn, without stopping one that is running. Without a model or
               --effort, prints what it runs on
  stop         Stop the turn a session is running, like its Stop button
  settle       Settle a finished session: it stops, and leaves the active list
  unsettle     Bring a settled session back to the active list
  set-aside    Sink a session to the bottom of the sidebar: started, not wanted now
  unset-aside  Take a session out of set-aside
  detach       Take a task out of the session that started it, like the sidebar's Detach from
               parent: it stands on its own in the sidebar, shown even if it ran hidden, and reports
               back to nobody. `attach` hands it to a bot
  attach       Hand a task to a bot, like the sidebar's Attach to bot: it leaves the sidebar for the
               bot's Tasks, the bot is told where it stands, and its reports go to the bot after
               every turn. Detach undoes it
  merge-card   Post a card in this session's chat for a task's open pull request, so the user can
               merge it from the chat
  issue-card   Post a card in this session's chat showing GitHub issues, one or several. The user
               opens each in Vorn, or presses Work on it, which tells you to start on that issue
  need         Say in one line what a stalled task needs from the user, for the "Waiting on you"
               card in this bot's chat. Cleared when the task moves; no text clears it now
  react        React to the user's newest message in this bot's chat instead of replying: 👍 got it,
               👀 looking into it, ✅ done, 🎉 celebrate, ❤️ thanks, 😂 funny, 😢 sorry to hear. End
               the turn with no text after it
  help         Print this message or the help of the given subcommand(s)

Options:
      --machine <NAME>  Run this on another machine, as `vorn machine ls` names it. `session ls`
                        also takes `all`. A session id finds its machine on its own
  -h, --help            Print help (see more with '--help')
)golden";

// Long form of the same group. The command list equals that of the short form line for line, since
// --help stacks arguments and options but not commands. The opening line is the same too, so the
// options are where the two forms differ.
const char* const golden_GroupLong = R"golden(Start, list and message sessions, and settle or rename them

Usage: vorn session [OPTIONS] <COMMAND>

Commands:
  new          Start a new session working on a prompt
  ls           List sessions
  send         Send a message into a session that already exists
  rename       Rename a session. Its title stays yours: no generated one replaces it
  model        Switch a session's model or effort, like its composer's model picker. Takes effect
               from its next turn, without stopping one that is running. Without a model or
               --effort, prints what it runs on
  stop         Stop the turn a session is running, like its Stop button
  settle       Settle a finished session: it stops, and leaves the active list
  unsettle     Bring a settled session back to the active list
  set-aside    Sink a session to the bottom of the sidebar: started, not wanted now
  unset-aside  Take a session out of set-aside
  detach       Take a task out of the session that started it, like the sidebar's Detach from
               parent: it stands on its own in the sidebar, shown even if it ran hidden, and reports
               back to nobody. `attach` hands it to a bot
  attach       Hand a task to a bot, like the sidebar's Attach to bot: it leaves the sidebar for the
               bot's Tasks, the bot is told where it stands, and its reports go to the bot after
               every turn. Detach undoes it
  merge-card   Post a card in this session's chat for a task's open pull request, so the user can
               merge it from the chat
  issue-card   Post a card in this session's chat showing GitHub issues, one or several. The user
               opens each in Vorn, or presses Work on it, which tells you to start on that issue
  need         Say in one line what a stalled task needs from the user, for the "Waiting on you"
               card in this bot's chat. Cleared when the task moves; no text clears it now
  react        React to the user's newest message in this bot's chat instead of replying: 👍 got it,
               👀 looking into it, ✅ done, 🎉 celebrate, ❤️ thanks, 😂 funny, 😢 sorry to hear. End
               the turn with no text after it
  help         Print this message or the help of the given subcommand(s)

Options:
      --machine <NAME>
          Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`.
          A session id finds its machine on its own

  -h, --help
          Print help (see a summary with '-h')
)golden";

// Short form of a command without subcommands, whose usage line ends in its argument. Each section
// works out its own help column: <PROMPT> (8) gives 12, and "--base <SESSION|REF>" with 4 + 2 + 4
// + 1 + 13 = 24 gives 28. The command's own options come first, then the root's `--machine`, then
// -h. No option is required here, so [OPTIONS] stands for them all in the usage line.
const char* const golden_LeafShort = R"golden(Start a new session working on a prompt

Usage: vorn session new [OPTIONS] <PROMPT>

Arguments:
  <PROMPT>  What the session should work on. Write it for someone who has not read your conversation
            — the new session inherits no context

Options:
      --project <PROJECT>   Repo to run in. Defaults to the calling session's project, or the git
                            repo of the current directory. With --no-worktree, any folder; `~` is
                            the home folder of the machine that runs it
      --no-worktree         Run in the project folder as it is, with no worktree or branch: the
                            repo's own checkout, or a folder that is no repo. For work that changes
                            no repo, such as setting up a machine or research
      --model <MODEL>       A model alias the harness knows, like opus or sonnet on claude_code.
                            Defaults to the calling session's model
      --effort <EFFORT>     low, medium, high, xhigh, max or ultra. Defaults to the calling
                            session's effort, then the model's own
      --harness <HARNESS>   Which agent runs it: claude_code, codex, pi, fx, grok or opencode
      --base <SESSION|REF>  Base the new session's worktree on existing work: a session id, a
                            branch, or any git ref. A branch is worked on by its own name, fetched
                            first; a session or other ref gets a branch of its own. Committed work
                            only. Defaults to origin/<default>
      --title <TITLE>       The session's title. Without it one is generated from the prompt
      --issue <ISSUE>       The issue this work is against, like ZEM-53. Repeat for several
      --fast                Run at the agent's faster tier, which costs more usage. Defaults to the
                            calling session's setting when the agent is the same
      --hidden              Keep the session out of the sidebar. It shows only in the calling
                            session's crew, where the user can still open it or show it in the
                            sidebar. Needs a calling session
      --machine <NAME>      Run this on another machine, as `vorn machine ls` names it. `session ls`
                            also takes `all`. A session id finds its machine on its own
  -h, --help                Print help (see more with '--help')
)golden";

// Long form of the same command. The argument's help moves below its entry as well. Text starts at
// column 10 however wide the entries are, which leaves 90 columns a line, so the same wording
// breaks at other places than in the short form. The test of the help subcommand compares with
// this text too.
const char* const golden_LeafLong = R"golden(Start a new session working on a prompt

Usage: vorn session new [OPTIONS] <PROMPT>

Arguments:
  <PROMPT>
          What the session should work on. Write it for someone who has not read your conversation —
          the new session inherits no context

Options:
      --project <PROJECT>
          Repo to run in. Defaults to the calling session's project, or the git repo of the current
          directory. With --no-worktree, any folder; `~` is the home folder of the machine that runs
          it

      --no-worktree
          Run in the project folder as it is, with no worktree or branch: the repo's own checkout,
          or a folder that is no repo. For work that changes no repo, such as setting up a machine
          or research

      --model <MODEL>
          A model alias the harness knows, like opus or sonnet on claude_code. Defaults to the
          calling session's model

      --effort <EFFORT>
          low, medium, high, xhigh, max or ultra. Defaults to the calling session's effort, then the
          model's own

      --harness <HARNESS>
          Which agent runs it: claude_code, codex, pi, fx, grok or opencode

      --base <SESSION|REF>
          Base the new session's worktree on existing work: a session id, a branch, or any git ref.
          A branch is worked on by its own name, fetched first; a session or other ref gets a branch
          of its own. Committed work only. Defaults to origin/<default>

      --title <TITLE>
          The session's title. Without it one is generated from the prompt

      --issue <ISSUE>
          The issue this work is against, like ZEM-53. Repeat for several

      --fast
          Run at the agent's faster tier, which costs more usage. Defaults to the calling session's
          setting when the agent is the same

      --hidden
          Keep the session out of the sidebar. It shows only in the calling session's crew, where
          the user can still open it or show it in the sidebar. Needs a calling session

      --machine <NAME>
          Run this on another machine, as `vorn machine ls` names it. `session ls` also takes `all`.
          A session id finds its machine on its own

  -h, --help
          Print help (see a summary with '-h')
)golden";

// The whole text is compared, so a reworded definition, a new command or a change of layout means
// editing the golden as well.
TEST_F(HelpText, RootShort) {
    EXPECT_EQ(help_for({"-h"}), golden_RootShort);
}

TEST_F(HelpText, RootLong) {
    EXPECT_EQ(help_for({"--help"}), golden_RootLong);
}

// The path has two commands here, and the usage line must name both.
TEST_F(HelpText, GroupShort) {
    EXPECT_EQ(help_for({"session", "-h"}), golden_GroupShort);
}

TEST_F(HelpText, GroupLong) {
    EXPECT_EQ(help_for({"session", "--help"}), golden_GroupLong);
}

// With three commands in the path, the global option has to come from two levels up.
TEST_F(HelpText, LeafShort) {
    EXPECT_EQ(help_for({"session", "new", "-h"}), golden_LeafShort);
}

TEST_F(HelpText, LeafLong) {
    EXPECT_EQ(help_for({"session", "new", "--help"}), golden_LeafLong);
}

TEST_F(HelpText, TheHelpSubcommandPrintsTheLongHelpOfWhatItNames) {
    // Asked at the root, help takes the full chain of names; asked inside `session`, it takes the
    // rest of the chain. Both must give the text of --help, not that of -h.
    EXPECT_EQ(help_for({"help", "session", "new"}), golden_LeafLong);
    EXPECT_EQ(help_for({"session", "help", "new"}), golden_LeafLong);
    // With nothing named, the command that help was asked on is shown, here the root.
    EXPECT_EQ(help_for({"help"}), golden_RootLong);
}

TEST_F(HelpText, LeavesOutHiddenCommandsOptionsAndAliases) {
    const std::string root = help_for({"-h"});
    for (const char* hidden : {"upload", "new", "ls", "send", "setup", "serve", "service", "tunnel"}) {
        // The search text is the start of a row: line break, indent of two, name, blank. The
        // indent keeps words inside help texts from matching, and the closing blank keeps "serve"
        // from matching the "server" row.
        EXPECT_EQ(root.find(std::string("\n  ") + hidden + " "), std::string::npos) << hidden;
    }
    // Searching for the bare name covers the usage line and the help texts along with the option
    // list.
    EXPECT_EQ(help_for({"session", "new", "--help"}).find("--from"), std::string::npos);
    EXPECT_EQ(help_for({"draft", "ls", "-h"}).find("--all"), std::string::npos);
    // With the blank at the end, a longer option name that begins the same is no match.
    EXPECT_EQ(help_for({"bot", "new", "-h"}).find("--color "), std::string::npos);
    EXPECT_EQ(help_for({"server", "install", "-h"}).find("--install"), std::string::npos);
    EXPECT_EQ(help_for({"server", "-h"}).find("assistant"), std::string::npos);
    const std::string share = help_for({"share", "-h"});
    // A visible argument would show in the usage line and in its own section; one search covers
    // both. It is case-sensitive, so "ports" in a sentence would not count.
    EXPECT_EQ(share.find("PORT"), std::string::npos);
    // The line breaks on both sides show that the note stands at the margin, on one unbroken line.
    EXPECT_NE(
        share.find("\nAnyone with a link can open it. Only the session's own dev servers can be shared.\n"),
        std::string::npos);
    // Hidden commands still answer for themselves.
    EXPECT_EQ(help_for({"upload", "-h"}).rfind("Upload screenshots or recordings", 0), 0u);
}

TEST_F(HelpText, ShowsDefaultsAndPossibleValues) {
    // The five blanks are the padding: "--port <PORT>" takes 17 columns and the widest option,
    // "--machine <NAME>", takes 20, so 20 + 2 - 17 = 5. The default follows the help text after
    // one blank.
    EXPECT_NE(
        help_for({"tunnel", "-h"}).find("--port <PORT>     The port vorn-serve listens on [default: 7417]"),
        std::string::npos);
    // This argument has no help text of its own, so the list of values directly follows the gap of
    // two.
    EXPECT_NE(help_for({"machine", "share", "-h"}).find("<STATE>  [possible values: on, off]"),
              std::string::npos);
}

TEST_F(HelpText, WrapsToANarrowTerminal) {
    // Still wide enough for two columns: the options' help starts at column 28, within the limit
    // of 60 / 2 = 30, which leaves 32 columns for the text.
    setenv("COLUMNS", "60", 1);
    const std::string help = help_for({"session", "new", "-h"});
    // Cleared as soon as the text is made; the checks below need nothing but the string.
    unsetenv("COLUMNS");
    std::size_t start = 0;
    // Goes line by line and relies on the closing line feed: without it `end` would be npos, and
    // `end + 1` would wrap round to 0.
    while (start < help.size()) {
        const std::size_t end = help.find('\n', start);
        EXPECT_LE(char_count(help.substr(start, end - start)), 60u) << help.substr(start, end - start);
        start = end + 1;
    }
}

// Emoji and East Asian characters take two columns: help holding them still fits the terminal.
TEST_F(HelpText, WrapsByDisplayWidth) {
    EXPECT_EQ(display_width("ab"), 2u);
    // 2 for the emoji, 1 for the blank and 2 for each of the two characters.
    EXPECT_EQ(display_width("👍 中文"), 7u);
    EXPECT_EQ(display_width("e\u0301"), 1u);  // a combining accent takes no column
    // The text below the options (a verb list, examples, a note) fits too, its lines' continuations
    // indented under their own text.
    const std::vector<std::vector<std::string>> commands = {
        {"session", "-h"}, {"browser", "--help"}, {"share", "--help"}, {"machine", "add", "--help"}};
    // 100 equals the maximum width; the other two lie below it, so there the variable decides.
    for (const char* columns : {"100", "80", "60"}) {
        for (const auto& words : commands) {
            // The verb list has a word of 61 columns, which no break can fit into fewer.
            if (std::string_view(columns) == "60" && words[0] != "session") continue;
            setenv("COLUMNS", columns, 1);
            const std::string help = help_for(words);
            unsetenv("COLUMNS");
            std::size_t start = 0;
            while (start < help.size()) {
                const std::size_t end = help.find('\n', start);
                const std::string line = help.substr(start, end - start);
                // Measured in columns and not in characters as in the test above, since a line
                // with emoji can have few enough characters and still be too wide.
                EXPECT_LE(display_width(line), std::stoul(columns)) << words[0] << ": " << line;
                start = end + 1;
            }
        }
    }
    setenv("COLUMNS", "80", 1);
    const std::string browser = help_for({"browser", "--help"});
    unsetenv("COLUMNS");
    // "  find " takes 7 columns, the long word 61 and " <value>" 8, together 76. " <verb>" would
    // make it 83, past 80, so it moves down. The line is indented by 2 and therefore goes on at
    // column 4.
    EXPECT_NE(
        browser.find(
            "\n  find <role|text|label|placeholder|alt|title|testid|first|last|nth> <value>\n    <verb> [arg]\n"),
        std::string::npos)
        << browser;
}

TEST(HelpColour, StylesHeadingsAndLiteralsOnlyWhenAsked) {
    const CommandDef root = build_cli();
    // A path of one command, the root, with a fixed width, so neither the environment nor the
    // terminal affects the layout. The path holds a pointer, so `root` has to outlive the call.
    const StyledText help = render_help({&root}, false, max_help_width);
    // Without colour the result must equal the plain text, free of escape sequences.
    EXPECT_EQ(help.render(false), help.plain());
    const std::string coloured = help.render(true);
    // Headings are bold and underlined. The colon is part of the styled text, and the reset comes
    // before the blank that follows.
    EXPECT_NE(coloured.find("\x1b[1m\x1b[4mUsage:\x1b[0m"), std::string::npos);
    // Literals are bold only. The root's usage line does not name `session`, so this match comes
    // from the command list.
    EXPECT_NE(coloured.find("\x1b[1msession\x1b[0m"), std::string::npos);
}

TEST(HelpColour, FollowsTheTerminalColourVariables) {
    // Tests write to a pipe, so colour is off unless forced.
    auto allowed = [](std::initializer_list<std::pair<const char*, const char*>> env) {
        // Removes what the shell or the case before has set, so that a case depends on its own
        // list alone.
        for (const char* name : {"NO_COLOR", "CLICOLOR", "CLICOLOR_FORCE", "TERM"}) unsetenv(name);
        for (const auto& [name, value] : env) setenv(name, value, 1);
        int fds[2];
        if (pipe(fds) != 0) return false;
        // The writing end of a new pipe is no terminal, whatever the tests' own output is
        // connected to.
        const bool result = color_allowed(fds[1]);
        close(fds[0]);
        close(fds[1]);
        return result;
    };
    EXPECT_FALSE(allowed({}));
    // A terminal type that can show colour is not enough while the output is a pipe.
    EXPECT_FALSE(allowed({{"TERM", "xterm-256color"}}));
    // Forcing is what turns colour on without a terminal.
    EXPECT_TRUE(allowed({{"CLICOLOR_FORCE", "1"}}));
    // NO_COLOR wins when both are set.
    EXPECT_FALSE(allowed({{"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}));
    // The value matters and not just its presence: "0" does not force colour.
    EXPECT_FALSE(allowed({{"CLICOLOR_FORCE", "0"}}));
    // There is no fixture here to clear up, so the last case's variables are removed by hand
    // before other tests run.
    for (const char* name : {"NO_COLOR", "CLICOLOR", "CLICOLOR_FORCE", "TERM"}) unsetenv(name);
}

}  // namespace
}  // namespace cli
