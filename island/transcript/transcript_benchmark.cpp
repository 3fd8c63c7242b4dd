// How fast the transcript's logic runs on the largest inputs it meets, beside a plain copy of the same bytes
// (the memory bandwidth every reader is bounded by):
//
// - turns of the 64 MiB transcript page of the decode benchmark (about 20,000 events): a full build, and
//   one more event folded into turns already built (the live case);
// - 1,000 and 8,000 calls of one tool whose image results all come after them, folded in live one event at
//   a time and in one full build: the live fold of 8,000 must cost about eight times that of 1,000;
// - the routine-error rule over 4 MiB of tool output, beside a `memchr` pass over the same bytes and the
//   portable scan that runs where the processor has no AVX2;
// - the Markdown reader over 1 MiB of agent text, blocks alone and blocks with their inline runs, beside
//   md4c (Debian's libmd4c-dev) reading the same text with GitHub's extensions (tables, strikethrough);
// - single 1 MiB and 4 MiB lines that make naive readers quadratic: the 4 MiB line must take about four
//   times as long as the 1 MiB one.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/transcript/island_transcript_benchmark --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>
#include <md4c.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/reader.h"
#include "island/protocol/sample_transcript.h"
#include "island/transcript/markdown.h"
#include "island/transcript/markdown_inline.h"
#include "island/transcript/routine_error.h"
#include "island/transcript/turns.h"

namespace island::transcript {
namespace {

struct Page {
    std::vector<AgentEvent> events;
    std::size_t bytes = 0;
};

const Page& page() {
    static const Page made = [] {
        SampleTranscript writer;
        QByteArray bytes = writer.page();
        auto reply = decode<Reply<std::optional<Snapshot>>>(bytes);
        return Page{std::move(reply.ok->events), std::size_t(bytes.size())};
    }();
    return made;
}

// A copy into a buffer that is reused, so that the baseline pays for bandwidth and not for page faults.
void copyBytes(benchmark::State& state, std::size_t size) {
    std::vector<char> from(size, 'x'), to(size, 'y');
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * size));
}

void pageCopy(benchmark::State& state) {
    copyBytes(state, page().bytes);
}

void turnsFullBuild(benchmark::State& state) {
    const auto& events = page().events;
    for (auto _ : state) {
        auto turns = buildTurns(events, true);
        benchmark::DoNotOptimize(turns.data());
    }
    state.counters["events"] = double(events.size());
}

// Events arrive one at a time at the end of the second half of the page; each iteration folds in one.
void turnsAppendOne(benchmark::State& state) {
    const auto& events = page().events;
    std::size_t start = events.size() / 2;
    std::size_t shown = start;
    TurnsBuilder builder;
    builder.update(std::span(events).first(shown), true);
    for (auto _ : state) {
        if (shown == events.size()) {
            state.PauseTiming();
            shown = start;
            builder.update(std::span(events).first(shown), true);  // fewer events: folds them all again
            state.ResumeTiming();
        }
        const auto& turns = builder.update(std::span(events).first(++shown), true);
        benchmark::DoNotOptimize(turns.data());
    }
}

// Many calls of one tool that all start before their results, each result bringing an image, so that every
// result takes its call out of the group the calls formed. `state.range(0)` calls; one iteration folds them
// all, events given one at a time (live) or all at once (a full build). The results come in the calls'
// order, in reverse, or shuffled (`state.range(1)`: 0, 1, 2).
std::vector<AgentEvent> imageCalls(std::size_t calls, int order = 0) {
    std::vector<AgentEvent> events;
    for (std::size_t i = 0; i < calls; ++i) {
        AgentEvent e;
        e.id = "s" + std::to_string(i);
        e.payload.kind = Payload::ToolStarted{"k" + std::to_string(i), "Read", "read",
                                              JSON::Object{{"file_path", "/shots/" + std::to_string(i % 7)}},
                                              std::nullopt};
        events.push_back(std::move(e));
    }
    std::vector<std::size_t> results(calls);
    for (std::size_t i = 0; i < calls; ++i) results[i] = i;
    if (order == 1) std::reverse(results.begin(), results.end());
    if (order == 2) std::shuffle(results.begin(), results.end(), std::mt19937(5));
    for (std::size_t i : results) {
        AgentEvent e;
        e.id = "r" + std::to_string(i);
        e.payload.kind = Payload::ToolCompleted{
            "k" + std::to_string(i),
            ToolResult{"ok", false, {ImageRef{"/tmp/shot.png", std::nullopt, "image/png"}}}};
        events.push_back(std::move(e));
    }
    return events;
}

