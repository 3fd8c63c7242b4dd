/*
 * Builds each symbol from fixed coordinates and lists the drawing functions in one table sorted by
 * name. A caller picks an entry and calls its function, which returns a new sketch; nothing is
 * kept between calls. Paths in `lines` and `markLines` are centre lines that get their thickness
 * later, from the weight, while those in `solids` and `markSolids` are filled as they stand. y
 * grows downwards, so a smaller y is higher up.
 */
#include "island/ui/symbol_sketches.h"

#include <QTransform>
#include <algorithm>
#include <array>
#include <initializer_list>

namespace island::ui {
namespace {

// Shared outlines, so that the symbols of one family line up with each other.
constexpr QPointF kCentre{12, 12};
constexpr qreal kDiscRadius = 10;
// Spans x 3 to 21 and y 4.5 to 19.5, centred on (12, 12). Symbols use it as a centre line, so half
// the stroke's width falls outside it.
const QRectF kFrame{3, 4.5, 18, 15};
constexpr qreal kFrameRadius = 3;

// Starts a subpath of its own, so several polylines can share a path without a line joining them.
// `points` must not be empty, as the first is read unchecked. The subpath stays open unless the
// caller closes it.
void addPolyline(QPainterPath& path, std::initializer_list<QPointF> points) {
    auto point = points.begin();
    path.moveTo(*point);
    for (++point; point != points.end(); ++point) path.lineTo(*point);
}

void addCircle(QPainterPath& path, QPointF centre, qreal radius) {
    path.addEllipse(centre, radius, radius);
}

// A solid disc with the mark cut out of it: the shape shared by the ".circle.fill" symbols.
SymbolSketch disc(QPainterPath markLines, QPainterPath markSolids = {}) {
    SymbolSketch sketch{.markLines = std::move(markLines), .markSolids = std::move(markSolids)};
    addCircle(sketch.solids, kCentre, kDiscRadius);
    return sketch;
}

SymbolSketch arrowDown() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{12, 4}, {12, 19.5}});
    addPolyline(sketch.lines, {{5.5, 13}, {12, 19.5}, {18.5, 13}});
    return sketch;
}

SymbolSketch arrowUpCircleFill() {
    QPainterPath mark;
    addPolyline(mark, {{12, 17}, {12, 7.5}});
    addPolyline(mark, {{7.5, 11.5}, {12, 7}, {16.5, 11.5}});
    return disc(mark);
}

SymbolSketch arrowUturnBackward() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{8.5, 4}, {4, 8.5}, {8.5, 13}});
    sketch.lines.moveTo(4, 8.5);
    sketch.lines.lineTo(14.5, 8.5);
    // The arc's circle has centre (14.5, 14) and radius 5.5. It starts at its top, where the line
    // before ended, so no extra joining line appears; the negative sweep runs clockwise through
    // (20, 14) to (14.5, 19.5).
    sketch.lines.arcTo(QRectF(9, 8.5, 11, 11), 90, -180);
    sketch.lines.lineTo(9, 19.5);
    return sketch;
}

// Four rounded corner brackets around a small camera with its lens cut out.
SymbolSketch cameraViewfinder() {
    SymbolSketch sketch;
    QPainterPath corner;
    corner.moveTo(3, 8);
    corner.lineTo(3, 5.5);
    corner.quadTo(3, 3, 5.5, 3);
    corner.lineTo(8, 3);
    for (int quarter = 0; quarter < 4; ++quarter) {
        // The call written last acts first on a point: the centre moves to the origin, the corner
        // turns, the centre moves back. At quarter 1, (3, 8) becomes (16, 3), in the top right
        // bracket.
        const QTransform turn = QTransform().translate(12, 12).rotate(90 * quarter).translate(-12, -12);
        sketch.lines.addPath(turn.map(corner));
    }
    sketch.solids.addRoundedRect(QRectF(6.5, 8.75, 11, 8), 1.75, 1.75);
    addPolyline(sketch.solids, {{9.25, 9}, {10.25, 7.25}, {13.75, 7.25}, {14.75, 9}});
    sketch.solids.closeSubpath();
    addCircle(sketch.markSolids, {12, 12.75}, 2.5);
    return sketch;
}

SymbolSketch checkmark() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}});
    return sketch;
}

SymbolSketch chevronRight() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{9, 4.5}, {16.5, 12}, {9, 19.5}});
    return sketch;
}

// A page with its top right corner folded over.
SymbolSketch doc() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{6, 3}, {13.5, 3}, {19, 8.5}, {19, 21}, {6, 21}});
    // Draws the left edge back up to (6, 3); without it that edge would be missing.
    sketch.lines.closeSubpath();
    addPolyline(sketch.lines, {{13.5, 3}, {13.5, 8.5}, {19, 8.5}});
    return sketch;
}

SymbolSketch exclamationmarkCircleFill() {
    QPainterPath stem;
    addPolyline(stem, {{12, 6.5}, {12, 12.75}});
    QPainterPath dot;
    // Spans y 15.35 to 18.15, so some disc shows between the dot and the stem, whose centre line
    // ends at 12.75.
    addCircle(dot, {12, 16.75}, 1.4);
    return disc(stem, dot);
}

