/*
 * Table tests for the public address check and for the ssh line built from a connection string.
 * Each row gives an input with its expected result, and a failing row prints its input.
 */
#include "cli/setup/address.h"

#include <gtest/gtest.h>

namespace cli::setup {
namespace {

TEST(PublicAddress, OnlyAddressesTheInternetReaches) {
    // Several rows sit on either side of a range's edge, to catch a wrong prefix length. The
    // shared range, for example, spans second numbers 64 to 127, so 63 and 128 must count as
    // public. The last two rows parse as neither IP version and so are not public.
    const std::pair<const char*, bool> cases[] = {
        {"203.0.113.10", true},
        {"8.8.8.8", true},
        {"100.63.255.255", true},
        {"100.128.0.1", true},
        {"172.32.0.1", true},
        {"2001:db8::1", true},
        {"fec0::1", true},
        {"10.1.2.3", false},
        {"172.16.5.4", false},
        {"172.31.255.255", false},
        {"192.168.1.20", false},
        {"127.0.0.1", false},
        {"100.64.0.1", false},
        {"100.127.255.255", false},
        {"169.254.10.1", false},
        {"::1", false},
        {"fd12::3", false},
        {"fc00::1", false},
        {"fe80::1", false},
        {"febf::1", false},
        {"::ffff:192.168.1.2", false},
        {"::ffff:203.0.113.9", true},
        {"host.example", false},
        {"", false},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(is_public_address(address), expected) << address;
}

TEST(AppAddress, FromTheSshConnection) {
    struct Case {
        std::optional<std::string> connection;
        std::string line;
        bool hint;
    };
    // The rows vary one thing at a time: the port, the kind of server address, then a connection
    // string that is too short or unset. The last two fall back to the host name and keep the
    // hint, since no server address is known.
    const Case cases[] = {
        {"198.51.100.7 50122 203.0.113.10 22", "ssh ada@203.0.113.10", false},
        {"198.51.100.7 50122 203.0.113.10 2222", "ssh -p 2222 ada@203.0.113.10", false},
        {"198.51.100.7 50122 192.168.1.20 22", "ssh ada@192.168.1.20", true},
        {"100.101.1.2 50122 100.100.1.2 22", "ssh ada@100.100.1.2", true},  // a CGNAT overlay network
        {"fe80::2 50122 fe80::1 22", "ssh ada@fe80::1", true},
        {"198.51.100.7 50122", "ssh ada@box", true},
        {std::nullopt, "ssh ada@box", true},
    };
    for (const auto& c : cases) {
        const auto address = app_address(c.connection, "ada", "box");
        EXPECT_EQ(address.ssh_line, c.line) << c.connection.value_or("unset");
        EXPECT_EQ(address.hint, c.hint) << c.connection.value_or("unset");
    }
}

}  // namespace
}  // namespace cli::setup
