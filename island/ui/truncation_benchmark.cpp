// A long text truncated to two lines beside the baseline: the same text laid out by Qt with two lines
// made and nothing cut (what a plain two-line layout costs). Agent text can be megabytes, so the lengths run
// from a paragraph to 1 MB; each truncated layout starts from an empty layout cache. Interleave with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include "island/ui/text_layout.h"

namespace island::ui {
namespace {

constexpr double width = 480;

QString prose(qsizetype length) {
    const QString sentence =
        "The agent read session_store.cpp, found the cache folder and wrote 3 tests; all of them pass. ";
    QString text;
    text.reserve(length + sentence.size());
    while (text.size() < length) text += sentence;
    text.truncate(length);
    return text;
}

void BM_PlainTwoLines(benchmark::State& state) {
    const QString text = prose(state.range(0));
    const QFont font = Font::system(13).qfont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    for (auto _ : state) {
        QTextLayout layout(text, font, textDevice());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        double y = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            line.setLineWidth(width);
            line.setPosition({0, y});
            y += line.height();
        }
        layout.endLayout();
        benchmark::DoNotOptimize(y);
    }
}

void BM_TruncatedTwoLines(benchmark::State& state) {
    const AttributedText text(prose(state.range(0)));
    TextRequest request;
    request.text = &text;
    request.textHash = hashText(text);
    request.font = Font::system(13);
    request.width = width;
    request.maxLines = 2;
    for (auto _ : state) {
        clearTextLayouts();
        auto laid = layoutText(request);
        if (!laid->truncated) state.SkipWithError("not truncated");
        benchmark::DoNotOptimize(laid.get());
    }
}

BENCHMARK(BM_PlainTwoLines)->Arg(1000)->Arg(100000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TruncatedTwoLines)->Arg(1000)->Arg(100000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace island::ui
