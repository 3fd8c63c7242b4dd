/*
 * Starts a program with a chosen environment, collects what it prints until it closes its output,
 * then waits for it and returns texts and exit code as a `VornRun`. Two of the entry points share
 * one routine that reads standard output and standard error through separate pipes; the third
 * gives the program a pseudo-terminal, where both arrive as one text. In each case the parent must
 * close its copy of the writing side after the start, or the reading would never end. Failing to
 * set up or start the program throws `std::runtime_error`; a program that fails by itself is
 * reported through its exit code.
 */
#include "cli/commands/vorn_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace cli::testing {

namespace {

VornRun run_binary(const char* binary, bool new_session, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& set,
                   const std::vector<std::string>& unset, const std::string& working_folder,
                   const std::string& input, const std::string& stdout_file) {
    std::vector<std::string> environment;
    // Inherited entries named in `set` are dropped as well as those in `unset`; otherwise a name
    // would appear twice and the program might find the old value first.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& removed : unset) replaced = replaced || removed == name;
        for (const auto& [key, value] : set) replaced = replaced || key == name;
        if (!replaced) environment.push_back(text);
    }
    // Added after the filtering, so a name given in both lists ends up set.
    for (const auto& [key, value] : set) environment.push_back(key + "=" + value);

    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers reach into the strings of `environment`, so they are taken only after its
    // last `push_back`, which could have moved them.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the started program. The copies made by
    // `dup2` at 1 and 2 lack that flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    if (stdout_file.empty()) {
        posix_spawn_file_actions_adddup2(&files, out_pipe[1], STDOUT_FILENO);
    } else {
        // Without `O_CREAT` the file must already exist. The output goes there directly, so
        // `run.out` stays empty.
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, stdout_file.c_str(), O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&files, err_pipe[1], STDERR_FILENO);
    // The actions run in the order they were added. Relative paths for input and output are
    // therefore opened from the caller's folder, before this change of folder.
    posix_spawn_file_actions_addchdir_np(&files, working_folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session has no controlling terminal, so the program cannot reach the one the tests run
    // in through /dev/tty.
    if (new_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary, &files, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    // While the parent held a writing end, `read` below would never report the end of the stream.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // `posix_spawn` returns the error number itself, so `errno` is not consulted.
    if (spawned != 0) throw std::runtime_error(std::string("cannot start vorn: ") + std::strerror(spawned));

    VornRun run;
    // Both pipes are watched together: reading one to its end first could leave the program stuck
    // writing to the other once that pipe is full.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                close(fds[i].fd);
                // `poll` skips negative descriptors, so a finished stream is no longer watched
                // while the other goes on.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 stands for a program that did not exit by itself, such as one ended by a signal.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

VornRun run_vorn(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& set,
                 const std::vector<std::string>& unset, const std::string& working_folder,
                 const std::string& input, const std::string& stdout_file) {
    return run_binary(VORN_BINARY, false, args, set, unset, working_folder, input, stdout_file);
}

VornRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& set,
                    const std::vector<std::string>& unset, const std::string& working_folder) {
    return run_binary(binary.c_str(), true, args, set, unset, working_folder, "/dev/null", "");
}

// The environment is exactly `set`, with nothing inherited. Both output streams are the same
// terminal, so `run.out` holds them in the order written and `run.err` stays empty.
VornRun run_vorn_on_terminal(const std::vector<std::string>& args,
                             const std::vector<std::pair<std::string, std::string>>& set) {
    int master = -1, terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    std::vector<std::string> environment;
    for (const auto& [key, value] : set) environment.push_back(key + "=" + value);
    std::vector<char*> argv{const_cast<char*>(VORN_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, terminal, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, terminal, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&files, master);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VORN_BINARY, &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // The parent's copy must go too, or the terminal would stay open and the loop below would wait
    // forever.
    close(terminal);
    if (spawned != 0) throw std::runtime_error(std::string("cannot start vorn: ") + std::strerror(spawned));
    VornRun run;
    char buffer[4096];
    // Once the program has ended and its side of the terminal is closed, reading fails with EIO.
    for (ssize_t count; (count = read(master, buffer, sizeof buffer)) != 0;) {
        if (count < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.out.append(buffer, static_cast<std::size_t>(count));
    }
    close(master);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace cli::testing
