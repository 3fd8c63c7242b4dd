#pragma once

// The systemd user unit that runs vorn-serve in the background.

#include <optional>
#include <string>
#include <string_view>

namespace cli::service {

// The unit's name, as systemctl takes it.
inline constexpr std::string_view unit_name = "vorn-serve.service";

struct UnitSettings {
    std::string serve_program;             // absolute path of vorn-serve
    std::string log_path;                  // absolute path of server.log; standard output and error go there
    std::string path;                      // the server's PATH
    std::optional<std::string> vorn_home;  // absolute; only when the user chose a Vorn home of their own
};

// The unit file's text. The manager starts the server when the user's session starts, restarts it after
// a failure (not after a clean exit) and appends both of its output streams to the log. Throws `Error`
// naming `unit_path` when a path cannot be written in unit syntax at all (invalid UTF-8, or a control
// character in the log path), and when the manager would refuse the program's path (a quote, a
// backslash or a control character in it).
std::string render_unit(const UnitSettings& settings, std::string_view unit_path);

// `text` as one double-quoted unit word: backslashes and quotes escaped, control characters as \xNN and
// "%" doubled so that no specifier is expanded. ("$" needs nothing: neither a program's path nor
// Environment= expands variables.)
std::string quoted_unit_word(std::string_view text);

}  // namespace cli::service
