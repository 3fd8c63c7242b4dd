// The main thread's work when a session index of 50,000 items lands, beside what runs on worker threads
// (reading the same reply against the index into the Store's form), and what each item costs in
// memory once the index holds it. The time of each is the CPU time of the thread running the measured
// step; the CPU column also counts what each iteration makes ready. The ways before are kept, labelled
// "History", to show what the present ways saved.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/store/island_store_benchmark --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>
#include <time.h>

#include <QByteArray>
#include <string>
#include <variant>
#include <vector>

#include "island/protocol/frames.h"
#include "island/protocol/session_types.h"
#include "island/store/index_reply.h"
#include "island/store/session_items.h"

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

// The reply as a plain list, as it was read before it was read into the Store's form.
std::vector<SessionItem> decodedList() {
    return decode<Reply<std::vector<SessionItem>>>(replyBytes()).ok;
}

// The reply read whole into a map by session, as it was read before it was read against the index.
SessionMap<SessionItem> decodedMap() {
    SessionMap<SessionItem> listed;
    auto list = decodedList();
    listed.reserve(list.size());
    for (auto& item : list) {
        SessionKey key{server, item.sessionId};
        listed.insert_or_assign(std::move(key), std::move(item));
    }
    return listed;
}

void noAdjustment(const SessionKey&, SessionItem&) {}

// Each benchmark reports the CPU time of the thread running the step it measures, and nothing of what is
// made ready or thrown away around it (which would otherwise swamp a step of a few milliseconds). The
// number of iterations is fixed: a step that takes next to no time would otherwise be run until the
// decoding around it had taken minutes.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <typename F>
void measure(benchmark::State& state, F&& step) {
    const double start = threadSeconds();
    step();
    state.SetIterationTime(threadSeconds() - start);
}

// What the main thread does when a reply was read: it takes the server's held sessions for a worker to
// compare the reply with (the lookup `tracker` kept from the last read, brought up to date), and then
// applies what the worker found. The worker's share is not counted.
bool applyReply(SessionItems& items, HeldTracker& tracker, benchmark::State* state) {
    double spent = 0;
    const double start = threadSeconds();
    auto held = tracker.handOut(items.of(server), server, {}, {});
    spent += threadSeconds() - start;
    auto changes = compareIndex(replyBytes(), held);
    const double applying = threadSeconds();
    const bool changed = applyIndexChanges(items.make(server), changes, {}, {}, noAdjustment, &tracker);
    freeInBackground(std::move(changes.fresh));
    spent += threadSeconds() - applying;
    if (state) state->SetIterationTime(spent);
    return changed;
}

SessionItems heldIndex(const QUuid& of) {
    SessionItems items;
    auto changes = compareIndex(replyBytes(), heldSessions(items.of(of), of, {}, {}));
    applyIndexChanges(items.make(of), changes, {}, {}, noAdjustment);
    return items;
}

// The index as one map, as the ways before held it.
SessionMap<SessionItem> heldMap() {
    return heldIndex(server).of(server);
}

// The worker thread's share of a server's first index: reading the reply into the Store's form, every
// session new.
void BM_ReadFirstIndex(benchmark::State& state) {
    replyBytes();
    const SessionMap<SessionItem> none;
    const auto held = heldSessions(none, server, {}, {});
    for (auto _ : state) {
        IndexChanges changes;
        measure(state, [&] { changes = compareIndex(replyBytes(), held); });
        benchmark::DoNotOptimize(changes.fresh.size());
    }
    state.counters["bytes_on_wire_per_item"] = double(replyBytes().size()) / itemCount;
}

// The worker thread's share of a re-read, every session alike: read against the held sessions, none built,
// their lookup kept from the read before.
void BM_ReadSameIndexAgain(benchmark::State& state) {
    const auto items = heldIndex(server);
    HeldTracker tracker;
    compareIndex(replyBytes(), tracker.handOut(items.of(server), server, {}, {}));
    for (auto _ : state) {
        const auto held = tracker.handOut(items.of(server), server, {}, {});
        measure(state, [&] { benchmark::DoNotOptimize(compareIndex(replyBytes(), held).fresh.size()); });
    }
}

