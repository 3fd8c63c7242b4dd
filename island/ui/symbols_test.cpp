/*
 * Draws symbols onto transparent images and reads the pixels back, checking shape, placement,
 * weight and colour. Most tests go through `render` to `drawSymbol`; one compares the paths inked
 * at build time with fresh ones, and one draws through a view. A symbol that fills a square canvas
 * puts a grid point at its coordinates times the scale, 2 on 48 pixels and 4 on 96, which is where
 * the probed pixels come from. Inked symbols and reported names are kept for the whole process, so
 * the tests share them.
 */
#include "island/ui/symbols.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "island/ui/symbol_ink.h"
#include "island/ui/symbol_sketches.h"
#include "island/ui/tree.h"
#include "island/ui/view.h"

namespace island::ui {
namespace {

// Every symbol the island's views name.
const std::vector<std::string> kIslandSymbols{
    "arrow.down",
    "arrow.up.circle.fill",
    "arrow.uturn.backward",
    "camera.viewfinder",
    "checkmark",
    "chevron.right",
    "doc",
    "exclamationmark.circle.fill",
    "folder.fill",
    "macwindow",
    "magnifyingglass",
    "minus",
    "photo",
    "plus",
    "text.cursor",
    "waveform",
    "xmark",
    "xmark.circle.fill",
};

QImage blankCanvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, which would count as ink.
    image.fill(Qt::transparent);
    return image;
}

QImage render(std::string_view name, QSize canvas, const QRectF& rect, const SymbolStyle& style) {
    QImage image = blankCanvas(canvas);
    QPainter painter(&image);
    drawSymbol(painter, name, rect, style);
    return image;
}

// The smallest rectangle holding every pixel with any ink; empty when nothing was drawn.
QRect inkBounds(const QImage& image) {
    // Starts null, and uniting with a null rectangle gives the other one, so the first pixel needs
    // no special case. Pixels (3, 5) and (7, 6) give a rectangle 5 wide and 2 high.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// Total coverage in whole pixels, so that a thicker line counts for more.
double inkedArea(const QImage& image) {
    double area = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Two half-covered pixels count as one. A translucent colour lowers the sum too, so only
        // drawings in the same colour compare.
        for (int x = 0; x < image.width(); ++x) area += image.pixelColor(x, y).alphaF();
    }
    return area;
}

class IslandSymbolTest : public testing::TestWithParam<std::string> {};

TEST_P(IslandSymbolTest, DrawsVisiblyAndOnlyInsideItsRect) {
    // Leaves 8 clear pixels on every side of the rect, where spilt ink would show up.
    const QRect rect(8, 8, 48, 48);
    const QImage image = render(GetParam(), {64, 64}, rect, {.color = Qt::black});

    const QRect bounds = inkBounds(image);
    ASSERT_FALSE(bounds.isEmpty());
    EXPECT_TRUE(rect.contains(bounds)) << "ink spills out to " << bounds.x() << "," << bounds.y() << " "
                                       << bounds.width() << "x" << bounds.height();
    // Spread over the rect rather than a speck in it.
    EXPECT_GT(std::max(bounds.width(), bounds.height()), rect.width() / 2);
    // At least 115.2 pixels of coverage out of 2304, which a hairline as long as the rect would
    // not reach.
    EXPECT_GT(inkedArea(image), 0.05 * rect.width() * rect.height());
}

// Test names may hold only letters, digits and underscores, so the dots are replaced.
INSTANTIATE_TEST_SUITE_P(Symbols, IslandSymbolTest, testing::ValuesIn(kIslandSymbols), [](const auto& info) {
    std::string name = info.param;
    std::ranges::replace(name, '.', '_');
    return name;
});

// The match is in order, so this also checks that `symbolNames` is sorted. A symbol added to the
// catalogue has to be added to `kIslandSymbols` as well.
TEST(SymbolsTest, CatalogueNamesExactlyTheDrawableSymbols) {
    std::vector<std::string> expected = kIslandSymbols;
    std::ranges::sort(expected);
    const std::vector<std::string_view> names = symbolNames();
    EXPECT_THAT(std::vector<std::string>(names.begin(), names.end()), testing::ElementsAreArray(expected));
    for (const std::string_view name : names) EXPECT_TRUE(hasSymbol(name)) << name;
    // The lookup for this name lands on the next entry, "chevron.right", and must reject it
    // because the names differ.
    EXPECT_FALSE(hasSymbol("checkmark.circle"));
    EXPECT_FALSE(hasSymbol(""));
}

// Qt takes the message handler as a plain function, which can't capture a local list, so the list
// is reached through this pointer.
QStringList* capturedWarnings = nullptr;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && capturedWarnings) capturedWarnings->append(message);
}

