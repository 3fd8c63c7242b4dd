#pragma once

// The drawings behind the named symbols, each on a square design grid of `kSymbolGrid` units with the
// origin at the top left. Lines are given as centre lines; their width comes from the weight at which a
// symbol is drawn, so one sketch serves every weight.

#include <QPainterPath>
#include <span>
#include <string_view>

namespace island::ui {

inline constexpr qreal kSymbolGrid = 24;

struct SymbolSketch {
    QPainterPath lines{};       // stroked, round caps and joins
    QPainterPath solids{};      // filled
    QPainterPath markLines{};   // the mark cut out of the rest, stroked like `lines`
    QPainterPath markSolids{};  // the mark cut out of the rest, filled
};

struct NamedSketch {
    std::string_view name;
    SymbolSketch (*sketch)();
};

// Sorted by name.
std::span<const NamedSketch> symbolSketches();

}  // namespace island::ui
