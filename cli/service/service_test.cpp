#include "cli/service/service.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/service/systemd_unit.h"
#include "cli/support/error.h"
#include "cli/testing/fake_app.h"
#include "cli/testing/files.h"
#include "cli/testing/temp_folder.h"

namespace cli::service {
namespace {
namespace fs = std::filesystem;
using testing::read_whole;

void write_file(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A socket file at `path`, as a bus leaves one.
void make_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// What the stub systemctl plays back for `show`.
std::string shown(const std::string& load, const std::string& active, int pid) {
    return "LoadState=" + load + "\nActiveState=" + active + "\nMainPID=" + std::to_string(pid) + "\n";
}
const std::string not_installed = shown("not-found", "inactive", 0);
const std::string dead = shown("loaded", "failed", 0);
const std::string restarting = shown("loaded", "activating", 0);

// A home folder, a `vorn` with vorn-serve beside it, and a stub systemctl that records each call (one
// line, arguments joined by blanks) and answers `show` from a state file. A command C fails when a file
// fail-C exists (its content goes to standard error); after a command C succeeds, a file then-C, when
// there, becomes the new state. A file `nobus` makes every call fail as on a machine without a user
// manager, with the file's content as the message. XDG_RUNTIME_DIR holds the session bus's socket unless a
// test takes it away.
class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = root.file("home");
        stub = root.file("stub");
        fs::create_directories(home);
        fs::create_directories(stub);
        fs::create_directories(root.file("bin"));
        write_file(root.file("bin/vorn-serve"), "#!/bin/sh\n");
        ::chmod(root.file("bin/vorn-serve").c_str(), 0755);
        write_file(stub + "/systemctl",
                   "#!/bin/sh\n"
                   "cd '" +
                       stub +
                       "'\n"
                       "shift\n"  // --user
                       "echo \"$*\" >> calls\n"
                       "if [ -e nobus ]; then cat nobus >&2; exit 1; fi\n"
                       "if [ -e \"fail-$1\" ]; then cat \"fail-$1\" >&2; exit 1; fi\n"
                       "if [ \"$1\" = show ]; then cat state; exit 0; fi\n"
                       "if [ -e \"then-$1\" ]; then cp \"then-$1\" state; fi\n");
        ::chmod((stub + "/systemctl").c_str(), 0755);
        state(not_installed);

        settings().systemctl = stub + "/systemctl";
        settings().executable = root.file("bin/vorn");
        settings().sleep = [this](std::chrono::milliseconds time) {
            sleeps.push_back(time);
            if (on_sleep) on_sleep(sleeps.size());
        };
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_DIRS", root.file("no-data").c_str(), 1);
        fs::create_directories(root.file("run"));
        make_socket(root.file("run/bus"));
        setenv("XDG_RUNTIME_DIR", root.file("run").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("VORN_ENDPOINT", app.endpoint().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("VORN_HOME");
    }
    void TearDown() override { settings() = Settings{}; }

    void state(const std::string& text) { write_file(stub + "/state", text); }
    void then(const std::string& command, const std::string& text) {
        write_file(stub + "/then-" + command, text);
    }
    std::string calls() { return read_whole(stub + "/calls"); }
    std::string unit_file() { return home + "/.config/systemd/user/vorn-serve.service"; }
    std::string vorn_folder() { return home + "/.vorn"; }
    // A process id that is alive and started before the test: this test program's own.
    static int live_pid() { return static_cast<int>(::getpid()); }

    // Runs an action, giving what it printed and the failure message (empty on success).
    std::pair<std::string, std::string> act(ServiceAction action) {
        ::testing::internal::CaptureStdout();
        std::string failure;
        try {
            run_service_action(action);
        } catch (const Error& error) {
            failure = error.message();
        }
        return {::testing::internal::GetCapturedStdout(), failure};
    }

    testing::TempFolder root;
    testing::FakeApp app;
    std::string home, stub;
    std::vector<std::chrono::milliseconds> sleeps;
    std::function<void(std::size_t)> on_sleep;
};

TEST_F(ServiceTest, StartsAServerThatWasNotInstalled) {
    then("enable", shown("loaded", "active", 4242));
    const auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out, "The server is running in the background.\nvorn server status\n");
    // The state is read before the unit is written, the manager rereads its units, then starts ours.
    EXPECT_EQ(calls(),
              "show --property=LoadState,ActiveState,MainPID vorn-serve.service\n"
              "daemon-reload\n"
              "enable --now vorn-serve.service\n"
              "show --property=LoadState,ActiveState,MainPID vorn-serve.service\n");
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1500)});
    const std::string unit = read_whole(unit_file());
    EXPECT_NE(unit.find("ExecStart=\"" + root.file("bin/vorn-serve") + "\"\n"), std::string::npos);
    EXPECT_NE(unit.find("StandardOutput=append:" + vorn_folder() + "/server.log\n"), std::string::npos);
    EXPECT_NE(unit.find("Environment=\"PATH=" + root.file("bin") + ":" + home + "/.local/bin:" + home +
                        "/.grok/bin:" + home + "/.pi/agent/bin:" + home + "/.opencode/bin:" + home +
                        "/.bun/bin:" + home + "/.npm-global/bin:" + std::getenv("PATH") + "\"\n"),
              std::string::npos);
    EXPECT_EQ(unit.find("VORN_HOME"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(vorn_folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ServiceTest, KeepsARunningServerAndRereadsTheRewrittenUnit) {
    state(shown("loaded", "active", 4242));
    write_file(unit_file(), "old unit\n");
    const auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(
        out,
        std::string("The server is running in the background.\nvorn server status\n") + grey_bar +
            "  It was already running. A newer vorn-serve takes over on restart, which stops running agents: systemctl --user restart vorn-serve.service\n");
    EXPECT_EQ(calls(),
              "show --property=LoadState,ActiveState,MainPID vorn-serve.service\n"
              "daemon-reload\n"
              "show --property=LoadState,ActiveState,MainPID vorn-serve.service\n");
    EXPECT_NE(read_whole(unit_file()), "old unit\n");
}

TEST_F(ServiceTest, ReportsAServerThatDiesWithinTheFirstMoments) {
    // Loaded but dead: the manager is asked to start it; it starts, then exits before the check.
    state(dead);
    then("enable", shown("loaded", "active", 4242));
    on_sleep = [this](std::size_t) { state(restarting); };
    const auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(out, "");
    EXPECT_EQ(failure, "The server did not stay up. See why: tail -n 20 " + vorn_folder() + "/server.log");
    EXPECT_NE(calls().find("enable --now vorn-serve.service\n"), std::string::npos);
}

TEST_F(ServiceTest, LeavesAServerTheManagerIsRestartingToIt) {
    state(restarting);
    on_sleep = [this](std::size_t) { state(shown("loaded", "active", 99)); };
    const auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(calls().find("enable"), std::string::npos);
}

TEST_F(ServiceTest, PassesOnTheManagersRefusal) {
    write_file(stub + "/fail-enable", "Failed to enable unit: Unit file is masked.\n");
    const auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(
        failure,
        std::string("systemd would not start the server: Failed to enable unit: Unit file is masked.\n") +
            grey_bar +
            "  It runs only while you are logged in here. To keep it running after you log out: loginctl enable-linger, or run it yourself under tmux: vorn server run");
}

TEST_F(ServiceTest, WritesAnAbsoluteVornHomeIntoTheUnitAndShowsItAsGivenInStatus) {
    setenv("VORN_HOME", "rel/./vh", 1);
    const std::string cwd = fs::current_path();
    fs::current_path(root.path());
    then("enable", shown("loaded", "active", live_pid()));
    auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(failure, "");
    const std::string unit = read_whole(unit_file());
    EXPECT_NE(unit.find("Environment=\"VORN_HOME=" + root.file("rel/vh") + "\"\n"), std::string::npos);
    EXPECT_NE(unit.find("append:" + root.file("rel/vh/server.log") + "\n"), std::string::npos);
    std::tie(out, failure) = act(ServiceAction::status);
    EXPECT_EQ(out,
              "The server is running, pid " + std::to_string(live_pid()) + ". Log: rel/./vh/server.log\n");
    fs::current_path(cwd);
}

TEST_F(ServiceTest, StatusShowsOnlyALiveTunnel) {
    state(shown("loaded", "active", live_pid()));
    auto [out, failure] = act(ServiceAction::status);
    EXPECT_EQ(out, "The server is running, pid " + std::to_string(live_pid()) + ". Log: " + vorn_folder() +
                       "/server.log\n");

    write_file(vorn_folder() + "/tunnel-url", "  https://a.example.net\n");
    std::tie(out, failure) = act(ServiceAction::status);
    EXPECT_EQ(out.substr(out.find('\n')), "\n\nTunnel up: wss://a.example.net\n");

    // Left from a run before this server started: not shown as live.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30);
    fs::last_write_time(vorn_folder() + "/tunnel-url", long_ago);
    std::tie(out, failure) = act(ServiceAction::status);
    EXPECT_EQ(out.find("Tunnel"), std::string::npos);
}

TEST_F(ServiceTest, StatusOfAServerThatDoesNotRun) {
    for (const std::string& played : {not_installed, dead, restarting}) {
        state(played);
        const auto [out, failure] = act(ServiceAction::status);
        EXPECT_EQ(out, "");
        EXPECT_EQ(failure, "the server is not running");
    }
}

TEST_F(ServiceTest, StopsInEachState) {
    struct Case {
        std::string state;
        bool unit_file;
        std::string printed;
        std::string command;  // the one call after `show`
    };
    const Case cases[] = {
        {not_installed, false, "No background server is installed.\n", ""},
        {shown("not-found", "active", 4242), false, "Stopped the background server.\n",
         "stop vorn-serve.service\n"},
        {shown("loaded", "active", 4242), true, "Removed the background server.\n",
         "disable --now vorn-serve.service\ndaemon-reload\n"},
        {dead, true, "Removed the background server.\n", "disable --now vorn-serve.service\ndaemon-reload\n"},
        {not_installed, true, "Removed the background server.\n", "daemon-reload\n"},
    };
    for (const auto& c : cases) {
        state(c.state);
        fs::remove(stub + "/calls");
        if (c.unit_file) write_file(unit_file(), "unit\n");
        const auto [out, failure] = act(ServiceAction::stop);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(out, c.printed);
        EXPECT_EQ(calls(), "show --property=LoadState,ActiveState,MainPID vorn-serve.service\n" + c.command);
        EXPECT_FALSE(fs::exists(unit_file()));
    }
    state(shown("loaded", "active", 4242));
    write_file(unit_file(), "unit\n");
    write_file(stub + "/fail-disable", "Access denied\n");
    const auto [out, failure] = act(ServiceAction::stop);
    EXPECT_EQ(failure, "systemd would not stop the server; it is still installed");
    EXPECT_TRUE(fs::exists(unit_file()));
}

// systemd words a missing user manager differently by version and language; what counts is that the call
// failed with no bus to reach a manager by, or in words that say so.
TEST_F(ServiceTest, EveryCommandPointsToTheForegroundWithoutAUserManager) {
    const struct {
        std::string said;
        bool bus;  // the session bus's socket is there
    } cases[] = {
        {"Failed to connect to bus: No medium found", false},
        {"Failed to connect to bus: No medium found", true},
        {"Failed to connect to user scope bus via local transport: $DBUS_SESSION_BUS_ADDRESS and $XDG_RUNTIME_DIR not defined (consider using --machine=<user>@.host --user to connect to bus of other user)",
         false},
        {"Failed to connect to user scope bus via local transport: Connection refused", true},
        {"System has not been booted with systemd as init system (PID 1). Can't operate.", true},
        {"Verbindung zum Bus fehlgeschlagen: Kein Medium gefunden", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        write_file(stub + "/nobus", c.said + "\n");
        if (!c.bus) fs::remove(root.file("run/bus"));
        if (c.bus && !fs::exists(root.file("run/bus"))) make_socket(root.file("run/bus"));
        const std::string expected =
            "the server cannot run in the background here: systemd's user manager does not answer (" +
            c.said +
            "). Run it in the foreground instead, under tmux or screen to keep it running after you log out: vorn server run";
        for (const auto action :
             {ServiceAction::start, ServiceAction::status, ServiceAction::stop, ServiceAction::tunnel_on}) {
            const auto [out, failure] = act(action);
            EXPECT_EQ(failure, expected);
            EXPECT_EQ(out, "");
        }
        EXPECT_FALSE(fs::exists(unit_file()));  // nothing is left that no manager would read
        EXPECT_TRUE(app.requests().empty());
    }

    // A bus named by the environment counts as one; without its socket it does not.
    write_file(stub + "/nobus", "Verbindung zum Bus fehlgeschlagen\n");
    fs::remove(root.file("run/bus"));
    make_socket(root.file("elsewhere-bus"));
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root.file("elsewhere-bus") + ",guid=1").c_str(), 1);
    EXPECT_EQ(act(ServiceAction::status).second, "the server is not running");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root.file("no-bus")).c_str(), 1);
    EXPECT_EQ(act(ServiceAction::status).second.rfind("the server cannot run in the background here: ", 0),
              0u);

    settings().systemctl = root.file("no-such-systemctl");
    const auto [out, failure] = act(ServiceAction::status);
    EXPECT_EQ(
        failure.rfind(
            "the server cannot run in the background here: systemctl could not be started (No such file or directory (os error 2))",
            0),
        0u);
}

