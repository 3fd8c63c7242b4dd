// The task list with 10 and 1,000 sessions: one arrow key (the target moves, the list's pass and the drawing
// of what changed) and one search keystroke; the list makes only the rows in view, so the 1,000-session
// list should cost about what the 10-session one does. And one frame of the working orbs with 50 busy tasks
// listed against one with only the 6 that show: rows outside the 174-point area should cost nothing per
// frame. Run from a Release build with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=10; quote CPU time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <memory>

#include "island/composer/composer.h"
#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/store/fake_link.h"
#include "island/store/store.h"
#include "island/testing/settle.h"
#include "island/ui/tree.h"
#include "island/views/composer_environment.h"
#include "island/views/list/session_list.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;

constexpr QSizeF viewSize(520, 240);
constexpr double scale = 2;

// A Store on a scripted server listing `count` sessions (the first `busy` of them working), a Composer on
// it with the task list open on the first, and the list drawn once.
struct Scene {
    ManualClock clock{WallTime(std::chrono::seconds(1'800'000'000))};
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    ScriptedServer server;
    SilentSounds sounds;
    QUuid home = QUuid::createUuid();
    std::unique_ptr<Store> store;
    std::unique_ptr<Composer> composer;
    ui::Tree tree;
    QImage image{QSize(int(viewSize.width() * scale), int(viewSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied};

    Scene(int count, int busy) {
        QJsonArray sessions;
        for (int i = 0; i < count; ++i) {
            sessions.append(QJsonObject{{"sessionId", QString("s%1").arg(i)},
                                        {"harness", "claude_code"},
                                        {"cwd", "/work/app"},
                                        {"projectPath", QString("/work/project-%1").arg(i % 40)},
                                        {"title", QString("Task %1").arg(i)},
                                        {"model", "opus"},
                                        {"permissionMode", "default"},
                                        {"status", i < busy ? "in_progress" : "completed"},
                                        {"modified", QString::fromStdString(Composer::stamp(
                                                         clock.now() - std::chrono::minutes(i + 1)))}});
        }
        for (const char* empty :
             {"list_projects", "list_bots", "pr_marks", "agent_availability", "list_models"})
            server.on(empty, ScriptedServer::Answer::ok(QJsonArray{}));
        server.on("bot_previews", ScriptedServer::Answer::ok(QJsonObject{}));
        server.on("list_session_index_items", ScriptedServer::Answer::ok(sessions));
        store = std::make_unique<Store>(
            Server{home, "This computer", "", true, std::nullopt},
            [this]() -> std::optional<Link::Address> {
                return Link::Address{server.address(), "t"};
            },
            Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)});
        settle();
        composer = std::make_unique<Composer>(Composer::Services{*store, defaults, clock, sounds, {}}, home);
        composer->pick(Target::of({home, "s0"}));
        composer->targetsPart().setListShown(true);
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        ui::Environment environment;
        putComposer(environment, *composer);
        putStore(environment, *store);
        tree.update(ui::Component([](ui::Context& context) {
                        return SessionList(context.state(std::optional<Field>(Field::search)))
                            .colorScheme(ui::ColorScheme::dark);
                    }),
                    viewSize, environment);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
    // One key's frame: what the key posted runs, then the pass and the drawing of what changed. Work handed
    // to worker threads (saving the picked session) is not waited for: the key does not wait for it either.
    void frame() {
        QCoreApplication::sendPostedEvents();
        tree.refresh();
        benchmark::DoNotOptimize(tree.paintDamage(image, scale));
    }
};

// Up and down between the first two tasks, the list scrolled to the top.
void BM_ArrowKey(benchmark::State& state) {
    Scene scene(int(state.range(0)), 0);
    int step = 1;
    for (auto _ : state) {
        scene.composer->move(step);
        step = -step;
        scene.frame();
    }
    if (int(scene.composer->listed().size()) != state.range(0)) state.SkipWithError("not every task listed");
}

// A letter typed into the search field and taken out again; every task matches both texts.
void BM_SearchKeystroke(benchmark::State& state) {
    Scene scene(int(state.range(0)), 0);
    bool longer = true;
    for (auto _ : state) {
        scene.composer->targetsPart().setSearch(longer ? "task" : "tas");
        longer = !longer;
        scene.frame();
    }
    if (int(scene.composer->listed().size()) != state.range(0)) state.SkipWithError("not every task listed");
}

// One frame of the working orbs: 50 busy tasks listed (6 in view) against the 6 in view alone.
void BM_BusyFrame(benchmark::State& state) {
    const int busy = int(state.range(0));
    Scene scene(busy, busy);
    for (auto _ : state) {
        scene.clock.advance(16ms);
        scene.tree.refresh();
        benchmark::DoNotOptimize(scene.tree.paintDamage(scene.image, scale));
    }
}

BENCHMARK(BM_ArrowKey)
    ->ArgName("sessions")
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_SearchKeystroke)
    ->ArgName("sessions")
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_BusyFrame)
    ->ArgName("busy")
    ->Arg(6)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::views
