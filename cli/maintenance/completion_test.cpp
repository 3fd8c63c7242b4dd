/*
 * Checks the completion tree and the scripts made from it. One table of partial lines is run
 * through the real bash and, where installed, fish and zsh, so that the three must agree on what
 * they offer. The fixture writes a script to a file, and a shell started by `run_shell` sources it
 * and prints the candidates. The PowerShell and elvish scripts are compared as text with stored
 * files.
 */
#include "cli/maintenance/completion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/command_line/tree.h"
#include "cli/support/process.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::maintenance {
namespace {
using testing::read_whole;

// The name goes into a shell command unquoted, so pass plain program names only. `command -v`
// fails for a program that is not found, which gives a status other than 0.
bool have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `program -c code` and gives its standard output; standard error is shown on failure.
std::string run_shell(const std::string& program, const std::string& code) {
    const auto result = run_and_capture(
        {program, "-c", code}, CaptureOptions{.working_folder = std::nullopt, .capture_error = true});
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this function
    // has to return a string. After a failure the caller goes on with whatever output there was,
    // or with none.
    EXPECT_TRUE(result && result->succeeded()) << program << ": " << (result ? result->error_output : "");
    return result ? result->output : "";
}

class CompletionScript : public ::testing::Test {
  protected:
    std::string script_file(Shell shell) {
        const std::string file = folder.file("vorn-completion");
        // The stream is a temporary, closed at the end of this statement, so the whole script is
        // on disk before a shell reads it. A second call in the same test overwrites the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << completion_script(shell);
        return file;
    }
    testing::TempFolder folder;
};

// The expected list fixes the order as well as the names, so adding, moving or hiding a top-level
// command means changing it.
TEST(CompletionTree, ListsTheOlderSpellingsLastWithoutDescriptions) {
    const CommandDef full = build_cli();
    const CommandDef tree = completion_tree();
    std::vector<std::string> names;
    for (const auto& sub : tree.subcommands) names.push_back(sub.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "session", "issue",  "draft", "bot",    "browser", "video",   "image",      "share",
                         "machine", "server", "login", "logout", "update",  "skill",   "completion", "upload",
                         "new",     "ls",     "send",  "setup",  "serve",   "service", "tunnel"}));
    for (const auto& sub : tree.subcommands) {
        const CommandDef* original = full.find_subcommand(sub.name);
        // ASSERT stops the test here, as the next lines read through the pointer.
        ASSERT_NE(original, nullptr);
        EXPECT_TRUE(sub.hidden == original->hidden);
        if (sub.hidden) {
            EXPECT_EQ(sub.about, "") << sub.name;
            EXPECT_EQ(sub.long_about, "") << sub.name;
            EXPECT_EQ(sub.subcommands, original->subcommands) << sub.name;  // only its own texts go
        } else {
            EXPECT_EQ(sub.about, original->about) << sub.name;
        }
    }
}

// Each row: the line as typed (the last word is the one being completed), and what must be offered,
// in order.
struct Query {
    std::vector<std::string> words;
    std::vector<std::string> offered;
};
// Offers are listed in tree order, which bash and zsh must keep. An empty last word asks for all
// that can follow: `tunnel` gives only `on` and `off`, without `help`, because it has no
// subcommands.
const Query queries[] = {
    {{"vorn", "ses"}, {"session"}},
    {{"vorn", "s"}, {"session", "share", "server", "skill", "send", "setup", "serve", "service"}},
    {{"vorn", "server", "t"}, {"tunnel"}},
    {{"vorn", "server", "tunnel", ""}, {"on", "off"}},
    {{"vorn", "--machine", "server", "ses"}, {"session"}},  // "server" is the option's value here
    {{"vorn", "session", "--machine", "box", "l"}, {"ls"}},
    {{"vorn", "update", "--channel", ""}, {"stable", "beta"}},
    {{"vorn", "update", "--f"}, {"--force"}},
    {{"vorn", "completion", ""}, {"bash", "elvish", "fish", "powershell", "zsh"}},
    {{"vorn", "service", "u"}, {"uninstall"}},
};

// Ends each word with a line feed, as the shells print them; no words give an empty string.
std::string lines(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) out += word + "\n";
    return out;
}

TEST_F(CompletionScript, BashOffersWhatFollowsEachPartialLine) {
    const std::string file = script_file(Shell::bash);
    for (const auto& query : queries) {
        std::string words;
        // The quotes keep an empty last word as an element of COMP_WORDS. COMP_CWORD counts from
        // 0, so for `vorn ses` it is 1.
        for (const auto& word : query.words) words += "'" + word + "' ";
        const std::string code = "source '" + file + "'; COMP_WORDS=(" + words +
                                 "); COMP_CWORD=" + std::to_string(query.words.size() - 1) +
                                 "; _vorn; printf '%s\\n' \"${COMPREPLY[@]}\"";
        std::string offered = run_shell("bash", code);
        // bash's `printf` runs its format once even without arguments, so an empty COMPREPLY
        // prints a lone line feed.
        if (offered == "\n") offered.clear();
        EXPECT_EQ(offered, lines(query.offered)) << words;
    }
}

