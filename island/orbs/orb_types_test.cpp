/*
 * Checks how a state and a variant combine into one look, and how looks, states, variants and
 * directions turn into text and back. Where a whole enum is covered, the tests walk its count or
 * its shared list, so an added entry is checked without a new case here. The last test pins down
 * what makes two orb configurations equal.
 */
#include "island/orbs/orb_types.h"

#include <gtest/gtest.h>

namespace island::orbs {
namespace {

TEST(OrbTypes, StateAndVariantPickTheLookOrFallBackToThePlainState) {
    struct Case {
        OrbState state;
        OrbVariant variant;
        Look look;
        std::string_view raw;
    };
    // A variant counts only where its state offers it: fuse gives compacting a look of its own,
    // while gyro on idle and tap on waiting fall back to the plain look.
    const Case cases[] = {
        {OrbState::using_, OrbVariant::type, Look::usingType, "using-type"},
        {OrbState::idle, OrbVariant::gyro, Look::idle, "idle"},
        {OrbState::compacting, OrbVariant::fuse, Look::compactingFuse, "compacting-fuse"},
        {OrbState::working, OrbVariant::default_, Look::working, "working"},
        {OrbState::waiting, OrbVariant::tap, Look::waiting, "waiting"},
        {OrbState::background, OrbVariant::spiral, Look::backgroundSpiral, "background-spiral"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookOf(c.state, c.variant), c.look) << c.raw;
        EXPECT_EQ(rawValue(c.look), c.raw);
    }
}

TEST(OrbTypes, RawValuesRoundTripExactlyAndNothingElseMatches) {
    // The cast relies on the looks being numbered from 0 to lookCount - 1 without gaps.
    for (int i = 0; i < lookCount; ++i) {
        auto look = static_cast<Look>(i);
        EXPECT_EQ(lookNamed(rawValue(look)), look);
    }
    for (auto state : allStates) EXPECT_EQ(orbStateNamed(rawValue(state)), state);
    for (auto variant : allVariants) EXPECT_EQ(orbVariantNamed(rawValue(variant)), variant);
    for (auto direction : allDirections) EXPECT_EQ(orbDirectionNamed(rawValue(direction)), direction);
    EXPECT_EQ(rawValue(OrbDirection::downLeft), "down-left");
    // Names match in full: a capital, a trailing space or an empty string gives nullopt, not a
    // near match.
    EXPECT_EQ(lookNamed("Working"), std::nullopt);
    EXPECT_EQ(orbVariantNamed("default "), std::nullopt);
    EXPECT_EQ(orbStateNamed(""), std::nullopt);
}

TEST(OrbTypes, EveryStatesVariantsBeginWithDefaultAndSelectTheirOwnLook) {
    EXPECT_EQ(variantsOf(OrbState::using_).size(), 7u);
    EXPECT_EQ(variantsOf(OrbState::waiting).size(), 1u);
    int looks = 0;
    for (auto state : allStates) {
        auto variants = variantsOf(state);
        // This stops the test on an empty list, because front() on one is undefined.
        ASSERT_FALSE(variants.empty());
        EXPECT_EQ(variants.front(), OrbVariant::default_);
        looks += static_cast<int>(variants.size());
    }
    EXPECT_EQ(looks, lookCount);  // each allowed pair is one look
}

TEST(OrbTypes, ConfigsCompareDoublesAsNumbers) {
    OrbConfig a{Look::working, 16, 1, 1, 0, std::nullopt};
    OrbConfig b = a;
    // Negative zero has other bits than 0 but compares equal to it, so a comparison of raw bytes
    // would fail here.
    b.tilt = -0.0;
    EXPECT_EQ(a, b);
    b.direction = OrbDirection::up;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace island::orbs
