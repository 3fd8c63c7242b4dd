#pragma once

// What `vorn server pair` shows: the pairing address that the phone app scans, and the machine's name
// that it carries.

#include <string>
#include <string_view>

namespace cli {

// Every byte but ASCII letters, digits and "-._~" as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);
std::string percent_encode_byte(unsigned char byte);

// "vorn://connect?url=…&token=…&name=…": the public address with every "https://" turned into "wss://",
// the token and the name, each percent-encoded.
std::string pairing_address(std::string_view public_address, std::string_view token, std::string_view name);

// The machine's name for people: PRETTY_HOSTNAME in `machine_info` (the file systemd's hostnamed keeps),
// else the host name, else "Vorn server"; trimmed of white space.
std::string computer_name(const std::string& machine_info = "/etc/machine-info");

// The value of `key` in a file of shell-style assignments such as /etc/machine-info, with its quotes and
// backslash escapes undone; empty when the key is absent.
std::string env_file_value(std::string_view content, std::string_view key);

}  // namespace cli
