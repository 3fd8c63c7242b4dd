/*
 * Flattens the command tree into a list of nodes and prints that list as a completion script for
 * the chosen shell. `completion_script` takes the tree from `completion_tree`, lets `collect` turn
 * it into nodes, and gives these to one writer. The scripts share one idea: start at `vorn`, look
 * up "place,word" for each word before the cursor, and either move to a subcommand, skip the value
 * of an option, or stay. What is offered then depends on the node reached, so the ids in the
 * lookup table and those in the list of offers must be the same strings.
 */
#include "cli/maintenance/completion.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/command_line/tree.h"

namespace cli::maintenance {
namespace {

// Describes the `help` entry that `collect` adds itself to a command with subcommands.
const char* help_about = "Print this message or the help of the given subcommand(s)";

// One line of description: help texts may hold line breaks, which no script wants inside a quote.
std::string one_line(const std::string& text) {
    // Breaks are replaced one for one, so "a\n\nb" becomes "a  b" with two blanks. The writers put
    // one entry on one line, and a break inside a description would split it.
    std::string out = text;
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// Copies what the writers need, so that they work from nodes alone. They test `path_value` before
// `values`, so an option that takes a path offers files even if it also had a word list.
CompletionOption option_of(const ArgDef& arg) {
    CompletionOption option;
    option.long_name = arg.long_name;
    option.short_name = arg.short_name;
    option.about = one_line(arg.help);
    option.takes_value = arg.takes_value();
    option.path_value = arg.kind == ValueKind::path;
    option.values = possible_values(arg.kind);
    return option;
}

// Appends the node of `command` and then, depth first, those of its subcommands. `inherited` holds
// the global options of the commands above, and `root` is true only for the outermost call. Ids
// grow by one name a level: "vorn", "vorn__server", "vorn__server__tunnel".
void collect(const CommandDef& command, const std::string& id, const std::vector<ArgDef>& inherited,
             bool root, std::vector<CompletionNode>& nodes) {
    CompletionNode node;
    node.id = id;
    node.name = command.name;
    std::vector<ArgDef> globals = inherited;
    for (const auto& sub : command.subcommands) {
        // Below the top level a hidden command stays hidden; the top-level ones come stripped already.
        if (sub.hidden && !root) continue;
        // `subcommands[i]` and `child_ids[i]` describe the same child, and the writers rely on
        // that. Both lists must grow together, under the same test for hidden commands as the
        // recursion below, or a script could move to a place that has no node.
        node.subcommands.emplace_back(sub.name, one_line(sub.about));
        node.child_ids.push_back(id + "__" + sub.name);
    }
    // Comes after the real subcommands and gets no child id, so `subcommands` is one longer than
    // `child_ids` here. This keeps the indexes paired, and typing `help` does not move the walk.
    if (!command.subcommands.empty()) node.subcommands.emplace_back("help", help_about);
    for (const auto& arg : command.args) {
        if (arg.hidden) continue;
        // Positionals have no spelling to offer, so only their possible words and whether one is a
        // path are kept, merged over all positionals of the command. Their position on the line is
        // not recorded.
        if (arg.is_positional()) {
            const auto values = possible_values(arg.kind);
            node.values.insert(node.values.end(), values.begin(), values.end());
            node.path_arguments = node.path_arguments || arg.kind == ValueKind::path;
        } else {
            node.options.push_back(option_of(arg));
            // Passed on to the subcommands only. A hidden or positional argument does not get this
            // far, so it is not inherited.
            if (arg.global) globals.push_back(arg);
        }
    }
    // Loops over `inherited`, not `globals`: the command's own global options are already in the
    // list and would otherwise appear twice.
    for (const auto& arg : inherited) node.options.push_back(option_of(arg));
    node.options.push_back({.long_name = "help", .short_name = 'h', .about = "Print help"});
    if (!command.version.empty()) {
        node.options.push_back({.long_name = "version", .short_name = 'V', .about = "Print version"});
    }
    // Pushed before the recursion so that parents precede children. `node` is moved from here,
    // which is why the calls below build the child ids again from `id`.
    nodes.push_back(std::move(node));
    for (const auto& sub : command.subcommands) {
        if (sub.hidden && !root) continue;
        // Passing false for `root` ends the exception for hidden commands after the first level.
        collect(sub, id + "__" + sub.name, globals, false, nodes);
    }
}

// Every spelling of the node's options that takes a value, so that the next word is skipped while
// walking the command line.
// An option's spellings, long first.
std::vector<std::string> spellings_of(const CompletionOption& option) {
    std::vector<std::string> spellings;
    if (!option.long_name.empty()) spellings.push_back("--" + option.long_name);
    // The dash has to be a `std::string` first: adding a char to a plain literal would move the
    // pointer instead of joining text. A short name of 0 means there is none.
    if (option.short_name != 0) spellings.push_back(std::string("-") + option.short_name);
    return spellings;
}

// The writers turn these into the keys that make the walk skip a word. Inherited global options
// are covered too, as `collect` copied them into each node, so an option of `vorn` also skips its
// value after a subcommand.
std::vector<std::string> value_spellings(const CompletionNode& node) {
    std::vector<std::string> spellings;
    for (const auto& option : node.options) {
        if (!option.takes_value) continue;
        for (auto& spelling : spellings_of(option)) spellings.push_back(std::move(spelling));
    }
    return spellings;
}

// Short spelling first, the reverse of `spellings_of`. The bash script offers the words in this
// order.
std::vector<std::string> option_words(const CompletionNode& node) {
    std::vector<std::string> words;
    for (const auto& option : node.options) {
        if (option.short_name != 0) words.push_back(std::string("-") + option.short_name);
        if (!option.long_name.empty()) words.push_back("--" + option.long_name);
    }
    return words;
}

// Subcommands come before the words of positionals. Both go into one plain list, since the bash
// script shows no descriptions.
std::vector<std::string> command_words(const CompletionNode& node) {
    std::vector<std::string> words;
    for (const auto& [name, about] : node.subcommands) words.push_back(name);
    words.insert(words.end(), node.values.begin(), node.values.end());
    return words;
}

// The separator depends on the use: a blank for word lists and fish patterns, " | " for bash
// patterns, "|" for zsh patterns. No words give an empty string, so callers that need at least one
// pattern check first.
std::string joined(const std::vector<std::string>& words, std::string_view between = " ") {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += between;
        out += word;
    }
    return out;
}

// 'text' for sh-like shells (bash, zsh): a quote is closed, escaped and reopened.
std::string sh_quoted(const std::string& text) {
    std::string out = "'";
    // A backslash does not escape inside single quotes in these shells, so it's becomes 'it'\''s':
    // close, escaped quote, reopen.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// 'text' for fish: backslashes and quotes escaped inside.
std::string fish_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        // Inside fish's single quotes a backslash can itself start an escape, so it is doubled as
        // well: a\b becomes 'a\\b'.
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

// 'text' for PowerShell and elvish: a quote is doubled.
std::string doubled_quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        // The quote is written once by the line above and once more here, so it's becomes 'it''s'.
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Writes a function in two parts: a loop that finds the command in `at`, and a `case` that fills
// COMPREPLY for it. The loop stops before the word under the cursor. If `skip` is still set
// afterwards, that word is the value of the option in `prev`.
std::string bash_script(const std::vector<CompletionNode>& nodes) {
    // Fixed text like this is appended as it stands, so the shell's braces are written once. Text
    // that goes through `fmt::format` needs them doubled.
    std::string out =
        "# bash completion for vorn. Load it with: source <(vorn completion bash)\n"
        "# Adds the files and folders that start with $cur, one entry each whatever blanks their names hold,\n"
        "# quoted by bash when inserted.\n"
        "_vorn_files() {\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < <(compgen -f -- \"$cur\")\n"
        "}\n"
        "_vorn() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    local at=vorn skip= i word\n"
        "    COMPREPLY=()\n"
        "    # Find the command being typed, skipping the values of options that take one.\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        word=\"${COMP_WORDS[i]}\"\n"
        "        if [[ -n $skip ]]; then\n"
        "            skip=\n"
        "            continue\n"
        "        fi\n"
        "        case \"$at,$word\" in\n";
    for (const auto& node : nodes) {
        for (std::size_t i = 0; i < node.child_ids.size(); ++i) {
            // Gives lines such as `vorn,server) at=vorn__server ;;`. Counting over `child_ids`
            // leaves out the added `help`, which has no place to move to.
            out += fmt::format("            {},{}) at={} ;;\n", node.id, node.subcommands[i].first,
                               node.child_ids[i]);
        }
        const auto spellings = value_spellings(node);
        // A `case` arm without a pattern is a syntax error in bash, so a node without such options
        // writes none.
        if (spellings.empty()) continue;
        std::vector<std::string> keys;
        for (const auto& spelling : spellings) keys.push_back(node.id + "," + spelling);
        // With `vorn --machine server ses`, the key `vorn,--machine` sets `skip`, `server` is
        // passed over and `at` stays `vorn`, so `session` is offered. Without this arm the walk
        // would move into `vorn__server`.
        out += fmt::format("            {}) skip=1 ;;\n", joined(keys, " | "));
    }
    out +=
        "        esac\n"
        "    done\n"
        "    case \"$at\" in\n";
    for (const auto& node : nodes) {
        out += fmt::format("        {})\n", node.id);
        std::string value_cases;
        for (const auto& option : node.options) {
            if (!option.takes_value) continue;
            const auto spellings = spellings_of(option);
            // For a value with no known words COMPREPLY stays empty, and the `-o bashdefault -o
            // default` of the last line lets bash try its own completion. Returning here also
            // keeps subcommands from being offered as the value.
            std::string action = "return 0";
            if (option.path_value) {
                action = "_vorn_files; return 0";
            } else if (!option.values.empty()) {
                action = fmt::format("COMPREPLY=($(compgen -W \"{}\" -- \"$cur\")); return 0",
                                     joined(option.values));
            }
            // For an option with the values stable and beta this gives `--channel)
            // COMPREPLY=($(compgen -W "stable beta" -- "$cur")); return 0 ;;`.
            value_cases += fmt::format("                    {}) {} ;;\n", joined(spellings, " | "), action);
        }
        if (!value_cases.empty()) {
            // `prev` alone is not enough to tell an option from a value. In `vorn --machine
            // --machine x` the second `--machine` is the value of the first, so `skip` is empty
            // again at `x` and this block is passed over.
            out += "            if [[ -n $skip ]]; then\n                case \"$prev\" in\n" + value_cases +
                   "                esac\n            fi\n";
        }
        // A word that starts with a dash gets options, any other gets subcommands and positional
        // words. `_vorn_files` has to follow the assignment: it adds after the entries already in
        // COMPREPLY, while the assignment replaces the whole array.
        out += fmt::format(
            "            if [[ $cur == -* ]]; then\n"
            "                COMPREPLY=($(compgen -W \"{}\" -- \"$cur\"))\n"
            "            else\n"
            "                COMPREPLY=($(compgen -W \"{}\" -- \"$cur\")){}\n"
            "            fi\n"
            "            ;;\n",
            joined(option_words(node)), joined(command_words(node)),
            node.path_arguments ? "; _vorn_files" : "");
    }
    out +=
        "    esac\n"
        "}\n"
        "complete -F _vorn -o bashdefault -o default vorn\n";
    return out;
}

// Writes a function `__vorn_at` that repeats the walk, and then separate `complete` rules that use
// it as their condition. The function's status is that of its last command, `contains`. It need
// not report a pending value, because fish handles option values itself from the flags on each
// option's rule.
std::string fish_script(const std::vector<CompletionNode>& nodes) {
    std::string out =
        "# fish completion for vorn. Load it with: vorn completion fish | source\n"
        "# Succeeds when the command being typed is one of the given ones.\n"
        "function __vorn_at\n"
        "    set -l words (commandline -opc)\n"
        "    set -e words[1]\n"
        "    set -l at vorn\n"
        "    set -l skip 0\n"
        "    for word in $words\n"
        "        if test $skip = 1\n"
        "            set skip 0\n"
        "            continue\n"
        "        end\n"
        "        switch \"$at,$word\"\n";
    for (const auto& node : nodes) {
        for (std::size_t i = 0; i < node.child_ids.size(); ++i) {
            out += fmt::format("            case {}\n                set at {}\n",
                               fish_quoted(node.id + "," + node.subcommands[i].first), node.child_ids[i]);
        }
        const auto spellings = value_spellings(node);
        if (spellings.empty()) continue;
        std::vector<std::string> keys;
        // Each key is quoted by itself, then joined with blanks, so that fish's `case` sees
        // several patterns and not one long one.
        for (const auto& spelling : spellings) keys.push_back(fish_quoted(node.id + "," + spelling));
        out += fmt::format("            case {}\n                set skip 1\n", joined(keys));
    }
    out +=
        "        end\n"
        "    end\n"
        "    contains -- $at $argv\n"
        "end\n"
        "\n"
        "complete -c vorn -f\n";
    for (const auto& node : nodes) {
        const std::string when = "-n " + fish_quoted("__vorn_at " + node.id);
        // One rule for each subcommand, as a rule carries a single description. The positional
        // words below have none and can share a rule, where fish splits the list at blanks.
        for (const auto& [name, about] : node.subcommands) {
            out += fmt::format("complete -c vorn {} -a {}", when, fish_quoted(name));
            if (!about.empty()) out += " -d " + fish_quoted(about);
            out += "\n";
        }
        if (!node.values.empty()) {
            out += fmt::format("complete -c vorn {} -a {}\n", when, fish_quoted(joined(node.values)));
        }
        // The script turns file names off for all of `vorn` with `-f`; `-F` brings them back where
        // this command is the one being typed.
        if (node.path_arguments) out += fmt::format("complete -c vorn {} -F\n", when);
        for (const auto& option : node.options) {
            out += "complete -c vorn " + when;
            if (option.short_name != 0) out += std::string(" -s ") + option.short_name;
            if (!option.long_name.empty()) out += " -l " + option.long_name;
            if (option.path_value) {
                // Both branches say that the option needs a value. `-r -F` completes it with
                // files, while `-x` also keeps files out, so that only the listed words, if there
                // are any, are offered.
                out += " -r -F";
            } else if (option.takes_value) {
                out += " -x";
                if (!option.values.empty()) out += " -a " + fish_quoted(joined(option.values));
            }
            if (!option.about.empty()) out += " -d " + fish_quoted(option.about);
            out += "\n";
        }
    }
    return out;
}

// Same two parts as the bash script, but candidates are first gathered in `entries`, `values` and
// `files` and handed to zsh at the end. Quoting `words` with `(@)` keeps empty words, so an empty
// option value still uses up its `skip`.
std::string zsh_script(const std::vector<CompletionNode>& nodes) {
    // `path` is PATH's twin in zsh, so the walk keeps its place in `at`.
    std::string out =
        "#compdef vorn\n"
        "# zsh completion for vorn. Save it as _vorn in a folder on $fpath, or: source <(vorn completion zsh)\n"
        "_vorn() {\n"
        "    local at=vorn skip=0 word prev=${words[CURRENT-1]}\n"
        "    local -a entries values\n"
        "    local files=0\n"
        "    for word in \"${(@)words[2,CURRENT-1]}\"; do\n"
        "        if (( skip )); then\n"
        "            skip=0\n"
        "            continue\n"
        "        fi\n"
        "        case \"$at,$word\" in\n";
    for (const auto& node : nodes) {
        for (std::size_t i = 0; i < node.child_ids.size(); ++i) {
            out += fmt::format("            ({},{}) at={} ;;\n", node.id, node.subcommands[i].first,
                               node.child_ids[i]);
        }
        const auto spellings = value_spellings(node);
        if (spellings.empty()) continue;
        std::vector<std::string> keys;
        for (const auto& spelling : spellings) keys.push_back(node.id + "," + spelling);
        out += fmt::format("            ({}) skip=1 ;;\n", joined(keys, "|"));
    }
    out +=
        "        esac\n"
        "    done\n"
        "    case $at in\n";
    for (const auto& node : nodes) {
        out += fmt::format("        ({})\n", node.id);
        std::string value_cases;
        for (const auto& option : node.options) {
            if (!option.takes_value) continue;
            const auto spellings = spellings_of(option);
            // A failing status tells zsh that nothing was added for this value. The other two
            // actions return the status of `_files` or `compadd`.
            std::string action = "return 1";
            if (option.path_value) {
                action = "_files; return";
            } else if (!option.values.empty()) {
                action = "compadd -- " + joined(option.values) + "; return";
            }
            value_cases += fmt::format("                    ({}) {} ;;\n", joined(spellings, "|"), action);
        }
        if (!value_cases.empty()) {
            out += "            if (( skip )); then\n                case $prev in\n" + value_cases +
                   "                esac\n            fi\n";
        }
        out += "            if [[ $PREFIX == -* ]]; then\n                entries=(\n";
        for (const auto& option : node.options) {
            if (option.short_name != 0) {
                // `_describe` expects "name:description" and splits at the first colon, as in
                // `-h:Print help`. The whole entry is quoted, because descriptions hold blanks and
                // may hold quotes.
                out += "                    " +
                       sh_quoted(std::string("-") + option.short_name + ":" + option.about) + "\n";
            }
            if (!option.long_name.empty()) {
                out +=
                    "                    " + sh_quoted("--" + option.long_name + ":" + option.about) + "\n";
            }
        }
        out += "                )\n            else\n                entries=(\n";
        for (const auto& [name, about] : node.subcommands) {
            // Hidden top-level commands arrive without a description, and are written as the bare
            // name with no colon after it.
            out += "                    " + sh_quoted(about.empty() ? name : name + ":" + about) + "\n";
        }
        out += "                )\n";
        // Positional words have no description, so they go to `compadd` through an array of their
        // own. This and `files` are set only in the branch for words without a dash.
        if (!node.values.empty()) out += "                values=(" + joined(node.values) + ")\n";
        if (node.path_arguments) out += "                files=1\n";
        out += "            fi\n            ;;\n";
    }
    // `ret` starts as failure and becomes 0 once one of the groups adds something. The last lines
    // serve both ways of loading: autoloaded from $fpath, the file is running as the completion
    // itself and must call `_vorn` at once; sourced, it only registers the function.
    out +=
        "    esac\n"
        "    local ret=1\n"
        "    (( ${#entries} )) && _describe -t commands 'vorn' entries && ret=0\n"
        "    (( ${#values} )) && compadd -- \"${values[@]}\" && ret=0\n"
        "    (( files )) && _files && ret=0\n"
        "    return ret\n"
        "}\n"
        "\n"
        "if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then\n"
        "    _vorn \"$@\"\n"
        "else\n"
        "    compdef _vorn vorn\n"
        "fi\n";
    return out;
}

// Writes a script block with a hash table for the moves, a list of the keys that take a value, and
// a `switch` that makes the candidates of one command. The loop stops at the element that the
// cursor touches, since that is the word being completed. Filtering by prefix is left to the end.
std::string powershell_script(const std::vector<CompletionNode>& nodes) {
    std::string out =
        "# PowerShell completion for vorn. Load it with: vorn completion powershell | Out-String | Invoke-Expression\n"
        "using namespace System.Management.Automation\n"
        "using namespace System.Management.Automation.Language\n"
        "\n"
        "Register-ArgumentCompleter -Native -CommandName 'vorn' -ScriptBlock {\n"
        "    param($wordToComplete, $commandAst, $cursorPosition)\n"
        "\n"
        "    $next = @{\n";
    for (const auto& node : nodes) {
        for (std::size_t i = 0; i < node.child_ids.size(); ++i) {
            // The bash `case` arms become table entries here, for example 'vorn,server' =
            // 'vorn__server'.
            out += fmt::format("        {} = {}\n", doubled_quoted(node.id + "," + node.subcommands[i].first),
                               doubled_quoted(node.child_ids[i]));
        }
    }
    out += "    }\n    $takesValue = @(\n";
    for (const auto& node : nodes) {
        for (const auto& spelling : value_spellings(node)) {
            out += "        " + doubled_quoted(node.id + "," + spelling) + "\n";
        }
    }
    out +=
        "    )\n"
        "    # Find the command being typed from the words before the cursor.\n"
        "    $at = 'vorn'\n"
        "    $skip = $false\n"
        "    foreach ($element in ($commandAst.CommandElements | Select-Object -Skip 1)) {\n"
        "        if ($element.Extent.EndOffset -ge $cursorPosition) { break }\n"
        "        $key = $at + ',' + $element.ToString()\n"
        "        if ($skip) { $skip = $false; continue }\n"
        "        if ($next.ContainsKey($key)) { $at = $next[$key] }\n"
        "        elseif ($takesValue -contains $key) { $skip = $true }\n"
        "    }\n"
        "\n"
        "    $completions = @(switch ($at) {\n";
    // `kind` is written bare, so it must be the name of a `CompletionResultType` member.
    // PowerShell rejects an empty tooltip, so a candidate without a description uses its own text.
    auto result = [](const std::string& text, const std::string& kind, const std::string& about) {
        return fmt::format("            [CompletionResult]::new({}, {}, [CompletionResultType]::{}, {})\n",
                           doubled_quoted(text), doubled_quoted(text), kind,
                           doubled_quoted(about.empty() ? text : about));
    };
    for (const auto& node : nodes) {
        out += fmt::format("        {} {{\n", doubled_quoted(node.id));
        for (const auto& [name, about] : node.subcommands) out += result(name, "ParameterValue", about);
        for (const auto& value : node.values) out += result(value, "ParameterValue", value);
        for (const auto& option : node.options) {
            if (option.short_name != 0)
                out += result(std::string("-") + option.short_name, "ParameterName", option.about);
            if (!option.long_name.empty())
                out += result("--" + option.long_name, "ParameterName", option.about);
        }
        // Leaves the `switch`; without `break` PowerShell would go on to test the remaining ids.
        // This string does not pass through `fmt::format`, so its closing brace is single while
        // the opening one above is doubled.
        out += "            break\n        }\n";
    }
    out +=
        "    })\n"
        "    $completions | Where-Object { $_.CompletionText -like \"$wordToComplete*\" }\n"
        "}\n";
    return out;
}

// The same walk as a function given to elvish's completer. The slice `[1..-1]` drops the program
// name and the word under the cursor.
std::string elvish_script(const std::vector<CompletionNode>& nodes) {
    std::string out =
        "# elvish completion for vorn. Load it with: eval (vorn completion elvish | slurp)\n"
        "use builtin\n"
        "\n"
        "set edit:completion:arg-completer[vorn] = {|@words|\n"
        "    fn cand {|text desc|\n"
        "        edit:complex-candidate $text &display=$text' '$desc\n"
        "    }\n"
        "    var next = [\n";
    for (const auto& node : nodes) {
        for (std::size_t i = 0; i < node.child_ids.size(); ++i) {
            out += fmt::format("        &{}={}\n", doubled_quoted(node.id + "," + node.subcommands[i].first),
                               doubled_quoted(node.child_ids[i]));
        }
    }
    out += "    ]\n    var takes-value = [\n";
    for (const auto& node : nodes) {
        for (const auto& spelling : value_spellings(node)) {
            // The map serves as a set: the script only asks with `has-key`, so the value `$true`
            // has no meaning of its own.
            out += "        &" + doubled_quoted(node.id + "," + spelling) + "=$true\n";
        }
    }
    out +=
        "    ]\n"
        "    # Find the command being typed from the words before the one under the cursor.\n"
        "    var at = 'vorn'\n"
        "    var skip = $false\n"
        "    for word $words[1..-1] {\n"
        "        var key = $at','$word\n"
        "        if $skip {\n"
        "            set skip = $false\n"
        "        } elif (has-key $next $key) {\n"
        "            set at = $next[$key]\n"
        "        } elif (has-key $takes-value $key) {\n"
        "            set skip = $true\n"
        "        }\n"
        "    }\n"
        "    var completions = [\n";
    for (const auto& node : nodes) {
        // The candidates sit in a function for each command, not in a list, so only the one picked
        // by `$completions[$at]` runs. The brace must be followed by white space for elvish to
        // read it as a function.
        out += fmt::format("        &{}= {{\n", doubled_quoted(node.id));
        for (const auto& [name, about] : node.subcommands) {
            // `cand` takes exactly two arguments. An empty description is still written as '',
            // which keeps the count right; the positional words below pass '' for the same reason.
            out += fmt::format("            cand {} {}\n", doubled_quoted(name), doubled_quoted(about));
        }
        for (const auto& value : node.values)
            out += fmt::format("            cand {} ''\n", doubled_quoted(value));
        for (const auto& option : node.options) {
            if (option.short_name != 0) {
                out += fmt::format("            cand {} {}\n",
                                   doubled_quoted(std::string("-") + option.short_name),
                                   doubled_quoted(option.about));
            }
            if (!option.long_name.empty()) {
                out += fmt::format("            cand {} {}\n", doubled_quoted("--" + option.long_name),
                                   doubled_quoted(option.about));
            }
        }
        out += "        }\n";
    }
    out +=
        "    ]\n"
        "    $completions[$at]\n"
        "}\n";
    return out;
}

}  // namespace

CommandDef completion_tree() {
    CommandDef tree = build_cli();
    std::vector<CommandDef> visible;
    std::vector<CommandDef> hidden;
    // Splitting into two lists keeps the order within each group. The `hidden` mark stays on,
    // which is why `collect` needs its exception for the top level, and the subcommands and
    // options of a hidden command are left whole.
    for (auto& sub : tree.subcommands) {
        if (sub.hidden) {
            sub.about.clear();
            sub.long_about.clear();
            hidden.push_back(std::move(sub));
        } else {
            visible.push_back(std::move(sub));
        }
    }
    tree.subcommands = std::move(visible);
    for (auto& sub : hidden) tree.subcommands.push_back(std::move(sub));
    // This name becomes the id of the root and the start of the ids below it. The scripts begin
    // their walk at a fixed `vorn`, so with another name here no key would match.
    tree.name = "vorn";
    return tree;
}

// The id of the root is `tree.name`, so a tree given here for use in a script has to be named
// `vorn`, as `completion_tree` does.
std::vector<CompletionNode> completion_nodes(const CommandDef& tree) {
    std::vector<CompletionNode> nodes;
    collect(tree, tree.name, {}, true, nodes);
    return nodes;
}

std::string completion_script(Shell shell) {
    const auto nodes = completion_nodes(completion_tree());
    switch (shell) {
        case Shell::bash:
            return bash_script(nodes);
        case Shell::elvish:
            return elvish_script(nodes);
        case Shell::fish:
            return fish_script(nodes);
        case Shell::powershell:
            return powershell_script(nodes);
        case Shell::zsh:
            return zsh_script(nodes);
    }
    // Reached only if `shell` holds a value outside the cases above; the caller then gets an empty
    // script.
    return {};
}

}  // namespace cli::maintenance
