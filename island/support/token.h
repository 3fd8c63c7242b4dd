#pragma once

#include <algorithm>
#include <string_view>

namespace island {

// Whether a server's token may be used: it travels in an HTTP header ("Authorization: Bearer ..."), so a
// control character (a CR LF above all) would end that header and start another. Such a token is refused
// where it is read, as if there were none.
inline bool usableToken(std::string_view token) {
    return std::none_of(token.begin(), token.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

}  // namespace island
