#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// What a finished program left behind.
struct ProcessResult {
    bool exited = false;  // false when a signal ended it
    int exit_code = -1;   // meaningful when `exited`
    std::string output;   // its standard output, as bytes

    bool succeeded() const { return exited && exit_code == 0; }
};

// Runs a program with its arguments as a list, never through a shell: `argv[0]` is looked up through
// PATH. Standard input is empty, standard error is discarded and standard output is captured. Runs in
// `working_folder` when one is given, else in the current folder. Nothing when it cannot be started.
std::optional<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                             const std::optional<std::string>& working_folder = std::nullopt);

}  // namespace cli
