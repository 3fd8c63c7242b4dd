// Shapes redrawn in part: a damaged rectangle deep inside a filled, outlined shape is filled as a rectangle
// and meets no stroke, and the picture is the same as drawing everything afresh.
#include "island/ui/paint_area.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "island/testing/image_gap.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

TEST(PaintArea, ARectangleCoversWholeOnlyWithItsPixelsAndMarginInside) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 100, 60), 16, 16);
    const QTransform doubled = QTransform::fromScale(2, 2);
    struct Case {
        const char* what;
        QRect device;
        double margin;
        bool covered;
    };
    const Case cases[] = {
        {"the middle", QRect(80, 40, 40, 20), 0, true},
        {"the middle, a stroke's reach around it", QRect(80, 40, 40, 20), 11, true},
        {"near the top edge", QRect(80, 4, 40, 10), 0, true},
        {"near the top edge, within a stroke's reach", QRect(80, 4, 40, 10), 11, false},
        {"on the edge", QRect(80, 0, 40, 10), 0, false},
        {"in a rounded corner", QRect(2, 2, 10, 10), 0, false},
        {"outside", QRect(210, 40, 10, 10), 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(coversWhole(rounded, doubled, c.device, c.margin), c.covered) << c.what;
    EXPECT_FALSE(coversWhole(rounded, QTransform(0, 0, 0, 0, 0, 0), QRect(80, 40, 4, 4)))
        << "a transform that cannot be undone";
}

TEST(PaintArea, AStrokeReachesAsFarAsAMitreOnlyWhereItsPathTurnsACorner) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, 100, 60), 16, 16);
    QPainterPath square;
    square.addRect(QRectF(0, 0, 100, 60));
    QPainterPath bent;  // open, smooth but for one corner in the middle
    bent.moveTo(0, 0);
    bent.quadTo(20, 0, 20, 20);
    bent.lineTo(20, 40);
    bent.lineTo(60, 40);
    QPainterPath hook;  // open, smooth throughout, ending where it began
    hook.moveTo(0, 0);
    hook.cubicTo(40, 0, 40, 40, 0, 40);
    hook.cubicTo(-40, 40, -40, 0, 0, 0);
    QPainterPath pinched;  // ends where it began, turning there
    pinched.moveTo(0, 0);
    pinched.lineTo(50, 0);
    pinched.quadTo(50, 30, 0, 0);
    QPen mitred(Qt::white, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    mitred.setMiterLimit(10);
    QPen limited = mitred;
    limited.setMiterLimit(3);
    const QPen roundJoins(Qt::white, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    const QPen squareCaps(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
    struct Case {
        const char* what;
        const QPainterPath& path;
        const QPen& pen;
        double reach;
    };
    const Case cases[] = {
        {"a rounded rectangle", rounded, mitred, 2},
        {"a rectangle's corners", square, mitred, 21},
        {"a rectangle's corners, a lower limit", square, limited, 7},
        {"a rectangle's corners, round joins", square, roundJoins, 2},
        {"an open path with a corner", bent, mitred, 21},
        {"a smooth path back to its start", hook, mitred, 2},
        {"a path back to its start at an angle", pinched, mitred, 21},
        {"square caps", rounded, squareCaps, std::sqrt(2.0) + 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(strokeReachAlong(c.path, c.pen), c.reach, 1e-9) << c.what;
}

TEST(PaintArea, APainterChangesItsDeviceCutToItsClip) {
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_EQ(paintableArea(painter), image.rect());
    painter.scale(2, 2);
    painter.setClipRect(QRectF(10.25, 5, 20, 200));
    EXPECT_EQ(paintableArea(painter), QRect(20, 10, 41, 90));
}

// A dark card with a faint outline, as the island's, and a broad translucent border, holding rows that each
// light up from state: one deep inside, one under the border along the top, one under it at the side, one
// over the bottom corners.
struct OutlinedCard {
    Tree tree;
    std::vector<std::function<void()>> toggles = std::vector<std::function<void()>>(4);
    QImage shown;
    double scale;

    View row(int i, EdgeInsets insets) {
        return Component([this, i, insets](Context& context) {
            State<bool> on = context.state(false);
            toggles[size_t(i)] = [on] { on.set(!*on); };
            return Text(QString("row %1").arg(i))
                .padding(4)
                .frame({.maxWidth = infinity})
                .background(View((*on ? Color::white() : Color::clear()).opacity(0.5)))
                .padding(insets);
        });
    }
    explicit OutlinedCard(double scale) : scale(scale) {
        const StrokeStyle stroke{.width = 0.5, .cap = Cap::butt, .join = Join::miter, .miterLimit = 10};
        View card = VStack({.spacing = 0}, {row(0, {2, 2, 24, 2}), row(1, {24, 24, 24, 24}),
                                            row(2, {8, 2, 8, 120}), row(3, {.top = 24})})
                        .background(ZStack(
                            {RoundedRectangle(20, Corners::continuous).fill(Color::black()),
                             RoundedRectangle(20, Corners::continuous)
                                 .inset(0.25)
                                 .stroke(Color::white(1, 0.12), stroke),
                             RoundedRectangle(20, Corners::continuous).stroke(Color::white(1, 0.3), 6)}));
        tree.update(card.padding(10).frame({.maxHeight = infinity, .alignment = Alignment::top}), {220, 280});
        shown = tree.render(scale);
    }
};

// A translucent stroke redrawn cut by a damage across it may round a level apart from the whole stroke, as
// before these shortcuts; a fill or stroke wrongly left out or put in is tens of levels off.
TEST(PaintArea, ARowRedrawnInsideAnOutlinedShapeMatchesAFullDrawing) {
    for (double scale : {1.0, 1.5, 2.0}) {
        OutlinedCard card(scale);
        OutlinedCard reference(scale);
        for (int row : {1, 2, 0, 3, 1, 2, 0, 3}) {
            card.toggles[size_t(row)]();
            reference.toggles[size_t(row)]();
            card.tree.refresh();
            EXPECT_FALSE(card.tree.paintDamage(card.shown, scale).isEmpty()) << "row " << row;
            reference.tree.refresh();
            EXPECT_LE(largestChannelGap(card.shown, reference.tree.render(scale)), 1)
                << "row " << row << " at scale " << scale;
            // The top row reaches over the card's rounded corner, which stays clear.
            EXPECT_EQ(qAlpha(card.shown.pixel((QPointF(10.5, 10.5) * scale).toPoint())), 0)
                << "row " << row << " at scale " << scale;
        }
    }
}

}  // namespace
}  // namespace island::ui
