// Reading the ask cards with 30,000 asks waiting for one session (and a few other sessions), as every change
// of the asks and every draw of the pills and cards does: `attention()` and the card shown (`ask()`).
// Beside it, the baseline: the same reading done as it was before, searching the card order for every ask
// and copying each session's waiting asks. Both read the same Store and card order.
//   build/island/composer/island_composer_asks_benchmark --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <climits>
#include <memory>

#include "island/composer/composer.h"
#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/platform/sounds.h"
#include "island/store/fake_link.h"
#include "island/store/store.h"
#include "island/testing/settle.h"

namespace island {
namespace {

using Answer = ScriptedServer::Answer;

QJsonObject listed(const QString& id) {
    return {{"sessionId", id},
            {"harness", "claude_code"},
            {"cwd", "/work/app"},
            {"projectPath", "/work/app"},
            {"title", "Task " + id},
            {"model", "opus"},
            {"permissionMode", "default"},
            {"status", "in_progress"},
            {"modified", "2026-01-01T10:00:00Z"}};
}

struct Island {
    ManualClock clock;
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    SilentSounds sounds;
    ScriptedServer server;
    std::unique_ptr<Store> store;
    std::unique_ptr<Composer> composer;

    explicit Island(int asks) {
        QJsonArray sessions;
        for (int s = 0; s < 8; ++s) sessions.push_back(listed(QString("s%1").arg(s)));
        server.on("list_session_index_items", Answer::ok(sessions));
        server.on("list_projects", Answer::ok(QJsonArray{}));
        server.on("bot_previews", Answer::ok(QJsonObject{}));
        server.on("list_bots", Answer::ok(QJsonArray{}));
        server.on("pr_marks", Answer::ok(QJsonArray{}));
        const QUuid home = QUuid::createUuid();
        store = std::make_unique<Store>(
            Server{home, "This computer", "", true, std::nullopt},
            [this] {
                return std::optional(Link::Address{server.address(), "secret"});
            },
            Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)});
        settle();
        composer = std::make_unique<Composer>(Composer::Services{*store, defaults, clock, sounds, {}}, home);
        for (int n = 0; n < asks; ++n) {
            // Most for one session, a few for the others.
            const QString session = n % 1000 == 999 ? QString("s%1").arg(1 + n % 7) : QString("s0");
            QJsonObject payload{
                {"type", "permission_requested"},
                {"requestId", QString("r%1").arg(n)},
                {"toolName", "Bash"},
                {"options",
                 QJsonArray{QJsonObject{{"id", "allow"}, {"label", "Allow"}, {"behavior", "allow"}}}}};
            server.push(
                "agent_event",
                QJsonObject{{"id", QString("e%1").arg(n)}, {"sessionId", session}, {"payload", payload}});
            if (n % 1000 == 0) settle();
        }
        settle();
    }
};

Island& island() {
    static Island made(30000);
    return made;
}

// What `attention()` and `ask()` did before: a linear search of the card order per ask, and a copy of each
// session's waiting asks.
std::vector<AgentEvent> waitingBefore(const Composer& composer, const Store& store, const SessionKey& key) {
    std::vector<AgentEvent> waiting;
    const auto found = store.asks().find(key);
    if (found == store.asks().end()) return waiting;
    for (const auto& event : found->second) {
        const auto* id = requestId(event);
        if (!id || !composer.asksPart().dismissed(*id)) waiting.push_back(event);
    }
    return waiting;
}

std::optional<Ask> readBefore(const Composer& composer, const Store& store) {
    struct Placed {
        SessionKey key;
        std::size_t place;
    };
    std::vector<Placed> placed;
    const auto& order = composer.asksPart().order();
    for (const auto& [key, events] : store.asks()) {
        if (!store.items().contains(key)) continue;
        const auto waiting = waitingBefore(composer, store, key);
        if (waiting.empty()) continue;
        std::size_t place = SIZE_MAX;
        for (const auto& event : events) {
            const auto* id = requestId(event);
            if (!id) continue;
            const auto at = std::find(order.begin(), order.end(), *id);
            if (at != order.end()) place = std::min(place, std::size_t(at - order.begin()));
        }
        placed.push_back({key, place});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.place != b.place) return a.place < b.place;
        return a.key.id < b.key.id;
    });
    if (placed.empty()) return std::nullopt;
    const auto waiting = waitingBefore(composer, store, placed.front().key);
    return Ask{placed.front().key, waiting.front()};
}

void AsksRead(benchmark::State& state) {
    Island& at = island();
    if (at.composer->attention().size() != 8) state.SkipWithError("the asks did not arrive");
    for (auto _ : state) {
        auto sessions = at.composer->attention();
        auto card = at.composer->ask();
        benchmark::DoNotOptimize(sessions.data());
        benchmark::DoNotOptimize(card);
    }
}

void AsksReadBefore(benchmark::State& state) {
    Island& at = island();
    for (auto _ : state) {
        auto card = readBefore(*at.composer, *at.store);
        benchmark::DoNotOptimize(card);
    }
}

BENCHMARK(AsksRead)->Unit(benchmark::kMillisecond);
BENCHMARK(AsksReadBefore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace island
