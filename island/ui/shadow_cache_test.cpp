// The kept shadow: a kept blur serves, moved or grown, only where a fresh blur of the whole content gives
// the same pixels, and blurs again no further than a change reaches.
#include "island/ui/shadow_cache.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include "island/ui/animation_driver.h"
#include "island/ui/blur.h"
#include "island/ui/inspect.h"
#include "island/ui/transaction.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

const ShadowCache::Look amber{QColor(229, 192, 87, 115), 12};

// Content as a layer of `size` device pixels: a rounded body with a bead `drop` pixels lower below it.
QImage content(QSize size, double drop, QPointF at = {}) {
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(at);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 230));
    painter.drawRoundedRect(QRectF(60, 40, 240, 60), 30, 30);
    painter.drawEllipse(QPointF(180, 130 + drop), 20, 20);
    return layer;
}

// What a fresh blur of the whole of `layer`, lying at `rect`, gives.
QImage fresh(const QImage& layer, const QRect& rect) {
    ShadowCache cache;
    cache.make(layer, rect, rect, QTransform(), amber);
    return cache.tinted().copy();
}

TEST(ShadowCache, AChangedPartBlursAgainAloneAndGivesTheFreshPixels) {
    const QRect rect(10, 20, 400, 260);
    ShadowCache cache;
    cache.make(content(rect.size(), 0), rect, rect, QTransform(), amber);
    const qsizetype whole = cache.blurredPixels();
    ASSERT_EQ(whole, qsizetype(rect.width()) * rect.height());

    // The same content again: nothing to blur.
    ASSERT_TRUE(cache.update(content(rect.size(), 0), rect, rect, rect, rect, QTransform()));
    EXPECT_EQ(cache.blurredPixels(), 0);

    for (double drop : {6.0, 13.5, 40.0, 0.0}) {
        const QImage layer = content(rect.size(), drop);
        ASSERT_TRUE(cache.update(layer, rect, rect, rect, rect, QTransform())) << drop;
        EXPECT_GT(cache.blurredPixels(), 0) << drop;
        EXPECT_LT(cache.blurredPixels(), whole * 3 / 4) << drop;
        EXPECT_TRUE(cache.tinted() == fresh(layer, rect)) << drop;
    }
}

TEST(ShadowCache, APartDrawnAloneTakesOnlyItsInside) {
    const QRect rect(0, 0, 400, 260);
    ShadowCache cache;
    cache.make(content(rect.size(), 0), rect, rect, QTransform(), amber);
    // The drop moves; the damage drawn is the lower part, whose edge pixels are not the content's.
    const QImage now = content(rect.size(), 30);
    const QRect part(0, 90, 400, 170);
    QImage layer = now.copy(part);
    for (int x = 0; x < part.width(); ++x) reinterpret_cast<QRgb*>(layer.scanLine(0))[x] = qRgba(0, 0, 0, 7);
    const QRect exact = part.adjusted(0, 1, 0, 0);
    ASSERT_TRUE(cache.update(layer, part, exact, rect, rect, QTransform()));
    EXPECT_TRUE(cache.tinted() == fresh(now, rect));
}

