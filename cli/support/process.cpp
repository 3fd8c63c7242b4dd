#include "cli/support/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace cli {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// posix_spawn's file actions, released on every path.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for `pid` and records how it ended.
bool wait_for(pid_t pid, ProcessResult& result) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    result.exited = WIFEXITED(status);
    result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.core_dumped = WCOREDUMP(status);
    }
    return true;
}

// Reads every open pipe until each reaches its end, so that a program writing much to one stream never
// blocks while we wait on the other.
void drain(Fd* pipes[], std::string* sinks[], int count) {
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i) fds.push_back({pipes[i]->fd, POLLIN, 0});
    int open_streams = count;
    char buffer[8192];
    while (open_streams > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t read_count = read(fds[i].fd, buffer, sizeof buffer);
            if (read_count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(read_count));
            } else if (read_count == 0 || errno != EINTR) {
                fds[i].fd = -1;
                pipes[i]->reset();
                --open_streams;
            }
        }
    }
}

std::vector<std::string> changed_environment(const EnvironmentChanges& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::string_view name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const auto& removed : changes.unset) dropped = dropped || removed == name;
        for (const auto& [key, value] : changes.set) dropped = dropped || key == name;
        if (!dropped) environment.emplace_back(text);
    }
    for (const auto& [key, value] : changes.set) environment.push_back(key + "=" + value);
    return environment;
}

}  // namespace

std::string exit_status_text(const ProcessResult& result) {
    if (result.exited) return fmt::format("exit status: {}", result.exit_code);
    const char* name = sigabbrev_np(result.signal);
    std::string text = name != nullptr ? fmt::format("signal: {} (SIG{})", result.signal, name)
                                       : fmt::format("signal: {}", result.signal);
    if (result.core_dumped) text += " (core dumped)";
    return text;
}

std::optional<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                             const CaptureOptions& options, int* start_error) {
    if (start_error != nullptr) *start_error = 0;
    if (argv.empty()) {
        if (start_error != nullptr) *start_error = ENOENT;
        return std::nullopt;
    }
    int out_fds[2];
    int err_fds[2];
    if (pipe2(out_fds, O_CLOEXEC) != 0) {
        if (start_error != nullptr) *start_error = errno;
        return std::nullopt;
    }
    Fd out_read{out_fds[0]};
    Fd out_write{out_fds[1]};
    Fd err_read;
    Fd err_write;
    if (options.capture_error) {
        if (pipe2(err_fds, O_CLOEXEC) != 0) {
            if (start_error != nullptr) *start_error = errno;
            return std::nullopt;
        }
        err_read.fd = err_fds[0];
        err_write.fd = err_fds[1];
    }

    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files.actions, out_write.fd, STDOUT_FILENO);
    if (options.capture_error) {
        posix_spawn_file_actions_adddup2(&files.actions, err_write.fd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.working_folder)
        posix_spawn_file_actions_addchdir_np(&files.actions, options.working_folder->c_str());

    std::vector<std::string> args = argv;
    auto arg_pointers = pointers_to(args);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, arg_pointers[0], &files.actions, nullptr, arg_pointers.data(), environ);
    if (spawned != 0) {
        if (start_error != nullptr) *start_error = spawned;
        return std::nullopt;
    }
    out_write.reset();
    err_write.reset();

    ProcessResult result;
    Fd* pipes[] = {&out_read, &err_read};
    std::string* sinks[] = {&result.output, &result.error_output};
    drain(pipes, sinks, options.capture_error ? 2 : 1);
    if (!wait_for(pid, result)) return std::nullopt;
    return result;
}

std::optional<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                             const std::optional<std::string>& working_folder) {
    return run_and_capture(argv, CaptureOptions{working_folder, false});
}

std::optional<ProcessResult> run_attached(const std::vector<std::string>& argv,
                                          const EnvironmentChanges& environment, int input_fd,
                                          int* start_error) {
    if (start_error != nullptr) *start_error = 0;
    if (argv.empty()) {
        if (start_error != nullptr) *start_error = ENOENT;
        return std::nullopt;
    }
    FileActions files;
    if (input_fd >= 0) posix_spawn_file_actions_adddup2(&files.actions, input_fd, STDIN_FILENO);

    std::vector<std::string> args = argv;
    auto arg_pointers = pointers_to(args);
    std::vector<std::string> env = changed_environment(environment);
    auto env_pointers = pointers_to(env);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, arg_pointers[0], &files.actions, nullptr, arg_pointers.data(),
                                     env_pointers.data());
    if (spawned != 0) {
        if (start_error != nullptr) *start_error = spawned;
        return std::nullopt;
    }
    ProcessResult result;
    if (!wait_for(pid, result)) return std::nullopt;
    return result;
}

}  // namespace cli
