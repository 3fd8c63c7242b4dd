#pragma once

// Test helper: runs the real `vorn` binary as a user would, and keeps what it printed.

#include <string>
#include <utility>
#include <vector>

// GCC says it builds with AddressSanitizer by a macro, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ADDRESS_SANITIZER 1
#endif
#endif

namespace cli::testing {

struct VornRun {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the built `vorn` with `args` in `working_folder`, its environment the test's own with `set`
// added and `unset` removed, and its standard input read from the file `input`. With `stdout_file`,
// standard output goes to that file (`out` stays empty).
VornRun run_vorn(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& set = {},
                 const std::vector<std::string>& unset = {}, const std::string& working_folder = "/",
                 const std::string& input = "/dev/null", const std::string& stdout_file = "");

// As `run_vorn`, for the program at `binary` (a copy of `vorn` with programs of the test beside it), in a
// session of its own: it has no controlling terminal, as under a job runner.
VornRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& set = {},
                    const std::vector<std::string>& unset = {}, const std::string& working_folder = "/");

// Runs the built `vorn` with its standard output and error on one pseudo-terminal, as in a shell; `out`
// holds the screen's bytes (the terminal writes a line feed as "\r\n"), `err` stays empty.
VornRun run_vorn_on_terminal(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& set);

}  // namespace cli::testing
