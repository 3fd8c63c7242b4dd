// The main thread's work when the Store applies a transcript page: the 64 MiB page of the decode benchmark
// (about 20,000 events) as a session's first page, as a fresh read of a session whose transcript already
// holds it (a re-read after the link was made again), and as an older page put in front of a small
// transcript. Each counts what the Store's reading does on the main thread once the page is decoded:
// building the transcript, and letting go of the page and of the transcript it replaces. Beside each, the
// way before, labelled "History": the page's events (and on a fresh read the held ones) copied one by one.
// Times are the process's CPU.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/store/island_store_page_benchmark --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "island/protocol/agent_event.h"
#include "island/protocol/reader.h"
#include "island/protocol/sample_transcript.h"
#include "island/store/transcript.h"

namespace island {
namespace {

const Snapshot& bigPage() {
    static const Snapshot made = [] {
        SampleTranscript writer;
        return *decode<Reply<std::optional<Snapshot>>>(writer.page()).ok;
    }();
    return made;
}

// The ways before: every event copied out of a page that is then dropped.
namespace history {

Transcript fromPage(const Snapshot& page) {
    Transcript result;
    for (const auto& event : page.events) result.append(event);
    result.olderBefore = page.olderBefore;
    return result;
}

void prepend(Transcript& transcript, const Snapshot& page) {
    std::vector<AgentEvent> front;
    for (const auto& event : page.events) {
        if (transcript.ids.insert(event.id.str()).second) front.push_back(event);
    }
    transcript.events.insert(transcript.events.begin(), std::make_move_iterator(front.begin()),
                             std::make_move_iterator(front.end()));
    transcript.olderBefore = page.olderBefore;
}

Transcript merged(const Transcript& self, const Snapshot& page,
                  const std::unordered_set<std::string>& before) {
    std::unordered_set<std::string> inPage;
    for (const auto& event : page.events) inPage.insert(event.id.str());

    std::unordered_map<std::string, const AgentEvent*> held;
    for (const auto& event : self.events) held.try_emplace(event.id.str(), &event);

    Transcript result;
    std::optional<std::size_t> joint;
    if (!page.events.empty()) {
        auto at = std::find_if(self.events.begin(), self.events.end(),
                               [&](const AgentEvent& event) { return event.id == page.events.front().id; });
        if (at != self.events.end()) joint = std::size_t(at - self.events.begin());
    }
    if (joint) {
        for (std::size_t i = 0; i < *joint; ++i) result.append(self.events[i]);
        result.olderBefore = self.olderBefore;
    } else {
        result.olderBefore = page.olderBefore;
    }
    for (const auto& event : page.events) {
        auto copy = held.find(event.id.str());
        result.append(copy != held.end() ? *copy->second : event);
    }
    for (const auto& event : self.events) {
        if (!before.contains(event.id.str()) && !inPage.contains(event.id.str())) result.append(event);
    }
    return result;
}

}  // namespace history

// One application a run: `held` starts as `hold()` and `page` as a fresh copy of the big page (both made
// outside the timing), `apply` builds the transcript that replaces `held`; the page and what `held` was are
// let go inside the timing, the transcript the Store keeps outside it.
template <typename Hold, typename Apply>
void applyPage(benchmark::State& state, Hold hold, Apply apply) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Snapshot> page = bigPage();
        std::optional<Transcript> held = hold();
        state.ResumeTiming();
        Transcript kept = apply(*held, *page);
        page.reset();
        held.reset();
        state.PauseTiming();
        benchmark::DoNotOptimize(kept.events.data());
        { Transcript gone = std::move(kept); }
        state.ResumeTiming();
    }
}

Transcript nothingHeld() {
    return {};
}

Transcript pageHeld() {
    return Transcript::fromPage(bigPage());
}

Transcript newestHeld() {
    Snapshot newest;
    newest.events.assign(bigPage().events.end() - 50, bigPage().events.end());
    newest.olderBefore = 1;
    return Transcript::fromPage(std::move(newest));
}

void firstPageHistory(benchmark::State& state) {
    applyPage(state, nothingHeld, [](Transcript&, Snapshot& page) { return history::fromPage(page); });
}

void firstPage(benchmark::State& state) {
    applyPage(state, nothingHeld,
              [](Transcript&, Snapshot& page) { return Transcript::fromPage(std::move(page)); });
}

void freshReadHistory(benchmark::State& state) {
    applyPage(state, pageHeld, [](Transcript& held, Snapshot& page) {
        auto before = held.ids;
        return history::merged(held, page, before);
    });
}

void freshRead(benchmark::State& state) {
    applyPage(state, pageHeld, [](Transcript& held, Snapshot& page) {
        auto before = held.ids;
        return std::move(held).merged(std::move(page), before);
    });
}

void olderPageHistory(benchmark::State& state) {
    applyPage(state, newestHeld, [](Transcript& held, Snapshot& page) {
        history::prepend(held, page);
        return std::move(held);
    });
}

void olderPage(benchmark::State& state) {
    applyPage(state, newestHeld, [](Transcript& held, Snapshot& page) {
        held.prepend(std::move(page));
        return std::move(held);
    });
}

BENCHMARK(firstPageHistory)
    ->Name("firstPage/History")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(firstPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(freshReadHistory)
    ->Name("freshRead/History")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(freshRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(olderPageHistory)
    ->Name("olderPage/History")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(olderPage)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace island

BENCHMARK_MAIN();