// A file or folder whose name holds blanks is one entry, as zsh and fish offer it.
TEST_F(CompletionScript, BashOffersNamesWithBlanksWhole) {
    const std::string file = script_file(Shell::bash);
    const std::string files = folder.file("files");
    std::filesystem::create_directories(files + "/my notes");
    std::ofstream(files + "/my shot.png") << "";
    std::ofstream(files + "/my  two  blanks.png") << "";
    std::ofstream(files + "/other.png") << "";
    // The two lines reach `_vorn_files` by its two ways: as a positional path, and as the value of
    // an option that takes a path.
    for (const auto& words : {std::vector<std::string>{"vorn", "image", "add", "my"},
                              std::vector<std::string>{"vorn", "machine", "add", "--token-file", "my"}}) {
        std::string typed;
        for (const auto& word : words) typed += "'" + word + "' ";
        const std::string code = "cd '" + files + "' && source '" + file + "'; COMP_WORDS=(" + typed +
                                 "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                                 "; _vorn; printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
        // The order of names in a folder is not fixed, hence the sort. In the C locale it goes by
        // bytes, and a blank comes before a letter, so the name with two blanks is first.
        // `other.png` is absent because it does not start with `my`.
        EXPECT_EQ(run_shell("bash", code), "my  two  blanks.png\nmy notes\nmy shot.png\n") << typed;
    }
}

TEST_F(CompletionScript, FishParsesAndOffersWhatFollowsEachPartialLine) {
    if (!have("fish")) GTEST_SKIP() << "no fish";
    const std::string file = script_file(Shell::fish);
    // Only parses the script; a syntax error gives a failing status, which `run_shell` reports.
    run_shell("fish", "fish --no-execute '" + file + "'");
    for (const auto& query : queries) {
        std::string line;
        // An empty last word leaves a blank at the end of the line, which makes fish complete a
        // new word.
        for (const auto& word : query.words) line += (line.empty() ? "" : " ") + word;
        // fish sorts what it offers; the descriptions follow a tab.
        std::string offered =
            run_shell("fish", "source '" + file + "'; complete -C '" + line + "' | cut -f1");
        std::vector<std::string> expected = query.offered;
        std::sort(expected.begin(), expected.end());
        std::stringstream sorted_offered(offered);
        std::vector<std::string> got;
        for (std::string word; std::getline(sorted_offered, word);) got.push_back(word);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << line;
    }
    // The loop cuts descriptions off, so one is checked here in full.
    const std::string described = run_shell("fish", "source '" + file + "'; complete -C 'vorn ses'");
    EXPECT_EQ(described, "session\t" + build_cli().find_subcommand("session")->about + "\n");
}

TEST_F(CompletionScript, ZshParsesAndOffersWhatFollowsEachPartialLine) {
    if (!have("zsh")) GTEST_SKIP() << "no zsh";
    const std::string file = script_file(Shell::zsh);
    run_shell("zsh", "zsh -n '" + file + "'");
    // The completion system's own functions are stood in for by ones that print what they are given,
    // filtered by the prefix as the real ones would.
    const std::string stubs =
        "compdef() { :; }\n"
        "_describe() { local e; for e in \"${(@P)${@[-1]}}\"; do e=${e%%:*}; [[ $e == ${PREFIX}* ]] && print -r -- $e; done; }\n"
        "compadd() { shift; local e; for e in \"$@\"; do [[ $e == ${PREFIX}* ]] && print -r -- $e; done; }\n"
        "_files() { print -r -- FILES; }\n";
    for (const auto& query : queries) {
        std::string words;
        for (const auto& word : query.words) words += "'" + word + "' ";
        // zsh counts `words` from 1, so CURRENT is the full size where bash needs one less. `|| :`
        // hides the failing status that `_vorn` returns when it offers nothing, leaving the
        // comparison to decide.
        const std::string code = stubs + "source '" + file + "'\nwords=(" + words +
                                 ")\nCURRENT=" + std::to_string(query.words.size()) + "\nPREFIX='" +
                                 query.words.back() + "'\n_vorn || :\n";
        EXPECT_EQ(run_shell("zsh", code), lines(query.offered)) << words;
    }
}

// PowerShell and elvish are not installed here; their scripts are checked against files a person has
// read. Set VORN_WRITE_GOLDEN=1 to rewrite them after a change to the command tree.
TEST(CompletionGolden, PowerShellAndElvish) {
    const std::pair<Shell, const char*> goldens[] = {{Shell::powershell, "vorn.ps1"},
                                                     {Shell::elvish, "vorn.elv"}};
    for (const auto& [shell, name] : goldens) {
        const std::string path = std::string(VORN_SOURCE_DIR "/testdata/") + name;
        const std::string script = completion_script(shell);
        // Being set is enough, even to an empty value. Writing comes before the comparison, so a
        // run that rewrites the files compares each script with what it has just written.
        if (std::getenv("VORN_WRITE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << script;
        EXPECT_EQ(script, read_whole(path)) << name;
    }
}

}  // namespace
}  // namespace cli::maintenance
