#pragma once

// Qt 6.4's raster engine spreads a fill in a translucent colour over the global thread pool once it passes
// about 96 spans (an antialiased outline a few dozen pixels tall, a rectangle 97 rows tall), and waits for
// the pool; on these machines waking its threads costs the main thread several times the fill itself. A fill
// in an opaque colour is never spread. So a large translucent fill is drawn opaque into a buffer kept between
// frames and laid down at the colour's opacity, which gives its pixels within two levels of rounding.

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <functional>

namespace island::ui {

// Draws with `painter` what `paint` draws in a solid `color` (its fill or stroke, given the colour to draw
// with) over `reach` (painter coordinates, all it may touch). Where the colour, under the painter's
// opacity, is translucent and the drawing large enough for Qt to spread it, `paint` draws in the colour made
// opaque into a buffer over `reach` within the clip and the device, laid down at the colour's opacity;
// otherwise it draws straight with the painter.
void paintTranslucent(QPainter& painter, const QColor& color, const QRectF& reach,
                      const std::function<void(QPainter&, const QColor&)>& paint);

// How far past its outline's control points a stroke with `pen` may reach (its width, a square cap's corner,
// a mitre's point).
double strokeReach(const QPen& pen);

}  // namespace island::ui
