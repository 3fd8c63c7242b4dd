#pragma once

// The island's named symbols: small line drawings looked up by name ("checkmark", "xmark.circle.fill"),
// drawn as vector paths so they stay sharp at every size and scale. Names ending in ".fill" are solid
// shapes with their inner mark cut out, so whatever lies beneath shows through the mark.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <string_view>
#include <vector>

class QPainter;

namespace island::ui {

// How a symbol is inked. `weight` follows the text it sits beside: heavier text, thicker lines.
// With `secondary` set the symbol is drawn in two colours: its inner mark in `color` and the shape
// around the mark in `secondary` (a white cross on a dark disc); symbols without a mark use `color` only.
struct SymbolStyle {
    QColor color{};
    QFont::Weight weight = QFont::Normal;
    std::optional<QColor> secondary{};
};

// Draws the symbol fitted and centred in `rect` (the symbol's square design box scaled to the smaller
// side). An unknown name draws nothing and is reported once.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color);
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const SymbolStyle& style);

bool hasSymbol(std::string_view name);

// Every name that can be drawn, in alphabetical order.
std::vector<std::string_view> symbolNames();

// The square a symbol takes up beside text of the given point size.
QSizeF symbolSize(qreal pointSize);

}  // namespace island::ui
