/*
 * Keeps a terminal's settings in file-level variables, the one place a signal handler can reach
 * them, and puts them back from either the handler or a destructor. SavedTerminal fills those
 * variables before it installs the handlers and removes the handlers before it clears them.
 * EchoOff is built on it, and read_secret_line keeps an EchoOff alive around the prompt and
 * read_line.
 */
#include "cli/support/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "cli/support/error.h"
#include "cli/support/os_error.h"

namespace cli {
namespace {

constexpr int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What a signal handler needs to put the terminal back: plain data, set before the handlers go in.
int saved_fd = -1;
termios saved_settings;
int restore_fd = -1;
const char* restore_bytes = nullptr;
std::size_t restore_size = 0;
// Entry i of both arrays belongs to restoring_signals[i].
struct sigaction previous_actions[std::size(restoring_signals)];
bool handler_installed[std::size(restoring_signals)];

// Runs inside the signal handler too, so it may call only async-signal-safe functions, which write
// and tcsetattr are. A failed write is passed over, so the settings still come back.
void restore_terminal() {
    if (restore_fd >= 0 && restore_size > 0) {
        [[maybe_unused]] const auto written = write(restore_fd, restore_bytes, restore_size);
    }
    tcsetattr(saved_fd, TCSANOW, &saved_settings);
}

void restore_and_resend(int signal_number) {
    // The interrupted code may be about to test errno, as write_all does.
    const int saved_errno = errno;
    restore_terminal();
    // The earlier disposition must be in place before the raise, or the signal would come straight
    // back to this handler.
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        if (restoring_signals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
    }
    // Blocked while this handler runs; delivered, with its previous disposition, as soon as it returns.
    raise(signal_number);
    errno = saved_errno;
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a prompt that cannot be shown does not stop the read
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

SavedTerminal::SavedTerminal(int fd, int write_fd, std::string_view restore_text) {
    termios settings;
    if (tcgetattr(fd, &settings) != 0) return;
    saved_ = true;
    saved_fd = fd;
    saved_settings = settings;
    restore_fd = write_fd;
    // Only the pointer is kept, so the text must outlive this object.
    restore_bytes = restore_text.data();
    restore_size = restore_text.size();
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        struct sigaction action = {};
        action.sa_handler = restore_and_resend;
        sigemptyset(&action.sa_mask);
        // The first call only reads the present action. A signal that is ignored, as SIGHUP is
        // under nohup, stays ignored and gets no handler.
        handler_installed[i] = sigaction(restoring_signals[i], nullptr, &previous_actions[i]) == 0 &&
                               previous_actions[i].sa_handler != SIG_IGN &&
                               sigaction(restoring_signals[i], &action, nullptr) == 0;
    }
}

SavedTerminal::~SavedTerminal() {
    if (!saved_) return;
    // Without a call to apply there is nothing to undo, and the restore text is not written
    // either.
    if (changed_) restore_terminal();
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        if (handler_installed[i]) sigaction(restoring_signals[i], &previous_actions[i], nullptr);
    }
    saved_fd = -1;
    restore_fd = -1;
    restore_size = 0;
}

const termios& SavedTerminal::settings() const {
    return saved_settings;
}

bool SavedTerminal::apply(const termios& settings) {
    if (!saved_) return false;
    changed_ = true;  // a refusal may still have changed part of them
    return tcsetattr(saved_fd, TCSANOW, &settings) == 0;
}

EchoOff::EchoOff(int fd) : saved_(fd) {
    if (!saved_.saved()) return;
    termios settings = saved_.settings();
    // ECHONL would show the line feed even without ECHO. ICANON is left alone, so line editing
    // stays as it was.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    saved_.apply(settings);
}

EchoOff::~EchoOff() = default;

std::string read_line(int fd, std::size_t limit) {
    std::string line;
    char byte = 0;
    while (line.size() <= limit) {
        const ssize_t count = read(fd, &byte, 1);
        if (count == 1) {
            line += byte;
            if (byte == '\n') return line;
        } else if (count == 0) {
            return line;
        } else if (errno != EINTR) {
            throw Error(os_error_text(errno));
        }
    }
    return line;
}

std::string read_secret_line(int input, int prompt_fd, std::string_view prompt, std::size_t limit) {
    if (!isatty(input)) return read_line(input, limit);
    std::string line;
    {
        // Echo goes off before the prompt shows, so nothing typed as soon as it appears is echoed.
        EchoOff hidden(input);
        write_all(prompt_fd, prompt);
        line = read_line(input, limit);
    }
    // The block has ended, so the old settings are back by now. If read_line throws they come back
    // as well, but no line feed is written.
    write_all(prompt_fd, "\n");
    return line;
}

}  // namespace cli
