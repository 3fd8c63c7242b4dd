/*
 * Checks the key code, modifier mask and tap key translations against hand-written expectations,
 * and sweeps a range of codes for keysyms that appear twice. The table-driven tests stream the
 * code or mask into the failure message, so a failing row can be told from its neighbours.
 */
#include "island/shell/key_codes.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <set>

namespace island {
namespace {

TEST(KeyCodesTest, TheIslandsKeysTranslate) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {53, XK_Escape}, {36, XK_Return}, {19, XK_2},         {18, XK_1},       {0, XK_a},      {22, XK_6},
        {23, XK_5},      {48, XK_Tab},    {51, XK_BackSpace}, {117, XK_Delete}, {123, XK_Left}, {126, XK_Up},
        {122, XK_F1},    {111, XK_F12},   {76, XK_KP_Enter},  {92, XK_KP_9},
    };
    // The optional is compared with a plain value, which also fails for nullopt, so a missing
    // table row shows up here.
    for (auto [code, keysym] : cases) EXPECT_EQ(keysymForKeyCode(code), keysym) << code;
}

TEST(KeyCodesTest, CodesWithoutAPcKeyHaveNoKeysym) {
    // 52 to 63 fall in gaps of the table and 127 lies just past its highest code, 126. The largest
    // 32-bit value must also come back as nullopt rather than be used as an index.
    for (std::uint32_t code : {52u, 54u, 55u, 56u, 57u, 58u, 59u, 63u, 127u, 200u, 4294967295u}) {
        EXPECT_EQ(keysymForKeyCode(code), std::nullopt) << code;
    }
}

TEST(KeyCodesTest, EveryCodeHasOneKeysymAndNoKeysymTwoCodes) {
    std::set<std::uint32_t> keysyms;
    int found = 0;
    // 128 takes in the whole table; a row with a code above 127 would need a higher bound to be
    // covered.
    for (std::uint32_t code = 0; code < 128; ++code) {
        if (auto keysym = keysymForKeyCode(code)) {
            ++found;
            EXPECT_TRUE(keysyms.insert(*keysym).second) << "keysym of code " << code << " repeats";
        }
    }
    // A repeated keysym raises `found` but not the set's size, so the two counts part by one for
    // each repeat.
    EXPECT_EQ(found, int(keysyms.size()));
}

TEST(KeyCodesTest, HotKeyModifiersKeepTheirPlaceUnderTheFingers) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {0, 0},
        {256, 4},               // Command -> Control
        {512, 1},               // Shift -> Shift
        {2048, 8},              // Option -> Alt
        {4096, 64},             // Control -> Super
        {768, 5},               // Command-Shift, the capture key's default
        {4352, 68},             // Command-Control
        {256 | 1024 | 128, 4},  // Caps Lock and unknown bits are dropped
    };
    for (auto [mods, x] : cases) EXPECT_EQ(xModifiersForHotKeyMods(mods), x) << mods;
}

TEST(KeyCodesTest, TheTapModifierMapsByName) {
    EXPECT_EQ(tapModifierNamed(std::nullopt), TapModifier::control);
    EXPECT_EQ(tapModifierNamed(QString("control")), TapModifier::control);
    EXPECT_EQ(tapModifierNamed(QString("option")), TapModifier::alt);
    EXPECT_EQ(tapModifierNamed(QString("command")), TapModifier::super);
    EXPECT_EQ(tapModifierNamed(QString("Command")), TapModifier::control);
    EXPECT_EQ(tapKeysyms(TapModifier::control), (std::vector<std::uint32_t>{XK_Control_L, XK_Control_R}));
    EXPECT_EQ(tapKeysyms(TapModifier::alt), (std::vector<std::uint32_t>{XK_Alt_L, XK_Alt_R}));
    EXPECT_EQ(tapKeysyms(TapModifier::super), (std::vector<std::uint32_t>{XK_Super_L, XK_Super_R}));
}

}  // namespace
}  // namespace island