// The same, after events changed 50 held sessions in place and a session came into the index since the
// last read (not listed: it goes): the reply lists the rest as before. Each read finds the sessions changed
// before it still changed, as nothing applies what it found.
void BM_ReadIndexAgainAfterEvents(benchmark::State& state) {
    auto items = heldIndex(server);
    auto& entries = items.make(server);
    HeldTracker tracker;
    compareIndex(replyBytes(), tracker.handOut(entries, server, {}, {}));
    std::vector<SessionKey> keys;
    for (const auto& [key, item] : entries) keys.push_back(key);
    std::size_t next = 0;
    for (auto _ : state) {
        for (int changed = 0; changed < 50; ++changed) {
            auto entry = entries.find(keys[next++ * 997 % keys.size()]);
            entry->second.title += " (renamed)";
            tracker.changed(*entry);
        }
        SessionItem added = entries.begin()->second;
        added.sessionId = "came-in-" + std::to_string(next);
        tracker.added(*entries.emplace(SessionKey{server, added.sessionId}, std::move(added)).first);
        const auto held = tracker.handOut(entries, server, {}, {});
        measure(state, [&] { benchmark::DoNotOptimize(compareIndex(replyBytes(), held).fresh.size()); });
    }
}

// History: the same, the lookup of the held sessions made afresh for each read.
void BM_ReadSameIndexAgainMakingTheLookup(benchmark::State& state) {
    const auto items = heldIndex(server);
    const auto held = heldSessions(items.of(server), server, {}, {});
    for (auto _ : state) {
        measure(state, [&] { benchmark::DoNotOptimize(compareIndex(replyBytes(), held).fresh.size()); });
    }
}

// The floor for the worker's re-read: a bare simdjson DOM parse of the reply with a parser kept warm, and
// each listed field compared with the held item's (kept as the texts and flags it was read from, in the
// reply's order: no lookup, no reading of dates).
void BM_SimdjsonParseAndCompareEveryField(benchmark::State& state) {
    using Field = std::variant<std::string, bool>;
    simdjson::dom::parser parser;
    std::vector<std::vector<Field>> held;
    const QByteArray& bytes = replyBytes();
    for (simdjson::dom::element element :
         parser.parse(bytes.constData(), std::size_t(bytes.size()), false)["ok"].get_array()) {
        auto& fields = held.emplace_back();
        for (auto field : element.get_object()) {
            if (field.value.is_bool()) {
                fields.emplace_back(bool(field.value.get_bool()));
            } else {
                fields.emplace_back(std::string(std::string_view(field.value.get_string())));
            }
        }
    }
    for (auto _ : state) {
        std::size_t differ = 0;
        measure(state, [&] {
            std::size_t at = 0;
            for (simdjson::dom::element element :
                 parser.parse(bytes.constData(), std::size_t(bytes.size()), false)["ok"].get_array()) {
                const auto& fields = held[at++];
                std::size_t field = 0;
                for (auto member : element.get_object()) {
                    const Field& was = fields[field++];
                    if (const auto* flag = std::get_if<bool>(&was)) {
                        differ += member.value.get_bool().value_unsafe() != *flag;
                    } else {
                        differ += member.value.get_string().value_unsafe() != std::get<std::string>(was);
                    }
                }
            }
        });
        if (differ != 0) state.SkipWithError("the baseline read a difference");
    }
}

// Below the floor: the bare simdjson DOM parse of the reply, with the same warm parser, and nothing read of
// it but the list. What a re-read costs past the parse alone.
void BM_SimdjsonParseAlone(benchmark::State& state) {
    simdjson::dom::parser parser;
    const QByteArray& bytes = replyBytes();
    benchmark::DoNotOptimize(
        parser.parse(bytes.constData(), std::size_t(bytes.size()), false)["ok"].get_array());
    for (auto _ : state) {
        std::size_t listed = 0;
        measure(state, [&] {
            listed =
                parser.parse(bytes.constData(), std::size_t(bytes.size()), false)["ok"].get_array().size();
        });
        if (listed != std::size_t(itemCount)) state.SkipWithError("the parse listed another count");
    }
}

