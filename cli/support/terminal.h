#pragma once

// Changing a terminal's settings so that they come back however the process ends, and reading a secret
// typed at a terminal.

#include <termios.h>

#include <string>
#include <string_view>

namespace cli {

// Keeps the settings of the terminal `fd` as they are now, and puts them back when dropped, and also when
// SIGINT, SIGTERM, SIGHUP or SIGQUIT end the process meanwhile (the signal then takes its usual course).
// `restore_text` (a constant, such as the sequence that shows a hidden cursor) is written to `write_fd`
// first on either way out. One at a time per process.
class SavedTerminal {
  public:
    SavedTerminal(int fd, int write_fd = -1, std::string_view restore_text = {});
    ~SavedTerminal();
    SavedTerminal(const SavedTerminal&) = delete;
    SavedTerminal& operator=(const SavedTerminal&) = delete;

    // `fd` is a terminal whose settings could be read.
    bool saved() const { return saved_; }
    // The settings as they were.
    const termios& settings() const;
    // Puts `settings` in force; false when the terminal refused them.
    bool apply(const termios& settings);

  private:
    bool saved_ = false;
    bool changed_ = false;
};

// Switches off the echo of the terminal `fd` for as long as it lives. The terminal's previous settings
// come back when it is dropped, and also when SIGINT, SIGTERM, SIGHUP or SIGQUIT end the process
// meanwhile (the signal then takes its usual course). One at a time per process.
class EchoOff {
  public:
    explicit EchoOff(int fd);
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    SavedTerminal saved_;
};

// The bytes of `fd` up to and including the first line feed, or up to its end when there is none; read
// a byte at a time so that nothing after the line is taken from a shared input. Stops after `limit` + 1
// bytes without a line feed: the caller then sees a line longer than it takes. Throws `Error` with the
// system's text when reading fails.
std::string read_line(int fd, std::size_t limit);

// One line from `input`. When `input` is a terminal, `prompt` goes to `prompt_fd` first and the line is
// read with echo off, followed by the line feed the terminal did not show; otherwise the line is read
// as it comes, with no prompt. At most `limit` + 1 bytes are read, as by `read_line`.
std::string read_secret_line(int input, int prompt_fd, std::string_view prompt, std::size_t limit);

}  // namespace cli
