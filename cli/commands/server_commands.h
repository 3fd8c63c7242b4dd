#pragma once

// `vorn server …`, `vorn login` and `vorn logout`: the background server's operations (handed over to
// cli/service), the pairing QR code, AI assistants, and the link of this machine's server to an org.
// These always talk to this machine's desktop app, never through --machine. Each throws `Error` with the
// text to show when something fails.

#include <chrono>
#include <functional>
#include <string>

#include "cli/app/response.h"
#include "cli/command_line/cli_command.h"

namespace cli {

void run_server(ServerSubcommand command);

// `server pair`: the pairing address of this machine's server as a QR code on standard output.
void pair_command();
// The whole text `server pair` prints for a pairing address.
std::string pair_text(const std::string& address);

void assistant_command(AssistantSubcommand command);

// What the login's wait reads and sleeps on; tests pass a clock they move themselves.
struct PollClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::steady_clock::duration)> sleep;
};
PollClock system_poll_clock();

// `login`: starts the device-code flow in the desktop app, prints the page and the code, then asks for
// the link status every 2 seconds until the link is made, fails, or the code expires.
void login_command(const PollClock& clock = system_poll_clock());
void logout_command();

// The desktop app's `link_status` payload.
response::LinkStatus query_link_status(const std::string& endpoint);

// `now` plus `seconds`, or the clock's last instant when that lies beyond it.
std::chrono::steady_clock::time_point saturating_deadline(std::chrono::steady_clock::time_point now,
                                                          std::uint64_t seconds);

}  // namespace cli