// History, the way before that: the reply read whole into the Store's form, then compared with the held
// sessions, and the alike ones freed.
void BM_ReadSameIndexAgainBuildingEveryItem(benchmark::State& state) {
    const auto items = heldIndex(server);
    const auto held = heldSessions(items.of(server), server, {}, {});
    for (auto _ : state) {
        measure(state, [&] {
            auto listed = decodedMap();
            std::size_t gone = 0;
            for (const auto* entry : held.entries) {
                auto replied = listed.find(entry->first);
                if (replied == listed.end()) {
                    ++gone;
                } else if (replied->second == entry->second) {
                    listed.erase(replied);
                }
            }
            benchmark::DoNotOptimize(gone + listed.size());
        });
    }
}

// The first index of a server: every item is new. The memory an item costs is counted from before the
// reply is read to after it is applied, so it includes the keys, the map and every string.
void BM_ApplyFirstIndex(benchmark::State& state) {
    double bytesPerItem = 0;
    for (auto _ : state) {
        SessionItems items;
        HeldTracker tracker;
        const auto before = mallinfo2().uordblks;
        applyReply(items, tracker, &state);
        bytesPerItem = double(mallinfo2().uordblks - before) / itemCount;
    }
    state.counters["index_bytes_per_item"] = bytesPerItem;
}

// The first index of a second server, beside the 50,000 sessions of another.
void BM_ApplyFirstIndexBesideAnother(benchmark::State& state) {
    const QUuid other = QUuid::fromString(QStringLiteral("{0b7e0c1d-2a3f-4e5d-8c9b-1a2b3c4d5e6f}"));
    for (auto _ : state) {
        auto items = heldIndex(other);
        HeldTracker tracker;
        applyReply(items, tracker, &state);
    }
}

// A re-read of an index the island holds, no session changed: the main thread's share.
void BM_ApplySameIndexAgain(benchmark::State& state) {
    auto items = heldIndex(server);
    HeldTracker tracker;
    applyReply(items, tracker, nullptr);  // the lookup is made on the first re-read
    for (auto _ : state) benchmark::DoNotOptimize(applyReply(items, tracker, &state));
}

// History: the same, the held sessions walked on the main thread for each read.
void BM_ApplySameIndexAgainWalkingEveryEntry(benchmark::State& state) {
    auto items = heldIndex(server);
    for (auto _ : state) {
        double spent = 0;
        const double start = threadSeconds();
        auto held = heldSessions(items.of(server), server, {}, {});
        spent += threadSeconds() - start;
        auto changes = compareIndex(replyBytes(), held);
        const double applying = threadSeconds();
        benchmark::DoNotOptimize(applyIndexChanges(items.make(server), changes, {}, {}, noAdjustment));
        freeInBackground(std::move(changes.fresh));
        spent += threadSeconds() - applying;
        state.SetIterationTime(spent);
    }
}

// History, the way before that: every replied session looked up and compared field by field with the
// index on the main thread, and the unlisted ones looked for.
void BM_ApplySameIndexComparedOnMainThread(benchmark::State& state) {
    auto items = heldMap();
    for (auto _ : state) {
        auto listed = decodedMap();
        measure(state, [&] {
            bool changed = std::erase_if(items, [&](const auto& entry) {
                               return !entry.second.archived.value_or(false) && !listed.contains(entry.first);
                           }) > 0;
            for (auto& [key, item] : listed) {
                auto held = items.find(SessionKeyView{server, key.id});
                if (held != items.end() && !(held->second == item)) {
                    std::swap(held->second, item);
                    changed = true;
                }
            }
            benchmark::DoNotOptimize(changed);
            freeInBackground(std::move(listed));
        });
    }
}

// History, older still: a copy of the whole index, this server's sessions filtered out of it, the reply
// list put in, and the copy compared with the index before it replaced it.
void BM_ApplySameIndexByCopy(benchmark::State& state) {
    auto items = heldMap();
    for (auto _ : state) {
        auto copy = decodedList();
        measure(state, [&] {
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
        });
    }
}

BENCHMARK(BM_ReadFirstIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ReadSameIndexAgain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ReadIndexAgainAfterEvents)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ReadSameIndexAgainMakingTheLookup)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_SimdjsonParseAndCompareEveryField)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_SimdjsonParseAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ReadSameIndexAgainBuildingEveryItem)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_ApplyFirstIndex)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ApplyFirstIndexBesideAnother)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ApplySameIndexAgain)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);
BENCHMARK(BM_ApplySameIndexAgainWalkingEveryEntry)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_ApplySameIndexComparedOnMainThread)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_ApplySameIndexByCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace
}  // namespace island

BENCHMARK_MAIN();
