/*
 * Starts programs with posix_spawnp and waits for them, either with their streams joined to pipes
 * or on the tool's own streams. A capturing run opens the pipes, describes the child's descriptors
 * as file actions, spawns, closes the child's ends here, moves the data in one poll loop and only
 * then collects the exit status. That order matters: a pipe reaches its end only when no process
 * holds its write end, and a child blocked on a full pipe never exits. Descriptors and file
 * actions are released by their owners' destructors, so early returns need no cleanup.
 */
#include "cli/support/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

extern char** environ;

namespace cli {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    // -1 means no descriptor is held; exchange also takes it to mean that this stream is finished
    // or was never opened.
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        // Forgetting the number makes a second reset harmless; closing it again could hit an
        // unrelated descriptor that had been given the same number.
        fd = -1;
    }
};

// posix_spawn's file actions, released on every path.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Builds the null-terminated array that posix_spawnp expects for arguments and environment. The
// pointers lead into `texts`, which must outlive them and stay unchanged until the spawn is done.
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
    // A signal handled by this process can interrupt the wait; the child is still there to be
    // collected, so try again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    result.exited = WIFEXITED(status);
    // WEXITSTATUS means something only after a normal exit, so a signal leaves -1 here.
    result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.core_dumped = WCOREDUMP(status);
    }
    return true;
}

// Blocks SIGPIPE on this thread while alive, so that writing to a program that has closed its input
// fails with EPIPE instead of ending the tool. A SIGPIPE raised meanwhile is taken off the queue before
// the old mask comes back. Made only after the spawn, so that the program does not inherit the block.
class SigpipeBlocked {
  public:
    SigpipeBlocked() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
    }
    ~SigpipeBlocked() {
        const timespec no_wait{};
        // The zero timeout makes this return at once when nothing is pending. It has to run before
        // the mask is restored, or a pending SIGPIPE would be delivered at that moment.
        while (sigtimedwait(&pipe_only_, nullptr, &no_wait) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

  private:
    sigset_t pipe_only_;
    sigset_t previous_;
};

// Feeds `input` to `to_child` (when open) and reads every open output pipe until each reaches its end,
// all at once, so that a program writing much to one stream, or waiting to be read before it reads more,
// never blocks while we wait on another. The first failure's errno goes to `io_error`.
void exchange(Fd& to_child, std::string_view input, Fd* pipes[], std::string* sinks[], int count,
              int& io_error) {
    SigpipeBlocked sigpipe_blocked;
    // POLLOUT promises only some room. A blocking write of more than that would wait for the child
    // to read, while the child may itself be waiting for its output to be read.
    if (to_child.fd >= 0) fcntl(to_child.fd, F_SETFL, O_NONBLOCK);
    auto failed = [&](int code) {
        if (io_error == 0) io_error = code;
    };
    char buffer[8192];
    while (true) {
        // Rebuilt on every round, since a stream that ended in the last one must no longer be
        // polled.
        std::vector<pollfd> fds;
        std::vector<int> which;  // index into `pipes`, or -1 for the input
        if (to_child.fd >= 0) {
            fds.push_back({to_child.fd, POLLOUT, 0});
            which.push_back(-1);
        }
        for (int i = 0; i < count; ++i) {
            if (pipes[i]->fd < 0) continue;
            fds.push_back({pipes[i]->fd, POLLIN, 0});
            which.push_back(i);
        }
        // Every stream has been closed, so nothing more can arrive; this is the normal way out.
        if (fds.empty()) return;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            failed(errno);
            return;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (fds[k].revents == 0) continue;
            if (which[k] < 0) {
                // Also reached when the child has closed its input: poll then reports an error
                // condition, and the write fails with EPIPE, which gives the reason.
                const ssize_t written = write(to_child.fd, input.data(), input.size());
                if (written >= 0) {
                    input.remove_prefix(static_cast<std::size_t>(written));
                    // Closing the write end is what tells the child that its input is over. Empty
                    // input gets here on the first round, after a write of 0 bytes.
                    if (input.empty()) to_child.reset();
                } else if (errno != EINTR && errno != EAGAIN) {
                    failed(errno);
                    // The rest of the input is given up, but the loop goes on collecting output.
                    to_child.reset();
                }
                continue;
            }
            Fd& pipe = *pipes[which[k]];
            const ssize_t read_count = read(pipe.fd, buffer, sizeof buffer);
            if (read_count > 0) {
                sinks[which[k]]->append(buffer, static_cast<std::size_t>(read_count));
            } else if (read_count == 0 || errno != EINTR) {
                // A read of 0 is the end of the stream and no error. EINTR never gets here, so the
                // pipe stays open for the next round; other errors close it, or the loop would not
                // finish.
                if (read_count < 0) failed(errno);
                pipe.reset();
            }
        }
    }
}

