/*
 * Shows a checklist in the terminal and returns the indexes of the rows the user picked. The
 * terminal goes into raw mode first, then each turn of the loop draws a whole frame over the
 * previous one, waits for one key and updates the picks or the cursor. Enter confirms, while q or
 * Ctrl-C cancels. Either way the list is replaced by a short summary before the function returns
 * or throws.
 */
#include "cli/setup/picker.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cli/support/error.h"
#include "cli/support/os_error.h"
#include "cli/support/terminal.h"

namespace cli::setup {
namespace {

using namespace marks;

// How long the rest of an escape sequence may take to arrive: terminals send the bytes of one key
// together, so a lone Escape is known well within this.
constexpr int escape_wait_ms = 50;

void write_all(int fd, std::string_view text) {
    // A write may take only part of the text, so the view shrinks by what was accepted until
    // nothing is left.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw Error(os_error_text(errno));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// One key: up to three bytes, an escape sequence read whole when its bytes follow at once.
std::string read_key(int fd) {
    char bytes[3];
    std::size_t count = 0;
    while (true) {
        const ssize_t got = ::read(fd, bytes + count, sizeof bytes - count);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Error(os_error_text(errno));
        }
        if (got == 0) throw Error(os_error_text(EIO));  // the terminal went away
        count += static_cast<std::size_t>(got);
        const std::string_view so_far(bytes, count);
        // Only these two prefixes can still grow into an arrow key. The longer is two bytes, so
        // there is always room for another read and a result of 0 really means end of input.
        if (so_far != "\x1b" && so_far != "\x1b[") break;
        pollfd waiting{fd, POLLIN, 0};
        int ready;
        while ((ready = ::poll(&waiting, 1, escape_wait_ms)) < 0 && errno == EINTR) {
        }
        // Nothing followed in time, so a lone Escape is returned as it is; pick matches it to no
        // action and just redraws.
        if (ready <= 0) break;
    }
    return std::string(bytes, count);
}

// Puts the terminal and its cursor back however the picker ends, a terminating signal included.
class RawTerminal {
  public:
    // The saved settings are a member, so they are destroyed, and can restore the terminal, even
    // when this constructor throws after saving. The string they are given shows the cursor that
    // pick hides.
    RawTerminal(int read_fd, int write_fd) : saved_(read_fd, write_fd, "\x1b[?25h") {
        if (!saved_.saved()) throw Error("could not read the terminal's settings");
        termios raw = saved_.settings();
        ::cfmakeraw(&raw);
        if (!saved_.apply(raw)) throw Error("could not set up the terminal");
    }

  private:
    SavedTerminal saved_;
};

constexpr const char* title = "Install what is missing";

}  // namespace

std::vector<std::size_t> pick(std::vector<PickerRow> rows, int read_fd, int write_fd) {
    RawTerminal terminal(read_fd, write_fd);
    std::size_t cursor_row = 0;
    std::size_t previous_lines = 0;
    auto move_over_previous = [&] {
        // A frame ends with a line break, leaving the cursor just below it. With four rows the
        // frame has seven lines, so this moves up seven and clears from there down. The first call
        // has nothing to erase and hides the cursor instead.
        return previous_lines == 0 ? std::string("\x1b[?25l")
                                   : "\x1b[" + std::to_string(previous_lines) + "A\r\x1b[J";
    };
    bool confirmed = false;
    while (true) {
        std::string frame = move_over_previous();
        // Raw mode turns off output processing, so each line needs its own carriage return or the
        // next would start further right.
        frame += std::string(bar) + "\r\n" + active + "  " + title + " " + dim +
                 "(space to pick, enter to install)" + reset + "\r\n";
        for (std::size_t index = 0; index < rows.size(); ++index) {
            const bool here = index == cursor_row;
            // A picked row keeps its picked mark even under the cursor; there, only the undimmed
            // label shows the position.
            const char* mark = rows[index].picked ? picked : here ? cursor : unpicked;
            frame += std::string(rail) + "  " + mark + " " +
                     (here ? rows[index].label : std::string(dim) + rows[index].label + reset) + "\r\n";
        }
        frame += std::string(rail_end) + "\r\n";
        write_all(write_fd, frame);
        previous_lines = rows.size() + 3;

        const std::string key = read_key(read_fd);
        // Raw mode delivers Ctrl-C as byte 3 instead of a signal. It is searched for anywhere
        // because one read can return several typed bytes.
        if (key.find('\x03') != std::string::npos || key == "q") break;
        if (key == "\r" || key == "\n") {
            confirmed = true;
            break;
        }
        // With no rows, the code below would index an empty vector and divide by zero.
        if (rows.empty()) continue;
        if (key == " ") rows[cursor_row].picked = !rows[cursor_row].picked;
        if (key == "j" || key == "\x1b[B") cursor_row = (cursor_row + 1) % rows.size();
        // Adding the size first keeps the unsigned value from going below zero: from row 0 of 3,
        // (0 + 3 - 1) % 3 gives 2, the last row.
        if (key == "k" || key == "\x1b[A") cursor_row = (cursor_row + rows.size() - 1) % rows.size();
    }

    std::vector<std::size_t> chosen;
    std::string summary;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (!rows[index].picked) continue;
        chosen.push_back(index);
        summary += (summary.empty() ? "" : ", ") + rows[index].label;
    }
    // Replaces any labels gathered above, so a cancelled run never lists picks as if they had been
    // accepted.
    if (!confirmed) summary = "cancelled";
    if (summary.empty()) summary = "nothing";
    write_all(write_fd, move_over_previous() + bar + "\r\n" + (confirmed ? done : cancelled) + "  " + title +
                            "\r\n" + bar + "  " + dim + summary + reset + "\r\n");
    if (!confirmed) throw Error("cancelled");
    return chosen;
}

}  // namespace cli::setup
