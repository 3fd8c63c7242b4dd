// The transcript panel of a working session, 488 points wide as the card holds it, drawn at 2x:
//
// - one live event (an agent's message or a tool call or its result arriving) with 10 and with 10,000
//   events held: the event reaches the Store, the panel folds it in and its pass and the drawing of what
//   changed follow. The panel folds only what was added and lays out only the turns it shows, so the
//   10,000-event transcript should cost about what the 10-event one does;
// - one scroll frame of the panel in its scrolling form (a touchpad movement, the pass and the drawing of
//   what changed) beside the whole panel drawn afresh.
//
// Run from a Release build with --benchmark_enable_random_interleaving=true --benchmark_repetitions=10;
// quote CPU time.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QThread>
#include <memory>

#include "island/platform/defaults.h"
#include "island/platform/keychain.h"
#include "island/platform/reachability.h"
#include "island/store/fake_link.h"
#include "island/store/store.h"
#include "island/support/spawn.h"
#include "island/testing/settle.h"
#include "island/ui/pointer.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"
#include "island/views/composer_environment.h"
#include "island/views/image_views.h"
#include "island/views/store_environment.h"
#include "island/views/transcript/island_transcript.h"

namespace island::views::transcript {
namespace {

constexpr double scale = 2;
constexpr double width = 488;

// Runs what a live event posted on the main thread; the pool's workers are not waited for.
void runPosted() {
    auto* dispatcher = QCoreApplication::instance()->thread()->eventDispatcher();
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) return;
    }
}

QJsonObject event(const QString& id, QJsonObject payload) {
    return {{"id", id}, {"sessionId", "s"}, {"payload", payload}};
}

const char* answer =
    "The upload **retries** now after a timeout.\n\n"
    "| File | Change |\n|--|--|\n| `upload.cpp` | retry with back-off |\n| `upload_test.cpp` | two cases |\n\n"
    "```cpp\nif (attempts < limit) return retry(handler);\n```\n\n"
    "- the queue keeps its order\n- a failed part is sent again\n";

// One finished turn of ten events: the prompt, a message, three reads and their results, the answer.
void finishedTurn(QJsonArray& events, int n) {
    const QString t = QString::number(n);
    events.append(event("u" + t, {{"type", "user_message"}, {"text", "Make the upload retry, step " + t}}));
    events.append(event("a" + t, {{"type", "assistant_text"}, {"text", "Looking at the upload queue."}}));
    for (int i = 0; i < 3; ++i) {
        const QString call = t + "-" + QString::number(i);
        events.append(
            event("s" + call, {{"type", "tool_call_started"},
                               {"callId", "k" + call},
                               {"name", "Read"},
                               {"toolType", "read"},
                               {"input", QJsonObject{{"file_path", "/src/upload_" + call + ".cpp"}}}}));
    }
    for (int i = 0; i < 3; ++i) {
        const QString call = t + "-" + QString::number(i);
        events.append(event("r" + call, {{"type", "tool_call_completed"},
                                         {"callId", "k" + call},
                                         {"result", QJsonObject{{"text", "ok"}, {"isError", false}}}}));
    }
    events.append(event("f" + t, {{"type", "assistant_text"}, {"text", answer}}));
    events.append(event("d" + t, {{"type", "turn_completed"}}));
}

// `count` events: finished turns, and at the end the same ten whatever the count: two short finished turns
// and a running one, so that the panel shows the same three turns.
QJsonArray transcriptOf(int count) {
    QJsonArray events;
    int n = 0;
    while (events.size() + 10 <= count - 10) finishedTurn(events, n++);
    for (int i = 0; i < 2; ++i) {
        const QString t = "end" + QString::number(i);
        events.append(event("u" + t, {{"type", "user_message"}, {"text", "And the download?"}}));
        events.append(event("a" + t, {{"type", "assistant_text"}, {"text", answer}}));
        events.append(event("d" + t, {{"type", "turn_completed"}}));
    }
    events.append(event("ulive", {{"type", "user_message"}, {"text", "Now the retries' log lines"}}));
    events.append(event("alive", {{"type", "assistant_text"}, {"text", "Adding them."}}));
    events.append(event("slive", {{"type", "tool_call_started"},
                                  {"callId", "klive"},
                                  {"name", "Edit"},
                                  {"toolType", "edit"},
                                  {"input", QJsonObject{{"file_path", "/src/upload.cpp"}}}}));
    events.append(event("rlive", {{"type", "tool_call_completed"},
                                  {"callId", "klive"},
                                  {"result", QJsonObject{{"text", "ok"}, {"isError", false}}}}));
    return events;
}

