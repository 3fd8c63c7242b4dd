// The token prompt under a real pseudo-terminal: what the line discipline echoes back to the "screen"
// (the master side) is what a user would see.

#include "cli/support/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "cli/support/error.h"
#include "cli/support/file_descriptor.h"

namespace cli {
namespace {

struct Pty {
    FileDescriptor master, slave;
};

Pty open_pty() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty failed";
    return {FileDescriptor(master), FileDescriptor(slave)};
}

bool echoes(int fd) {
    termios settings;
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    return (settings.c_lflag & ECHO) != 0;
}

// Whatever the terminal shows by now, without waiting for more.
std::string shown(int master) {
    std::string text;
    char buffer[256];
    pollfd fd{master, POLLIN, 0};
    while (poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0) {
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Reads `fd` until `text` has arrived.
std::string wait_for(int fd, std::string_view text) {
    std::string seen;
    char buffer[256];
    while (seen.find(text) == std::string::npos) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(count));
    }
    return seen;
}

TEST(Terminal, ATypedSecretIsNotEchoedAndTheEchoComesBack) {
    Pty pty = open_pty();
    int prompt_pipe[2];
    ASSERT_EQ(pipe(prompt_pipe), 0);
    FileDescriptor prompt_read(prompt_pipe[0]), prompt_write(prompt_pipe[1]);
    ASSERT_TRUE(echoes(pty.slave.get()));

    // The "user" types once the prompt is up, as a person would.
    std::thread user([&] {
        EXPECT_EQ(wait_for(prompt_read.get(), "Token: "), "Token: ");
        EXPECT_FALSE(echoes(pty.slave.get()));
        const std::string typed = "s3cret-token\n";
        EXPECT_EQ(write(pty.master.get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    });
    const std::string line = read_secret_line(pty.slave.get(), prompt_write.get(), "Token: ", 100);
    user.join();

    EXPECT_EQ(line, "s3cret-token\n");
    EXPECT_EQ(shown(pty.master.get()).find("s3cret"), std::string::npos);
    EXPECT_TRUE(echoes(pty.slave.get()));
    EXPECT_EQ(wait_for(prompt_read.get(), "\n"), "\n");  // the line break the hidden Enter did not show
}

TEST(Terminal, PipedInputHasNoPromptAndKeepsOnlyTheFirstLine) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FileDescriptor read_end(fds[0]), write_end(fds[1]);
    int prompt_fds[2];
    ASSERT_EQ(pipe2(prompt_fds, O_NONBLOCK), 0);
    FileDescriptor prompt_read(prompt_fds[0]), prompt_write(prompt_fds[1]);
    const std::string piped = "tok\r\nnext line\n";
    ASSERT_EQ(write(write_end.get(), piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    write_end.reset();

    EXPECT_EQ(read_secret_line(read_end.get(), prompt_write.get(), "Token: ", 100), "tok\r\n");
    EXPECT_EQ(read_line(read_end.get(), 100), "next line\n");
    EXPECT_EQ(read_line(read_end.get(), 100), "");  // the end of the input gives what is left: nothing
    char byte;
    EXPECT_EQ(::read(prompt_read.get(), &byte, 1), -1);  // no prompt was written
}

// An input without end (a device, a runaway program) is read no further than the limit's next byte.
TEST(Terminal, AnEndlessLineStopsJustPastTheLimit) {
    FileDescriptor zero(open("/dev/zero", O_RDONLY));
    EXPECT_EQ(read_line(zero.get(), 10), std::string(11, '\0'));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FileDescriptor read_end(fds[0]), write_end(fds[1]);
    const std::string piped = "0123456789\nrest";
    ASSERT_EQ(write(write_end.get(), piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    EXPECT_EQ(read_line(read_end.get(), 10), "0123456789\n");  // a line of the limit's length is whole
}

TEST(Terminal, AFailedReadIsTheSystemsText) {
    FileDescriptor folder(open("/", O_RDONLY | O_DIRECTORY));
    try {
        read_line(folder.get(), 100);
        FAIL() << "expected a failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Is a directory (os error 21)");
    }
}

TEST(Terminal, ASignalDuringTheHiddenReadPutsTheEchoBack) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sigabbrev_np(signal_number));
        Pty pty = open_pty();
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            EchoOff hidden(pty.slave.get());
            (void)!write(ready[1], "r", 1);
            char byte;
            while (true) (void)!::read(pty.slave.get(), &byte, 1);  // waits for a line that never comes
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_FALSE(echoes(pty.slave.get()));
        ASSERT_EQ(kill(child, signal_number), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));  // the signal still ends the program
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_TRUE(echoes(pty.slave.get()));
    }
}

}  // namespace
}  // namespace cli
