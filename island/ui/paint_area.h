#pragma once

// What of a drawing can still reach the pixels a painter changes: a redraw of a small damaged rectangle
// inside a large shape need neither trace the shape's curves nor stroke an outline far from it.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRect>

namespace island::ui {

// The device pixels `painter` can change: its device, cut to its clip.
QRect paintableArea(const QPainter& painter);

// The painter's device when it is an image with premultiplied alpha that can be read back and the painter lays
// what it draws plainly over it (at full opacity, composed source over): then content drawn straight onto it
// gives the pixels that content drawn onto a copy of them, put back in their place, gives.
QImage* plainImageDevice(QPainter& painter, double opacity);

// Whether every pixel of `deviceRect`, and `margin` path units around it, lies wholly inside `path` drawn with
// `transform`: then a fill of the path covers those pixels fully, and a stroke reaching no further than
// `margin` from the outline touches none of them.
bool coversWhole(const QPainterPath& path, const QTransform& transform, const QRect& deviceRect,
                 double margin = 0);

// How far a stroke of `path` with `pen` may reach from the path: half its width (a square cap's corner a little
// more), and as far as a mitre may run where the path turns a corner. Smooth outlines (rounded cards) have no
// corner and so no mitre, though their pen allows one.
double strokeReachAlong(const QPainterPath& path, const QPen& pen);

}  // namespace island::ui
