// Texts of hostile size as a server may send them, laid out through a text node (what the island does now:
// lines cut at `longestLine`, a one-line text at `longestSingleLine`, before shaping) beside the baseline:
// the same text laid out whole, as a node did before. Two shapes: a title in a one-line row, measured first
// without a width as a stack does and then at the row's width; and a message of one long line of "|",
// wrapped at the transcript's width with no line limit. Each iteration starts from an empty layout cache.
// Interleave with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include "island/ui/inspect.h"
#include "island/ui/text_bounds.h"

namespace island::ui {
namespace {

constexpr double rowWidth = 300;
constexpr double messageWidth = 480;

std::shared_ptr<const TextLayout> whole(const AttributedText& text, double width, int maxLines) {
    TextRequest request;
    request.text = &text;
    request.textHash = hashText(text);
    request.font = Font::system(13);
    request.width = width;
    request.maxLines = maxLines;
    return layoutText(request);
}

void BM_TitleWhole(benchmark::State& state) {
    const AttributedText title(QString(state.range(0), QChar('T')));
    for (auto _ : state) {
        clearTextLayouts();
        benchmark::DoNotOptimize(whole(title, infinity, 1));
        benchmark::DoNotOptimize(whole(title, rowWidth, 1));
    }
}

void BM_TitleNode(benchmark::State& state) {
    const QString title(state.range(0), QChar('T'));
    for (auto _ : state) {
        clearTextLayouts();
        Inspection inspection(Text(title).lineLimit(1).frame({.maxWidth = rowWidth}), {rowWidth, 40});
        benchmark::DoNotOptimize(inspection);
    }
}

void BM_LongLineWhole(benchmark::State& state) {
    const AttributedText message(QString(state.range(0), QChar('|')));
    for (auto _ : state) {
        clearTextLayouts();
        benchmark::DoNotOptimize(whole(message, messageWidth, 0));
    }
}

void BM_LongLineNode(benchmark::State& state) {
    const QString message(state.range(0), QChar('|'));
    for (auto _ : state) {
        clearTextLayouts();
        Inspection inspection(Text(message), {messageWidth, 100000});
        benchmark::DoNotOptimize(inspection);
    }
}

BENCHMARK(BM_TitleWhole)->Arg(1 << 14)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleNode)->Arg(1 << 14)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineWhole)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineNode)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace island::ui