// Each name warns on its first draw only, so four draws give two warnings. Reported names are
// remembered for the whole process, so no earlier test may draw these two.
TEST(SymbolsTest, UnknownNameDrawsNothingAndIsReportedOncePerName) {
    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    std::vector<QImage> images;
    for (const char* name : {"no.such.symbol", "no.such.symbol", "gearshape", "no.such.symbol"}) {
        images.push_back(render(name, {32, 32}, QRectF(0, 0, 32, 32), {.color = Qt::black}));
    }
    // The handler is put back before any assertion, since a failing ASSERT returns at once and
    // would leave it installed with a pointer to a dead list.
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;

    for (const QImage& image : images) EXPECT_TRUE(inkBounds(image).isEmpty());
    ASSERT_EQ(warnings.size(), 2) << warnings.join("\n").toStdString();
    EXPECT_TRUE(warnings[0].contains("no.such.symbol"));
    EXPECT_TRUE(warnings[1].contains("gearshape"));
}

// Points on the design grid (24 units square) that must be inked or left clear: they pin each symbol's
// orientation and which parts are lines, solids or cut-out marks.
struct GridPoint {
    std::string name;
    QPointF point;
    bool inked;
};

// GoogleTest finds this by the argument's type and uses it to describe the parameter when a test
// fails.
void PrintTo(const GridPoint& probe, std::ostream* out) {
    *out << probe.name << " at (" << probe.point.x() << ", " << probe.point.y() << ")"
         << (probe.inked ? " inked" : " clear");
}

class SymbolShapeTest : public testing::TestWithParam<GridPoint> {};