// The public address is the file's content whether or not a user manager answers: a server run in the
// foreground has one too.
TEST_F(ServiceTest, ReadsTheAddressWithoutAUserManager) {
    write_file(vorn_folder() + "/tunnel-url", " https://t.example.net\n");
    write_file(stub + "/nobus",
               "Failed to connect to user scope bus via local transport: No such file or directory\n");
    fs::remove(root.file("run/bus"));
    EXPECT_EQ(read_tunnel_url(), "https://t.example.net");
    fs::remove(stub + "/nobus");
    make_socket(root.file("run/bus"));
    state(not_installed);  // a manager, but not running the server
    EXPECT_EQ(read_tunnel_url(), "https://t.example.net");

    // Taking the tunnel down needs no manager either: the app is asked, and the address goes.
    write_file(stub + "/nobus", "Failed to connect to bus: No medium found\n");
    app.reply(R"({"status":"remote_access","on":false})");
    on_sleep = [this](std::size_t) { fs::remove(vorn_folder() + "/tunnel-url"); };
    const auto [out, failure] = act(ServiceAction::tunnel_off);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out, "The tunnel is down.\n");
}

// `vorn server run` leaves the id of the process that became vorn-serve: a file of an earlier run, older
// than that process, is no live address, with or without a user manager.
TEST_F(ServiceTest, AForegroundServerTellsALeftoverAddressFromALiveOne) {
    write_file(stub + "/nobus", "Failed to connect to bus: No medium found\n");
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30);
    write_file(vorn_folder() + "/tunnel-url", "https://t.example.net\n");
    fs::last_write_time(vorn_folder() + "/tunnel-url", long_ago);
    // This test program stands for the server: it started before the id was written.
    write_file(foreground_pid_path(), std::to_string(live_pid()) + "\n");
    EXPECT_EQ(foreground_pid(), std::to_string(live_pid()));
    EXPECT_EQ(read_tunnel_url(), std::nullopt);
    write_file(vorn_folder() + "/tunnel-url", "https://t.example.net\n");  // written by the live server
    EXPECT_EQ(read_tunnel_url(), "https://t.example.net");

    // An id written before its process started was given to another process since: it says nothing.
    fs::last_write_time(vorn_folder() + "/tunnel-url", long_ago);
    fs::last_write_time(foreground_pid_path(), long_ago);
    EXPECT_EQ(foreground_pid(), std::nullopt);
    EXPECT_EQ(read_tunnel_url(), "https://t.example.net");
    for (const std::string text : {"", "12ab", "999999999999"}) {
        write_file(foreground_pid_path(), text);
        EXPECT_EQ(foreground_pid(), std::nullopt) << text;
    }
}

