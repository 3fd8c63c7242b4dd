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
struct sigaction previous_actions[std::size(restoring_signals)];
bool handler_installed[std::size(restoring_signals)];

void restore_and_resend(int signal_number) {
    tcsetattr(saved_fd, TCSANOW, &saved_settings);
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        if (restoring_signals[i] == signal_number) sigaction(signal_number, &previous_actions[i], nullptr);
    }
    // Blocked while this handler runs; delivered, with its previous disposition, as soon as it returns.
    raise(signal_number);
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

EchoOff::EchoOff(int fd) {
    termios settings;
    if (tcgetattr(fd, &settings) != 0) return;
    saved_fd = fd;
    saved_settings = settings;
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        struct sigaction action = {};
        action.sa_handler = restore_and_resend;
        sigemptyset(&action.sa_mask);
        handler_installed[i] = sigaction(restoring_signals[i], nullptr, &previous_actions[i]) == 0 &&
                               previous_actions[i].sa_handler != SIG_IGN &&
                               sigaction(restoring_signals[i], &action, nullptr) == 0;
    }
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    changed_ = tcsetattr(fd, TCSANOW, &settings) == 0;
}

EchoOff::~EchoOff() {
    if (saved_fd < 0) return;
    if (changed_) tcsetattr(saved_fd, TCSANOW, &saved_settings);
    for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
        if (handler_installed[i]) sigaction(restoring_signals[i], &previous_actions[i], nullptr);
    }
    saved_fd = -1;
}

std::string read_line(int fd) {
    std::string line;
    char byte = 0;
    while (true) {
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
}

std::string read_secret_line(int input, int prompt_fd, std::string_view prompt) {
    if (!isatty(input)) return read_line(input);
    std::string line;
    {
        // Echo goes off before the prompt shows, so nothing typed as soon as it appears is echoed.
        EchoOff hidden(input);
        write_all(prompt_fd, prompt);
        line = read_line(input);
    }
    write_all(prompt_fd, "\n");
    return line;
}

}  // namespace cli
