/*
 * Renders card pieces offscreen and judges them by sampled pixels or by the texts, symbols and
 * shapes found in the laid-out tree. The image tests draw at scale 1, so one pixel is one point
 * and the sampled coordinates can be worked out from the layout. Two helpers place the fill or the
 * whole face on a white canvas of known size, and two predicates classify the pixels. The other
 * tests go through an inspection, which also lets them check that a component's state survives a
 * change around it.
 */
#include "island/views/card/card_face.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/tree.h"
#include "island/views/card/recording_bar.h"

namespace island::views {
namespace {

// The card's fill, 520 x 100, centred at the top of a 568 x 130 white canvas, drawn at scale 1.
QImage drawFill(bool atNotch, bool denied, bool faded) {
    // The 568 point canvas leaves 24 points on each side of the 520 point card, enough for the 12
    // point ears. The spacer takes the remaining 30 points of height, which holds the card against
    // the top edge instead of the middle.
    ui::Tree tree;
    tree.update(ui::ZStack({ui::Color::white(),
                            ui::VStack({CardFill(atNotch, denied, faded).frame(520, 100), ui::Spacer()})}),
                {568, 130});
    return tree.render(1);
}

// Each channel may be off by up to 9, so slight blending still counts as black, while a
// half-covered edge pixel near 127 is neither black nor white.
bool black(QRgb pixel) {
    return qRed(pixel) < 10 && qGreen(pixel) < 10 && qBlue(pixel) < 10;
}
bool white(QRgb pixel) {
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

TEST(CardFill, AtTheNotchEarsFlareTwelvePointsPastTheCardIntoTheTopEdge) {
    const QImage image = drawFill(true, false, false);
    EXPECT_TRUE(black(image.pixel(284, 50)));
    // The card spans x 24..544; the ears reach 12..24 at the very top, and only there.
    EXPECT_TRUE(black(image.pixel(18, 0)));
    // The point is 6 points left of the card's edge at x 24, in the same column as the ear pixel
    // above, so it shows that the ear has ended by y 40.
    EXPECT_TRUE(white(image.pixel(18, 40)));
    EXPECT_TRUE(black(image.pixel(26, 40)));
    // The card ends at x 544, so 549 lies 5 points into the right ear.
    EXPECT_TRUE(black(image.pixel(549, 0)));
    EXPECT_TRUE(white(image.pixel(550, 40)));
    // Rounded bottom corners, and nothing below the card.
    EXPECT_TRUE(white(image.pixel(25, 99)));
    EXPECT_TRUE(white(image.pixel(284, 110)));
    // In the card's own coordinates the ears start at -12, and the width is 520 + 2 * 12 = 544.
    EXPECT_EQ(cardOutline(true, {520, 100}).boundingRect(), QRectF(-12, 0, 544, 100));
}

TEST(CardFill, AtTheBottomARoundedRectangleRedWhenDeniedNothingWhenFaded) {
    const QImage bottom = drawFill(false, false, false);
    // This is the pixel where the notch shape has its left ear; here it must stay white.
    EXPECT_TRUE(white(bottom.pixel(18, 0)));
    // The point lies inside the card's box, 1 point from its top left corner, so white shows that
    // the corner is rounded.
    EXPECT_TRUE(white(bottom.pixel(25, 1)));
    EXPECT_TRUE(black(bottom.pixel(284, 50)));
    EXPECT_EQ(cardOutline(false, {520, 100}).boundingRect(), QRectF(0, 0, 520, 100));

    const QColor denied = drawFill(true, true, false).pixelColor(284, 50);
    EXPECT_GT(denied.red(), 200);
    EXPECT_LT(denied.green(), 90);

    const QImage faded = drawFill(true, false, true);
    // The points cover the centre, an ear, the left edge and the bottom edge, so a leftover
    // outline would show as well as a leftover fill.
    for (const QPoint point : {QPoint(284, 50), QPoint(18, 0), QPoint(24, 50), QPoint(284, 99)}) {
        EXPECT_TRUE(white(faded.pixel(point))) << point.x() << "," << point.y();
    }
}

// A red square the content pushes 100 points left of the card, which starts at x 150.
QImage drawFace(bool recordingExpanded) {
    // With 150 points of padding around a 300 x 64 card, the canvas is 600 x 364 and the card
    // covers x 150 to 450 and y 150 to 214.
    ui::Tree tree;
    CardFaceModel model{.content = ui::View(ui::Color::red()).frame(40, 40).offset(-100, 0),
                        .atNotch = false,
                        .notchHeight = 0,
                        .recordingExpanded = recordingExpanded,
                        .denied = false,
                        .dropping = false,
                        .viewer = std::nullopt,
                        .hovered = {}};
    tree.update(ui::ZStack({ui::Color::white(), CardFace(std::move(model)).frame(300, 64).padding(150)}),
                {600, 364});
    return tree.render(1);
}

TEST(CardFace, ClipsToTheCardUnlessAnExpandedRecordingSpillsOverAndThenDropsItsShadow) {
    const QImage resting = drawFace(false);
    const QImage recording = drawFace(true);
    // The sample is 70 points left of the card and halfway down it (150 + 32), where only the
    // shifted square can put red.
    EXPECT_TRUE(white(resting.pixel(80, 182))) << "clipped to the card";
    EXPECT_TRUE(qRed(recording.pixel(80, 182)) > 250 && qGreen(recording.pixel(80, 182)) < 100)
        << "spilled over";
    // The shadow lies 4 points down: under the card's bottom edge the white goes grey, unless recording.
    EXPECT_LT(qRed(resting.pixel(300, 218)), 240);
    EXPECT_TRUE(white(recording.pixel(300, 218)));
}

TEST(CardFace, KeepsItsContentsStateWhileTheViewerOpensAndADragComesOver) {
    // The component hands its state out through this variable when it runs, so the test can change
    // the count from outside. It is empty until the first update.
    std::optional<ui::State<int>> counter;
    const ui::View content = ui::Component([&](ui::Context& context) {
        counter = context.state(0);
        return ui::Text(QString("count %1").arg(**counter));
    });
    auto face = [&](bool viewing, bool dropping) {
        std::optional<ui::View> viewer;
        if (viewing) viewer = ui::Text("viewer");
        return CardFace({.content = content,
                         .atNotch = true,
                         .notchHeight = 0,
                         .recordingExpanded = false,
                         .denied = false,
                         .dropping = dropping,
                         .viewer = std::move(viewer),
                         .hovered = {}});
    };
    ui::Tree tree;
    tree.update(face(false, false), {520, 80});
    counter->set(3);
    tree.refresh();
    // The count was set to 3 beforehand. If the viewer or the highlight moved the content to
    // another place in the tree, its state would start over and the text would read "count 0".
    tree.update(face(true, true), {520, 80});
    ui::Inspection inspection(tree);
    EXPECT_TRUE(inspection.findText("count 3"));
    EXPECT_TRUE(inspection.findText("viewer"));
    bool highlight = false;
    // The highlight has no text to search for, so it is recognised by its colour, resolved for the
    // dark scheme.
    for (const auto& shape : inspection.findAll(ui::NodeKind::shape)) {
        highlight |= shape.color() == ui::Color::white(1, 0.1).resolve(ui::ColorScheme::dark);
    }
    EXPECT_TRUE(highlight) << "the drop highlight";
}

TEST(SentLabel, ChecksOrCrossesOutTheFlashedText) {
    ui::Inspection sent(SentLabel("Sent", false), {200, 30});
    EXPECT_TRUE(sent.findText("Sent"));
    EXPECT_TRUE(sent.findSymbol("checkmark"));
    ui::Inspection denied(SentLabel("Denied", true), {200, 30});
    EXPECT_TRUE(denied.findSymbol("xmark"));
    EXPECT_FALSE(denied.findSymbol("checkmark"));
}

TEST(RecordingBar, ShowsTheHintAndTheCaptureOnlyWhenAskedAndTheTimerInThePillOnHover) {
    struct Case {
        bool drawHint, showCapture;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.drawHint << c.showCapture);
        ui::Inspection bar(
            ui::HStack({RecordingBar(ui::Text("orb"), std::nullopt,
                                     RecordingTools(c.drawHint, c.showCapture, ui::Text("camera")))}),
            {400, 40});
        EXPECT_TRUE(bar.findText("orb"));
        EXPECT_EQ(bar.findText("Hold Shift to draw").has_value(), c.drawHint);
        EXPECT_EQ(bar.findText("camera").has_value(), c.showCapture);
        if (c.drawHint && c.showCapture) {
            // With both tools present, the hint must stand to the left of the camera.
            EXPECT_LT(bar.findText("Hold Shift to draw")->frame().left(),
                      bar.findText("camera")->frame().left());
        }
    }
    // Both pills get the same start and the same tools and differ in the hover flag alone.
    // Counting text nodes keeps the test independent of what the timer reads at the moment.
    const WallTime start(std::chrono::seconds(1'000'000));
    const size_t withTimer =
        ui::Inspection(
            ui::HStack({RecordingPill(true, start, RecordingTools(false, false, ui::Text("camera")))}),
            {400, 40})
            .findAll(ui::NodeKind::text)
            .size();
    const size_t without =
        ui::Inspection(
            ui::HStack({RecordingPill(false, start, RecordingTools(false, false, ui::Text("camera")))}),
            {400, 40})
            .findAll(ui::NodeKind::text)
            .size();
    EXPECT_GT(withTimer, without);
}

}  // namespace
}  // namespace island::views
