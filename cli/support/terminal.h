#pragma once

// Reading a secret typed at a terminal.

#include <termios.h>

#include <string>
#include <string_view>

namespace cli {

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
    bool changed_ = false;
};

// The bytes of `fd` up to and including the first line feed, or up to its end when there is none; read
// a byte at a time so that nothing after the line is taken from a shared input. Throws `Error` with the
// system's text when reading fails.
std::string read_line(int fd);

// One line from `input`. When `input` is a terminal, `prompt` goes to `prompt_fd` first and the line is
// read with echo off, followed by the line feed the terminal did not show; otherwise the line is read
// as it comes, with no prompt.
std::string read_secret_line(int input, int prompt_fd, std::string_view prompt);

}  // namespace cli
