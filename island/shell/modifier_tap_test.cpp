/*
 * Feeds scripted key and button events into ModifierTap and counts how often its action runs. One
 * table-driven test covers timing, other input in between, auto-repeat and the clock's wrap; a
 * second changes the tap key after construction. The timestamps are plain numbers passed in, so
 * nothing here waits on a real clock.
 */
#include "island/shell/modifier_tap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace island {
namespace {

// X key codes of a PC keyboard.
constexpr std::uint32_t controlLeft = 37, controlRight = 105, shiftLeft = 50, altLeft = 64, letterAKey = 38,
                        capsLockKey = 66;

struct Event {
    char kind;  // 'p' press, 'r' release, 'b' button
    std::uint32_t keycode;
    ModifierTap::Time time;
};

struct TapCase {
    const char* name;
    std::vector<Event> events;
    // A count rather than a flag, so an action that ran twice for one tap would fail as well.
    int taps;
};

// The limit is exclusive: 1400 - 1000 is 400, which is no tap. In the wrap case the press comes 96
// ms before the counter returns to 0 and the release 100 ms after, a span of 196 ms, so it fires.
TEST(ModifierTapTest, OnlyALoneQuickTapFires) {
    const TapCase cases[] = {
        {"quick tap", {{'p', controlLeft, 1000}, {'r', controlLeft, 1302}}, 1},
        {"right key", {{'p', controlRight, 1000}, {'r', controlRight, 1100}}, 1},
        {"held too long", {{'p', controlLeft, 1000}, {'r', controlLeft, 1502}}, 0},
        {"just at the limit", {{'p', controlLeft, 1000}, {'r', controlLeft, 1400}}, 0},
        {"a key typed in between",
         {{'p', controlLeft, 1000},
          {'p', letterAKey, 1050},
          {'r', letterAKey, 1080},
          {'r', controlLeft, 1100}},
         0},
        {"a click in between", {{'p', controlLeft, 1000}, {'b', 0, 1050}, {'r', controlLeft, 1100}}, 0},
        {"with shift",
         {{'p', controlLeft, 1000}, {'p', shiftLeft, 1010}, {'r', shiftLeft, 1050}, {'r', controlLeft, 1100}},
         0},
        {"shift held first",
         {{'p', shiftLeft, 900}, {'p', controlLeft, 1000}, {'r', controlLeft, 1100}, {'r', shiftLeft, 1150}},
         0},
        {"another modifier", {{'p', altLeft, 1000}, {'r', altLeft, 1100}}, 0},
        {"auto-repeat of the held key",
         {{'p', controlLeft, 1000}, {'p', controlLeft, 1200}, {'r', controlLeft, 1300}},
         1},
        {"caps lock toggled before",
         {{'p', capsLockKey, 900},
          {'r', capsLockKey, 950},
          {'p', controlLeft, 1000},
          {'r', controlLeft, 1100}},
         1},
        {"two taps",
         {{'p', controlLeft, 1000},
          {'r', controlLeft, 1100},
          {'p', controlLeft, 1400},
          {'r', controlLeft, 1500}},
         2},
        {"across the clock's wrap", {{'p', controlLeft, 4294967200u}, {'r', controlLeft, 100}}, 1},
        {"a release without a press", {{'r', controlLeft, 1000}}, 0},
    };
    for (const auto& c : cases) {
        int taps = 0;
        // Held keys and a pending press outlive a single event, so each case gets its own object.
        ModifierTap tap(
            [](std::uint32_t keycode) { return keycode == controlLeft || keycode == controlRight; },
            [&] { ++taps; });
        for (const auto& e : c.events) {
            if (e.kind == 'p') tap.keyPressed(e.keycode, e.time);
            if (e.kind == 'r') tap.keyReleased(e.keycode, e.time);
            if (e.kind == 'b') tap.buttonPressed();
        }
        // The action runs inside keyReleased, so the count is final once the events have been fed.
        EXPECT_EQ(taps, c.taps) << c.name;
    }
}

TEST(ModifierTapTest, AChangedModifierAppliesToTheNextPress) {
    std::uint32_t tapKey = controlLeft;
    int taps = 0;
    // The lambda captures `tapKey` by reference, so the assignment below reaches the object
    // already built.
    ModifierTap tap([&](std::uint32_t keycode) { return keycode == tapKey; }, [&] { ++taps; });
    tapKey = altLeft;
    tap.keyPressed(controlLeft, 10);
    tap.keyReleased(controlLeft, 20);
    tap.keyPressed(altLeft, 30);
    tap.keyReleased(altLeft, 40);
    // Control is pressed after the change and no longer qualifies, though it is held for just 10
    // ms; the one tap counted is Alt's, from 30 to 40.
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace island
