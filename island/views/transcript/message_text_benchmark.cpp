// An agent's message of hostile size as the transcript first shows it, beside a message of ordinary size:
// the message in the panel's two forms (the plain column, and the bottom-anchored scroll view it takes when
// taller than 240 points), 488 points wide, laid out and drawn whole at 2x from an empty layout cache, as a
// card opening on the session does. Then one scroll frame of it (a touchpad movement and the drawing of what
// changed). A message of megabytes is split and rendered on a worker and shows when that is back. CPU time is
// the process's (workers included); the counters give the main thread's CPU time per show (`main_ms`) and its
// longest single step over the run (`longest_main_ms`: a pass or a drawing, the longest the island stalls),
// and `peak_MiB` the process's peak RSS, meaningful when one benchmark runs alone (--benchmark_filter=...).
//
// Run from a Release build with --benchmark_enable_random_interleaving=true --benchmark_repetitions=3;
// quote CPU time.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <ctime>
#include <memory>
#include <string>

#include "island/support/clock.h"
#include "island/testing/settle.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/text_layout.h"
#include "island/ui/tree.h"
#include "island/views/transcript/message_text.h"

namespace island::views::transcript {
namespace {

constexpr double scale = 2;
constexpr double width = 488;
constexpr double tallest = 240;

std::string repeated(std::size_t count, const std::string& line) {
    std::string out;
    out.reserve(count * line.size());
    for (std::size_t i = 0; i < count; ++i) out += line;
    return out;
}

// The messages, by the benchmark's argument.
enum Message {
    ordinary,
    codeLines,
    quoteLines,
    quoteMarks,
    barLines,
    codeLine,
    barLine,
    tableRows,
    listItems
};

std::string message(Message kind, long size) {
    switch (kind) {
        case ordinary:
            return "The upload **retries** now after a timeout, and the queue keeps its order while a failed "
                   "part is sent again. Run these before you push:\n\n"
                   "```\nnpm test\nnpm run lint\nnpm run build\n```\n";
        case codeLines: {
            std::string out = "```\n";
            for (long i = 0; i < size; ++i)
                out += "const value" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
            return out + "```\n";
        }
        case quoteLines:
            return repeated(std::size_t(size), "> > a line of a deeply quoted message\n");
        case quoteMarks:
            return "> " + std::string(std::size_t(size), '>') + "\n";
        case barLines:
            return repeated(std::size_t(size), std::string(1000, '|') + "\n");
        case codeLine:
            return "```\n" + std::string(std::size_t(size), 'x') + "\n```\n";
        case barLine:
            return std::string(std::size_t(size), '|');
        case tableRows: {
            std::string out = "| task | owner | state |\n|---|---|---|\n";
            for (long i = 0; i < size; ++i)
                out += "| upload part " + std::to_string(i) + " | **worker " + std::to_string(i % 17) +
                       "** | retried after a timeout |\n";
            return out;
        }
        case listItems: {
            std::string out;
            for (long i = 0; i < size; ++i)
                out += "- item " + std::to_string(i) + ": the upload **retries** after a timeout\n";
            return out;
        }
    }
    return {};
}

ui::View panel(const std::string& text) {
    ui::View column =
        MessageText(text).frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading});
    return ui::ViewThatFits(
               ui::Axis::vertical,
               {column,
                ui::ScrollView({.showsIndicators = false, .anchor = ui::ScrollAnchor::bottom}, column)})
        .frame({.maxHeight = tallest})
        .fixedSize(false, true);
}

struct Shown {
    ui::Tree tree;
    ManualClock clock;
    std::unique_ptr<ui::PointerInput> pointer;
    QImage image{QSize(int(width * scale), int(tallest* scale)), QImage::Format_ARGB32_Premultiplied};

    Shown() {
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
    }
    // The main thread's CPU time of the longest step, and of them all, in milliseconds.
    double longest = 0;
    double total = 0;
    template <class F>
    void step(F work) {
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        const double ms = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
        longest = std::max(longest, ms);
        total += ms;
    }
    void draw() {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
    // The pass, the drawing, and each time what a worker prepared is back, the pass and the drawing again:
    // the scrolling column starts its own worker once the plain one, grown, no longer fits.
    void show(const std::string& text) {
        step([&] { tree.update(panel(text), {width, tallest}); });
        step([&] { draw(); });
        for (int round = 0; round < 4; ++round) {
            settle();
            if (!tree.needsRefresh()) break;
            step([&] { tree.refresh(); });
            step([&] { draw(); });
        }
    }
};

double peakMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

void BM_FirstShow(benchmark::State& state) {
    const std::string text = message(Message(state.range(0)), state.range(1));
    double longest = 0;
    double total = 0;
    long shows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ui::clearTextLayouts();
        auto shown = std::make_unique<Shown>();
        // A message of its own each time, so nothing made for the last one is found again.
        const std::string unique = text + "\n\nshown " + std::to_string(++shows) + "\n";
        state.ResumeTiming();
        shown->show(unique);
        state.PauseTiming();
        longest = std::max(longest, shown->longest);
        total += shown->total;
        shown.reset();
        state.ResumeTiming();
    }
    state.counters["main_ms"] = total / double(state.iterations());
    state.counters["longest_main_ms"] = longest;
    state.counters["peak_MiB"] = peakMiB();
}

// One touchpad movement of 23 points, up and down in turn, and the drawing of what it changed.
void BM_ScrollFrame(benchmark::State& state) {
    const std::string text = message(Message(state.range(0)), state.range(1));
    Shown shown;
    shown.show(text);
    double direction = -1;
    for (auto _ : state) {
        shown.pointer->wheel({width / 2, tallest / 2},
                             ui::WheelEvent{.pixelDelta = {0, 23 * direction}, .phase = Qt::NoScrollPhase});
        direction = -direction;
        shown.tree.refresh();
        benchmark::DoNotOptimize(shown.tree.paintDamage(shown.image, scale));
    }
}

// Throws of a touchpad through the whole message, five panels' heights each, up to its top and back down to
// its end, each with its pass and the drawing of what it changed: the rows of a long table or list that come
// into view are built as it goes. `longest_main_ms` is the longest throw.
void BM_ScrollThrough(benchmark::State& state) {
    const std::string text = message(Message(state.range(0)), state.range(1));
    Shown shown;
    shown.show(text);
    shown.longest = 0;
    double direction = 1;
    for (auto _ : state) {
        bool moved = false;
        shown.step([&] {
            shown.pointer->wheel(
                {width / 2, tallest / 2},
                ui::WheelEvent{.pixelDelta = {0, 5 * tallest * direction}, .phase = Qt::NoScrollPhase});
            shown.tree.refresh();
            moved = !shown.tree.paintDamage(shown.image, scale).isEmpty();
        });
        // Turns at either end.
        if (!moved) direction = -direction;
    }
    state.counters["longest_main_ms"] = shown.longest;
}

void attacks(benchmark::internal::Benchmark* b) {
    b->ArgNames({"message", "size"});
    b->Args({ordinary, 0});
    b->Args({codeLines, 20000});
    b->Args({codeLines, 200000});
    b->Args({quoteLines, 100000});
    b->Args({quoteMarks, 100000});
    b->Args({barLines, 1000});
    b->Args({codeLine, 8 << 20});
    b->Args({barLine, 1 << 20});
    b->Args({tableRows, 100});
    b->Args({tableRows, 10000});
    b->Args({listItems, 100});
    b->Args({listItems, 10000});
}

BENCHMARK(BM_FirstShow)->Apply(attacks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ScrollFrame)->Apply(attacks)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ScrollThrough)->Apply(attacks)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::views::transcript
