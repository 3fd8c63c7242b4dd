#pragma once

// Inking a symbol: its sketch's lines stroked at a weight, united with its solids, its mark cut out, all
// as polygons. Path operations make it the costly part of a first drawing, so the weights text uses are
// inked when the program is built (`island-symbol-ink` writes `inkedAtBuild()`), and any other at its
// first use.

#include <QFont>
#include <QPainterPath>
#include <span>
#include <string_view>

#include "island/ui/symbol_sketches.h"

namespace island::ui {

// A symbol ready to fill: the body with its mark cut out, and the mark on its own for two-colour drawing.
struct InkedSymbol {
    QPainterPath body;
    QPainterPath mark;
};

InkedSymbol inkSketch(const SymbolSketch& sketch, QFont::Weight weight);

// The weights inked at build time.
inline constexpr QFont::Weight kInkedWeights[] = {QFont::Light, QFont::Normal, QFont::Medium, QFont::DemiBold,
                                                  QFont::Bold};

// A path inked at build time: its elements (all moves and lines) as x, y pairs, a move wherever
// `moves` says.
struct BuiltPath {
    std::span<const double> points;  // x0, y0, x1, y1, ...
    std::span<const int> moves;      // the indices of the points that start a subpath
    Qt::FillRule fillRule;
};
struct BuiltInk {
    std::string_view name;
    int weight;
    BuiltPath body;
    BuiltPath mark;
};
// Every symbol at every weight of `kInkedWeights`, as `inkSketch` inked them at build time.
std::span<const BuiltInk> inkedAtBuild();
// The path again.
QPainterPath pathOf(const BuiltPath& built);

}  // namespace island::ui
