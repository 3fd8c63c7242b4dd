#pragma once

// How handlers write: results on standard output, notes on standard error. Text from the desktop app
// (titles written by agents, issue titles, error messages) is shown escaped on a terminal, so it cannot
// retitle, clear or overwrite it; piped output stays byte for byte.

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// `text` with every C0 control but line feed and tab, DEL, every C1 control and the bidirectional
// embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) written as visible escapes: "\x1b",
// "\u{9b}", "\u{202e}". Anything else, invalid UTF-8 included, is kept. Without `keep_line_breaks`, line
// feeds and tabs are escaped too, for a value that must stay on its line.
std::string escape_controls(std::string_view text, bool keep_line_breaks = true);

// Writes `text` to `stream` (standard output or error), escaped when that stream is a terminal.
void write_shown(std::FILE* stream, std::string_view text);

// `text` as `write_shown` would write it to `stream`: for a value from the desktop app placed into our own
// text that holds escape sequences on purpose (dim, reset), which must reach the terminal as they are.
std::string shown_in(std::FILE* stream, std::string_view text);

// A single-line value (a title in a row, a name in a confirmation) as it is shown on `stream`: on a
// terminal every control character is escaped, line feeds and tabs included, so a row stays one row.
std::string one_line(std::FILE* stream, std::string_view text);

// A result, on standard output.
template <class... Args>
void out(fmt::format_string<Args...> format, Args&&... args) {
    write_shown(stdout, fmt::format(format, std::forward<Args>(args)...));
}

// A confirmation or note, on standard error.
template <class... Args>
void note(fmt::format_string<Args...> format, Args&&... args) {
    write_shown(stderr, fmt::format(format, std::forward<Args>(args)...));
}

// Flushes standard output; the errno of the first flush that failed (a full disk, a closed pipe), or 0
// when everything was written. Handlers flush through this, never with fflush, so the reason is kept.
int flush_stdout();

}  // namespace cli
