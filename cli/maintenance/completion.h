#pragma once

// Shell completion scripts for bash, elvish, fish, PowerShell and zsh, written from the one command tree.

#include <string>
#include <vector>

#include "cli/command_line/command_def.h"
#include "cli/command_line/value_parsers.h"

namespace cli::maintenance {

// The tree the scripts are written from: `build_cli()` with the hidden top-level commands (older
// spellings) moved after the visible ones and stripped of their descriptions, so that they still
// complete but never crowd out the commands help shows.
CommandDef completion_tree();

// One option as a script offers it.
struct CompletionOption {
    std::string long_name;  // without "--"
    char short_name = 0;
    std::string about;
    bool takes_value = false;
    bool path_value = false;            // its value is a file
    std::vector<std::string> values{};  // the words its value may be, when they are few
};

// One command of the tree with what may follow it.
struct CompletionNode {
    std::string id;    // "vorn", "vorn__server__tunnel": the names along the path joined with "__"
    std::string name;  // its own name
    std::vector<std::pair<std::string, std::string>> subcommands;  // name, description
    std::vector<CompletionOption> options;
    std::vector<std::string> values;  // words its positionals may be, when they are few
    bool path_arguments = false;      // a positional is a file
    std::vector<std::string> child_ids;
};

// Every command of `tree`, parents before children. Each node also offers "help" among its subcommands
// when it has any, `-h/--help`, the root's `-V/--version`, and the global options of its ancestors.
std::vector<CompletionNode> completion_nodes(const CommandDef& tree);

// The script for `shell`, ready to be sourced (or, for zsh, placed on $fpath as `_vorn`).
std::string completion_script(Shell shell);

}  // namespace cli::maintenance