TEST_F(ServiceTest, TunnelOnStartsTheServerAndWaitsForItsAddress) {
    then("enable", shown("loaded", "active", live_pid()));
    app.reply(R"({"status":"remote_access","on":true})");
    on_sleep = [this](std::size_t count) {
        if (count == 1) write_file(vorn_folder() + "/tunnel-url", "   \n");  // not yet an address
        if (count == 3) write_file(vorn_folder() + "/tunnel-url", "https://t.example.net/x?https://y\n");
    };
    const auto [out, failure] = act(ServiceAction::tunnel_on);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out, "Tunnel up: wss://t.example.net/x?wss://y\n");
    ASSERT_EQ(app.requests().size(), 1u);
    EXPECT_EQ(app.requests()[0], "{\"v\":11,\"cmd\":\"set_remote_access\",\"on\":true}\n");
    EXPECT_EQ(sleeps.size(), 3u);  // 1.5 s after the start, then two polls
}

TEST_F(ServiceTest, TunnelOnGivesUpAfterTwoMinutes) {
    state(shown("loaded", "active", live_pid()));
    app.reply(R"({"status":"remote_access","on":true})");
    const auto [out, failure] = act(ServiceAction::tunnel_on);
    EXPECT_EQ(failure, "the server has no public address after 2 minutes. See why: vorn server status");
    EXPECT_EQ(sleeps.size(), 1u + 240u);
}

