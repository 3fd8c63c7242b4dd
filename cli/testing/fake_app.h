#pragma once

// A stand-in for the desktop app: it listens on a Unix socket, takes connections one after another,
// records each request line byte for byte and answers from a script, so that commands that make several
// exchanges (login, tunnels) can be driven step by step.
//
// In a GoogleTest program:
//
//   cli::testing::FakeApp app;                              // listens at /tmp/vorn-XXXXXX/vorn.sock
//   app.reply(R"({"status":"sent","queued":false})");      // the next connection gets this line
//   app.script(cli::testing::close_without_answer());      // and the one after is closed unanswered
//   setenv("VORN_ENDPOINT", app.endpoint().c_str(), 1);    // or pass it to a `vorn` child process
//   ...
//   EXPECT_EQ(app.requests()[0], "{\"v\":6,...}\n");
//
// A connection that finds the script empty is answered with an "error" reply that says so. Every request
// is recorded before it is answered, so once the client has its reply, requests() holds the request.
// `RefusingSocket` leaves a socket file that nobody listens on (connecting is refused).
//
// The program `fake_vorn_app` serves the same script from the command line; see fake_vorn_app.cpp.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/support/file_descriptor.h"
#include "cli/testing/temp_folder.h"

namespace cli::testing {

// One scripted answer to one connection.
struct Exchange {
    bool answer = true;  // false: read the request, then close without a byte
    std::string bytes;   // sent exactly as they are
    // Run on the fake app's thread, before the request is read and before the answer is sent; a test
    // uses them to interrupt the client while it is blocked.
    std::function<void()> before_reading;
    std::function<void()> before_answering;
};

// `json` followed by a line feed.
Exchange reply_line(std::string json);
// Exactly `bytes`: no line feed added, so the answer may lack one, hold two lines, trailing blanks,
// garbage or invalid UTF-8.
Exchange raw_reply(std::string bytes);
Exchange close_without_answer();

// Reads one request from a connected socket: the bytes up to and including the first line feed, or all
// of them when the client ends the stream first.
std::string read_request(int fd);
// Answers `client` as `exchange` says and closes nothing.
void answer(int client, const Exchange& exchange);
// Creates a listening socket at `path`.
FileDescriptor listen_at(const std::string& path);

class FakeApp {
  public:
    FakeApp();                                  // listens at vorn.sock in a new temporary folder
    explicit FakeApp(std::string socket_path);  // listens at `socket_path`; its folder must exist
    ~FakeApp();
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;

    const std::string& endpoint() const { return endpoint_; }

    FakeApp& script(Exchange exchange);
    FakeApp& reply(std::string json) { return script(reply_line(std::move(json))); }

    // Request lines received so far, in order, each with its line feed.
    std::vector<std::string> requests() const;

  private:
    void start();
    void serve();
    bool wait_readable(int fd) const;  // false when asked to stop

    std::unique_ptr<TempFolder> folder_;
    std::string endpoint_;
    FileDescriptor listener_;
    FileDescriptor stop_read_, stop_write_;
    mutable std::mutex mutex_;
    std::vector<Exchange> script_;
    std::size_t next_ = 0;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A socket file at vorn.sock in a new temporary folder, bound but never listening.
class RefusingSocket {
  public:
    RefusingSocket();
    const std::string& endpoint() const { return endpoint_; }

  private:
    TempFolder folder_;
    std::string endpoint_;
    FileDescriptor socket_;
};

}  // namespace cli::testing