void imageResultsLive(benchmark::State& state) {
    auto events = imageCalls(std::size_t(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        TurnsBuilder builder;
        for (std::size_t shown = 1; shown <= events.size(); ++shown)
            benchmark::DoNotOptimize(builder.update(std::span(events).first(shown), true).data());
    }
}

void imageResultsFullBuild(benchmark::State& state) {
    auto events = imageCalls(std::size_t(state.range(0)), int(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(buildTurns(events, true).data());
}

// Tool output as a build or a test run prints it, about `size` bytes, with nothing routine in it.
std::string toolOutput(std::size_t size) {
    std::mt19937 random(13);
    static const char* lines[] = {
        "src/queue/upload.cpp:118:9: error: no matching function for call to 'retry(Handler&)'",
        "[ RUN      ] Upload.RetriesAfterTimeout",
        "    Expected equality of these values: attempts, which is 3, and 4",
        "Compiling kernel-task v0.4.1 (/home/dev/work/kernel-task)",
        "warning: unused variable `backoff` --> src/lib.rs:42:13",
        "FAIL tests/config.test.ts > loads defaults > ignores an empty file (12 ms)",
        "drwxr-xr-x  5 dev dev 4096 Mar  3 10:12 build",
        "Traceback (most recent call last): File \"/srv/app/main.py\", line 88, in <module>",
    };
    std::string out;
    while (out.size() < size) out += std::string(lines[random() % 8]) + "\n";
    return out;
}

void routineErrorScan(benchmark::State& state) {
    std::string output = toolOutput(4u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(isRoutineError(output));
    state.SetBytesProcessed(std::int64_t(state.iterations() * output.size()));
}

void routineErrorPortable(benchmark::State& state) {
    std::string output = toolOutput(4u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(isRoutineError(output, false));
    state.SetBytesProcessed(std::int64_t(state.iterations() * output.size()));
}

// The floor for any scan of those bytes: one pass that looks for a byte they lack.
void routineErrorMemchr(benchmark::State& state) {
    std::string output = toolOutput(4u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(std::memchr(output.data(), 0, output.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations() * output.size()));
}

// Agent text of every kind of block, from varied words, about `size` bytes.
std::string agentText(std::size_t size) {
    std::mt19937 random(11);
    static const char* words[] = {
        "the", "queue",     "`upload()`", "retry",   "**handler**",           "returns", "café", "path",
        "🚀",   "_failing_", "test",       "because", "[docs](https://x.y/d)", "error",   "a",    "config",
        "of",  "timeout"};
    auto sentence = [&](int length) {
        std::string out;
        for (int i = 0; i < length; ++i) out += std::string(i ? " " : "") + words[random() % 18];
        return out;
    };
    std::string text;
    while (text.size() < size) {
        switch (random() % 8) {
            case 0:
                text += "## " + sentence(4) + "\n\n";
                break;
            case 1:
                for (int i = 0; i < 4; ++i) text += "- " + sentence(8) + "\n";
                text += "  " + sentence(6) + "\n\n";
                break;
            case 2:
                text += "```cpp\n";
                for (int i = 0; i < 6; ++i)
                    text += "    if (queue.size() > limit) return retry(" + std::to_string(i) + ");\n";
                text += "```\n\n";
                break;
            case 3:
                text += "| File | Change | Lines |\n|:--|:-:|--:|\n";
                for (int i = 0; i < 4; ++i)
                    text += "| src/" + sentence(1) + ".cpp | " + sentence(3) + " | 12 |\n";
                text += "\n";
                break;
            case 4:
                text += "> " + sentence(12) + "\n> " + sentence(10) + "\n\n";
                break;
            case 5:
                text += "1. " + sentence(7) + "\n2. " + sentence(7) + "\n\n";
                break;
            default:
                text += sentence(40) + "\n" + sentence(30) + "\n\n";
        }
    }
    text.resize(size);
    return text;
}

const std::string& mebibyteOfText() {
    static const std::string text = agentText(1 << 20);
    return text;
}

void textCopy(benchmark::State& state) {
    copyBytes(state, mebibyteOfText().size());
}

void markdownBlocksOnly(benchmark::State& state) {
    const std::string& text = mebibyteOfText();
    for (auto _ : state) {
        auto blocks = markdownBlocks(text);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// As a view reads a message: every text of its blocks in turn, into one object for their runs.
void readAll(std::string_view text) {
    InlineRuns runs;
    for (const MarkdownBlock& block : markdownBlocks(text)) {
        auto read = [&](std::string_view inner) {
            inlineMarkdown(inner, runs);
            benchmark::DoNotOptimize(runs.data());
        };
        if (auto* b = block.as<MarkdownBlock::Prose>()) read(b->text);
        if (auto* b = block.as<MarkdownBlock::Heading>()) read(b->text);
        if (auto* b = block.as<MarkdownBlock::Quote>()) read(b->text);
        if (auto* b = block.as<MarkdownBlock::List>())
            for (const ListItem& item : b->items) read(item.text);
        if (auto* b = block.as<MarkdownBlock::Table>())
            for (const auto& row : b->rows)
                for (const std::string& cell : row) read(cell);
    }
}

void markdownWithInline(benchmark::State& state) {
    const std::string& text = mebibyteOfText();
    for (auto _ : state) readAll(text);
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// md4c reading the same text, every block and span reported to callbacks that keep nothing: the reference C
// reader's parse, without any output of its own.
void markdownMd4c(benchmark::State& state) {
    const std::string& text = mebibyteOfText();
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void*, void*) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR*, MD_SIZE size, void* seen) {
        *static_cast<std::size_t*>(seen) += size;
        return 0;
    };
    std::size_t seen = 0;
    for (auto _ : state) {
        if (md_parse(text.data(), MD_SIZE(text.size()), &parser, &seen) != 0)
            state.SkipWithError("md4c failed");
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

// One line of one character repeated, or of a short piece repeated.
void pathologicalLine(benchmark::State& state, const char* piece) {
    std::string line;
    auto size = std::size_t(state.range(0)) << 20;
    while (line.size() < size) line += piece;
    for (auto _ : state) readAll(line);
    state.SetBytesProcessed(std::int64_t(state.iterations() * line.size()));
}

void lineOfStars(benchmark::State& state) {
    pathologicalLine(state, "*");
}
void lineOfBrackets(benchmark::State& state) {
    pathologicalLine(state, "[");
}
void lineOfOpenLinks(benchmark::State& state) {
    pathologicalLine(state, "[a](");
}
void lineOfStarWords(benchmark::State& state) {
    pathologicalLine(state, "*a ");
}

BENCHMARK(pageCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(turnsFullBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(turnsAppendOne)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(imageResultsLive)
    ->ArgNames({"calls", "order"})
    ->ArgsProduct({{1000, 8000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(imageResultsFullBuild)
    ->ArgNames({"calls", "order"})
    ->ArgsProduct({{1000, 8000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(routineErrorScan)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(routineErrorPortable)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(routineErrorMemchr)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(textCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(markdownBlocksOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(markdownWithInline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(markdownMd4c)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(lineOfStars)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lineOfBrackets)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lineOfOpenLinks)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lineOfStarWords)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace island::transcript

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto& made = island::transcript::page();
    std::printf("transcript page: %.1f MiB, %zu events\n", double(made.bytes) / 1048576.0,
                made.events.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
