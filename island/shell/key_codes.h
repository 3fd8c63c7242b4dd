#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace island {

// Settings keep keys as the desktop app writes them: macOS virtual key codes and the hot-key service's
// modifier masks. These tables turn them into X11 terms.

// The modifier bits of a hot-key mask.
namespace hotKeyMods {
inline constexpr std::uint32_t command = 256;
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;
inline constexpr std::uint32_t control = 4096;
}  // namespace hotKeyMods

// The X keysym of a macOS virtual key code; nothing for a code with no key on a PC keyboard.
std::optional<std::uint32_t> keysymForKeyCode(std::uint32_t keyCode);

// The X modifier mask of a hot-key mask: Command -> Control, Option -> Mod1 (Alt), Shift -> Shift,
// Control -> Mod4 (Super), so that a shortcut keeps its place under the fingers. Other bits are dropped.
std::uint16_t xModifiersForHotKeyMods(std::uint32_t mods);

// The modifier whose lone tap opens the island, named by "island.key". It maps by the key's own name
// (a lone Super tap opens the desktop's launcher, so the default stays Control).
enum class TapModifier { control, alt, super };
TapModifier tapModifierNamed(const std::optional<QString>& setting);
// The keysyms of both keys of that modifier.
std::vector<std::uint32_t> tapKeysyms(TapModifier modifier);

}  // namespace island
