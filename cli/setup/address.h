#pragma once

// The line the Vorn app needs to reach this machine, as setup prints it at the end.

#include <optional>
#include <string>

namespace cli::setup {

// An address others reach this machine by on the internet: not private, loopback, shared (CGNAT,
// 100.64.0.0/10) or link-local. False for anything that is not an IP address.
bool is_public_address(const std::string& text);

struct AppAddress {
    std::string ssh_line;  // "ssh user@host" or "ssh -p PORT user@address"
    bool hint = false;     // the user may have reached the machine on another address
};

// From SSH_CONNECTION (nothing when unset), the user name and this machine's host name.
AppAddress app_address(const std::optional<std::string>& ssh_connection, const std::string& user,
                       const std::string& host);

}  // namespace cli::setup
