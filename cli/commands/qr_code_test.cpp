// The pairing code must scan: each case draws the code, reads the modules back from the half blocks as a
// phone's camera would see them, and has zbar decode them.

#include "cli/commands/qr_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/commands/pairing.h"
#include "cli/commands/qr_reader.h"
#include "cli/support/error.h"

namespace cli {
namespace {

using testing::read_drawing;
using testing::scan;

TEST(QrCode, TheDrawnPairingAddressScansBackByteForByte) {
    const std::string long_name(120, 'n');
    const struct {
        const char* label;
        std::string address;
    } cases[] = {
        {"short name", pairing_address("https://a.example.net", "t0k", "Mac")},
        {"long name and token", pairing_address("https://studio-7f3a9c.tunnel.example.net",
                                                std::string(64, 'f'), long_name + " Ünïcødé")},
        {"non-ASCII name", pairing_address("https://x.example.net/https://y", "a+b/c=", "Zoë's 💻 Studio")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QrCode code = encode_qr(c.address);
        const std::string drawing = draw_qr(code);
        const auto modules = read_drawing(drawing);
        const std::size_t size = static_cast<std::size_t>(code.width + 8);
        ASSERT_EQ(modules.size(), size + 1);  // the last line's bottom half covers no row
        for (const auto& row : modules) ASSERT_EQ(row.size(), size);
        const std::vector<std::vector<bool>> rows(modules.begin(), modules.begin() + static_cast<long>(size));
        EXPECT_EQ(scan(rows), std::vector<std::string>{c.address});
    }
}

TEST(QrCode, TheDrawingHasItsQuietZoneAndShape) {
    const QrCode code = encode_qr(pairing_address("https://a.example.net", "t", "Mac"));
    const std::string drawing = draw_qr(code);
    const int size = code.width + 8;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
        end = drawing.find('\n', start);
        lines.push_back(drawing.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    ASSERT_EQ(static_cast<int>(lines.size()), (size + 1) / 2);
    std::string full_row, top_row;
    for (int i = 0; i < size; ++i) full_row += "█", top_row += "▀";
    EXPECT_EQ(lines.front(), full_row);
    EXPECT_EQ(lines.back(), top_row);
    EXPECT_NE(drawing.back(), '\n');
    EXPECT_EQ(code.width, 17 + 4 * code.version);
}

TEST(QrCode, PicksTheSmallestVersionAtLevelM) {
    // Level M holds 14 bytes in version 1 and 26 in version 2, in byte mode.
    EXPECT_EQ(encode_qr(std::string(14, 'a')).version, 1);
    EXPECT_EQ(encode_qr(std::string(15, 'a')).version, 2);
    // Upper-case letters and digits go in the denser alphanumeric mode: 20 of them in version 1.
    EXPECT_EQ(encode_qr("HELLO WORLD 12345678").version, 1);
}

TEST(QrCode, DataNoVersionHoldsIsRefused) {
    EXPECT_EQ(encode_qr(std::string(2331, 'a')).version, 40);  // version 40 at M holds 2331 bytes
    try {
        encode_qr(std::string(2332, 'a'));
        FAIL() << "expected a failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "data too long");
    }
}

}  // namespace
}  // namespace cli
