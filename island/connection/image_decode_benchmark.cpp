// Decoding a large picture for the size it is drawn at: the loader's decode, which has the reader scale as it
// reads, beside the plain way of decoding the whole picture and scaling it down after (what the island did
// with a picture drawn smaller than itself). Both decode the same 5500 x 5500 PNG, flat with a band of noise
// (about 2 MB, as a screenshot might be), for a 44-point thumbnail at 2x (89 x 89) and a picture in a message
// (800 x 800); the pairs run interleaved, on process CPU time.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>

#include "island/connection/image_loader.h"

namespace island {
namespace {

const QByteArray& picture() {
    static const QByteArray bytes = [] {
        QImage image(5500, 5500, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 220));
        QRandomGenerator random(7);
        for (int y = 0; y < 120; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = random.generate() | 0xff000000u;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

QSize drawn(const benchmark::State& state) {
    return {int(state.range(0)), int(state.range(0))};
}

void decodeAtTheDrawnSize(benchmark::State& state) {
    const QByteArray& bytes = picture();
    for (auto _ : state) {
        QImage image = ImageLoader::decode(bytes, {5500, 5500}, drawn(state));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bytes kept"] =
        double(ImageLoader::decode(bytes, {5500, 5500}, drawn(state)).sizeInBytes());
}

void decodeWholeThenScale(benchmark::State& state) {
    QByteArray bytes = picture();
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(0);
        QImage whole = reader.read();
        QImage image = whole.scaled(drawn(state), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(decodeAtTheDrawnSize)->Arg(89)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(decodeWholeThenScale)->Arg(89)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(decodeAtTheDrawnSize)->Arg(800)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(decodeWholeThenScale)->Arg(800)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace island
