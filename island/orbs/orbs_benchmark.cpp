// What one frame of each orb costs on the CPU. The voice orb's frame is the clock step plus the prism
// colour function over an 80 pt orb at 2x (160 x 160); the lens orb's adds a picture of the screen square
// behind it ten times a second (every sixth frame at 60 a second), through the real grabber when a display
// is there. The voice orb's baseline is the same colour function written as a plain loop over every pixel
// of the canvas, each pixel shaded and packed on its own; the radial gradient filled by QPainter shows
// what the plainest sphere of that size costs. Run under Xvfb (QT_QPA_PLATFORM=xcb) for the real grab, with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=10. CPU is the process's, Qt's raster
// threads counted.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <algorithm>

#include "island/orbs/backdrop.h"
#include "island/orbs/lens.h"
#include "island/orbs/orb_driver.h"
#include "island/orbs/orb_engine.h"
#include "island/orbs/prism.h"
#include "island/orbs/prism_shader.h"

namespace {

using namespace island::orbs;
using island::Dictation;
using island::ManualClock;
using std::chrono::milliseconds;

void voiceOrbFrame(benchmark::State& state) {
    ManualClock clock;
    OrbClock orbClock;
    Prism prism;
    OrbDriver driver(clock, 80, nullptr, orbClock);
    driver.setState(Dictation::recording);
    float level = 0.05f;
    for (auto _ : state) {
        clock.setNow(clock.now() + milliseconds(17));
        level = level > 0.1f ? 0.01f : level * 1.1f;
        driver.setLevel(level);
        benchmark::DoNotOptimize(prism.draw(prismArgs(driver.step()), 2).constBits());
    }
}
BENCHMARK(voiceOrbFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The same frames as voiceOrbFrame, without the prism's rows of floats and without skipping the corners
// that lie outside the sphere.
void voiceOrbPlainLoopBaseline(benchmark::State& state) {
    ManualClock clock;
    OrbClock orbClock;
    OrbDriver driver(clock, 80, nullptr, orbClock);
    driver.setState(Dictation::recording);
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    float level = 0.05f;
    for (auto _ : state) {
        clock.setNow(clock.now() + milliseconds(17));
        level = level > 0.1f ? 0.01f : level * 1.1f;
        driver.setLevel(level);
        PrismArgs args = prismArgs(driver.step());
        FlushDenormals flush;  // as the prism does; without it the highlights take the slow path
        Grid grid = gridFor(args.width, 2);
        PrismField field = prismField(args);
        float inverseRadius = 1 / field.radius;
        float edgePixels = field.radius * grid.halfPixels;
        for (int y = 0; y < grid.side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            float ny = (grid.origin + y * grid.step) * inverseRadius;
            for (int x = 0; x < grid.side; ++x) {
                float nx = (grid.origin + x * grid.step) * inverseRadius;
                PrismPixel p = shadePrismPixel(field, nx, ny, edgePixels);
                float alpha = clamp01f(p.a);
                auto channel = [alpha](float v) { return qRound(std::clamp(v, 0.0f, alpha) * 255); };
                line[x] = qRgba(channel(p.r), channel(p.g), channel(p.b), qRound(alpha * 255));
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(voiceOrbPlainLoopBaseline)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void gradientSphereBaseline(benchmark::State& state) {
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t += 0.017;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient gradient(QPointF(60 + 5 * std::sin(t), 55), 90);
        gradient.setColorAt(0, QColor(255, 220, 200));
        gradient.setColorAt(0.5, QColor(120, 160, 255));
        gradient.setColorAt(1, QColor(90, 60, 200));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(80, 80), 66, 66);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(gradientSphereBaseline)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void lensOrbFrame(benchmark::State& state) {
    ManualClock clock;
    OrbClock orbClock;
    Lens lens;
    OrbDriver driver(clock, 80, nullptr, orbClock);
    driver.setState(Dictation::recording);
    driver.setLevel(0.05f);
    QScreen* screen = QGuiApplication::primaryScreen();
    X11ScreenGrabber grabber([] { return std::vector<QRect>{}; });  // the island is not on this screen
    QImage picture;
    int frame = 0;
    for (auto _ : state) {
        clock.setNow(clock.now() + milliseconds(17));
        if (frame++ % 6 == 0) picture = grabber.grab(*screen, QRect(400, 300, 96, 96));
        LensArgs args;
        OrbFrame f = driver.step();
        args.t = static_cast<float>(f.t);
        args.level = static_cast<float>(f.level);
        args.energy = static_cast<float>(f.energy);
        args.rec = static_cast<float>(f.rec);
        args.colors = rainbow;
        args.backdrop = &picture;
        args.hasBackdrop = picture.isNull() ? 0 : 1;
        benchmark::DoNotOptimize(lens.draw(args, 2).constBits());
    }
    state.counters["picture"] = picture.isNull() ? 0 : 1;
}
BENCHMARK(lensOrbFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void screenGrab(benchmark::State& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    X11ScreenGrabber grabber([] { return std::vector<QRect>{}; });
    for (auto _ : state) benchmark::DoNotOptimize(grabber.grab(*screen, QRect(400, 300, 96, 96)).constBits());
}
BENCHMARK(screenGrab)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The notch row's lead mark: a 16 pt working orb at 2x.
void dotOrbFrame(benchmark::State& state) {
    OrbEngine engine(OrbConfig{Look::working, 16, 1, 1, 20, std::nullopt});
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        t += 16.7;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        engine.render(t, painter, QColor(255, 255, 255, 178));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(dotOrbFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace
