#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// What a finished program left behind.
struct ProcessResult {
    bool exited = false;       // false when a signal ended it
    int exit_code = -1;        // meaningful when `exited`
    int signal = 0;            // the signal that ended it, when not `exited`
    bool core_dumped = false;  // when a signal ended it and left a core
    std::string output;        // its standard output, as bytes, when captured
    std::string error_output;  // its standard error, as bytes, when captured
    int io_error = 0;          // errno of a failed write to its input or read of its output, else 0

    bool succeeded() const { return exited && exit_code == 0; }
};

// How the status reads in messages: "exit status: 3", or "signal: 9 (SIGKILL)" when a signal ended it.
std::string exit_status_text(const ProcessResult& result);

struct CaptureOptions {
    std::optional<std::string> working_folder{};  // else the current folder
    bool capture_error = false;                   // else standard error goes to the null device
    std::optional<std::string> input{};           // written to standard input, then closed; else it is empty
};

// Runs a program with its arguments as a list, never through a shell: `argv[0]` is looked up through
// PATH. Standard output is captured; standard input is fed and standard error captured or discarded as
// `options` say. Input and output move at once, so neither side can block the other, and a program that
// stops reading its input early ends the feeding with EPIPE in `io_error`, never this process with
// SIGPIPE. Nothing when it cannot be started; `start_error` then holds the errno.
std::optional<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                             const CaptureOptions& options, int* start_error = nullptr);

// As above, in `working_folder` when one is given, with standard error discarded.
std::optional<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                             const std::optional<std::string>& working_folder = std::nullopt);

// Changes to the environment a started program inherits: `set` is added (replacing a variable of the
// same name) and `unset` is removed; everything else passes unchanged.
struct EnvironmentChanges {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
};

// Runs a program (looked up through PATH) on the tool's own standard output and error, and waits.
// Standard input is the tool's own, or `input_fd` when one is given. Nothing when it cannot be started;
// `start_error` then holds the errno. Captures nothing.
std::optional<ProcessResult> run_attached(const std::vector<std::string>& argv,
                                          const EnvironmentChanges& environment = {}, int input_fd = -1,
                                          int* start_error = nullptr);

}  // namespace cli
