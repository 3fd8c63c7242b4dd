#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace island {

// A hot key in the desktop app's terms: a macOS virtual key code and a hot-key modifier mask.
struct HotKeySpec {
    std::uint32_t key = 0;
    std::uint32_t mods = 0;
    bool operator==(const HotKeySpec&) const = default;
};

// Command-Shift-2, the capture key when the setting names none.
inline constexpr HotKeySpec defaultCaptureKey{19, 768};

// Reads "island.captureKey": "none" turns the key off (nothing); two decimal integers separated by spaces
// give the key code and the mask; anything else, including integers that are negative or beyond 32 bits,
// gives the default key.
std::optional<HotKeySpec> captureKeyFrom(const std::optional<QString>& setting);

}  // namespace island
