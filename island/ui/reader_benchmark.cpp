// A live list as the transcript and the task list show it: rows in a LazyVStack inside a bottom-anchored
// scroll view, the last row with a shimmer on a 30 Hz timeline. One tick of that timeline (the pass and the
// damaged drawing) with the list bare, inside a ScrollViewReader and inside a GeometryReader, for 100 and
// 10,000 rows: the readers should cost nothing once their content is made, whatever its size. Repetitions
// and interleaving come from the command line (--benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include <QPainter>
#include <cmath>

#include "island/ui/scroll.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

using namespace std::chrono_literals;

constexpr QSizeF viewSize(560, 440);
constexpr double scale = 2;

enum class Around { nothing, scrollViewReader, geometryReader };

View listRow(int i) {
    return HStack({.spacing = 6},
                  {Image::systemName("checkmark").font(Font::system(11)),
                   Text(QString("Edited store.cpp (%1 lines)").arg(i % 97 + 3)).font(Font::system(11)),
                   Spacer()})
        .padding(Edges::vertical, 4)
        .id(i);
}

// The live turn's shimmer: a band whose opacity follows the time.
View shimmer() {
    return TimelineView(TimelineSchedule::animation(33ms), [](const TimelineContext& timeline) {
        double t = double(timeline.date.time_since_epoch().count() % 1'000'000'000) / 1e9;
        return Text("Thinking…")
            .font(Font::system(13))
            .foregroundStyle(Color::white().opacity(0.5 + 0.4 * std::sin(t * 6.28)));
    });
}

View list(int count) {
    std::vector<View> rows;
    rows.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) rows.push_back(listRow(i));
    rows.push_back(shimmer().id("live"));
    return ScrollView(
        {.anchor = ScrollAnchor::bottom},
        LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(rows)).padding(12));
}

View around(Around kind, int count) {
    switch (kind) {
        case Around::nothing:
            return list(count);
        case Around::scrollViewReader:
            return ScrollViewReader([count](const ScrollViewProxy&) { return list(count); });
        case Around::geometryReader:
            return GeometryReader([count](const GeometryProxy&) { return list(count); });
    }
    return {};
}

void BM_LiveListTick(benchmark::State& state) {
    const auto kind = Around(state.range(0));
    const int count = int(state.range(1));
    ManualClock clock;
    Tree tree;
    tree.setClock(clock);
    tree.update(around(kind, count).background(Color::black()), viewSize);
    QImage image(QSize(int(viewSize.width() * scale), int(viewSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
    const long runs = tree.bodyRuns();
    long ticks = 0;
    for (auto _ : state) {
        clock.advance(33ms);
        tree.refresh();
        benchmark::DoNotOptimize(tree.paintDamage(image, scale));
        ++ticks;
    }
    // Only the timeline's body runs on a tick.
    if (tree.bodyRuns() - runs != ticks) state.SkipWithError("a body other than the timeline's ran");
}

BENCHMARK(BM_LiveListTick)
    ->ArgNames({"around", "rows"})
    ->ArgsProduct({{int(Around::nothing), int(Around::scrollViewReader), int(Around::geometryReader)},
                   {100, 10000}})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::ui
