// fake_vorn_app: the desktop app's socket, scripted from the command line, for end-to-end tests of
// `vorn` (point it at the socket with VORN_ENDPOINT).
//
//   fake_vorn_app --socket PATH [--log FILE] [--foreground] EXCHANGE...
//
// EXCHANGE, one per connection, in the order connections arrive:
//   --reply JSON      answer JSON followed by a line feed
//   --raw TEXT        answer TEXT exactly, after undoing the escapes \n \r \t \\ and \xHH (so it can lack
//                     a line feed, hold two lines, trailing blanks, garbage or invalid UTF-8)
//   --raw-file FILE   answer the bytes of FILE exactly (a line over 8 KiB, say)
//   --close           read the request, then close without answering
// --refuse leaves a socket file at PATH that nobody listens on (connecting is refused) and exits.
//
// Each request line is appended to the --log file byte for byte, line feed included, before it is
// answered. Once the socket listens, the program forks: the parent prints the server's process id and
// exits 0, so that `pid=$(fake_vorn_app ...)` returns only when the socket is ready. The server exits
// after its last exchange; kill it if the test ends earlier. --foreground serves without forking. The
// server keeps the caller's standard error, so capture stdout alone: `$(fake_vorn_app ... 2>&1)` would
// wait for the server to end.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/support/error.h"
#include "cli/support/os_error.h"
#include "cli/testing/fake_app.h"

namespace {

using cli::testing::Exchange;

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'r') {
            out.push_back('\r');
        } else if (c == 't') {
            out.push_back('\t');
        } else if (c == 'x' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw cli::Error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void append_to_log(const std::string& path, const std::string& request) {
    if (path.empty()) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < request.size()) {
        auto n = ::write(fd, request.data() + written, request.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

int run(int argc, char** argv) {
    std::string socket_path, log_path;
    bool foreground = false, refuse = false;
    std::vector<Exchange> script;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw cli::Error(option + " needs a value");
            return argv[++i];
        };
        if (option == "--socket") {
            socket_path = value();
        } else if (option == "--log") {
            log_path = value();
        } else if (option == "--foreground") {
            foreground = true;
        } else if (option == "--refuse") {
            refuse = true;
        } else if (option == "--reply") {
            script.push_back(cli::testing::reply_line(value()));
        } else if (option == "--raw") {
            script.push_back(cli::testing::raw_reply(unescape(value())));
        } else if (option == "--raw-file") {
            script.push_back(cli::testing::raw_reply(read_file(value())));
        } else if (option == "--close") {
            script.push_back(cli::testing::close_without_answer());
        } else {
            throw cli::Error("unknown option " + option);
        }
    }
    if (socket_path.empty()) throw cli::Error("--socket is required");

    if (refuse) {
        // Listening on a socket and closing it leaves a file whose connections are refused.
        cli::testing::listen_at(socket_path);
        return 0;
    }
    auto listener = cli::testing::listen_at(socket_path);
    if (!foreground) {
        pid_t child = ::fork();
        if (child < 0) throw cli::Error("fork: " + cli::os_error_text(errno));
        if (child > 0) {
            std::printf("%d\n", static_cast<int>(child));
            return 0;
        }
        // Let $(...) in the caller's shell finish: the server keeps no copy of its stdout.
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    for (const auto& exchange : script) {
        cli::FileDescriptor client;
        while (!client) {
            client = cli::FileDescriptor(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!client && errno != EINTR) throw cli::Error("accept: " + cli::os_error_text(errno));
        }
        append_to_log(log_path, cli::testing::read_request(client.get()));
        cli::testing::answer(client.get(), exchange);
    }
    ::unlink(socket_path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fake_vorn_app: %s\n", error.what());
        return 2;
    }
}
