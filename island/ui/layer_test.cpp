// Layers behind clips and shadows: a redraw of the damage alone gives the same picture as drawing everything
// afresh, whether it skips the clip's mask, reuses the kept shadow or blurs it again, and layer buffers are
// lent again rather than allocated every frame.
#include "island/ui/layer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "island/ui/inspect.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr double scale = 2;

// A card with rounded corners and a shadow, as the island's, with rows that each light up from state, and a
// translucent strip under the card where its shadow falls. The first row sits in the card's top corners;
// the last row turns clear, which changes the outline the shadow is cast from.
struct ShadowedCard {
    static constexpr int strip = 5;
    Tree tree;
    std::vector<std::function<void()>> toggles = std::vector<std::function<void()>>(6);
    QImage shown;

    View toggled(int i, std::function<View(bool)> make) {
        return Component([this, i, make](Context& context) {
            State<bool> on = context.state(false);
            toggles[size_t(i)] = [on] { on.set(!*on); };
            return make(*on);
        });
    }
    ShadowedCard() {
        std::vector<View> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back(toggled(i, [i](bool on) {
                // Translucent, so that the shadow under the card shows through.
                Color fill = !on      ? Color::black().opacity(0.8)
                             : i == 4 ? Color::clear()
                                      : Color::white().opacity(0.8);
                return HStack({Text(QString("row %1").arg(i)), Spacer()}).padding(6).background(View(fill));
            }));
        }
        View card = VStack({.spacing = 0}, std::move(rows))
                        .clipShape(RoundedRectangle(16, Corners::continuous))
                        .shadow(Color(0, 0, 0, 0.6), 10, 0, 4);
        View underneath = toggled(strip, [](bool on) {
            return View((on ? Color::red() : Color::blue()).opacity(0.3)).frame({.height = 8});
        });
        tree.update(VStack({.spacing = 0}, {card, underneath}).padding(30), {220, 240});
        shown = tree.render(scale);
    }
    // Whether the picture on show is what `reference` (the same card with the same toggles, kept apart so
    // that its whole drawings leave this card's kept shadow alone) draws afresh.
    bool matches(ShadowedCard& reference) {
        reference.tree.refresh();
        return shown == reference.tree.render(scale);
    }
};

qsizetype area(const QRegion& region) {
    qsizetype pixels = 0;
    for (const QRect& rect : region) pixels += qsizetype(rect.width()) * rect.height();
    return pixels;
}

TEST(Layer, RedrawnDamageMatchesAFullDrawing) {
    struct Step {
        const char* what;
        std::vector<int> rows;
        bool withinTheRows;  // only the rows are drawn again, not the blur's reach around them
    };
    const Step steps[] = {
        {"a row in the middle: no mask, the kept shadow", {2}, true},
        {"a row in the rounded corners: still clipped", {0}, true},
        {"the corner row back", {0}, true},
        {"the last row turns clear: the shadow blurs again", {4}, false},
        {"the strip in the shadow below: the shadow as changed, kept", {ShadowedCard::strip}, true},
        {"a row beside the changed outline: the shadow kept", {3}, true},
        {"the last row back with the middle one: every part blurs again", {4, 2}, false},
        {"the strip again", {ShadowedCard::strip}, true},
        {"the middle row back", {2}, true},
    };
    ShadowedCard card;
    ShadowedCard reference;
    const qsizetype rowPixels = qsizetype(160 * scale) * qsizetype(30 * scale);
    for (const Step& step : steps) {
        for (int row : step.rows) {
            card.toggles[size_t(row)]();
            reference.toggles[size_t(row)]();
        }
        card.tree.refresh();
        QRegion painted = card.tree.paintDamage(card.shown, scale);
        EXPECT_FALSE(painted.isEmpty()) << step.what;
        if (step.withinTheRows)
            EXPECT_LT(area(painted), rowPixels * 3 / 2 * qsizetype(step.rows.size())) << step.what;
        else
            EXPECT_GT(area(painted), rowPixels * 3 / 2 * qsizetype(step.rows.size())) << step.what;
        EXPECT_TRUE(card.matches(reference)) << step.what;
    }
}

TEST(Layer, ARowInTheRoundedCornerStaysClipped) {
    ShadowedCard card;
    ShadowedCard reference;
    card.toggles[0]();
    card.tree.refresh();
    card.tree.paintDamage(card.shown, scale);
    reference.toggles[0]();
    ASSERT_TRUE(card.matches(reference));
    // The white row does not show in the card's cut-away top-left corner (the dark shadow does); it does
    // further along the row.
    const QRectF row = Inspection(card.tree).findText("row 0")->frame().adjusted(-6, -6, 6, 6);
    const QPointF corner = (row.topLeft() + QPointF(1, 1)) * scale;
    const QPointF along = QPointF(row.center().x(), row.top() + 1) * scale;
    EXPECT_LT(qRed(card.shown.pixel(corner.toPoint())), 60);
    EXPECT_GT(qRed(card.shown.pixel(along.toPoint())), 200);
}

