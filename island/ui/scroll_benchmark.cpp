// Scrolling a transcript of 2,000 rows (a turn's prompt bubble, a tool line with a symbol, a two-line reply)
// in a 560 × 440 scroll view at 2x: one scroll frame (a touchpad movement, the pass, the damaged drawing)
// against a whole frame of the same transcript (every body, layout and the whole picture). Memory per row
// is the heap the laid-out tree holds, reported as a counter. Repetitions and interleaving come from the
// command line (--benchmark_repetitions=N --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QPainter>

#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/scroll_layer.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

constexpr QSizeF viewSize(560, 440);
constexpr double scale = 2;
constexpr int rowCount = 2000;

View transcriptRow(int i) {
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 4},
               {Text(QString("Can you look at failing test number %1?").arg(i))
                    .font(Font::system(13))
                    .padding(Edges::horizontal, 10)
                    .padding(Edges::vertical, 6)
                    .background(RoundedRectangle(10, Corners::continuous).fill(Color::white().opacity(0.1))),
                HStack({.spacing = 6}, {Image::systemName("checkmark").font(Font::system(11)),
                                        Text(QString("Edited store.cpp (%1 lines)").arg(i % 97 + 3))
                                            .font(Font::system(11))
                                            .foregroundStyle(Color::secondary())}),
                Text("The failure came from a stale cursor; it is read again now and the test passes.")
                    .font(Font::system(13))
                    .lineLimit(2)})
        .padding(Edges::vertical, 6)
        .id(i);
}

View transcript() {
    std::vector<View> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) rows.push_back(transcriptRow(i));
    return ScrollView({.anchor = ScrollAnchor::bottom},
                      LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows))
                          .padding(12))
        .background(Color::black());
}

struct Transcript {
    ManualClock clock;
    Tree tree;
    PointerInput pointer{tree, clock};
    QImage image{QSize(int(viewSize.width() * scale), int(viewSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied};
    double heapPerRow = 0;
    // The transcript's scroll view: the root's background holds it.
    uint64_t scrollView() const { return tree.root()->children.front()->identity; }
    Transcript() {
        tree.setClock(clock);
        size_t before = mallinfo2().uordblks;
        tree.update(transcript(), viewSize);
        heapPerRow = double(mallinfo2().uordblks - before) / rowCount;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
};

// One touchpad movement of 37 points, up and down in turn so it stays inside the content.
void BM_TranscriptScrollFrame(benchmark::State& state) {
    Transcript t;
    double direction = 1;
    double painted = 0;
    for (auto _ : state) {
        t.pointer.wheel({280, 220},
                        WheelEvent{.pixelDelta = {0, 37 * direction}, .phase = Qt::NoScrollPhase});
        direction = -direction;
        t.tree.refresh();
        benchmark::DoNotOptimize(t.tree.paintDamage(t.image, scale));
        painted += double(t.tree.state().record<ScrollLayer>(t.scrollView()).lastPainted());
    }
    state.counters["heap_bytes_per_row"] = t.heapPerRow;
    // The device pixels of content drawn again each frame (the rest of the 1120 × 880 moved).
    state.counters["content_pixels_drawn"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
}

// History, not a baseline (no view layer draws a scroll this way any more): the same transcript made afresh
// every frame, the root view, every row's layout and the whole picture.
void BM_TranscriptFullFrame(benchmark::State& state) {
    Transcript t;
    for (auto _ : state) {
        t.tree.update(transcript(), viewSize);
        t.image.fill(Qt::transparent);
        QPainter painter(&t.image);
        painter.scale(scale, scale);
        t.tree.draw(painter);
        painter.end();
        benchmark::DoNotOptimize(t.image.constBits());
    }
}

// Qt's raster engine splits large fills and blends over its thread pool: the CPU time is the process's.
BENCHMARK(BM_TranscriptScrollFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_TranscriptFullFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::ui