TEST(ShadowCache, FollowsWholePixelMovesAndNothingElse) {
    const QRect rect(0, 0, 400, 260);
    ShadowCache cache;
    cache.make(content(rect.size(), 10), rect, rect, QTransform::fromTranslate(0, 0), amber);
    struct Case {
        const char* what;
        QTransform transform;
        ShadowCache::Look look;
        std::optional<QPoint> aligned;
    };
    const Case cases[] = {
        {"the same", QTransform(), amber, QPoint()},
        {"moved by whole pixels", QTransform::fromTranslate(7, -3), amber, QPoint(7, -3)},
        {"moved by half a pixel", QTransform::fromTranslate(7.5, 0), amber, std::nullopt},
        {"scaled", QTransform::fromScale(1.01, 1.01), amber, std::nullopt},
        {"rotated", QTransform().rotate(1), amber, std::nullopt},
        {"another colour", QTransform(), {QColor(229, 192, 87, 114), 12}, std::nullopt},
        {"another blur", QTransform(), {amber.color, 11.5}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cache.alignedWith(c.transform, c.look), c.aligned) << c.what;

    // Moved by (7, 5) with the content as it was: no blur, the kept pixels at their new place.
    const QRect moved = rect.translated(7, 5);
    ASSERT_TRUE(
        cache.update(content(rect.size(), 10), moved, moved, moved, moved, QTransform::fromTranslate(7, 5)));
    EXPECT_EQ(cache.blurredPixels(), 0);
    EXPECT_EQ(cache.rect(), moved);
    EXPECT_TRUE(cache.tinted() == fresh(content(rect.size(), 10), moved));
}

TEST(ShadowCache, GrowsAndShrinksWithItsContent) {
    // The content's reach grows 40 pixels down as its drop comes out, then goes back.
    const QRect small(0, 0, 400, 220);
    const QRect large(0, 0, 400, 260);
    ShadowCache cache;
    cache.make(content(small.size(), 0), small, small, QTransform(), amber);
    const QImage out = content(large.size(), 40);
    ASSERT_TRUE(cache.update(out, large, large, large, large, QTransform()));
    EXPECT_TRUE(cache.tinted() == fresh(out, large));
    const QImage back = content(small.size(), 0);
    ASSERT_TRUE(cache.update(back, small, small, small, small, QTransform()));
    EXPECT_TRUE(cache.tinted() == fresh(back, small));
}

TEST(ShadowCache, WhatTheDeviceCutOffIsNotTakenAsClear) {
    // Kept with its top cut off by the device's edge; moved down, what comes into view was never seen.
    const QRect bounds(0, -40, 400, 260);
    const QRect shown(0, 0, 400, 220);
    ShadowCache cache;
    cache.make(content(bounds.size(), 0).copy(QRect(0, 40, 400, 220)), shown, bounds, QTransform(), amber);
    const QRect movedBounds = bounds.translated(0, 20);
    const QRect movedShown(0, 0, 400, 240);
    const QRect lowerPart(0, 100, 400, 140);
    const QImage layer = content(bounds.size(), 0, {0, 0}).copy(QRect(0, 120, 400, 140));
    EXPECT_FALSE(
        cache.update(layer, lowerPart, lowerPart, movedShown, movedBounds, QTransform::fromTranslate(0, 20)));
    EXPECT_TRUE(cache.isEmpty());
}

// A glowing outline in a tree drawn only as damage, as a host draws it: its drop grows and shrinks, it moves
// by whole pixels and by less, and changes colour.
struct GlowingOutline {
    Tree tree;
    std::function<void(double)> setDrop;
    std::function<void(double)> setShift;
    std::function<void(bool)> setRed;
    QImage shown;

    GlowingOutline() {
        View view = Component([this](Context& context) {
            State<double> drop = context.state(0.0);
            State<double> shift = context.state(0.0);
            State<bool> red = context.state(false);
            setDrop = [drop](double value) { drop.set(value); };
            setShift = [shift](double value) { shift.set(value); };
            setRed = [red](bool value) { red.set(value); };
            View body = VStack({.spacing = 0}, {Capsule().fill(Color::black()).frame(160, 36),
                                                Capsule().fill(Color::black()).frame(30, 4 + *drop)})
                            .shadow((*red ? Color::red() : Color(0.9, 0.75, 0.34)).opacity(0.45), 12);
            // Held by its top, so the drop grows downwards alone.
            return body.frame({.height = 100, .alignment = Alignment::top}).offset(*shift, 0).padding(40);
        });
        tree.update(view, {300, 200});
        shown = QImage(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        tree.paintDamage(shown, 2);
    }
    const ShadowCache& kept() {
        const auto shadows = Inspection(tree).findAll(NodeKind::shadow);
        return tree.state().record<ShadowCache>(shadows.at(0).element().identity);
    }
};

TEST(ShadowCache, ATreeDrawnAsDamageMatchesAFreshDrawingAtEveryStep) {
    struct Step {
        const char* what;
        std::function<void(GlowingOutline&)> change;
        bool blursAll;  // a fresh blur of the whole shadow, not of a part or none
    };
    const Step steps[] = {
        {"the drop comes out a little", [](GlowingOutline& o) { o.setDrop(3); }, false},
        {"further", [](GlowingOutline& o) { o.setDrop(11.5); }, false},
        {"moved by whole pixels", [](GlowingOutline& o) { o.setShift(1.5); }, false},
        {"moved by a fraction of one", [](GlowingOutline& o) { o.setShift(1.75); }, true},
        {"the drop goes back", [](GlowingOutline& o) { o.setDrop(0); }, false},
        {"another colour", [](GlowingOutline& o) { o.setRed(true); }, true},
        {"moved back by whole pixels", [](GlowingOutline& o) { o.setShift(0.25); }, false},
    };
    GlowingOutline outline;
    GlowingOutline reference;
    const qsizetype whole = outline.kept().rect().width() * qsizetype(outline.kept().rect().height());
    ASSERT_GT(whole, 0);
    for (const Step& step : steps) {
        step.change(outline);
        step.change(reference);
        outline.tree.refresh();
        reference.tree.refresh();
        outline.tree.paintDamage(outline.shown, 2);
        EXPECT_TRUE(outline.shown == reference.tree.render(2)) << step.what;
        if (step.blursAll)
            EXPECT_GE(outline.kept().blurredPixels(), whole) << step.what;
        else
            EXPECT_LT(outline.kept().blurredPixels(), whole / 2) << step.what;
    }
}

// A view inside the shadow moved by an offset its state sets, with no animation: the shadow below the old
// and the new place follows, also where the shadow is drawn scaled or turned.
TEST(ShadowCache, AnOffsetInsideMovedByStateMovesTheShadowWithIt) {
    struct Moved {
        Tree tree;
        std::function<void(QPointF)> setBy;
        QImage shown;
        explicit Moved(std::function<View(View)> around) {
            tree.update(
                around(Component([this](Context& context) {
                    State<QPointF> by = context.state(QPointF());
                    setBy = [by](QPointF value) { by.set(value); };
                    return VStack({.spacing = 0},
                                  {Capsule().fill(Color::black()).frame(160, 36),
                                   Capsule().fill(Color::black()).frame(30, 20).offset(by->x(), by->y())})
                        .shadow(Color(0.9, 0.75, 0.34).opacity(0.45), 12)
                        .padding(40);
                })),
                {300, 220});
            shown = QImage(QSize(600, 440), QImage::Format_ARGB32_Premultiplied);
            shown.fill(Qt::transparent);
            tree.paintDamage(shown, 2);
        }
    };
    const std::pair<const char*, std::function<View(View)>> placements[] = {
        {"as it is", [](View view) { return view; }},
        {"scaled", [](View view) { return view.scaleEffect(1.3); }},
        {"turned", [](View view) { return view.rotationEffect(20); }},
    };
    const QPointF steps[] = {{0, 30}, {45, 30}, {-50, 2}, {-50.25, 2.5}, {0, 0}};
    for (const auto& [placed, around] : placements) {
        Moved moved(around);
        for (const QPointF by : steps) {
            moved.setBy(by);
            moved.tree.refresh();
            moved.tree.paintDamage(moved.shown, 2);
            Moved reference(around);
            reference.setBy(by);
            reference.tree.refresh();
            EXPECT_TRUE(moved.shown == reference.tree.render(2))
                << placed << ": " << by.x() << ", " << by.y();
        }
    }
}

// An outline that an animation changes frame after frame, with a mark drawn inside its shadow: each frame
// draws the content once (not first the changes alone, to find the outline changed, then again with the
// blur's reach), and a change that leaves the outline as it was draws only itself again, once the animation
// is over.
TEST(ShadowCache, AnAnimatedOutlineIsDrawnOncePerFrameAndMatchesAFreshDrawing) {
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    int marks = 0;
    std::function<void(double)> setDrop;
    std::function<void(bool)> setLit;
    // The mark sits on the drop, so each frame moves it, and sets its own state.
    View mark = Component([&](Context& context) {
        State<bool> lit = context.state(false);
        setLit = [lit](bool value) { lit.set(value); };
        const QColor color = *lit ? QColor(255, 255, 255) : QColor(120, 120, 120);
        return Canvas([&marks, color](CanvasContext& canvas) {
                   ++marks;
                   canvas.painter.fillRect(QRectF(0, 0, 20, 10), color);
               })
            .frame(20, 10);
    });
    tree.update(Component([&](Context& context) {
                    State<double> drop = context.state(12.0);
                    setDrop = [drop](double value) { drop.set(value); };
                    // The drop grows inside a frame that holds still, so the shadow's bounds stay.
                    View hanging = Capsule().fill(Color::black()).frame(30, *drop).overlay(mark);
                    View body =
                        VStack({.spacing = 0}, {Capsule().fill(Color::black()).frame(160, 36),
                                                hanging.frame({.height = 60, .alignment = Alignment::top})})
                            .shadow(Color(0.9, 0.75, 0.34).opacity(0.45), 12);
                    return body.frame({.height = 120, .alignment = Alignment::top}).padding(40);
                }),
                {300, 220});
    QImage shown(QSize(600, 440), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    tree.paintDamage(shown, 2);

    withAnimation(Animation::linear(0.2), [&] { setDrop(40); });
    tree.refresh();
    int frames = 0;
    while (tree.isAnimating()) {
        clock.advance(AnimationDriver::frameInterval);
        tree.refresh();
        marks = 0;
        tree.paintDamage(shown, 2);
        ++frames;
        if (frames > 1) {
            EXPECT_EQ(marks, 1) << "frame " << frames;
        }
        EXPECT_TRUE(shown == tree.render(2)) << "frame " << frames;
        ASSERT_LT(frames, 40);
    }
    EXPECT_GT(frames, 5);

    // The outline stays: only the mark is drawn again, where it is.
    setLit(true);
    tree.refresh();
    const QRegion painted = tree.paintDamage(shown, 2);
    EXPECT_TRUE(shown == tree.render(2));
    const auto canvases = Inspection(tree).findAll(NodeKind::canvas);
    ASSERT_EQ(canvases.size(), 1u);
    // Within a few points of the mark, well inside the blur's 12.
    const QRectF near = canvases.front().frame().adjusted(-4, -4, 4, 4);
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_TRUE(
        QRegion(QRectF(near.x() * 2, near.y() * 2, near.width() * 2, near.height() * 2).toAlignedRect())
            .contains(painted.boundingRect()));
}

}  // namespace
}  // namespace island::ui