SymbolSketch folderFill() {
    SymbolSketch sketch;
    QPainterPath& shape = sketch.solids;
    shape.moveTo(2.5, 7);
    shape.lineTo(2.5, 5.75);
    shape.quadTo(2.5, 4.25, 4, 4.25);
    shape.lineTo(8.5, 4.25);
    shape.quadTo(9.4, 4.25, 10, 4.9);
    shape.lineTo(11.25, 6.25);
    shape.lineTo(19.5, 6.25);
    shape.quadTo(21.5, 6.25, 21.5, 8.25);
    shape.lineTo(21.5, 17.75);
    shape.quadTo(21.5, 19.75, 19.5, 19.75);
    shape.lineTo(4.5, 19.75);
    shape.quadTo(2.5, 19.75, 2.5, 17.75);
    shape.closeSubpath();
    return sketch;
}

// A window with a title bar.
SymbolSketch macwindow() {
    SymbolSketch sketch;
    sketch.lines.addRoundedRect(kFrame, kFrameRadius, kFrameRadius);
    addPolyline(sketch.lines, {{kFrame.left(), 9.5}, {kFrame.right(), 9.5}});
    return sketch;
}

SymbolSketch magnifyingglass() {
    SymbolSketch sketch;
    addCircle(sketch.lines, {10, 10}, 6.5);
    addPolyline(sketch.lines, {{14.8, 14.8}, {20, 20}});
    return sketch;
}

SymbolSketch minus() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{4.5, 12}, {19.5, 12}});
    return sketch;
}

// A framed picture: two hills under a sun.
SymbolSketch photo() {
    SymbolSketch sketch;
    sketch.lines.addRoundedRect(kFrame, kFrameRadius, kFrameRadius);
    addPolyline(sketch.lines,
                {{kFrame.left(), 16.5}, {8, 11.5}, {12.5, 16}, {15.5, 13}, {kFrame.right(), 16.5}});
    addCircle(sketch.solids, {16.25, 8.75}, 1.75);
    return sketch;
}

SymbolSketch plus() {
    SymbolSketch sketch;
    addPolyline(sketch.lines, {{4.5, 12}, {19.5, 12}});
    addPolyline(sketch.lines, {{12, 4.5}, {12, 19.5}});
    return sketch;
}

// An I-beam whose ends curl outwards.
SymbolSketch textCursor() {
    SymbolSketch sketch;
    QPainterPath& beam = sketch.lines;
    for (const qreal side : {8.5, 15.5}) {
        beam.moveTo(side, 4);
        // The first control point is level with the start and the second straight above the end,
        // so the curve leaves sideways and meets the stem without a kink. The curve below mirrors
        // it about y 12.
        beam.cubicTo((side + 12) / 2, 4, 12, 4.75, 12, 6.5);
        beam.moveTo(side, 20);
        beam.cubicTo((side + 12) / 2, 20, 12, 19.25, 12, 17.5);
    }
    addPolyline(beam, {{12, 6.5}, {12, 17.5}});
    return sketch;
}

// Five level bars, loudest in the middle.
SymbolSketch waveform() {
    SymbolSketch sketch;
    constexpr std::array<qreal, 5> halfHeights{3, 6.5, 9, 5.5, 2.5};
    for (std::size_t bar = 0; bar < halfHeights.size(); ++bar) {
        // Bars stand at x 4, 8, 12, 16 and 20, each reaching equally far above and below y 12: bar
        // 1 runs from 5.5 to 18.5.
        const qreal x = 4 + 4 * static_cast<qreal>(bar);
        addPolyline(sketch.lines, {{x, 12 - halfHeights[bar]}, {x, 12 + halfHeights[bar]}});
    }
    return sketch;
}

QPainterPath cross(qreal halfSpan) {
    QPainterPath path;
    addPolyline(path, {{12 - halfSpan, 12 - halfSpan}, {12 + halfSpan, 12 + halfSpan}});
    addPolyline(path, {{12 + halfSpan, 12 - halfSpan}, {12 - halfSpan, 12 + halfSpan}});
    return path;
}

SymbolSketch xmark() {
    return SymbolSketch{.lines = cross(6)};
}

SymbolSketch xmarkCircleFill() {
    return disc(cross(3.75));
}

// The names are string literals, so views of them stay valid for the whole run.
constexpr std::array kSketches{
    NamedSketch{"arrow.down", arrowDown},
    NamedSketch{"arrow.up.circle.fill", arrowUpCircleFill},
    NamedSketch{"arrow.uturn.backward", arrowUturnBackward},
    NamedSketch{"camera.viewfinder", cameraViewfinder},
    NamedSketch{"checkmark", checkmark},
    NamedSketch{"chevron.right", chevronRight},
    NamedSketch{"doc", doc},
    NamedSketch{"exclamationmark.circle.fill", exclamationmarkCircleFill},
    NamedSketch{"folder.fill", folderFill},
    NamedSketch{"macwindow", macwindow},
    NamedSketch{"magnifyingglass", magnifyingglass},
    NamedSketch{"minus", minus},
    NamedSketch{"photo", photo},
    NamedSketch{"plus", plus},
    NamedSketch{"text.cursor", textCursor},
    NamedSketch{"waveform", waveform},
    NamedSketch{"xmark", xmark},
    NamedSketch{"xmark.circle.fill", xmarkCircleFill},
};
// A '.' sorts before letters and a prefix before the longer name, as "xmark" before
// "xmark.circle.fill". Equal names would pass this check, and a lookup would find the first.
static_assert(std::ranges::is_sorted(kSketches, {}, &NamedSketch::name), "looked up by binary search");

}  // namespace

std::span<const NamedSketch> symbolSketches() {
    return kSketches;
}

}  // namespace island::ui
