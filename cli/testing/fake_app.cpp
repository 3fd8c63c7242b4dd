/*
 * Plays the server side of a Unix socket for tests, one connection at a time on its own thread.
 * For each connection serve takes the next Exchange, reads one request, records it and then
 * answers. The script and the recorded requests are shared with the test's thread under mutex_. A
 * pipe carries the order to stop: the destructor writes to it, and wait_readable watches it beside
 * the socket.
 */
#include "cli/testing/fake_app.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/support/error.h"
#include "cli/support/os_error.h"

namespace cli::testing {
namespace {

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused too, which leaves room for the zero byte that
    // the cleared struct supplies after the copy.
    if (path.size() >= sizeof address.sun_path) throw Error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

FileDescriptor bound_socket(const std::string& path) {
    // Close-on-exec keeps the socket out of programs the test starts.
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) throw Error("socket: " + os_error_text(errno));
    auto address = address_of(path);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        throw Error("bind " + path + ": " + os_error_text(errno));
    }
    return socket;
}

}  // namespace

Exchange reply_line(std::string json) {
    return raw_reply(std::move(json) + "\n");
}

Exchange raw_reply(std::string bytes) {
    Exchange exchange;
    exchange.bytes = std::move(bytes);
    return exchange;
}

Exchange close_without_answer() {
    Exchange exchange;
    exchange.answer = false;
    return exchange;
}

std::string read_request(int fd) {
    std::string request;
    char buffer[65536];
    while (true) {
        auto received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR) continue;
        // An end of stream and a failed read both hand back what has arrived so far, possibly
        // nothing.
        if (received <= 0) return request;
        std::string_view chunk(buffer, static_cast<std::size_t>(received));
        if (auto end = chunk.find('\n'); end != std::string_view::npos) {
            // Bytes that came after the line feed in the same chunk are dropped.
            request.append(chunk.substr(0, end + 1));
            return request;
        }
        request.append(chunk);
    }
}

void answer(int client, const Exchange& exchange) {
    std::string_view bytes = exchange.bytes;
    while (exchange.answer && !bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished client into an error return; without it SIGPIPE could end
        // the test program.
        auto sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return;  // the client went away; nothing to tell
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

FileDescriptor listen_at(const std::string& path) {
    auto socket = bound_socket(path);
    if (::listen(socket.get(), 16) < 0) throw Error("listen: " + os_error_text(errno));
    return socket;
}

// endpoint_ is built from folder_, so folder_ has to stay declared before it.
FakeApp::FakeApp() : folder_(std::make_unique<TempFolder>()), endpoint_(folder_->file("vorn.sock")) {
    start();
}

FakeApp::FakeApp(std::string socket_path) : endpoint_(std::move(socket_path)) {
    start();
}

void FakeApp::start() {
    listener_ = listen_at(endpoint_);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) < 0) throw Error("pipe: " + os_error_text(errno));
    stop_read_ = FileDescriptor(pipe_ends[0]);
    stop_write_ = FileDescriptor(pipe_ends[1]);
    // Started last, because serve uses the listener and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

FakeApp::~FakeApp() {
    char stop = 's';
    // The byte is never read back, so the pipe stays readable and every later wait sees the stop
    // as well.
    while (::write(stop_write_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    // Only a socket at a path given by the caller is unlinked here.
    if (!folder_) ::unlink(endpoint_.c_str());
}

FakeApp& FakeApp::script(Exchange exchange) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(exchange));
    return *this;
}

std::vector<std::string> FakeApp::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeApp::wait_readable(int fd) const {
    pollfd watch[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                       {.fd = stop_read_.get(), .events = POLLIN, .revents = 0}};
    while (true) {
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The stop is tested first, so it wins over a connection or request that is waiting at the
        // same moment.
        if (watch[1].revents != 0) return false;
        if (watch[0].revents != 0) return true;
    }
}

void FakeApp::serve() {
    while (wait_readable(listener_.get())) {
        FileDescriptor client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) continue;
        Exchange exchange;
        {
            std::lock_guard lock(mutex_);
            // Copied out under the lock, which is released before the hooks run; a hook may
            // therefore call script or requests without a deadlock. Used entries stay in script_,
            // and next_ marks the first unused one.
            exchange =
                next_ < script_.size()
                    ? script_[next_++]
                    : reply_line(R"({"status":"error","message":"the fake app has no reply scripted"})");
        }
        if (exchange.before_reading) exchange.before_reading();
        // A client that connects but sends nothing does not hold up the destructor: the stop ends
        // this wait and the thread with it.
        if (!wait_readable(client.get())) return;
        auto request = read_request(client.get());
        {
            std::lock_guard lock(mutex_);
            // Recorded ahead of before_answering, so that hook already finds the request in
            // requests.
            requests_.push_back(std::move(request));
        }
        if (exchange.before_answering) exchange.before_answering();
        answer(client.get(), exchange);
    }
}

// Relies on the members being declared in the order folder, path, socket. Without a listen call,
// connecting to the bound file is refused.
RefusingSocket::RefusingSocket() : endpoint_(folder_.file("vorn.sock")), socket_(bound_socket(endpoint_)) {}

}  // namespace cli::testing
