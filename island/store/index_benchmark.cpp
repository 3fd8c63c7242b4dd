// The main thread's work when a session index of 50,000 items lands, beside reading the same reply into the
// Store's form (which runs on a worker thread), and what each item costs in memory once the index holds it.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/store/island_store_benchmark --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "island/protocol/frames.h"
#include "island/protocol/session_types.h"
#include "island/store/index_reply.h"

namespace island {
namespace {

constexpr int itemCount = 50000;
const QUuid server = QUuid::fromString(QStringLiteral("{6f1c2a44-90d1-4c57-8f0a-3b9e2d7c5a10}"));

// A `list_session_index_items` reply of about 340 bytes an item, as a busy server sends it.
QByteArray indexReply() {
    std::string out = R"({"id":7,"ok":[)";
    for (int i = 0; i < itemCount; ++i) {
        const std::string n = std::to_string(i);
        const std::string project = "/home/ana/src/project-" + std::to_string(i % 40);
        if (i > 0) out += ',';
        out += R"({"sessionId":"8c41d2e0-5b7a-4f3e-9d21-)" + std::string(12 - n.size(), '0') + n +
               R"(","harness":"claude_code","cwd":")" + project + R"(","projectPath":")" + project +
               R"(","title":"Port the uploader to the new queue, part )" + n +
               R"(","model":"opus","permissionMode":"default","status":"completed",)"
               R"("modified":"2026-12-15T10:09:06.123Z","created":"2026-12-14T09:00:00Z",)"
               R"("branch":"uploader-queue-)" +
               n + R"(","worktreeName":"wt-)" + n + R"(","pinned":false})";
    }
    out += "]}";
    QByteArray bytes;
    bytes.reserve(qsizetype(out.size() + jsonPadding + 1));
    bytes.append(out.data(), qsizetype(out.size()));
    return bytes;
}

const QByteArray& replyBytes() {
    static const QByteArray bytes = indexReply();
    return bytes;
}

// What the worker thread makes of the reply: the index in the form the Store holds it.
SessionIndex decoded() {
    return decode<Reply<SessionIndex>>(replyBytes()).ok;
}

// The reply as a plain list, as it was read before it was read into the Store's form.
std::vector<SessionItem> decodedList() {
    return decode<Reply<std::vector<SessionItem>>>(replyBytes()).ok;
}

void noAdjustment(const SessionKey&, SessionItem&) {}

// The worker thread's share: reading the reply into the Store's form.
void BM_DecodeIndexReply(benchmark::State& state) {
    replyBytes();
    for (auto _ : state) {
        auto index = decoded();
        benchmark::DoNotOptimize(index.items.size());
        state.PauseTiming();
        index = {};
        state.ResumeTiming();
    }
    state.counters["bytes_on_wire_per_item"] = double(replyBytes().size()) / itemCount;
}

// The first index of a server: every item is new. The memory an item costs is counted from before the
// reply is read to after it is applied, so it includes the keys, the map and every string.
void BM_ApplyFirstIndex(benchmark::State& state) {
    double bytesPerItem = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SessionMap<SessionItem> items;
        const auto before = mallinfo2().uordblks;
        auto reply = decoded();
        state.ResumeTiming();
        applyIndexReply(items, server, reply, {}, {}, noAdjustment);
        freeInBackground(std::move(reply));
        state.PauseTiming();
        bytesPerItem = double(mallinfo2().uordblks - before) / itemCount;
        items = {};
        state.ResumeTiming();
    }
    state.counters["index_bytes_per_item"] = bytesPerItem;
}

// A re-read of an index the island holds: every item is compared, none changed; what the index did not
// take goes to a worker to be freed.
void BM_ApplySameIndexAgain(benchmark::State& state) {
    SessionMap<SessionItem> items;
    {
        auto first = decoded();
        applyIndexReply(items, server, first, {}, {}, noAdjustment);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto reply = decoded();
        state.ResumeTiming();
        benchmark::DoNotOptimize(applyIndexReply(items, server, reply, {}, {}, noAdjustment));
        freeInBackground(std::move(reply));
    }
}

// The former way, for comparison: a copy of the whole index, this server's sessions filtered out of it, the
// reply list put in, and the copy compared with the index before it replaced it.
void BM_ApplySameIndexByCopy(benchmark::State& state) {
    SessionMap<SessionItem> items;
    {
        auto first = decoded();
        applyIndexReply(items, server, first, {}, {}, noAdjustment);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = decodedList();
        state.ResumeTiming();
        auto index = items;
        std::erase_if(index, [&](const auto& entry) {
            return entry.first.server == server && !entry.second.archived.value_or(false);
        });
        for (auto& item : copy) {
            SessionKey key{server, item.sessionId};
            index.insert_or_assign(std::move(key), std::move(item));
        }
        const bool differs = !(items == index);
        if (differs) items = std::move(index);
        benchmark::DoNotOptimize(differs);
    }
}

BENCHMARK(BM_DecodeIndexReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyFirstIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySameIndexAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySameIndexByCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace island

BENCHMARK_MAIN();
