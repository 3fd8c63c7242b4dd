// What a text's reach costs: a fresh layout of a two-line message with the ink of its glyphs worked out (what
// a text's first settle now does) beside the same layout alone. Each layout starts from an empty layout
// cache. Interleave with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include "island/ui/text_layout.h"

namespace island::ui {
namespace {

const AttributedText message(QStringLiteral(
    "The callback checked the cookie before state. I changed the order, added a test and ran the suite: "
    "all 214 tests pass."));

std::shared_ptr<const TextLayout> freshLayout() {
    TextRequest request;
    request.text = &message;
    request.textHash = hashText(message);
    request.font = Font::system(13);
    request.width = 488;
    clearTextLayouts();
    return layoutText(request);
}

void BM_LayoutAlone(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(freshLayout().get());
}

void BM_LayoutWithInk(benchmark::State& state) {
    for (auto _ : state) {
        auto laid = freshLayout();
        benchmark::DoNotOptimize(laid->inkBounds());
    }
}

BENCHMARK(BM_LayoutAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutWithInk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace island::ui