TEST_F(ServiceTest, TunnelOffWaitsForTheAddressToGo) {
    state(shown("loaded", "active", live_pid()));
    write_file(vorn_folder() + "/tunnel-url", "https://t.example.net\n");
    app.reply(R"({"status":"remote_access","on":false})");
    on_sleep = [this](std::size_t count) {
        if (count == 2) fs::remove(vorn_folder() + "/tunnel-url");
    };
    auto [out, failure] = act(ServiceAction::tunnel_off);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(out, "The tunnel is down.\n");
    EXPECT_EQ(app.requests().at(0), "{\"v\":11,\"cmd\":\"set_remote_access\",\"on\":false}\n");

    // Confirmed by the app, yet the address stays: that is not success.
    write_file(vorn_folder() + "/tunnel-url", "https://t.example.net\n");
    on_sleep = nullptr;
    app.reply(R"({"status":"remote_access","on":false})");
    std::tie(out, failure) = act(ServiceAction::tunnel_off);
    EXPECT_EQ(failure, "the tunnel is still up after 10 seconds. See why: vorn server status");
}

TEST_F(ServiceTest, TunnelAnswersFromTheApp) {
    app.reply(R"({"status":"error","message":"remote access is managed by your org"})");
    app.reply(R"({"status":"sent","queued":true})");
    EXPECT_THROW(
        {
            try {
                switch_remote_access(true);
            } catch (const Error& error) {
                EXPECT_EQ(error.message(), "remote access is managed by your org");
                throw;
            }
        },
        Error);
    try {
        switch_remote_access(true);
        ADD_FAILURE();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "unexpected answer from the server: Sent { queued: true }");
    }
}

