// Rebuilding the task list (filter, parsed times, order) for 10,000 and 50,000 sessions across 5 servers,
// beside the same filter and order done plainly (a sort of the listed sessions by their times). Run from a Release build with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=10.
#include <benchmark/benchmark.h>

#include <QUuid>
#include <algorithm>
#include <map>
#include <random>

#include "island/composer/composer.h"
#include "island/composer/task_list.h"

namespace island {
namespace {

const WallTime now{std::chrono::seconds(1'800'000'000)};

const SessionItems& sessions(int sessionCount) {
    static std::map<int, SessionItems> made;
    if (const auto found = made.find(sessionCount); found != made.end()) return found->second;
    auto& items = made[sessionCount];
    std::vector<QUuid> servers;
    for (int i = 0; i < 5; ++i) servers.push_back(QUuid::createUuid());
    std::mt19937 random(7);
    // Four days of activity: about a quarter falls beyond the cut-off.
    std::uniform_int_distribution<long> age(0, 4L * 24 * 3600 * 1000);
    for (int i = 0; i < sessionCount; ++i) {
        SessionItem item;
        item.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
        item.title = "Task " + std::to_string(i);
        item.projectPath = "/work/project-" + std::to_string(i % 40);
        item.modified = Composer::stamp(now - std::chrono::milliseconds(age(random)));
        if (i % 50 == 0) item.archived = true;
        const QUuid& server = servers[std::size_t(i % 5)];
        items.make(server).emplace(SessionKey{server, item.sessionId}, std::move(item));
    }
    return items;
}

void TaskList(benchmark::State& state) {
    const auto& items = sessions(int(state.range(0)));
    for (auto _ : state) {
        auto rows = listTasks(items, now, "", {});
        benchmark::DoNotOptimize(rows.data());
    }
}

// The same work done plainly: the sessions the list leaves out (hidden, archived, put aside, idle past the
// cut-off) skipped, the rest sorted by time.
void PlainSort(benchmark::State& state) {
    const auto& items = sessions(int(state.range(0)));
    const Stamp cutOff(now - taskListCutOff);
    for (auto _ : state) {
        std::vector<const SessionItem*> rows;
        rows.reserve(items.size());
        for (const auto& [key, item] : items) {
            if (item.hidden.value_or(false) || item.archived.value_or(false) || item.aside.value_or(false) ||
                !(cutOff < item.modified))
                continue;
            rows.push_back(&item);
        }
        std::sort(rows.begin(), rows.end(),
                  [](const SessionItem* a, const SessionItem* b) { return b->modified < a->modified; });
        benchmark::DoNotOptimize(rows.data());
    }
}

BENCHMARK(TaskList)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainSort)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace island

BENCHMARK_MAIN();
