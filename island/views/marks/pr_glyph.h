#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QString>

#include "island/protocol/pull_request_types.h"
#include "island/ui/view.h"

namespace island {

// The pull-request icon of a session's branch, stroked in the tone of the pull request's state: purple once
// merged, red while its checks fail, secondary as a draft, green otherwise. Drawn on a 24-unit grid scaled
// to `size`, so its proportions and stroke width hold at any size.
ui::View PrGlyph(const PrMark& mark, double size);

// The parts of the glyph, for the view and its tests.
QPainterPath prGlyphPath(const PrMark& mark);  // in grid units
ui::Color prGlyphTone(const PrMark& mark);
QString prGlyphLabel(const PrMark& mark);

// A dashed yellow ring that turns once every three seconds while a pull request's checks run. The angle
// follows the wall clock, so every spinner on screen agrees; it stands still under reduce motion and while
// the island is off screen.
ui::View ChecksSpinner(double size);

// The ring's angle in degrees at `date`: a third of a turn a second, counted from 1 January 2001 (UTC).
double checksSpinnerAngle(WallTime date);

// The spinner's dashed ring for a frame of `size`, as the outline to fill.
QPainterPath checksSpinnerRing(QSizeF size);
// Draws the ring of a frame of `size` turned by `angle` degrees about its centre.
void drawChecksSpinnerRing(QPainter& painter, QSizeF size, QColor colour, double angle);

}  // namespace island
