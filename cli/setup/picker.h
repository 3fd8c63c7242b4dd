#pragma once

// The terminal picker of setup: a list of rows the user ticks with the space bar and confirms with Enter.

#include <string>
#include <vector>

namespace cli::setup {

// The setup column's marks, as escape sequences written whatever the terminal.
namespace marks {
inline constexpr const char* header = "\x1b[90m\xe2\x94\x8c\x1b[0m";      // ┌
inline constexpr const char* bar = "\x1b[90m\xe2\x94\x82\x1b[0m";         // │
inline constexpr const char* done = "\x1b[32m\xe2\x97\x87\x1b[0m";        // ◇
inline constexpr const char* active = "\x1b[36m\xe2\x97\x86\x1b[0m";      // ◆
inline constexpr const char* cancelled = "\x1b[31m\xe2\x96\xa0\x1b[0m";   // ■
inline constexpr const char* warning = "\x1b[33m\xe2\x96\xb2\x1b[0m";     // ▲
inline constexpr const char* installing = "\x1b[36m\xe2\x97\x8f\x1b[0m";  // ●
inline constexpr const char* end = "\x1b[90m\xe2\x94\x94\x1b[0m";         // └
inline constexpr const char* rail = "\x1b[36m\xe2\x94\x82\x1b[0m";        // │
inline constexpr const char* rail_end = "\x1b[36m\xe2\x94\x94\x1b[0m";    // └
inline constexpr const char* picked = "\x1b[32m\xe2\x97\xbc\x1b[0m";      // ◼
inline constexpr const char* cursor = "\x1b[36m\xe2\x97\xbb\x1b[0m";      // ◻
inline constexpr const char* unpicked = "\x1b[2m\xe2\x97\xbb\x1b[0m";     // ◻
inline constexpr const char* dim = "\x1b[2m";
inline constexpr const char* reset = "\x1b[0m";
}  // namespace marks

struct PickerRow {
    std::string label;
    bool picked = false;
};

// Shows the rows on the terminal (`read_fd` for keys, `write_fd` for frames) in raw mode, and gives the
// indexes of the picked rows once the user confirms. Space flips the row under the cursor, j/k and the
// arrow keys move it (wrapping around), Enter confirms, q or Control-C cancels ("cancelled"). A lone
// Escape is read as itself after a short wait, never as the start of a sequence that never comes. The
// terminal's settings and cursor are put back on every way out. Throws `Error`.
std::vector<std::size_t> pick(std::vector<PickerRow> rows, int read_fd, int write_fd);

}  // namespace cli::setup
