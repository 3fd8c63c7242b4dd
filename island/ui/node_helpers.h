#pragma once

// Small helpers shared by the node implementations.

#include <algorithm>
#include <memory>
#include <optional>

#include "island/ui/node.h"

namespace island::ui {

// What flexible leaves answer when asked for their ideal size.
inline constexpr double defaultSize = 10;

inline QSizeF clampSize(QSizeF size) {
    return {std::max(0.0, size.width()), std::max(0.0, size.height())};
}

// A proposed length less `by`, never below zero; an absent length stays absent.
inline std::optional<double> reduce(std::optional<double> value, double by) {
    if (!value) return value;
    return std::max(0.0, *value - by);
}

// A new node of type T around one view.
template <class T>
std::shared_ptr<T> wrap(const View& content) {
    auto node = std::make_shared<T>();
    node->content = {content};
    return node;
}

inline Element& only(Element& self) {
    return *self.children.front();
}

inline void drawChildren(Element& self, Renderer& renderer) {
    auto first = self.children.begin();
    auto end = self.children.end();
    if (renderer.dirty && self.coversInOrder) {
        // A long list: only the run of children that reaches into the damage.
        const QRectF dirty = renderer.dirty->translated(-renderer.lag);
        const bool vertical = *self.coversInOrder == Axis::vertical;
        const double from = vertical ? dirty.top() : dirty.left();
        const double to = vertical ? dirty.bottom() : dirty.right();
        first = std::partition_point(first, end, [&](const Element* child) {
            return (vertical ? child->covered.bottom() : child->covered.right()) <= from;
        });
        end = std::partition_point(first, end, [&](const Element* child) {
            return (vertical ? child->covered.top() : child->covered.left()) < to;
        });
    }
    for (auto it = first; it != end; ++it) {
        Element* child = *it;
        if (!child->placed) continue;
        if (renderer.dirty && !child->covered.translated(renderer.lag).intersects(*renderer.dirty)) continue;
        child->node->draw(*child, renderer);
    }
    // Removed views still playing their removal transition, over what stays.
    for (Element* leaving : self.leaving) {
        if (renderer.dirty && !leaving->covered.translated(renderer.lag).intersects(*renderer.dirty))
            continue;
        if (!leaving->hung) {
            leaving->node->draw(*leaving, renderer);
            continue;
        }
        QPainter& painter = renderer.painter;
        const QTransform saved = painter.transform();
        painter.setTransform(*leaving->hung * saved);
        leaving->node->draw(*leaving, renderer);
        painter.setTransform(saved);
    }
}

inline ColorScheme schemeOf(const Element& self) {
    return self.environment->colorScheme;
}

}  // namespace island::ui
