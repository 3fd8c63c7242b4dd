// The key signs of the island's texts under its Linux key mapping, and the faces that draw them.
#include "island/views/key_signs.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QList>

#include "island/ui/font.h"

namespace island::views {
namespace {

struct Case {
    const char16_t* sign;
    const char16_t* linux;
};
const Case cases[] = {
    {u"⌘N New", u"Ctrl+N New"},
    {u"⌘⏎", u"Ctrl+⏎"},
    {u" to speak, ⌘⏎ Queue, ⏎ Send", u" to speak, Ctrl+⏎ Queue, ⏎ Send"},
    {u"Undo (⌘Z)", u"Undo (Ctrl+Z)"},
    {u"Esc", u"Esc"},
    {u"⌘Esc", u"Ctrl+Esc"},
    {u"↑↓ Tasks", u"↑↓ Tasks"},
    {u"↑↓ navigate  ⏎ select", u"↑↓ navigate  ⏎ select"},
    {u"Search tasks  ⌘F", u"Search tasks  Ctrl+F"},
    {u"Send  ⏎", u"Send  ⏎"},
    {u"⌘-click to open in Vorn", u"Ctrl-click to open in Vorn"},
    {u"⌘ Shift 2", u"Ctrl+Shift+2"},
    {u"⌥⌘K", u"Alt+Ctrl+K"},
    {u"⌃⇧Tab", u"Super+Shift+Tab"},
    {u"⌃", u"Super"},
    {u"", u""},
};

TEST(KeySigns, TurnIntoWhatALinuxUserPresses) {
    for (const Case& c : cases) {
        const QString sign = QString::fromUtf16(c.sign);
        EXPECT_EQ(linuxKeySigns(sign), QString::fromUtf16(c.linux)) << sign.toStdString();
    }
}

// The lone tap is named by its own key, unlike a shortcut's Control.
TEST(KeySigns, TheTapKeyIsTheKeyTheSettingNames) {
    EXPECT_EQ(tapKeySign(u"command"), "Super");
    EXPECT_EQ(tapKeySign(u"option"), "Alt");
    EXPECT_EQ(tapKeySign(u"control"), "Ctrl");
    EXPECT_EQ(tapKeySign(u""), "Ctrl");
}

// Every glyph left in a converted sign is in the island's face itself, at the sizes the hints use, so no
// sign falls back to another face or shows a box.
TEST(KeySigns, TheFaceHasEveryGlyphLeft) {
    for (double size : {11.0, 12.0, 13.0}) {
        for (auto weight :
             {ui::Font::Weight::regular, ui::Font::Weight::medium, ui::Font::Weight::semibold}) {
            const QFontMetricsF metrics(ui::Font::system(size, weight).qfont());
            for (const Case& c : cases) {
                const QString shown = linuxKeySigns(QString::fromUtf16(c.sign));
                for (uint point : shown.toUcs4()) {
                    EXPECT_TRUE(metrics.inFontUcs4(point))
                        << "U+" << std::hex << uint32_t(point) << " in " << shown.toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace island::views

namespace island::views {
namespace {

TEST(HotKeySign, NamesModifiersAsLinuxKeysThenTheKey) {
    EXPECT_EQ(hotKeySign('2', 768), "Ctrl+Shift+2");
    EXPECT_EQ(hotKeySign('a', 2048 | 4096), "Alt+Super+A");
    EXPECT_EQ(hotKeySign(0xffbe, 0), "F1");
    EXPECT_EQ(hotKeySign(0x20, 256), "Ctrl+Space");
    EXPECT_EQ(hotKeySign(0xff0d, 256), "Ctrl+0xff0d");
}

}  // namespace
}  // namespace island::views