// Bright pixels of `image` (scale pixels a point) inside `rect` (points).
int brightPixels(const QImage& image, const QRectF& rect) {
    int bright = 0;
    const QRect pixels = QRectF(rect.topLeft() * scale, rect.size() * scale).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (qGray(image.pixel(x, y)) > 120) ++bright;
    return bright;
}

// A layered view (a rounded clip, a mask, a group, a shadow) far down a scroll view's content: the damage
// is in root coordinates and the layer's bounds in the view's own, which the scroll offset tells apart.
TEST(Layer, ALayeredViewScrolledIntoViewDrawsItsContent) {
    struct Case {
        const char* what;
        std::function<View(View)> layered;
    };
    const Case cases[] = {
        {"rounded clip", [](View v) { return v.clipShape(RoundedRectangle(10, Corners::continuous)); }},
        {"mask", [](View v) { return v.mask(RoundedRectangle(10)); }},
        {"group", [](View v) { return v.compositingGroup(); }},
        {"shadow", [](View v) { return v.shadow(Color(0, 0, 0, 0.5), 4, 0, 2); }},
    };
    for (const Case& c : cases) {
        std::vector<View> rows;
        for (int i = 0; i < 20; ++i) rows.push_back(View(Color::clear()).frame({.height = 30}).id(i));
        rows.push_back(c.layered(Text("layered").foregroundStyle(Color::white()).padding(6)).id(100));
        Tree tree;
        tree.update(ScrollView({.showsIndicators = false, .anchor = ScrollAnchor::bottom},
                               VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, rows))
                        .background(Color::black()),
                    {200, 120});
        auto text = Inspection(tree).findText("layered");
        ASSERT_TRUE(text) << c.what;
        ASSERT_GT(text->frame().top(), 0) << c.what << ": scrolled to the bottom, in view";
        const QImage whole = tree.render(scale);
        EXPECT_GT(brightPixels(whole, text->frame()), 20) << c.what;

        // A redraw of the damage alone, after the content above it changed, draws it the same.
        QImage shown = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        tree.redraw(text->frame());
        tree.refresh();
        tree.paintDamage(shown, scale);
        EXPECT_EQ(shown, tree.render(scale).convertToFormat(QImage::Format_ARGB32_Premultiplied)) << c.what;
    }
}

