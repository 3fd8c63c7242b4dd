#pragma once

// Small helpers shared by the node implementations.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The run of `self`'s children that may draw into the renderer's damage: all of them, or in a long list whose
// covers run in order, only those that reach into it.
inline std::pair<std::vector<Element*>::const_iterator, std::vector<Element*>::const_iterator>
childrenInDamage(const Element& self, const Renderer& renderer) {
    auto first = self.children.begin();
    auto end = self.children.end();
    if (renderer.dirty && self.coversInOrder) {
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
    return {first, end};
}

// Whether `child` is drawn at all by a renderer with `renderer`'s damage.
inline bool drawnIn(const Element& child, const Renderer& renderer) {
    return child.placed &&
           (!renderer.dirty || child.covered.translated(renderer.lag).intersects(*renderer.dirty));
}

inline void drawChildren(Element& self, Renderer& renderer) {
    auto [first, end] = childrenInDamage(self, renderer);
    for (auto it = first; it != end; ++it) {
        Element* child = *it;
        if (!drawnIn(*child, renderer)) continue;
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

// Draws the children into `deviceArea` (device pixels) alone, under the painter's transform: a redraw that
// needs no layer because nothing it draws can reach past that area, or change what lies under it.
inline void drawChildrenWithin(Element& self, Renderer& renderer, const QRect& deviceArea) {
    QPainter& painter = renderer.painter;
    const QTransform transform = painter.transform();
    painter.save();
    painter.resetTransform();
    painter.setClipRect(deviceArea, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setTransform(transform);
    drawChildren(self, renderer);
    painter.restore();
}

inline ColorScheme schemeOf(const Element& self) {
    return self.environment->colorScheme;
}

}  // namespace island::ui
