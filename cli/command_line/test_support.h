#pragma once

// Helpers for the command-line tests: run the real tree and parser over a command line.

#include <string>
#include <vector>

#include "cli/command_line/cli_command.h"
#include "cli/command_line/cli_error.h"
#include "cli/command_line/parser.h"
#include "cli/command_line/tree.h"

namespace cli::testing {

inline std::vector<std::string> with_program(std::vector<std::string> words) {
    words.insert(words.begin(), "vorn");
    return words;
}

// Parses `vorn <words>` into its command value; parser errors propagate as `CliError`.
inline CliCommand parse_command(const std::vector<std::string>& words) {
    const CommandDef root = build_cli();
    Matches matches = parse_args(root, with_program(words));
    return command_from_matches(matches);
}

// The error `vorn <words>` ends with; fails the test when the line parses.
inline CliError parse_failure(const std::vector<std::string>& words) {
    const CommandDef root = build_cli();
    try {
        parse_args(root, with_program(words));
    } catch (const CliError& error) {
        return error;
    }
    throw std::runtime_error("the command line parsed");
}

}  // namespace cli::testing
