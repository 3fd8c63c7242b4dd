#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointF>
#include <QRectF>

namespace island::capture {

// Where a shot's flight ends: the largest rectangle of its shape within 96 by 72 points (small shots grow),
// centred on the target. A side under one point counts as one for the scale.
QRectF flightEnd(const QRectF& from, QPointF target);

// How long the flight takes.
inline constexpr int flightMilliseconds = 500;

// Flies the picture from `from` to `target` (global points) in a frameless window that takes no input, and
// returns when it has landed and gone. The window also fades to half; without a compositing manager a window
// cannot be half seen, so there it only shrinks.
QCoro::Task<> flyShot(QImage image, QRectF from, QPointF target);

}  // namespace island::capture
