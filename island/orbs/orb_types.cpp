/*
 * Translates the orb enums to and from their text names and combines a state and a variant into a
 * look. The name tables are indexed by enum value, so their order must follow the declarations in
 * the header. Lookup by name searches the same tables, which keeps both directions consistent. The
 * look is found through text as well: its name is put together from the state and variant names
 * and then looked up.
 */
#include "island/orbs/orb_types.h"

#include <algorithm>
#include <numbers>
#include <string>

namespace island::orbs {

namespace {

constexpr std::array<std::string_view, 9> stateNames{
    "idle", "working", "reasoning", "searching", "background", "retrying", "compacting", "waiting", "using"};
// The enumerators `default_` and `using_` carry an underscore because the bare words are C++
// keywords; the names here do not.
constexpr std::array<std::string_view, 15> variantNames{"default", "blink", "gyro",    "twins", "lighthouse",
                                                        "spiral",  "surge", "squeeze", "fuse",  "tap",
                                                        "scroll",  "type",  "zoom",    "snap",  "record"};
// Runs counter-clockwise from the right in steps of 45 degrees, the order angleOf counts on.
constexpr std::array<std::string_view, 8> directionNames{"right", "up-right",  "up",   "up-left",
                                                         "left",  "down-left", "down", "down-right"};
// Each name is a state alone or a state, a hyphen and a variant, exactly as lookOf builds it. Too
// many names fail to compile, but too few do not.
constexpr std::array<std::string_view, lookCount> lookNames{
    "idle",       "idle-blink",         "working",         "working-gyro",
    "reasoning",  "reasoning-twins",    "searching",       "searching-lighthouse",
    "background", "background-spiral",  "retrying",        "retrying-surge",
    "compacting", "compacting-squeeze", "compacting-fuse", "waiting",
    "using",      "using-tap",          "using-scroll",    "using-type",
    "using-zoom", "using-snap",         "using-record"};

using V = OrbVariant;
// These lists have static storage, so the spans variantsOf returns stay valid for the whole
// program.
constexpr std::array<V, 2> idleVariants{V::default_, V::blink};
constexpr std::array<V, 2> workingVariants{V::default_, V::gyro};
constexpr std::array<V, 2> reasoningVariants{V::default_, V::twins};
constexpr std::array<V, 2> searchingVariants{V::default_, V::lighthouse};
constexpr std::array<V, 2> backgroundVariants{V::default_, V::spiral};
constexpr std::array<V, 2> retryingVariants{V::default_, V::surge};
constexpr std::array<V, 3> compactingVariants{V::default_, V::squeeze, V::fuse};
constexpr std::array<V, 1> waitingVariants{V::default_};
constexpr std::array<V, 7> usingVariants{V::default_, V::tap,  V::scroll, V::type,
                                         V::zoom,     V::snap, V::record};

// The position of the match becomes the enum value, so E must count up from 0 without gaps:
// "twins" is at index 3, which is OrbVariant::twins. The comparison is case-sensitive. E cannot be
// deduced, so callers name it.
template <typename E, std::size_t N>
std::optional<E> named(const std::array<std::string_view, N>& names, std::string_view raw) {
    auto found = std::find(names.begin(), names.end(), raw);
    if (found == names.end()) return std::nullopt;
    return static_cast<E>(found - names.begin());
}

}  // namespace

// The value indexes the table without a range check, so it must be a declared enumerator. The view
// points at a literal and never dangles.
std::string_view rawValue(OrbState state) {
    return stateNames[static_cast<int>(state)];
}
std::string_view rawValue(OrbVariant variant) {
    return variantNames[static_cast<int>(variant)];
}
std::string_view rawValue(OrbDirection direction) {
    return directionNames[static_cast<int>(direction)];
}
std::string_view rawValue(Look look) {
    return lookNames[static_cast<int>(look)];
}

std::optional<OrbState> orbStateNamed(std::string_view raw) {
    return named<OrbState>(stateNames, raw);
}
std::optional<OrbVariant> orbVariantNamed(std::string_view raw) {
    return named<OrbVariant>(variantNames, raw);
}
std::optional<OrbDirection> orbDirectionNamed(std::string_view raw) {
    return named<OrbDirection>(directionNames, raw);
}
std::optional<Look> lookNamed(std::string_view raw) {
    return named<Look>(lookNames, raw);
}

std::span<const OrbVariant> variantsOf(OrbState state) {
    switch (state) {
        case OrbState::idle:
            return idleVariants;
        case OrbState::working:
            return workingVariants;
        case OrbState::reasoning:
            return reasoningVariants;
        case OrbState::searching:
            return searchingVariants;
        case OrbState::background:
            return backgroundVariants;
        case OrbState::retrying:
            return retryingVariants;
        case OrbState::compacting:
            return compactingVariants;
        case OrbState::waiting:
            return waitingVariants;
        case OrbState::using_:
            return usingVariants;
    }
    // Reached only by a value outside the enumerators; it then allows just `default_`.
    return waitingVariants;
}

// For example, searching with lighthouse gives "searching-lighthouse", while searching with zoom
// stays "searching" because zoom is not in its list.
Look lookOf(OrbState state, OrbVariant variant) {
    std::string raw(rawValue(state));
    auto allowed = variantsOf(state);
    // `default_` is in the allowed lists too, so it needs its own test: otherwise names such as
    // "idle-default" would be built, which lookNames does not have.
    if (variant != OrbVariant::default_ &&
        std::find(allowed.begin(), allowed.end(), variant) != allowed.end()) {
        raw += '-';
        raw += rawValue(variant);
    }
    // Dereferenced without a check, so a variant added to a state's list also needs its combined
    // name in lookNames.
    return *lookNamed(raw);
}

double angleOf(OrbDirection direction) {
    // downLeft is 5, giving 5 * pi / 4, or 225 degrees. Multiplying by pi first makes the division
    // a floating-point one.
    return static_cast<int>(direction) * std::numbers::pi / 4;
}

}  // namespace island::orbs
