/*
 * Works out the ssh command that reaches this machine and whether the user should be warned that
 * another address may be needed. The server's side of SSH_CONNECTION is preferred, with the host
 * name as the fallback. The warning is dropped only when the address in use there passes the
 * public address test, which parses the text as IPv4 or IPv6 and rules out reserved ranges.
 */
#include "cli/setup/address.h"

#include <arpa/inet.h>

#include <cstdint>
#include <sstream>
#include <vector>

namespace cli::setup {
namespace {

bool public_v4(const unsigned char* a) {
    // inet_pton stores the bytes in network order, so the first is the most significant whatever
    // the machine's own byte order.
    const std::uint32_t ip =
        (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
    struct Range {
        std::uint32_t base;
        int bits;
    };
    constexpr Range not_public[] = {
        {0x0A000000, 8},   // 10.0.0.0/8
        {0xAC100000, 12},  // 172.16.0.0/12
        {0xC0A80000, 16},  // 192.168.0.0/16
        {0x7F000000, 8},   // 127.0.0.0/8
        {0x64400000, 10},  // 100.64.0.0/10, carrier-grade NAT
        {0xA9FE0000, 16},  // 169.254.0.0/16, link-local
    };
    for (const auto& range : not_public) {
        // With 12 bits the mask is 0xFFF00000: 0xAC1FFFFF reduces to the base 0xAC100000 and
        // matches, while 0xAC200001 does not. A length of 0 would shift by 32, which is undefined,
        // so entries need 1 to 32 bits.
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.bits);
        if ((ip & mask) == range.base) return false;
    }
    return true;
}

}  // namespace

bool is_public_address(const std::string& text) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return public_v4(bytes);
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::equal(bytes, bytes + 16, loopback)) return false;
    if ((bytes[0] & 0xfe) == 0xfc) return false;                      // fc00::/7, unique local
    // The prefix ends inside the second byte, so only its top two bits count: 0xbf still matches,
    // 0xc0 does not.
    if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) return false;  // fe80::/10, link-local
    // An IPv4 address written as IPv6 (::ffff:a.b.c.d), as sshd may report it, follows the IPv4 rules.
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(bytes, bytes + 12, mapped)) return public_v4(bytes + 12);
    return true;
}

AppAddress app_address(const std::optional<std::string>& ssh_connection, const std::string& user,
                       const std::string& host) {
    std::vector<std::string> fields;
    if (ssh_connection) {
        std::istringstream words(*ssh_connection);
        for (std::string word; words >> word;) fields.push_back(word);
    }
    AppAddress result;
    // The four fields are the client's address and port, then the server's address and port.
    if (fields.size() == 4) {
        const std::string& address = fields[2];
        const std::string& port = fields[3];
        result.ssh_line =
            port == "22" ? "ssh " + user + "@" + address : "ssh -p " + port + " " + user + "@" + address;
    } else {
        result.ssh_line = "ssh " + user + "@" + host;
    }
    result.hint = !(fields.size() >= 3 && is_public_address(fields[2]));
    return result;
}

}  // namespace cli::setup
