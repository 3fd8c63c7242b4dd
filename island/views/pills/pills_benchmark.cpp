// The pills' motion and ticks, at 2x in the 568 × 680 pills panel. A frame of the shell's spring as a bot's
// face comes out (the drop under the notch, the bead in front of a bottom pill): the pass, the animation
// frame and the damaged drawing, beside the same outline computed and drawn with direct QPainter calls. And
// a shown boat pill's one-second tick: what the tree draws again, beside drawing the whole pill, with the
// pixels each draws as counters. Repetitions and interleaving come from the command line
// (--benchmark_repetitions=N --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include "island/protocol/dates.h"
#include "island/ui/blur.h"
#include "island/ui/inspect.h"
#include "island/ui/tree.h"
#include "island/views/pills/attention_pill.h"
#include "island/views/pills/boat_pill.h"
#include "island/views/pills/pill_shapes.h"
#include "island/views/pills/pill_shell.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;

constexpr QSizeF panelSize(568, 680);
constexpr double scale = 2;

QImage canvas() {
    QImage image(QSize(int(panelSize.width() * scale), int(panelSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

ui::View attention(bool notch, int bot, bool glowing) {
    Bot face;
    face.id = "bot-" + std::to_string(bot);
    face.name = "Helper";
    return AttentionPill({.notch = notch, .count = 1, .bot = face, .glowing = glowing, .action = [] {}})
        .frame({.maxWidth = ui::infinity,
                .maxHeight = ui::infinity,
                .alignment = notch ? ui::Alignment::top : ui::Alignment::bottom});
}

// Brings a new bot's face out: the face snaps in, waits its 0.12 s, then the spring starts.
void restart(ui::Tree& tree, ManualClock& clock, bool notch, bool glowing, int& bot) {
    tree.update(attention(notch, ++bot, glowing), panelSize);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        tree.refresh();
    }
    clock.advance(emergeDelay);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        tree.refresh();
    }
}

void BM_EmergeSpringFrame(benchmark::State& state) {
    const bool notch = state.range(0) == 1;
    const bool glowing = state.range(1) == 1;
    ManualClock clock;
    ui::Tree tree;
    tree.setClock(clock);
    tree.setOnStateChange([] {});
    int bot = 0;
    QImage image = canvas();
    restart(tree, clock, notch, glowing, bot);
    for (auto _ : state) {
        if (!tree.isAnimating()) {
            state.PauseTiming();
            restart(tree, clock, notch, glowing, bot);
            state.ResumeTiming();
        }
        clock.advance(16ms);
        tree.refresh();
        benchmark::DoNotOptimize(tree.paintDamage(image, scale));
    }
    state.counters["faces"] = bot;
}
BENCHMARK(BM_EmergeSpringFrame)
    ->ArgNames({"notch", "glowing"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// The same outline at the same stages, its path made and filled straight into the image; when glowing, its
// glow made as plainly (the outline's coverage blurred by the same gaussian, tinted and laid under it) and
// its rim stroked in the glow's colour, as the pill draws them.
void BM_EmergeDirect(benchmark::State& state) {
    const bool notch = state.range(0) == 1;
    const bool glowing = state.range(1) == 1;
    QImage image = canvas();
    const QRectF pill = notch ? QRectF(160, 0, 248, 37) : QRectF(160, 619, 292, 37);
    const QColor glow(229, 192, 87);
    // The glow's gaussian in device pixels: half its radius, at the scale.
    const double sigma = 12.0 / 2 * scale;
    const int reach = ui::blurReach(sigma);
    double t = 0;
    for (auto _ : state) {
        t = t >= 1 ? 0 : t + 0.05;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        const QPainterPath path =
            notch ? DropNotch(t).path(pill.adjusted(-12, 0, 12, 0)) : FluidPill(t).path(pill);
        const double margin = glowing ? reach / scale : 2;
        const QRectF area = path.boundingRect().adjusted(-margin, -margin, margin, margin);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (glowing) {
            const QRect device = painter.transform().mapRect(area).toAlignedRect() & image.rect();
            QImage coverage(device.size(), QImage::Format_Alpha8);
            coverage.fill(0);
            {
                QPainter inner(&coverage);
                inner.setRenderHint(QPainter::Antialiasing);
                inner.translate(-device.topLeft());
                inner.scale(scale, scale);
                inner.fillPath(path, Qt::black);
            }
            ui::blurAlpha(coverage, sigma);
            QImage tinted(device.size(), QImage::Format_ARGB32_Premultiplied);
            tinted.fill(glow);
            {
                QPainter inner(&tinted);
                inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                inner.drawImage(0, 0, coverage);
            }
            painter.save();
            painter.resetTransform();
            painter.setOpacity(0.45);
            painter.drawImage(device.topLeft(), tinted);
            painter.restore();
        }
        painter.fillPath(path, Qt::black);
        if (glowing) painter.strokePath(path, QPen(QColor(229, 192, 87, 64), 1));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_EmergeDirect)
    ->ArgNames({"notch", "glowing"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

ui::View boat(WallTime now) {
    return BoatPill({.notch = true,
                     .alert = {"m1", "build-box", internetDateTime(now + 2h, 0s)},
                     .refused = std::nullopt,
                     .extending = false,
                     .extend = [](int) {},
                     .dismiss = [] {},
                     .glowing = false})
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top});
}

// One second of a shown boat pill: the countdown's timeline runs again and only its digits are drawn.
void BM_BoatTick(benchmark::State& state) {
    ManualClock clock;
    ui::Tree tree;
    tree.setClock(clock);
    tree.update(boat(clock.now()), panelSize);
    QImage image = canvas();
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
    double drawn = 0;
    long ticks = 0;
    for (auto _ : state) {
        clock.advance(1s);
        tree.refresh();
        const QRegion pixels = tree.paintDamage(image, scale);
        for (const QRect& rect : pixels) drawn += double(rect.width()) * rect.height();
        ++ticks;
    }
    state.counters["px_drawn_per_tick"] = drawn / double(std::max(ticks, 1L));
}
BENCHMARK(BM_BoatTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The same second with the whole pill drawn again: its rectangle cleared and drawn.
void BM_BoatTickWhole(benchmark::State& state) {
    ManualClock clock;
    ui::Tree tree;
    tree.setClock(clock);
    tree.update(boat(clock.now()), panelSize);
    QRectF pill;
    for (const auto& shape : ui::Inspection(tree).findAll(ui::NodeKind::shape)) {
        if (shape.frame().width() > pill.width()) pill = shape.frame();
    }
    pill.adjust(-12, -12, 12, 12);  // and its shadow's reach
    QImage image = canvas();
    double drawn = 0;
    long ticks = 0;
    for (auto _ : state) {
        clock.advance(1s);
        tree.refresh();
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(pill, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        tree.draw(painter, pill);
        drawn += pill.width() * pill.height() * scale * scale;
        ++ticks;
    }
    state.counters["px_drawn_per_tick"] = drawn / double(std::max(ticks, 1L));
}
BENCHMARK(BM_BoatTickWhole)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::views
