/*
 * Replays short sequences of key events and checks, after each event, both the state LoneShift
 * holds and the change it reports. Each step lists only the expected state; the expected change is
 * worked out from the step before.
 */
#include "island/shell/lone_shift.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace island {
namespace {

// Key codes as an X server might number them.
constexpr std::uint32_t shiftL = 50, shiftR = 62, control = 37, alt = 64, super = 133, capsLock = 66,
                        letterA = 38;

// Caps Lock and letters fall through to none, which makes LoneShift::key return before it touches
// either set.
LoneShift::Key classify(std::uint32_t code) {
    if (code == shiftL || code == shiftR) return LoneShift::Key::shift;
    if (code == control || code == alt || code == super) return LoneShift::Key::other;
    return LoneShift::Key::none;
}

TEST(LoneShift, ArmsOnlyWhileShiftIsTheOneModifierHeld) {
    struct Step {
        std::uint32_t code;
        bool down;
        bool alone;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"Shift down and up", {{shiftL, true, true}, {shiftL, false, false}}},
        {"Shift with Control does not arm",
         {{shiftL, true, true}, {control, true, false}, {control, false, true}, {shiftL, false, false}}},
        {"Control first, then Shift",
         {{control, true, false}, {shiftL, true, false}, {control, false, true}}},
        {"Shift with Alt or Super does not arm",
         {{alt, true, false}, {shiftR, true, false}, {super, true, false}}},
        {"Caps Lock plays no part", {{capsLock, true, false}, {shiftL, true, true}, {capsLock, false, true}}},
        {"both Shifts: armed until the last goes",
         {{shiftL, true, true}, {shiftR, true, true}, {shiftL, false, true}, {shiftR, false, false}}},
        {"a letter with Shift keeps it armed", {{shiftL, true, true}, {letterA, true, true}}},
    };
    for (const auto& c : cases) {
        // A fresh object for each case, because some cases end with keys still held.
        LoneShift shift(classify);
        // With nothing held, a new LoneShift is not alone, so the first step is compared with
        // false.
        bool before = false;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const bool changed = shift.key(step.code, step.down);
            EXPECT_EQ(shift.alone(), step.alone) << c.name << ", step " << i;
            // With both Shifts the states run true, true, true, false, so a change must be
            // reported at steps 0 and 3 only.
            EXPECT_EQ(changed, step.alone != before) << c.name << ", step " << i;
            before = step.alone;
        }
    }
}

}  // namespace
}  // namespace island