TEST_P(SymbolShapeTest, InksOrClearsThePoint) {
    constexpr int kScale = 4;
    const GridPoint& probe = GetParam();
    const QImage image = render(probe.name, {24 * kScale, 24 * kScale},
                                QRectF(0, 0, 24 * kScale, 24 * kScale), {.color = Qt::black});
    // (9.5, 17.25) reads pixel (38, 69). The value must be exactly 255 or 0, so a probe has to
    // keep clear of the outline, where antialiasing gives something in between.
    const int alpha = image.pixelColor((probe.point * kScale).toPoint()).alpha();
    if (probe.inked) {
        EXPECT_EQ(alpha, 255);
    } else {
        EXPECT_EQ(alpha, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, SymbolShapeTest,
    testing::Values(
        // The tick: its corner low and to the left, its long arm rising to the top right.
        GridPoint{"checkmark", {9.5, 17.25}, true}, GridPoint{"checkmark", {19.25, 6.75}, true},
        GridPoint{"checkmark", {5, 19}, false}, GridPoint{"checkmark", {16, 16}, false},
        GridPoint{"chevron.right", {16.25, 12}, true}, GridPoint{"chevron.right", {9, 12}, false},
        GridPoint{"arrow.down", {12, 19.25}, true}, GridPoint{"arrow.down", {12, 22}, false},
        GridPoint{"arrow.down", {6, 6}, false}, GridPoint{"minus", {12, 12}, true},
        GridPoint{"minus", {12, 8}, false}, GridPoint{"plus", {12, 8}, true},
        // Outlines stay hollow, solids are solid.
        GridPoint{"doc", {12, 14}, false}, GridPoint{"doc", {6, 14}, true},
        GridPoint{"magnifyingglass", {10, 10}, false}, GridPoint{"magnifyingglass", {10, 3.5}, true},
        GridPoint{"magnifyingglass", {19, 19}, true}, GridPoint{"folder.fill", {12, 13}, true},
        // Filled discs with their mark cut out.
        GridPoint{"xmark.circle.fill", {12, 12}, false}, GridPoint{"xmark.circle.fill", {12, 4}, true},
        GridPoint{"xmark.circle.fill", {5, 12}, true}, GridPoint{"arrow.up.circle.fill", {12, 12}, false},
        GridPoint{"arrow.up.circle.fill", {12, 20}, true},
        GridPoint{"exclamationmark.circle.fill", {12, 9}, false},
        GridPoint{"exclamationmark.circle.fill", {12, 16.75}, false},
        GridPoint{"exclamationmark.circle.fill", {12, 14.6}, true},
        GridPoint{"camera.viewfinder", {12, 12.75}, false}, GridPoint{"camera.viewfinder", {8, 15}, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::ranges::replace(name, '.', '_');
        // Several points share a symbol, so the index keeps the names unique, as in `checkmark_0`
        // and `checkmark_1`.
        return name + "_" + std::to_string(info.index);
    });

double inkedAreaAtWeight(std::string_view name, QFont::Weight weight) {
    return inkedArea(render(name, {48, 48}, QRectF(0, 0, 48, 48), {.color = Qt::black, .weight = weight}));
}

TEST(SymbolsTest, EverySymbolInkedAtBuildIsWhatInkingGivesNow) {
    // Every symbol at every weight text uses, each exactly as inking it now gives.
    const auto built = inkedAtBuild();
    // 18 symbols at 5 weights make 90 entries. A mismatch stops the test here, before the loop can
    // read past the end.
    ASSERT_EQ(built.size(), symbolSketches().size() * std::size(kInkedWeights));
    std::size_t entry = 0;
    for (const NamedSketch& named : symbolSketches()) {
        for (QFont::Weight weight : kInkedWeights) {
            // Entries run symbol by symbol, and by weight within each: "checkmark", symbol 4, at
            // Medium, weight 2, is entry 22.
            const BuiltInk& ink = built[entry++];
            ASSERT_EQ(ink.name, named.name);
            ASSERT_EQ(ink.weight, int(weight));
            // Inked directly, because drawing at these weights would use the build-time paths
            // themselves and show no difference.
            const InkedSymbol now = inkSketch(named.sketch(), weight);
            EXPECT_EQ(pathOf(ink.body), now.body) << named.name << " at " << int(weight);
            EXPECT_EQ(pathOf(ink.mark), now.mark) << named.name << " at " << int(weight);
            EXPECT_EQ(pathOf(ink.body).fillRule(), now.body.fillRule()) << named.name;
        }
    }
}

TEST(SymbolsTest, HeavierWeightsDrawThickerLines) {
    for (const std::string_view name : {"checkmark", "doc", "waveform"}) {
        EXPECT_LT(inkedAreaAtWeight(name, QFont::Light), inkedAreaAtWeight(name, QFont::Normal)) << name;
        EXPECT_LT(inkedAreaAtWeight(name, QFont::Normal), inkedAreaAtWeight(name, QFont::Bold)) << name;
    }
    // A heavier mark cuts more out of its disc.
    EXPECT_GT(inkedAreaAtWeight("xmark.circle.fill", QFont::Normal),
              inkedAreaAtWeight("xmark.circle.fill", QFont::Bold));
}

TEST(SymbolsTest, FitsTheSquareCentredInAWideRect) {
    const QImage image = render("plus", {200, 50}, QRectF(0, 0, 200, 50), {.color = Qt::black});
    const QRect bounds = inkBounds(image);
    // The side is the smaller one, 50, and the rect's centre is (100, 25), so the square runs from
    // x 75 to 125.
    EXPECT_TRUE(QRect(75, 0, 50, 50).contains(bounds));
    EXPECT_NEAR(QRectF(bounds).center().x(), 100, 1);
    EXPECT_NEAR(QRectF(bounds).center().y(), 25, 1);
}

// The bars must be filled as one shape. Painted one after the other, they would build up to an
// alpha of about 192 at the crossing instead of 128.
TEST(SymbolsTest, TranslucentColourCoversCrossingLinesOnce) {
    const QColor halfRed(255, 0, 0, 128);
    const QImage image = render("plus", {48, 48}, QRectF(0, 0, 48, 48), {.color = halfRed});
    EXPECT_EQ(image.pixelColor(24, 24), halfRed);  // where the two bars cross
    EXPECT_EQ(image.pixelColor(24, 12), halfRed);
}

TEST(SymbolsTest, SecondaryColourPaintsAroundTheMark) {
    const SymbolStyle palette{.color = Qt::white, .secondary = QColor(Qt::black)};
    const QImage twoColours = render("xmark.circle.fill", {48, 48}, QRectF(0, 0, 48, 48), palette);
    EXPECT_EQ(twoColours.pixelColor(24, 24), QColor(Qt::white));
    // Grid point (12, 4), on the disc above the cross, whose ends start at y 8.25.
    EXPECT_EQ(twoColours.pixelColor(24, 8), QColor(Qt::black));
    EXPECT_EQ(twoColours.pixelColor(1, 1).alpha(), 0);

    // Without a mark there is nothing for the secondary colour to surround.
    const QImage plain = render("folder.fill", {48, 48}, QRectF(0, 0, 48, 48), palette);
    EXPECT_EQ(plain.pixelColor(24, 26), QColor(Qt::white));
}

// `drawSymbol` changes the transform and turns antialiasing on, so both have to be undone. The
// hint is off on a new painter.
TEST(SymbolsTest, LeavesThePainterAsItFoundIt) {
    QImage image = blankCanvas({32, 32});
    QPainter painter(&image);
    painter.translate(3, 4);
    painter.setBrush(Qt::green);
    drawSymbol(painter, "checkmark", QRectF(0, 0, 20, 20), Qt::black);
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(3, 4));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST(SymbolsTest, PaletteImageDrawsTheMarkAndItsSurroundInTheirOwnColours) {
    const View tile = Image::systemName("xmark.circle.fill")
                          .palette(Color::white(), Color::black().opacity(0.7))
                          .resizable()
                          .frame(48, 48);
    const QImage image = render(tile, {48, 48}, 1);
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::white));
    const QColor disc = image.pixelColor(24, 8);
    // `rgb()` leaves out the alpha, which is checked on its own with room for rounding to 8 bits.
    EXPECT_EQ(disc.rgb(), QColor(Qt::black).rgb());
    EXPECT_NEAR(disc.alphaF(), 0.7, 0.01);

    // Without a palette the mark is cut out and the disc takes the foreground colour.
    const QImage plain = render(
        Image::systemName("xmark.circle.fill").resizable().frame(48, 48).foregroundStyle(Color::white()),
        {48, 48}, 1);
    // Fully clear, so whatever lies beneath the view shows through the mark.
    EXPECT_EQ(plain.pixelColor(24, 24).alpha(), 0);
    EXPECT_EQ(plain.pixelColor(24, 8), QColor(Qt::white));
}

}  // namespace
}  // namespace island::ui
