#include "island/ui/symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "island/ui/symbol_ink.h"
#include "island/ui/symbol_sketches.h"
#include "island/ui/ui_log.h"

namespace island::ui {
namespace {

// Text of a point size p sets its symbols in a square of p times this.
constexpr qreal kSideForPointSize = 1.25;

const NamedSketch* findSketch(std::string_view name) {
    const auto sketches = symbolSketches();
    const auto found = std::ranges::lower_bound(sketches, name, {}, &NamedSketch::name);
    return found != sketches.end() && found->name == name ? &*found : nullptr;
}

// Inking takes path operations, so each symbol is inked once per weight and kept; the weights text uses
// were inked when the program was built. Symbols are drawn on the main thread in practice; the lock keeps
// a drawing into an image elsewhere safe too.
const InkedSymbol* inkedSymbol(std::string_view name, QFont::Weight weight) {
    static std::mutex mutex;
    static std::map<std::pair<std::string_view, int>, InkedSymbol> inked;
    static std::set<std::string, std::less<>> reported;

    const NamedSketch* sketch = findSketch(name);
    const std::lock_guard lock(mutex);
    if (!sketch) {
        if (reported.emplace(name).second) {
            qCWarning(uiLog, "Unknown symbol \"%.*s\" is left blank", static_cast<int>(name.size()),
                      name.data());
        }
        return nullptr;
    }
    const std::pair key{sketch->name, static_cast<int>(weight)};
    auto found = inked.find(key);
    if (found != inked.end()) return &found->second;
    for (const BuiltInk& built : inkedAtBuild()) {
        if (built.name == sketch->name && built.weight == key.second)
            return &inked.emplace(key, InkedSymbol{pathOf(built.body), pathOf(built.mark)}).first->second;
    }
    return &inked.emplace(key, inkSketch(sketch->sketch(), weight)).first->second;
}

}  // namespace

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const QColor& color) {
    drawSymbol(painter, name, rect, SymbolStyle{.color = color});
}

void drawSymbol(QPainter& painter, std::string_view name, const QRectF& rect, const SymbolStyle& style) {
    const InkedSymbol* symbol = inkedSymbol(name, style.weight);
    const qreal side = std::min(rect.width(), rect.height());
    if (!symbol || side <= 0) return;

    const bool twoColours = style.secondary.has_value() && !symbol->mark.isEmpty();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.scale(side / kSymbolGrid, side / kSymbolGrid);
    painter.translate(-kSymbolGrid / 2, -kSymbolGrid / 2);
    painter.fillPath(symbol->body, twoColours ? *style.secondary : style.color);
    if (twoColours) painter.fillPath(symbol->mark, style.color);
    painter.restore();
}

bool hasSymbol(std::string_view name) {
    return findSketch(name) != nullptr;
}

std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    for (const NamedSketch& sketch : symbolSketches()) names.push_back(sketch.name);
    return names;
}

QSizeF symbolSize(qreal pointSize) {
    const qreal side = pointSize * kSideForPointSize;
    return {side, side};
}

}  // namespace island::ui
