// How fast a large transcript page becomes typed values, beside a bare simdjson DOM parse of the same bytes
// with a parser that is reused (the floor for any typed read on simdjson) and nlohmann::json's parse (a
// parse into its DOM only, no typed values), and how much memory the decode takes at its peak.
//
// `typedDecode` runs as replies do: on a thread whose parser has read such a page before. `typedDecode-
// FreshParser` gives each decode a new thread, so a new parser, as every reply over 1 MiB once had.
//
// The message is a `get_session_by_id` reply of about 64 MiB, the largest a server sends: thousands of
// agent events of every common kind, long assistant texts and tool outputs full of escapes, tool inputs,
// and screenshot results that carry base64 image data beside their image references.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/protocol/island_protocol_benchmark --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "island/protocol/agent_event.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/protocol/reader.h"
#include "island/protocol/sample_transcript.h"

namespace island {
namespace {

struct Fixture {
    QByteArray bytes;
    int events = 0;
};

const Fixture& fixture() {
    static const Fixture made = [] {
        SampleTranscript writer;
        QByteArray bytes = writer.page();
        return Fixture{bytes, writer.events()};
    }();
    return made;
}

const QByteArray& page() {
    return fixture().bytes;
}

using Page = Reply<std::optional<Snapshot>>;

void typedDecode(benchmark::State& state) {
    const QByteArray& bytes = page();
    benchmark::DoNotOptimize(decode<Page>(bytes).ok->events.data());  // this thread's parser has read a page
    for (auto _ : state) {
        Page reply = decode<Page>(bytes);
        benchmark::DoNotOptimize(reply.ok->events.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void typedDecodeFreshParser(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        std::thread([&] {
            Page reply = decode<Page>(bytes);
            benchmark::DoNotOptimize(reply.ok->events.data());
        }).join();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void simdjsonParse(benchmark::State& state) {
    const QByteArray& bytes = page();
    // Warm like the typed decode's thread parser: one parser for every repetition, which has read the page
    // before the first timed parse, so no repetition pays for its buffers' first pages.
    static simdjson::dom::parser parser;
    benchmark::DoNotOptimize(parser.parse(bytes.constData(), std::size_t(bytes.size()), false));
    for (auto _ : state) {
        simdjson::dom::element root = parser.parse(bytes.constData(), std::size_t(bytes.size()), false);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void nlohmannParse(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(json.size());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void dynamicDecode(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        JSON json = decode<JSON>(bytes);
        benchmark::DoNotOptimize(json.kind());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

BENCHMARK(typedDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(typedDecodeFreshParser)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(simdjsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dynamicDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory that one decode adds, measured in a fresh child process so that memory freed by
// earlier work cannot hide it: the high-water mark is reset after the message is in memory.
long residentKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

// `warmUp` runs before the mark is reset: what it leaves in memory is not counted. `work` gets a copy of
// the message of its own, made before the mark is reset, as a reply's decode does.
double peakExtraMiB(const std::function<void(QByteArray)>& work,
                    const std::function<void(const QByteArray&)>& warmUp = {}) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        QByteArray bytes;
        bytes.reserve(page().size() + qsizetype(jsonPadding) + 1);
        bytes.append(page());
        if (warmUp) warmUp(bytes);
        std::ofstream("/proc/self/clear_refs") << "5";
        long before = residentKiB("VmRSS:");
        work(std::move(bytes));
        long extra = residentKiB("VmHWM:") - before;
        (void)!write(pipeEnds[1], &extra, sizeof extra);
        _exit(0);
    }
    close(pipeEnds[1]);  // so that a child that dies leaves the read with nothing rather than waiting
    long extra = -1;
    (void)!read(pipeEnds[0], &extra, sizeof extra);
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    return extra / 1024.0;
}

void reportMemory() {
    double size = page().size() / 1048576.0;
    std::printf("message: %.1f MiB, %d agent events\n", size, fixture().events);
    auto typedRead = [](const QByteArray& bytes) {
        Page reply = decode<Page>(bytes);
        benchmark::DoNotOptimize(reply.ok->events.data());
    };
    // As a reply is read: the decode takes the message and lets it go once it is parsed.
    double typed = peakExtraMiB([](QByteArray bytes) {
        Page reply = decodeOwned<Page>(std::move(bytes));
        benchmark::DoNotOptimize(reply.ok->events.data());
    });
    double typedKept = peakExtraMiB(typedRead);
    double typedWarm = peakExtraMiB(typedRead, typedRead);
    double bare = peakExtraMiB([](const QByteArray& bytes) {
        simdjson::dom::parser parser;
        simdjson::dom::element root = parser.parse(bytes.constData(), std::size_t(bytes.size()), false);
        benchmark::DoNotOptimize(root);
    });
    double nlohmann = peakExtraMiB([](const QByteArray& bytes) {
        auto json = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(json.size());
    });
    std::printf(
        "peak extra resident memory: typed decode %.1f MiB (%.2fx the message), typed decode keeping the message %.1f MiB (%.2fx), with the thread's parser warm %.1f MiB (%.2fx), bare simdjson parse %.1f MiB (%.2fx), nlohmann parse %.1f MiB (%.2fx)\n",
        typed, typed / size, typedKept, typedKept / size, typedWarm, typedWarm / size, bare, bare / size,
        nlohmann, nlohmann / size);
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    island::reportMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