TEST_F(ServiceTest, TheDesktopAppsServerIsNotOurs) {
    write_file(home + "/.local/share/applications/com.tessik.vorn.desktop", "[Desktop Entry]\n");
    for (const auto action : {ServiceAction::start, ServiceAction::status}) {
        const auto [out, failure] = act(action);
        EXPECT_EQ(failure, "the Vorn app runs this machine's server");
    }
    EXPECT_THROW(run_in_foreground({}), Error);
    // Tunnel on goes straight to the app, which runs the server.
    app.reply(R"({"status":"remote_access","on":true})");
    write_file(vorn_folder() + "/tunnel-url", "https://t.example.net\n");
    auto [out, failure] = act(ServiceAction::tunnel_on);
    EXPECT_EQ(out, "Tunnel up: wss://t.example.net\n");
    EXPECT_EQ(read_whole(stub + "/calls"), "");

    // The app's own unit counts too; a VORN_HOME of the user's own lifts the refusal.
    fs::remove(home + "/.local/share/applications/com.tessik.vorn.desktop");
    EXPECT_FALSE(app_runs_server());
    write_file(home + "/.config/systemd/user/com.tessik.vorn.server.service", "");
    EXPECT_TRUE(app_runs_server());
    setenv("VORN_HOME", root.file("vh").c_str(), 1);
    EXPECT_EQ(app_server_refusal(), std::nullopt);
}

TEST_F(ServiceTest, NamesAMissingServerProgram) {
    settings().executable = root.file("elsewhere/vorn");
    const auto [out, failure] = act(ServiceAction::start);
    EXPECT_EQ(failure, root.file("elsewhere/vorn-serve") + " is missing. Reinstall: curl -fsSL " +
                           install_script_address + " | sh");
}

// On a terminal the address comes with the line to paste into the app, which needs the token.
TEST_F(ServiceTest, TunnelTextOnATerminalCarriesTheToken) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    std::string text, failure;
    try {
        tunnel_text("https://t.example.net");
    } catch (const Error& error) {
        failure = error.message();
    }
    write_file(vorn_folder() + "/serve-token", "tok-9\n");
    text = tunnel_text("https://t.example.net");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(slave);
    ::close(master);
    EXPECT_EQ(failure, "the server has no token yet; start it first: vorn server start");
    EXPECT_EQ(
        text,
        std::string(
            "Tunnel up: wss://t.example.net\n\nIn the Vorn app, Settings, Servers, Add server, Use an address and token, and paste this into Address:\n\n   wss://t.example.net tok-9\n\n") +
            dim +
            "Anyone holding that line can use this server. The address stays the same across restarts." +
            reset);
}

TEST_F(ServiceTest, ReadsTheTokenTrimmed) {
    EXPECT_THROW(read_server_token(), Error);
    write_file(vorn_folder() + "/serve-token", " \n");
    EXPECT_THROW(read_server_token(), Error);
    write_file(vorn_folder() + "/serve-token", "  tok-1\n");
    EXPECT_EQ(read_server_token(), "tok-1");
}

}  // namespace
}  // namespace cli::service
