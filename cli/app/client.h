#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/app/request.h"
#include "cli/app/response.h"

namespace cli {

// A text that can be set once per process and never cleared.
class SetOnceText {
  public:
    // Stores `text` unless a text is already held; returns whether it was stored.
    bool set(std::string text);
    // The text, or nullptr while none is set.
    const std::string* get() const { return value_ ? &*value_ : nullptr; }

  private:
    std::optional<std::string> value_;
};

// The global --machine: once set, every request that call_app sends runs on that machine.
extern SetOnceText MACHINE;

// Where the desktop app listens: $VORN_ENDPOINT verbatim (when valid UTF-8 and not empty), else
// vorn.sock in $VORN_HOME, else in ~/.vorn; nothing when no home folder can be found.
std::optional<std::string> resolve_endpoint();

// Sends `request` to the desktop app (on MACHINE when set) and returns its reply. Throws Error with the
// text to show the user when the app cannot be reached or its reply cannot be read.
Response call_app(Request request);

// One exchange on a new connection to `endpoint`: writes the request line, reads one reply line, closes.
// Never wraps the request. Throws Error like call_app.
Response send_request(const std::string& endpoint, const Request& request);

// Runs `connect_once` (a blocking connect() of a Unix socket, -1 and errno on failure) until a signal no
// longer interrupts it; returns 0 when connected, else the errno that ended it.
int connect_retrying_interrupts(const std::function<int()>& connect_once);

// The message for a failed connect to `endpoint` with errno `code`.
std::string connect_error_text(std::string_view endpoint, int code);

}  // namespace cli
