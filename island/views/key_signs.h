#pragma once

// Key signs in the island's texts ("⌘N New", "Undo (⌘Z)", "⌘Esc") as a Linux user reads them. The island
// keeps a shortcut's place under the fingers: Command is Ctrl, Option is Alt, Control is Super, Shift stays.
// A modifier sign joins the key after it with "+" ("Ctrl+N New"); one standing alone names the key
// ("Ctrl-click"). Key glyphs (⏎, ↑↓, ⌫) stay: the island's faces draw them.

#include <QString>
#include <QStringView>
#include <cstdint>

namespace island::views {

// One sign of the table: a modifier's glyph and the Linux name of the key it stands for.
struct ModifierSign {
    char16_t glyph;
    const char* name;
};
inline constexpr ModifierSign modifierSigns[] = {
    {u'\u2318', "Ctrl"},   // ⌘ Command
    {u'\u2325', "Alt"},    // ⌥ Option
    {u'\u2303', "Super"},  // ⌃ Control
    {u'\u21E7', "Shift"},  // ⇧ Shift
};

// The text with every modifier sign turned into its Linux name.
QString linuxKeySigns(QStringView text);

// The key whose lone tap opens the island, as the "island.key" setting names it ("command", "option",
// anything else: control). A tap is mapped by the key's own name, not its place (a lone Super tap would open
// the desktop's launcher), so it reads "Super", "Alt" or "Ctrl".
QString tapKeySign(QStringView setting);

}  // namespace island::views

namespace island::views {

// A hot key as a Linux user presses it ("Ctrl+Shift+2"): its X keysym and its modifier mask in the desktop
// app's (macOS hot-key) terms: Command 256, Shift 512, Option 2048, Control 4096. A key without a name of
// its own reads as its keysym's number.
QString hotKeySign(std::uint32_t keysym, std::uint32_t mods);

}  // namespace island::views
