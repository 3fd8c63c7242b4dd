#include "cli/app/client.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cli/support/error.h"
#include "cli/support/file_descriptor.h"
#include "cli/support/home.h"
#include "cli/support/json_reader.h"
#include "cli/support/os_error.h"
#include "cli/support/utf8.h"

namespace cli {

SetOnceText MACHINE;

bool SetOnceText::set(std::string text) {
    if (value_) return false;
    value_ = std::move(text);
    return true;
}

namespace {

// The longest path the socket address holds, leaving room for its terminating NUL. Linux would take a
// few more bytes, but the desktop app's own platform stops here, and a path it cannot bind is useless.
constexpr std::size_t max_socket_path = 103;
constexpr std::size_t read_buffer_size = 8192;

[[noreturn]] void fail_connect(const std::string& endpoint, std::string_view detail) {
    throw Error(fmt::format("could not connect to Vorn at {}: {}", endpoint, detail));
}

[[noreturn]] void fail_connect(const std::string& endpoint, int code) {
    throw Error(connect_error_text(endpoint, code));
}

FileDescriptor connect_to(const std::string& endpoint) {
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) fail_connect(endpoint, errno);
    if (endpoint.find('\0') != std::string::npos)
        fail_connect(endpoint, "paths must not contain interior null bytes");
    if (endpoint.size() > max_socket_path) fail_connect(endpoint, "path must be shorter than SUN_LEN");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, endpoint.data(), endpoint.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + endpoint.size() + 1);
    // Who may talk to the app is the socket file's permissions: a user given access to it (an agent running
    // as another account in the app user's group, `sudo vorn`) reaches the app like its owner.
    const int error = connect_retrying_interrupts(
        [&] { return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length); });
    if (error != 0) fail_connect(endpoint, error);
    return socket;
}

void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        auto chunk = std::min<std::size_t>(bytes.size(), INT_MAX);
        // MSG_NOSIGNAL: a peer that has gone away is an error here, not a SIGPIPE. Ignoring SIGPIPE for
        // the whole process instead would leak into the programs the tool starts.
        auto sent = ::send(fd, bytes.data(), chunk, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            throw Error("could not send the request: " + os_error_text(errno));
        }
        if (sent == 0) throw Error("could not send the request: failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Everything up to and including the first line feed, or up to the end of the stream. Whatever follows
// the line feed is left unread.
std::string read_line(int fd) {
    std::string line;
    char buffer[read_buffer_size];
    while (true) {
        auto received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            throw Error("could not read the response: " + os_error_text(errno));
        }
        if (received == 0) return line;
        std::string_view chunk(buffer, static_cast<std::size_t>(received));
        if (auto end = chunk.find('\n'); end != std::string_view::npos) {
            line.append(chunk.substr(0, end + 1));
            return line;
        }
        line.append(chunk);
    }
}

}  // namespace

int connect_retrying_interrupts(const std::function<int()>& connect_once) {
    for (bool interrupted = false;; interrupted = true) {
        if (connect_once() == 0) return 0;
        // An interrupted connect is tried again; should the first attempt have gone through after all, the
        // second finds the socket connected.
        if (errno == EISCONN && interrupted) return 0;
        if (errno != EINTR) return errno;
    }
}

std::string connect_error_text(std::string_view endpoint, int code) {
    switch (code) {
        case ENOENT:
        case ECONNREFUSED:
            return "Vorn isn't running. Start the app and try again.";
        case EACCES:
        case EPERM:
            return fmt::format(
                "permission denied reaching Vorn at {}. The app may well be running: a sandbox, or the filesystem permissions on that path, blocked the connection. If this command is sandboxed, retry this one command with escalated permissions.",
                endpoint);
        default:
            return fmt::format("could not connect to Vorn at {}: {}", endpoint, os_error_text(code));
    }
}

std::optional<std::string> resolve_endpoint() {
    if (const char* endpoint = std::getenv("VORN_ENDPOINT");
        endpoint != nullptr && *endpoint != '\0' && is_valid_utf8(endpoint)) {
        return std::string(endpoint);
    }
    if (const char* home = std::getenv("VORN_HOME"); home != nullptr && *home != '\0') {
        return utf8_lossy(join_path(home, "vorn.sock"));
    }
    auto home = home_folder();
    if (!home) return std::nullopt;
    return utf8_lossy(join_path(join_path(*home, ".vorn"), "vorn.sock"));
}

Response call_app(Request request) {
    auto endpoint = resolve_endpoint();
    if (!endpoint) throw Error("could not work out where Vorn is listening");
    if (const auto* machine = MACHINE.get()) request = on_machine(*machine, std::move(request));
    return send_request(*endpoint, request);
}

Response send_request(const std::string& endpoint, const Request& request) {
    auto socket = connect_to(endpoint);
    send_all(socket.get(), request_line(request));
    auto line = read_line(socket.get());
    socket.reset();
    if (!is_valid_utf8(line)) throw Error("could not read the response: stream did not contain valid UTF-8");
    if (trim_unicode_whitespace(line).empty()) throw Error("Vorn closed the connection without answering.");
    try {
        return read_response(line);
    } catch (const JsonError& error) {
        throw Error(fmt::format("could not parse the response: {}", error.what()));
    }
}

}  // namespace cli
