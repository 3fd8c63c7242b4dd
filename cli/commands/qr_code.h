#pragma once

// QR codes for the pairing address: encoded by libqrencode, drawn with half-block characters so that one
// line of text covers two module rows.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A QR symbol: `width` x `width` modules, row by row.
struct QrCode {
    int version = 0;
    int width = 0;
    std::vector<bool> dark;  // width * width, row major

    bool is_dark(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

// A normal QR code (never Micro QR) of `data` at error-correction level M, in the smallest version that
// holds it. Throws `Error`: "data too long" when not even version 40 holds it.
QrCode encode_qr(std::string_view data);

// The symbol with a quiet zone of 4 light modules, light drawn in ink ("█", "▀", "▄") and dark left
// blank, two module rows a line; lines joined by "\n", none after the last.
std::string draw_qr(const QrCode& code);

}  // namespace cli