// A Store on a scripted server holding one working session with `events`, and the panel showing it.
struct Scene {
    ManualClock clock{WallTime(std::chrono::seconds(1'800'000'000))};
    FakeKeychain keychain;
    MemoryDefaults defaults;
    FakeReachability reachability;
    ScriptedServer server;
    QUuid home = QUuid::createUuid();
    std::unique_ptr<Store> store;
    ui::Tree tree;
    std::unique_ptr<ui::PointerInput> pointer;
    QSizeF size;
    QImage image;
    int sent = 0;

    Scene(const QJsonArray& events, QSizeF viewSize) : size(viewSize) {
        image = QImage(QSize(int(size.width() * scale), int(size.height() * scale)),
                       QImage::Format_ARGB32_Premultiplied);
        const QJsonObject item{{"sessionId", "s"},
                               {"harness", "claude_code"},
                               {"cwd", "/work/app"},
                               {"projectPath", "/work/app"},
                               {"title", "Upload retries"},
                               {"model", "opus"},
                               {"permissionMode", "default"},
                               {"status", "in_progress"},
                               {"modified", "2026-01-01T10:00:00Z"}};
        server.on("list_session_index_items", ScriptedServer::Answer::ok(QJsonArray{item}));
        for (const char* empty : {"list_projects", "list_bots", "pr_marks"})
            server.on(empty, ScriptedServer::Answer::ok(QJsonArray{}));
        server.on("bot_previews", ScriptedServer::Answer::ok(QJsonObject{}));
        server.on("get_session_by_id", ScriptedServer::Answer::ok(QJsonObject{{"events", events}}));
        store = std::make_unique<Store>(
            Server{home, "This computer", "", true, std::nullopt},
            [this]() -> std::optional<Link::Address> {
                return Link::Address{server.address(), "t"};
            },
            Store::Services{clock, keychain, defaults, reachability, fakeLinks(clock)});
        settle();
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
        ui::Environment environment;
        putStore(environment, *store);
        tree.update(IslandTranscript(key(), [] {})
                        .frame({.maxHeight = size.height(), .alignment = ui::Alignment::bottom}),
                    size, environment);
        settle();
        tree.refresh();
        drawWhole();
    }
    ~Scene() {
        pointer.reset();
        tree.update(ui::EmptyView(), size);
        store.reset();
        settle();
    }
    SessionKey key() const { return SessionKey{home, "s"}; }
    std::size_t held() const {
        auto found = store->transcripts().find(key());
        return found == store->transcripts().end() ? 0 : found->second.events.size();
    }
    void drawWhole() {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree.draw(painter);
    }
    // What the server said last: the transcript goes back to what the scene began with.
    void reload() {
        spawn([store = store.get(), key = key()] { return store->retryLoad(key); });
        settle();
        tree.refresh();
        drawWhole();
    }
    // The next live event of the running turn: a message, a tool call's start, its result.
    void liveEvent() {
        const int n = sent++;
        const QString id = "live" + QString::number(n);
        const QString call = "kl" + QString::number(n / 3);
        switch (n % 3) {
            case 0:
                server.push("agent_event",
                            event(id, {{"type", "assistant_text"}, {"text", "Step " + QString::number(n)}}));
                break;
            case 1:
                server.push("agent_event", event(id, {{"type", "tool_call_started"},
                                                      {"callId", call},
                                                      {"name", "Bash"},
                                                      {"toolType", "shell"},
                                                      {"input", QJsonObject{{"command", "make test"}}}}));
                break;
            default:
                server.push("agent_event",
                            event(id, {{"type", "tool_call_completed"},
                                       {"callId", call},
                                       {"result", QJsonObject{{"text", "ok"}, {"isError", false}}}}));
        }
        runPosted();
        tree.refresh();
        benchmark::DoNotOptimize(tree.paintDamage(image, scale));
    }
};

// One live event with `state.range(0)` events held. Every 60 events the transcript goes back to what the
// server first sent (not timed), so the running turn stays about as long in every run.
void BM_LiveEvent(benchmark::State& state) {
    Scene scene(transcriptOf(int(state.range(0))), {width, 400});
    const std::size_t first = scene.held();
    if (first != std::size_t(state.range(0))) state.SkipWithError("the transcript did not load whole");
    for (auto _ : state) {
        if (scene.sent == 60) {
            state.PauseTiming();
            scene.reload();
            scene.sent = 0;
            state.ResumeTiming();
        }
        scene.liveEvent();
    }
    if (scene.held() <= first && scene.sent > 0) state.SkipWithError("the live events were not held");
}

// The panel scrolled: the finished turns of a long transcript, all shown, too tall for 240 points.
struct Scrolled : Scene {
    Scrolled() : Scene(scrolledTranscript(), {width, 240}) {}
    static QJsonArray scrolledTranscript() {
        QJsonArray events;
        for (int n = 0; n < 3; ++n) finishedTurn(events, n);
        return events;
    }
};

// One touchpad movement of 23 points, up and down in turn so it stays inside the content.
void BM_ScrollFrame(benchmark::State& state) {
    Scrolled scene;
    double direction = -1;
    bool moved = true;
    for (auto _ : state) {
        moved = scene.pointer->wheel({width / 2, 120}, ui::WheelEvent{.pixelDelta = {0, 23 * direction},
                                                                      .phase = Qt::NoScrollPhase}) &&
                moved;
        direction = -direction;
        scene.tree.refresh();
        benchmark::DoNotOptimize(scene.tree.paintDamage(scene.image, scale));
    }
    if (!moved) state.SkipWithError("the panel did not scroll");
}

// The same panel drawn whole: every pixel of it, without the pass.
void BM_WholePanelDrawn(benchmark::State& state) {
    Scrolled scene;
    for (auto _ : state) {
        scene.drawWhole();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}

// Qt's raster engine splits large fills and blends over its thread pool: the CPU time is the process's.
BENCHMARK(BM_LiveEvent)
    ->ArgName("events")
    ->Arg(10)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_WholePanelDrawn)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::views::transcript
