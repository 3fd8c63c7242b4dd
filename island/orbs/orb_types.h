#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace island::orbs {

// What an agent is doing, as an orb shows it.
enum class OrbState {
    idle,
    working,
    reasoning,
    searching,
    background,
    retrying,
    compacting,
    waiting,
    using_
};

// A state's alternative motions.
enum class OrbVariant {
    default_,
    blink,
    gyro,
    twins,
    lighthouse,
    spiral,
    surge,
    squeeze,
    fuse,
    tap,
    scroll,
    type,
    zoom,
    snap,
    record
};

// Where some `using` looks point; the position in `allDirections` times 45 degrees is the angle.
enum class OrbDirection { right, upRight, up, upLeft, left, downLeft, down, downRight };

// The motion a state and a variant select.
enum class Look {
    idle,
    idleBlink,
    working,
    workingGyro,
    reasoning,
    reasoningTwins,
    searching,
    searchingLighthouse,
    background,
    backgroundSpiral,
    retrying,
    retryingSurge,
    compacting,
    compactingSqueeze,
    compactingFuse,
    waiting,
    using_,
    usingTap,
    usingScroll,
    usingType,
    usingZoom,
    usingSnap,
    usingRecord
};

inline constexpr std::array allStates{OrbState::idle,       OrbState::working,    OrbState::reasoning,
                                      OrbState::searching,  OrbState::background, OrbState::retrying,
                                      OrbState::compacting, OrbState::waiting,    OrbState::using_};
inline constexpr std::array allVariants{
    OrbVariant::default_, OrbVariant::blink, OrbVariant::gyro,    OrbVariant::twins, OrbVariant::lighthouse,
    OrbVariant::spiral,   OrbVariant::surge, OrbVariant::squeeze, OrbVariant::fuse,  OrbVariant::tap,
    OrbVariant::scroll,   OrbVariant::type,  OrbVariant::zoom,    OrbVariant::snap,  OrbVariant::record};
inline constexpr std::array allDirections{
    OrbDirection::right, OrbDirection::upRight,  OrbDirection::up,   OrbDirection::upLeft,
    OrbDirection::left,  OrbDirection::downLeft, OrbDirection::down, OrbDirection::downRight};
inline constexpr int lookCount = 23;

std::string_view rawValue(OrbState state);
std::string_view rawValue(OrbVariant variant);
std::string_view rawValue(OrbDirection direction);
std::string_view rawValue(Look look);

// Exact matches of the raw values; anything else is none.
std::optional<OrbState> orbStateNamed(std::string_view raw);
std::optional<OrbVariant> orbVariantNamed(std::string_view raw);
std::optional<OrbDirection> orbDirectionNamed(std::string_view raw);
std::optional<Look> lookNamed(std::string_view raw);

// The variants a state allows, always beginning with `default_`.
std::span<const OrbVariant> variantsOf(OrbState state);

// The look of a state and variant; a variant the state does not allow falls back to the plain state look.
Look lookOf(OrbState state, OrbVariant variant);

// The direction's angle in radians (0 is right, counter-clockwise).
double angleOf(OrbDirection direction);

// Everything an engine is built from. Doubles compare as numbers, so 0 and -0 are equal.
struct OrbConfig {
    Look look = Look::idle;
    double size = 16;    // width and height in points
    double density = 1;  // factor on the number of dots
    double dotSize = 1;  // factor on the dot radius
    double tilt = 20;    // degrees the sphere is tipped toward the viewer
    std::optional<OrbDirection> direction;

    bool operator==(const OrbConfig&) const = default;
};

}  // namespace island::orbs