// The same under an offset: the view drawn somewhere its layout did not put it.
TEST(Layer, AClippedViewMovedByAnOffsetRedrawsWhereItIsDrawn) {
    Tree tree;
    std::function<void()> toggle;
    View row = Component([&toggle](Context& context) {
        State<bool> on = context.state(false);
        toggle = [on] { on.set(!*on); };
        return Text(*on ? "second" : "first").foregroundStyle(Color::white()).padding(6);
    });
    tree.update(VStack({row.clipShape(RoundedRectangle(10)).offset(0, 150), Spacer()})
                    .frame(200, 200)
                    .background(Color::black()),
                {200, 200});
    QImage shown = tree.render(scale).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    toggle();
    tree.refresh();
    EXPECT_FALSE(tree.paintDamage(shown, scale).isEmpty());
    auto text = Inspection(tree).findText("second");
    ASSERT_TRUE(text);
    EXPECT_GT(text->frame().top(), 140);
    EXPECT_GT(brightPixels(shown, text->frame()), 20);
    EXPECT_EQ(shown, tree.render(scale).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// A card drawn only as damage from its first picture on, as a host draws it, with a badge of its own shadow
// (the orb in the island's input row) above a row whose change lies within the badge's blur.
struct DamageOnlyCard {
    enum Toggle { row, badgeColour, badgeGone };
    Tree tree;
    std::vector<std::function<void()>> toggles = std::vector<std::function<void()>>(3);
    QImage shown;

    View toggled(Toggle i, std::function<View(bool)> make) {
        return Component([this, i, make](Context& context) {
            State<bool> on = context.state(false);
            toggles[size_t(i)] = [on] { on.set(!*on); };
            return make(*on);
        });
    }
    explicit DamageOnlyCard(bool paintFirst) {
        View badge = toggled(badgeColour, [this](bool red) {
            return toggled(badgeGone, [red](bool gone) {
                return Circle()
                    .fill(gone  ? Color::clear()
                          : red ? Color::red()
                                : Color::white())
                    .frame(24, 24)
                    .shadow(Color::black().opacity(0.5), 8, 0, 2);
            });
        });
        View line = toggled(row, [](bool on) {
            return HStack({Text(on ? "on" : "off"), Spacer()})
                .padding(6)
                .background(View(on ? Color::white().opacity(0.8) : Color::gray()));
        });
        View card = VStack({.spacing = 2}, {badge, line})
                        .padding(10)
                        .background(View(Color::black()))
                        .clipShape(RoundedRectangle(16, Corners::continuous))
                        .shadow(Color(0, 0, 0, 0.6), 10, 0, 4);
        tree.update(card.padding(30), {220, 160});
        shown = QImage(QSize(440, 320), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        if (paintFirst) tree.paintDamage(shown, scale);
    }
};

TEST(Layer, ShadowsOfATreeDrawnOnlyAsDamageAreKeptAndMatchAFullDrawing) {
    struct Step {
        const char* what;
        DamageOnlyCard::Toggle toggle;
        bool withinTheRow;  // only the row is drawn again, not the blur's reach around it
    };
    const Step steps[] = {
        {"the row under the badge's blur: both shadows as they were", DamageOnlyCard::row, true},
        {"the row back", DamageOnlyCard::row, true},
        {"the badge turns red: its shadow blurs again", DamageOnlyCard::badgeColour, false},
        {"the row again", DamageOnlyCard::row, true},
        {"the badge goes: its shadow goes with it", DamageOnlyCard::badgeGone, false},
        {"the row back", DamageOnlyCard::row, true},
        {"the badge back", DamageOnlyCard::badgeGone, false},
    };
    DamageOnlyCard card(true);
    DamageOnlyCard reference(false);
    const QRectF rowFrame = Inspection(card.tree).findText("off")->frame();
    const qsizetype rowPixels = qsizetype(160 * scale) * qsizetype((rowFrame.height() + 12) * scale);
    for (const Step& step : steps) {
        card.toggles[size_t(step.toggle)]();
        reference.toggles[size_t(step.toggle)]();
        card.tree.refresh();
        reference.tree.refresh();
        const QRegion painted = card.tree.paintDamage(card.shown, scale);
        EXPECT_FALSE(painted.isEmpty()) << step.what;
        if (step.withinTheRow)
            EXPECT_LT(area(painted), rowPixels * 3 / 2) << step.what;
        else
            EXPECT_GT(area(painted), rowPixels * 3 / 2) << step.what;
        EXPECT_TRUE(card.shown == reference.tree.render(scale)) << step.what;
    }
}

TEST(Layer, LendsTheSameBufferAgain) {
    const uchar* first = nullptr;
    {
        LayerImage lent({300, 200}, QImage::Format_ARGB32_Premultiplied);
        first = lent.image().constBits();
        lent.image().fill(Qt::red);
    }
    {
        LayerImage lent({300, 200}, QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(lent.image().constBits(), first);
        EXPECT_EQ(lent.image().size(), QSize(300, 200));
        // Two layers at once never share.
        LayerImage other({300, 200}, QImage::Format_ARGB32_Premultiplied);
        EXPECT_NE(other.image().constBits(), first);
    }
    // Rows of one-byte images still start on four-byte boundaries.
    LayerImage alpha({5, 3}, QImage::Format_Alpha8);
    EXPECT_EQ(alpha.image().bytesPerLine(), 8);
}

// Drawn in bands (so Qt's raster engine never spreads it over its threads), an image scaled, faded and clipped
// lays down exactly the pixels it does drawn at once.
TEST(Layer, AnImageDrawnInBandsMatchesItDrawnAtOnce) {
    QImage source(QSize(300, 260), QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(30, 90, 200, 180));
        painter.drawRoundedRect(QRectF(10.5, 8.25, 270, 240), 24, 24);
    }
    struct Case {
        const char* name;
        QTransform transform;
        double opacity;
        QRegion clip;  // none when empty
    };
    const Case cases[] = {
        {"scaled", QTransform::fromScale(1.37, 1.37).translate(3.3, 7.6), 1, {}},
        {"scaled and faded", QTransform::fromScale(0.83, 0.83).translate(11.2, 2.5), 0.6, {}},
        {"under a clip of two rectangles", QTransform::fromScale(1.61, 1.61), 0.8,
         QRegion(QRect(20, 40, 150, 300)) | QRegion(QRect(260, 100, 90, 260))},
    };
    for (const Case& c : cases) {
        auto draw = [&](bool banded) {
            QImage device(QSize(500, 460), QImage::Format_ARGB32_Premultiplied);
            device.fill(QColor(40, 40, 40));
            QPainter painter(&device);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            if (!c.clip.isEmpty()) painter.setClipRegion(c.clip);
            painter.setOpacity(c.opacity);
            painter.setTransform(c.transform);
            auto drawing = [&] { painter.drawImage(QPointF(0, 0), source); };
            if (banded) {
                inBands(painter, c.transform.mapRect(QRectF(source.rect())).toAlignedRect(), drawing);
            } else {
                drawing();
            }
            painter.end();
            return device;
        };
        EXPECT_EQ(draw(true), draw(false)) << c.name;
    }
}

}  // namespace
}  // namespace island::ui
