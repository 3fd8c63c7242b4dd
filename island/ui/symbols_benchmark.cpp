// The cost of drawing a symbol once it is inked: what every redraw of a view with symbols pays.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <string>

#include "island/ui/symbols.h"

namespace {

using namespace island::ui;

// Title-sized symbols on a screen of two pixels a point.
void drawAtTitleSize(benchmark::State& state, std::string_view name) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.scale(2, 2);
    const QRectF rect(QPointF(2.5, 3.25), symbolSize(20));
    drawSymbol(painter, name, rect, Qt::white);  // inks it
    for (auto _ : state) drawSymbol(painter, name, rect, Qt::white);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const std::string_view name : symbolNames()) {
        benchmark::RegisterBenchmark(("DrawSymbol/" + std::string(name)).c_str(), drawAtTitleSize, name);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
