/*
 * Pins what a user sees when a command line does not end in a command to run: usage errors, help
 * text and the version. parse_failure hands back the CliError, whose kind, stream, exit status and
 * plain text are then compared. Usage errors sit in a table run by one parameterized test, while
 * bare groups, help and the version have loops of their own. The last test calls parse_args
 * directly with a handler, to show which outcomes reach the handler and which are thrown as
 * CliError. Whole messages are compared, so rewording a message, a usage line or the subcommand
 * list means editing the expected text too.
 */
#include <gtest/gtest.h>

#include "cli/command_line/test_support.h"

namespace cli {
namespace {

using testing::parse_failure;

// One row of the table: a command line and the refusal it must produce. The program name is left
// out of `words`, so {"session", "new"} stands for `vorn session new`.
struct BadLine {
    std::vector<std::string> words;
    ErrorKind kind;
    // Compared byte for byte, so the blank lines between the parts and the final newline count.
    std::string output;  // the whole of what is printed, without colour
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BadLine. Without it a failing row would be reported as the raw bytes of the struct instead of
// the command line.
void PrintTo(const BadLine& c, std::ostream* out) {
    for (const auto& word : c.words) *out << word << ' ';
}

// Holds no state; it is there so that TEST_P can receive a row through GetParam().
class BadCommandLines : public ::testing::TestWithParam<BadLine> {};

// Runs once per row. The status and the stream are the same for all rows, so they are fixed here
// and not in the table. Kind and text are both needed: argument_conflict, for one, covers two
// options that exclude each other as well as one option given twice, and only the text tells them
// apart.
TEST_P(BadCommandLines, AreRefusedOnStandardErrorWithStatusTwo) {
    const BadLine& c = GetParam();
    const CliError error = parse_failure(c.words);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_TRUE(error.uses_stderr());
    EXPECT_EQ(error.exit_code(), 2);
    EXPECT_EQ(error.output().plain(), c.output);
}

// Several rows come in pairs that mark a boundary. `tunnel --port -1` lacks a value, because a
// separate word starting with a hyphen is not taken as one, while `--port=-1` carries its value
// and fails the range check. 65536 is one past the port limit, and 18446744073709551616 is 2^64,
// one past the largest unsigned 64-bit number. When two arguments conflict, the one given first is
// named first, so swapping them on the line swaps them in the message; `--from` is reported there
// under its main name, `--base`.
const BadLine bad_lines[] = {
    {{"session", "new"},
     ErrorKind::missing_required_argument,
     "error: the following required arguments were not provided:\n"
     "  <PROMPT>\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "attach", "s1"},
     ErrorKind::missing_required_argument,
     "error: the following required arguments were not provided:\n"
     "  --bot <BOT>\n\n"
     "Usage: vorn session attach [OPTIONS] --bot <BOT> <SESSION_ID>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "issue-card", "owner/repo"},
     ErrorKind::missing_required_argument,
     "error: the following required arguments were not provided:\n"
     "  <NUMBERS>...\n\n"
     "Usage: vorn session issue-card [OPTIONS] <REPO> <NUMBERS>...\n\n"
     "For more information, try '--help'.\n"},
    {{"sesion", "ls"},
     ErrorKind::invalid_subcommand,
     "error: unrecognized subcommand 'sesion'\n\n"
     "  tip: a similar subcommand exists: 'session'\n\n"
     "Usage: vorn [OPTIONS] <COMMAND>\n\n"
     "For more information, try '--help'.\n"},
    {{"bot", "routine", "pasue", "r1"},
     ErrorKind::invalid_subcommand,
     "error: unrecognized subcommand 'pasue'\n\n"
     "  tip: a similar subcommand exists: 'pause'\n\n"
     "Usage: vorn bot routine [OPTIONS] <COMMAND>\n\n"
     "For more information, try '--help'.\n"},
    // There is no top-level `routine`, and nothing is close enough to suggest.
    {{"routine"},
     ErrorKind::invalid_subcommand,
     "error: unrecognized subcommand 'routine'\n\n"
     "Usage: vorn [OPTIONS] <COMMAND>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "new", "p", "--no-worktree", "--base", "main"},
     ErrorKind::argument_conflict,
     "error: the argument '--no-worktree' cannot be used with '--base <SESSION|REF>'\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "new", "--from", "main", "p", "--no-worktree"},
     ErrorKind::argument_conflict,
     "error: the argument '--base <SESSION|REF>' cannot be used with '--no-worktree'\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "issue-card", "o/r", "12", "#12a"},
     ErrorKind::value_validation,
     "error: invalid value '#12a' for '<NUMBERS>...': \"#12a\" is not an issue number\n\n"
     "Usage: vorn session issue-card [OPTIONS] <REPO> <NUMBERS>...\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "issue-card", "o/r", "18446744073709551616"},
     ErrorKind::value_validation,
     "error: invalid value '18446744073709551616' for '<NUMBERS>...': \"18446744073709551616\" is not an issue number\n\n"
     "Usage: vorn session issue-card [OPTIONS] <REPO> <NUMBERS>...\n\n"
     "For more information, try '--help'.\n"},
    {{"share", "start", "65536"},
     ErrorKind::value_validation,
     "error: invalid value '65536' for '<PORT>': 65536 is not in 0..=65535\n\n"
     "Usage: vorn share start [OPTIONS] <PORT>\n\n"
     "For more information, try '--help'.\n"},
    {{"tunnel", "--port", "-1"},
     ErrorKind::missing_value,
     "error: a value is required for '--port <PORT>' but none was supplied\n\n"
     "Usage: vorn tunnel [OPTIONS]\n\n"
     "For more information, try '--help'.\n"},
    {{"tunnel", "--port=-1"},
     ErrorKind::value_validation,
     "error: invalid value '-1' for '--port <PORT>': -1 is not in 0..=65535\n\n"
     "Usage: vorn tunnel [OPTIONS]\n\n"
     "For more information, try '--help'.\n"},
    {{"share", "stop", "80x"},
     ErrorKind::value_validation,
     "error: invalid value '80x' for '<PORT>': invalid digit found in string\n\n"
     "Usage: vorn share stop [OPTIONS] <PORT>\n\n"
     "For more information, try '--help'.\n"},
    // Once `share` has an argument of its own, `start` can only be its port.
    {{"share", "--session", "s", "start", "3000"},
     ErrorKind::value_validation,
     "error: invalid value 'start' for '[PORT]': invalid digit found in string\n\n"
     "Usage: vorn share [OPTIONS] [COMMAND]\n\n"
     "For more information, try '--help'.\n"},
    {{"share", "--machine", "studio", "start", "3000"},
     ErrorKind::value_validation,
     "error: invalid value 'start' for '[PORT]': invalid digit found in string\n\n"
     "Usage: vorn share [OPTIONS] [COMMAND]\n\n"
     "For more information, try '--help'.\n"},
    {{"machine", "share", "yes"},
     ErrorKind::invalid_value,
     "error: invalid value 'yes' for '<STATE>'\n"
     "  [possible values: on, off]\n\n"
     "Usage: vorn machine share [OPTIONS] <STATE>\n\n"
     "For more information, try '--help'.\n"},
    {{"server", "tunnel", "On"},
     ErrorKind::invalid_value,
     "error: invalid value 'On' for '<STATE>'\n"
     "  [possible values: on, off]\n\n"
     "  tip: a similar value exists: 'on'\n\n"
     "Usage: vorn server tunnel [OPTIONS] <STATE>\n\n"
     "For more information, try '--help'.\n"},
    {{"update", "--channel", "nightly"},
     ErrorKind::invalid_value,
     "error: invalid value 'nightly' for '--channel <CHANNEL>'\n"
     "  [possible values: stable, beta]\n\n"
     "Usage: vorn update [OPTIONS]\n\n"
     "For more information, try '--help'.\n"},
    {{"completion", "Bash"},
     ErrorKind::invalid_value,
     "error: invalid value 'Bash' for '<SHELL>'\n"
     "  [possible values: bash, elvish, fish, powershell, zsh]\n\n"
     "  tip: a similar value exists: 'bash'\n\n"
     "Usage: vorn completion [OPTIONS] <SHELL>\n\n"
     "For more information, try '--help'.\n"},
    {{"draft", "new", "p", "--hidden"},
     ErrorKind::unknown_argument,
     "error: unexpected argument '--hidden' found\n\n"
     "  tip: to pass '--hidden' as a value, use '-- --hidden'\n\n"
     "Usage: vorn draft new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "new", "p", "--prjoect", "x"},
     ErrorKind::unknown_argument,
     "error: unexpected argument '--prjoect' found\n\n"
     "  tip: a similar argument exists: '--project'\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    // A prompt that begins with a hyphen is read as an option.
    {{"session", "new", "-v is broken"},
     ErrorKind::unknown_argument,
     "error: unexpected argument '-v' found\n\n"
     "  tip: to pass '-v' as a value, use '-- -v'\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "issue-card", "o/r", "-5"},
     ErrorKind::unknown_argument,
     "error: unexpected argument '-5' found\n\n"
     "  tip: to pass '-5' as a value, use '-- -5'\n\n"
     "Usage: vorn session issue-card [OPTIONS] <REPO> <NUMBERS>...\n\n"
     "For more information, try '--help'.\n"},
    {{"video", "add", "a.mov", "name", "third"},
     ErrorKind::unknown_argument,
     "error: unexpected argument 'third' found\n\n"
     "Usage: vorn video add [OPTIONS] <FILE> [NAME]\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "--version"},
     ErrorKind::unknown_argument,
     "error: unexpected argument '--version' found\n\n"
     "  tip: to pass '--version' as a value, use '-- --version'\n\n"
     "Usage: vorn session [OPTIONS] <COMMAND>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "ls", "--all=yes"},
     ErrorKind::unexpected_value,
     "error: unexpected value 'yes' for '--all' found; no more were expected\n\n"
     "Usage: vorn session ls [OPTIONS]\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "new", "p", "--title", "a", "--title", "b"},
     ErrorKind::argument_conflict,
     "error: the argument '--title <TITLE>' cannot be used multiple times\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"--machine", "studio"},
     ErrorKind::missing_subcommand,
     "error: 'vorn' requires a subcommand but one was not provided\n"
     "  [subcommands: session, issue, draft, bot, browser, video, image, share, machine, server, login, logout, update, skill, completion]\n\n"
     "Usage: vorn [OPTIONS] <COMMAND>\n\n"
     "For more information, try '--help'.\n"},
    {{"session", "new", "\xff"},
     ErrorKind::invalid_utf8,
     "error: invalid UTF-8 was detected in one or more arguments\n\n"
     "Usage: vorn session new [OPTIONS] <PROMPT>\n\n"
     "For more information, try '--help'.\n"},
    {{"machine", "share", "o\xff"},
     ErrorKind::invalid_value,
     "error: invalid value 'o\xEF\xBF\xBD' for '<STATE>'\n"
     "  [possible values: on, off]\n\n"
     "Usage: vorn machine share [OPTIONS] <STATE>\n\n"
     "For more information, try '--help'.\n"},
    {{"help", "nope"},
     ErrorKind::invalid_subcommand,
     "error: unrecognized subcommand 'nope'\n\n"
     "Usage: vorn [OPTIONS] <COMMAND>\n\n"
     "For more information, try '--help'.\n"},
};
// Each row becomes a test of its own, named
// Table/BadCommandLines.AreRefusedOnStandardErrorWithStatusTwo/N with N counted from 0 in table
// order. Inserting a row in the middle therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, BadCommandLines, ::testing::ValuesIn(bad_lines));

// A group given nothing prints its own help, as a usage error.
TEST(BareGroups, PrintTheirHelpOnStandardErrorWithStatusTwo) {
    // The first entry, an empty list, is the program called with no words at all. `upload` and
    // `service` are accepted here although the subcommand list expected for `--machine studio` in
    // the table leaves them out.
    const std::vector<std::vector<std::string>> bare = {
        {},         {"session"}, {"issue"},  {"draft"},   {"bot"},    {"bot", "routine"},      {"video"},
        {"image"},  {"share"},   {"upload"}, {"machine"}, {"server"}, {"server", "assistant"}, {"skill"},
        {"service"}};
    for (const auto& words : bare) {
        // The assertions below are shared by all the command lines, so the trace is what tells
        // which one failed.
        SCOPED_TRACE(::testing::PrintToString(words));
        const CliError error = parse_failure(words);
        // A kind separate from display_help: the text is help in both cases, but here nobody asked
        // for it, so the status is 2 instead of 0.
        EXPECT_EQ(error.kind(), ErrorKind::display_help_on_missing);
        EXPECT_EQ(error.exit_code(), 2);
        // Only the presence of a usage line is checked, so that changes to the help of a group do
        // not break this loop.
        EXPECT_NE(error.output().plain().find("Usage: vorn"), std::string::npos);
    }
    // rfind with start 0 can match only at the front, so this says that the help opens with the
    // description of `session` itself and not with that of the root.
    EXPECT_EQ(parse_failure({"session"}).output().plain().rfind("Start, list and message sessions", 0), 0u);
}

// Help and the version also leave the parser as a CliError though nothing went wrong, which is why
// parse_failure serves here too. Status 0 and the output stream set them apart from usage errors.
TEST(HelpAndVersion, GoToStandardOutputWithStatusZero) {
    const CliError version = parse_failure({"--version"});
    EXPECT_EQ(version.kind(), ErrorKind::display_version);
    EXPECT_FALSE(version.uses_stderr());
    EXPECT_EQ(version.exit_code(), 0);
    // The version is written out here, while the last test compares the same output with
    // vorn_version. When that constant changes, this line and the one for `-V` have to change with
    // it.
    EXPECT_EQ(version.output().plain(), "vorn 0.20.0\n");
    EXPECT_EQ(parse_failure({"-V"}).output().plain(), "vorn 0.20.0\n");

    // The different ways to ask: a flag or the word `help`, at the root or further down, with
    // `help` before the whole chain or in the middle of it. In the last line `--session` takes `s`
    // as its value, so `-h` is still read as an option.
    for (const auto& words : std::vector<std::vector<std::string>>{{"-h"},
                                                                   {"--help"},
                                                                   {"help"},
                                                                   {"session", "new", "-h"},
                                                                   {"help", "session", "new"},
                                                                   {"session", "help", "new"},
                                                                   {"browser", "--session", "s", "-h"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const CliError help = parse_failure(words);
        EXPECT_EQ(help.kind(), ErrorKind::display_help);
        EXPECT_EQ(help.exit_code(), 0);
    }
    // Help wins over required arguments still missing, but not inside words that take the rest of the line.
    EXPECT_EQ(parse_failure({"session", "attach", "--help"}).kind(), ErrorKind::display_help);
    // With no word taken yet, `-h` is still looked at as an option and shows help. In the next
    // check `--port` is not an option of `server run`, so it becomes the first of the words passed
    // on, and from then on each word is kept as it stands, `-h` included.
    EXPECT_EQ(parse_failure({"server", "run", "-h"}).kind(), ErrorKind::display_help);
    EXPECT_EQ(testing::parse_command({"server", "run", "--port", "-h"}),
              CliCommand(cmd::Server{cmd::ServerRun{{{"--port", "-h"}}}}));
}

// Help and the version can end the run where they are found, without being thrown up through the parse;
// usage errors are always thrown.
struct Shown {
    // Copies, not references: the CliError given to the handler is a parameter of the parser's
    // show() and is gone once the exception has left it.
    ErrorKind kind;
    std::string text;
};
// Throws a type unrelated to CliError, so a catch can tell that the handler was reached and that
// the parser did not throw the outcome itself.
[[noreturn]] void show_by_throwing(const CliError& shown) {
    throw Shown{shown.kind(), shown.output().plain()};
}

TEST(HelpAndVersion, GoToTheGivenEndInsteadOfBeingThrown) {
    // One outline serves all the parses below: parse_args takes it as const, and each Parser keeps
    // the commands it builds in a container of its own.
    const CommandDef root = build_cli_outline();
    const struct {
        std::vector<std::string> words;
        ErrorKind kind;
    } cases[] = {
        {{"--version"}, ErrorKind::display_version},
        {{"--help"}, ErrorKind::display_help},
        {{"session", "new", "-h"}, ErrorKind::display_help},
        {{"help", "bot", "routine"}, ErrorKind::display_help},
    };
    for (const auto& c : cases) {
        try {
            // Three results are told apart here: Shown is caught and checked, a normal return is
            // reported by the next line, and a CliError is not caught, which also fails the test.
            parse_args(root, testing::with_program(c.words), show_by_throwing);
            ADD_FAILURE() << c.words[0] << " parsed";
        } catch (const Shown& shown) {
            EXPECT_EQ(shown.kind, c.kind);
            // The handler must receive the same text that is thrown when the same words are parsed
            // by parse_failure.
            EXPECT_EQ(shown.text, testing::parse_failure(c.words).output().plain());
        }
    }
    EXPECT_EQ(testing::parse_failure({"--version"}).output().plain(),
              "vorn " + std::string(vorn_version) + "\n");
    // EXPECT_THROW accepts only CliError, so these two would fail if the handler were called and
    // threw Shown.
    EXPECT_THROW(parse_args(root, testing::with_program({"--nope"}), show_by_throwing), CliError);
    // A bare group prints help text too, but finish() throws it directly as a usage error, without
    // going through the handler.
    EXPECT_THROW(parse_args(root, testing::with_program({"session"}), show_by_throwing), CliError);
}

}  // namespace
}  // namespace cli
