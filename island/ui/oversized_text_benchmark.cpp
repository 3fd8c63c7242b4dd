// Texts of hostile size as a server may send them, laid out through a text node (what the island does now:
// lines cut at `longestLine`, a one-line text at `longestSingleLine`, before shaping) beside the baseline:
// the same text laid out whole, as a node did before. Two shapes: a title in a one-line row, measured first
// without a width as a stack does and then at the row's width; and a message of one long line of "|",
// wrapped at the transcript's width with no line limit. Each iteration starts from an empty layout cache.
//
// And a code block of 20,000 or 200,000 lines as the transcript holds it (sideways in a bottom-anchored
// scroll view): the main thread's CPU time of its first pass and drawing, and of a scroll frame, beside the
// baseline of breaking its lines where they are asked for at the three widths a pass asks them at (none,
// the column's, its widest line's), which a pass cost before, scroll frames too once the kept layouts
// thrashed. Its lines are broken on a worker, outside the main thread's time.
// Interleave with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <ctime>

#include "island/support/clock.h"
#include "island/testing/settle.h"
#include "island/ui/inspect.h"
#include "island/ui/long_text.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/text_bounds.h"
#include "island/ui/tree.h"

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

QString codeLines(long count) {
    QString text;
    for (long i = 0; i < count; ++i) text += QString("line %1 of the block\n").arg(i);
    return text;
}

Font codeFont() {
    return Font::system(11).monospaced();
}

View codeBlock(const QString& text) {
    const View code = Text(text).font(codeFont()).padding(8);
    return ScrollView({.showsIndicators = false, .anchor = ScrollAnchor::bottom},
                      ViewThatFits(Axis::horizontal,
                                   {code.frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                                    ScrollView({.horizontal = true, .vertical = false}, code)}))
        .frame(messageWidth, 240);
}

double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Shown {
    Tree tree;
    ManualClock clock;
    PointerInput pointer{tree, clock};
    QImage image{QSize(int(messageWidth) * 2, 480), QImage::Format_ARGB32_Premultiplied};
    void draw() {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        tree.draw(painter);
    }
};

// The first pass and drawing, from empty layout caches; the worker's lines are waited for outside the time.
void BM_HugeCodeFirstPass(benchmark::State& state) {
    const View view = codeBlock(codeLines(state.range(0)));
    {
        // The faces' first loading is no part of a pass.
        Shown warm;
        warm.tree.update(view, {messageWidth, 240});
        warm.draw();
        settle();
    }
    for (auto _ : state) {
        clearTextLayouts();
        auto shown = std::make_unique<Shown>();
        shown->tree.setClock(shown->clock);
        const double start = threadMs();
        shown->tree.update(view, {messageWidth, 240});
        shown->draw();
        state.SetIterationTime((threadMs() - start) / 1e3);
        settle();
    }
}

// A touchpad movement of 23 points, up and down in turn, once its lines are in: the pass and the damage drawn.
void BM_HugeCodeScrollFrame(benchmark::State& state) {
    const View view = codeBlock(codeLines(state.range(0)));
    clearTextLayouts();
    Shown shown;
    shown.tree.setClock(shown.clock);
    shown.tree.update(view, {messageWidth, 240});
    settle();
    if (shown.tree.needsRefresh()) shown.tree.refresh();
    shown.draw();
    double direction = 1;
    for (auto _ : state) {
        const double start = threadMs();
        shown.pointer.wheel({messageWidth / 2, 120},
                            WheelEvent{.pixelDelta = {0, 23 * direction}, .phase = Qt::NoScrollPhase});
        direction = -direction;
        shown.tree.refresh();
        benchmark::DoNotOptimize(shown.tree.paintDamage(shown.image, 2));
        state.SetIterationTime((threadMs() - start) / 1e3);
    }
}

// The baseline: its lines broken where they are asked for, at the widths a pass asks.
void BM_HugeCodeBrokenWhereAsked(benchmark::State& state) {
    const AttributedText text(codeLines(state.range(0)));
    TextRequest request;
    request.text = &text;
    request.textHash = hashText(text);
    request.font = codeFont();
    for (auto _ : state) {
        const double start = threadMs();
        request.width = infinity;
        const TextPages unbroken(text, request);
        request.width = messageWidth - 16;
        benchmark::DoNotOptimize(TextPages(text, request).lineCount());
        request.width = std::ceil(unbroken.width());
        benchmark::DoNotOptimize(TextPages(text, request).lineCount());
        state.SetIterationTime((threadMs() - start) / 1e3);
    }
}

BENCHMARK(BM_HugeCodeFirstPass)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HugeCodeScrollFrame)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_HugeCodeBrokenWhereAsked)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_TitleWhole)->Arg(1 << 14)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleNode)->Arg(1 << 14)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineWhole)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineNode)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace island::ui
