// What a server that floods the island with events costs it, beside a steady link carrying as many: each
// iteration is one second of virtual time in which the server sends 1,000 events, and its time is the CPU
// time the whole process spent on them (the main thread, and the workers that read replies).
//
// The steady link sends what a busy server does: status changes and agent messages of sessions the island
// knows. The flood sends what a hostile one can: "bots_changed", sessions created in a new project each,
// and statuses of sessions no index lists, while it holds its answers to `list_bots` and `pr_marks` and
// answers each index read at once with the 5,000 sessions it lists.
//
//   BUILD_DIR=build-release scripts/build -DCMAKE_BUILD_TYPE=Release
//   build-release/island/store/island_store_flood_benchmark --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <time.h>

#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <string>
#include <vector>

#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/store/fake_link.h"
#include "island/store/index_part.h"
#include "island/store/store.h"
#include "island/testing/settle.h"

namespace island {
namespace {

using namespace std::chrono_literals;
using Answer = ScriptedServer::Answer;

constexpr int sessions = 5000;
constexpr int eventsPerSecond = 1000;
constexpr int stepsPerSecond = 10;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string sessionItem(const std::string& id, const std::string& project, const std::string& status) {
    return R"({"sessionId":")" + id + R"(","harness":"claude_code","cwd":")" + project +
           R"(","projectPath":")" + project + R"(","title":"Port the uploader to the new queue, )" + id +
           R"(","model":"opus","permissionMode":"default","status":")" + status +
           R"(","modified":"2026-12-15T10:09:06.123Z"})";
}

std::string knownId(int n) {
    return "8c41d2e0-5b7a-4f3e-9d21-" + std::string(12 - std::to_string(n).size(), '0') + std::to_string(n);
}

QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray indexReply() {
    std::string out = R"({"id":1,"ok":[)";
    for (int i = 0; i < sessions; ++i) {
        if (i > 0) out += ',';
        out += sessionItem(knownId(i), "/home/ana/src/project-" + std::to_string(i % 40), "completed");
    }
    return bytes(out + "]}");
}

QByteArray frame(const std::string& event, const std::string& payload) {
    return bytes(R"({"event":")" + event + R"(","payload":)" + payload + "}");
}

struct Island {
    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    ScriptedServer server;
    std::unique_ptr<Store> store;
    long sent = 0;

    explicit Island(bool holding) {
        server.on("list_session_index_items", Answer::raw(indexReply()));
        server.on("list_projects", Answer::ok(QJsonArray{}));
        server.on("bot_previews", Answer::ok(QJsonObject{}));
        server.on("list_bots", Answer::ok(QJsonArray{}));
        server.on("pr_marks", Answer::ok(QJsonArray{}));
        store = std::make_unique<Store>(
            Server{QUuid::createUuid(), "This computer", "", true, std::nullopt},
            [this] {
                return std::optional(Link::Address{server.address(), "secret"});
            },
            Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)});
        settle();
        if (holding) {
            server.on("list_bots", Answer::hold());
            server.on("pr_marks", Answer::hold());
        }
    }
    ~Island() {
        store.reset();
        settle();
    }

    // One second: the events of each tenth of it, then the clock moves on.
    template <typename Event>
    void second(Event&& event) {
        for (int step = 0; step < stepsPerSecond; ++step) {
            for (int n = 0; n < eventsPerSecond / stepsPerSecond; ++n) {
                auto [name, bytes] = event(sent++);
                server.pushRaw(name, bytes);
            }
            settle();
            clock.advance(1000ms / stepsPerSecond);
            settle();
        }
    }
};

// The argument is how many seconds the server sends before the measured ones: 0 measures how an island
// fares from its first event, `settled` a flood that has gone on long enough for the re-reads it starts to
// run at their slowest pace, which is what a server that keeps flooding costs for as long as it does. Both
// arms are given the same seconds first.
template <typename Event>
void measureSeconds(benchmark::State& state, Island& island, Event&& event) {
    for (int second = 0; second < state.range(0); ++second) island.second(event);
    for (auto _ : state) {
        const double start = processSeconds();
        island.second(event);
        state.SetIterationTime(processSeconds() - start);
    }
    state.counters["calls"] = double(island.server.calls().size());
    state.SetItemsProcessed(state.iterations() * eventsPerSecond);
}

void BM_SteadyLink(benchmark::State& state) {
    Island island(false);
    measureSeconds(state, island, [](long n) -> std::pair<QString, QByteArray> {
        const std::string id = knownId(int(n % sessions));
        if (n % 2 == 0) {
            const std::string status = n % 4 == 0 ? "in_progress" : "completed";
            return {"session_status",
                    frame("session_status", R"({"sessionId":")" + id + R"(","status":")" + status + R"("})")};
        }
        return {
            "agent_event",
            frame("agent_event", R"({"id":"e)" + std::to_string(n) + R"(","sessionId":")" + id +
                                     R"(","payload":{"type":"assistant_text","text":"Reading the queue"}})")};
    });
}

void BM_FloodingServer(benchmark::State& state) {
    Island island(true);
    measureSeconds(state, island, [](long n) -> std::pair<QString, QByteArray> {
        const std::string id = "ghost-" + std::to_string(n);
        switch (n % 3) {
            case 0:
                return {"bots_changed", frame("bots_changed", "null")};
            case 1:
                return {
                    "session_created",
                    frame("session_created", sessionItem(id, "/tmp/p" + std::to_string(n), "in_progress"))};
            default:
                return {"session_status",
                        frame("session_status", R"({"sessionId":")" + id + R"(","status":"in_progress"})")};
        }
    });
}

// Past the doubling waits of 2, 4, 8 and 16 s (the re-reads at about 0, 2, 6, 14, 30 and 62 s).
constexpr int settled = 64;
// One wait at its longest, so the measured seconds hold one re-read however they fall.
constexpr int measured =
    int(std::chrono::duration_cast<std::chrono::seconds>(IndexPart::rereadGapMost).count());

BENCHMARK(BM_SteadyLink)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(measured)
    ->Arg(0)
    ->Arg(settled);
BENCHMARK(BM_FloodingServer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(measured)
    ->Arg(0)
    ->Arg(settled);

}  // namespace
}  // namespace island
