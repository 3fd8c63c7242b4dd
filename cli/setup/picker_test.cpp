#include "cli/setup/picker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <string>

#include "cli/support/error.h"

namespace cli::setup {
namespace {

// A pseudo-terminal: the picker runs on its slave side in another thread, the test types on the master
// side and reads what the picker drew.
class Picker : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ::tcgetattr(slave, &before);
    }
    void TearDown() override {
        ::close(master);
        ::close(slave);
    }

    // Starts the picker on `rows`; its result is the picked indexes, or the failure's message.
    void start(std::vector<PickerRow> rows) {
        result = std::async(std::launch::async,
                            [this, rows]() -> std::variant<std::vector<std::size_t>, std::string> {
                                try {
                                    return pick(rows, slave, slave);
                                } catch (const Error& error) {
                                    return error.message();
                                }
                            });
    }
    // What the picker wrote until it drew `frames` more frames (each ends with the picker's end mark), or
    // until five seconds pass without output: the test fails rather than hangs.
    std::string read_frames(int frames) {
        std::string out;
        while (frames > 0) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0) {
                ADD_FAILURE() << "the picker stopped drawing: " << out;
                return out;
            }
            char buffer[4096];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            out.append(buffer, static_cast<std::size_t>(got));
            std::size_t ends = 0;
            for (std::size_t at = out.find(marks::rail_end); at != std::string::npos;
                 at = out.find(marks::rail_end, at + 1))
                ++ends;
            if (static_cast<int>(ends) >= frames) break;
        }
        return out;
    }
    void type(const std::string& keys) {
        ASSERT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    std::variant<std::vector<std::size_t>, std::string> finish() {
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the picker is still waiting for keys";
            ::close(slave);  // its next read fails, so the thread ends
            slave = ::open("/dev/null", O_RDONLY);
        }
        return result.get();
    }

    int master = -1, slave = -1;
    termios before{};
    std::future<std::variant<std::vector<std::size_t>, std::string>> result;
};

using namespace marks;

TEST_F(Picker, DrawsTheRowsAndPicksWithSpaceAndEnter) {
    start({{"git", true}, {"Codex", false}, {"pi", false}});
    const std::string first = read_frames(1);
    EXPECT_EQ(first, std::string("\x1b[?25l") + bar + "\r\n" + active + "  Install what is missing " + dim +
                         "(space to pick, enter to install)" + reset + "\r\n" + rail + "  " + picked +
                         " git\r\n" + rail + "  " + unpicked + " " + dim + "Codex" + reset + "\r\n" + rail +
                         "  " + unpicked + " " + dim + "pi" + reset + "\r\n" + rail_end + "\r\n");
    type("j");
    const std::string second = read_frames(1);
    EXPECT_EQ(second.rfind("\x1b[6A\r\x1b[J", 0), 0u) << second;  // replaces the six lines of the first frame
    EXPECT_NE(second.find(std::string(cursor) + " Codex\r\n"), std::string::npos);
    type(" ");
    read_frames(1);
    type("\r");
    EXPECT_EQ(std::get<std::vector<std::size_t>>(finish()), (std::vector<std::size_t>{0, 1}));
    const std::string closing = read_frames(0);
    termios after{};
    ::tcgetattr(slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);  // echo and line editing are back
}

TEST_F(Picker, MovesWithTheArrowsAndWraps) {
    start({{"a", false}, {"b", false}, {"c", false}});
    read_frames(1);
    type("k");  // from the first row to the last
    EXPECT_NE(read_frames(1).find(std::string(cursor) + " c\r\n"), std::string::npos);
    type("\x1b[B");  // down, wrapping to the first
    EXPECT_NE(read_frames(1).find(std::string(cursor) + " a\r\n"), std::string::npos);
    type("\x1b[A");
    EXPECT_NE(read_frames(1).find(std::string(cursor) + " c\r\n"), std::string::npos);
    type("\n");
    EXPECT_EQ(std::get<std::vector<std::size_t>>(finish()), std::vector<std::size_t>{});
}

TEST_F(Picker, ALoneEscapeDoesNotWaitForMore) {
    start({{"a", false}, {"b", false}});
    read_frames(1);
    type("\x1b");
    // Drawn again without another key: the escape was read on its own.
    const std::string redrawn = read_frames(1);
    EXPECT_NE(redrawn.find(rail_end), std::string::npos);
    type(" ");
    read_frames(1);
    type("\r");
    EXPECT_EQ(std::get<std::vector<std::size_t>>(finish()), std::vector<std::size_t>{0});
}

TEST_F(Picker, CancelsOnQOrControlCEvenInsideAnEscapeSequence) {
    for (const std::string keys : {"q", "\x03", "\x1b\x03"}) {
        start({{"a", true}});
        read_frames(1);
        type(keys);
        EXPECT_EQ(std::get<std::string>(finish()), "cancelled");
        // The closing frame names the cancel in place of what was picked.
        std::string closing;
        pollfd ready{master, POLLIN, 0};
        char buffer[4096];
        while (::poll(&ready, 1, 200) > 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            closing.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_NE(closing.find(std::string(cancelled) + "  Install what is missing\r\n" + bar + "  " + dim +
                               "cancelled"),
                  std::string::npos);
    }
}

TEST_F(Picker, SummarisesWhatWasPicked) {
    start({{"a", false}});
    std::string drawn = read_frames(1);
    type("\r");
    finish();
    pollfd ready{master, POLLIN, 0};
    char buffer[4096];
    while (::poll(&ready, 1, 200) > 0) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        drawn.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_NE(
        drawn.find(std::string("\x1b[4A\r\x1b[J") + bar + "\r\n" + done + "  Install what is missing\r\n" +
                   bar + "  " + dim + "nothing" + reset + "\r\n\x1b[?25h"),
        std::string::npos);
}

// A signal that ends setup while the picker is open leaves a usable terminal: line editing, echo and the
// cursor come back, and the signal still ends the program.
TEST_F(Picker, ATerminatingSignalPutsTheTerminalAndCursorBack) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sigabbrev_np(signal_number));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                pick({{"a", false}}, slave, slave);
            } catch (...) {
            }
            ::_exit(0);
        }
        read_frames(1);  // the picker is open: the terminal is raw, the cursor hidden
        termios raw{};
        ::tcgetattr(slave, &raw);
        EXPECT_EQ(raw.c_lflag & ECHO, 0u);
        ASSERT_EQ(::kill(child, signal_number), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal_number);
        termios after{};
        ::tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
        std::string rest;
        pollfd ready{master, POLLIN, 0};
        char buffer[4096];
        while (rest.find("\x1b[?25h") == std::string::npos && ::poll(&ready, 1, 5000) > 0) {
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) break;
            rest.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_NE(rest.find("\x1b[?25h"), std::string::npos) << rest;
    }
}

}  // namespace
}  // namespace cli::setup