// Copies the tool's environment without the names being set or unset, then appends the set ones,
// so a replaced variable does not appear twice. A name in both lists ends up set. Names are
// compared whole: unsetting PATH leaves PATHS alone.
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
    // Gives the name without its prefix, KILL for 9, or null for a number it has no name for; the
    // text then shows the number alone.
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
    // Close-on-exec keeps the pipe ends out of the child except for the copies dup2 makes, which
    // do not carry the flag. Otherwise the child would hold the write end of its own input and
    // never see it end.
    if (pipe2(out_fds, O_CLOEXEC) != 0) {
        if (start_error != nullptr) *start_error = errno;
        return std::nullopt;
    }
    Fd out_read{out_fds[0]};
    Fd out_write{out_fds[1]};
    Fd err_read;
    Fd err_write;
    Fd in_read;
    Fd in_write;
    if (options.input) {
        int in_fds[2];
        if (pipe2(in_fds, O_CLOEXEC) != 0) {
            if (start_error != nullptr) *start_error = errno;
            return std::nullopt;
        }
        in_read.fd = in_fds[0];
        in_write.fd = in_fds[1];
    }
    if (options.capture_error) {
        if (pipe2(err_fds, O_CLOEXEC) != 0) {
            if (start_error != nullptr) *start_error = errno;
            return std::nullopt;
        }
        err_read.fd = err_fds[0];
        err_write.fd = err_fds[1];
    }

    FileActions files;
    if (options.input) {
        posix_spawn_file_actions_adddup2(&files.actions, in_read.fd, STDIN_FILENO);
    } else {
        // Reading the null device gives an immediate end, so the child cannot consume the tool's
        // own input.
        posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&files.actions, out_write.fd, STDOUT_FILENO);
    if (options.capture_error) {
        posix_spawn_file_actions_adddup2(&files.actions, err_write.fd, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (options.working_folder)
        posix_spawn_file_actions_addchdir_np(&files.actions, options.working_folder->c_str());

    // A copy, because posix_spawnp takes pointers to non-const characters.
    std::vector<std::string> args = argv;
    auto arg_pointers = pointers_to(args);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, arg_pointers[0], &files.actions, nullptr, arg_pointers.data(), environ);
    // The call returns the error number directly instead of setting errno.
    if (spawned != 0) {
        if (start_error != nullptr) *start_error = spawned;
        return std::nullopt;
    }
    // The child has its own copies now. Keeping the write ends open here would stop the output
    // pipes from ever reaching their end, and keeping in_read would hide that the child has
    // stopped reading.
    out_write.reset();
    err_write.reset();
    in_read.reset();

    ProcessResult result;
    Fd* pipes[] = {&out_read, &err_read};
    std::string* sinks[] = {&result.output, &result.error_output};
    exchange(in_write, options.input ? std::string_view(*options.input) : std::string_view(), pipes, sinks,
             options.capture_error ? 2 : 1, result.io_error);
    // Comes after the exchange: a child with more output than its pipe holds would never exit
    // while nobody reads.
    if (!wait_for(pid, result)) return std::nullopt;
    return result;
}

std::optional<ProcessResult> run_and_capture(const std::vector<std::string>& argv,
                                             const std::optional<std::string>& working_folder) {
    return run_and_capture(argv, CaptureOptions{working_folder, false});
}

// Starts the program with no redirection but the optional input, so it shares the tool's terminal
// or files. `input_fd` is duplicated in the child and stays open here; closing it is up to the
// caller.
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
    // Must stay alive beside env_pointers, which leads into its strings.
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
