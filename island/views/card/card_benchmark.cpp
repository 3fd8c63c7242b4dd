// The island card's costs in CPU time of the whole process (Qt fills large areas on its raster threads),
// at scale 2 into the panel's 568 × 680 image:
// - a keystroke into the field holding "hey" (a letter, then a backspace) with the whole card shown: a task whose
//   10,000-event transcript is loaded, its title row with a busy shimmer and running checks, three picture
//   rows; beside the same keystroke into a card with nothing else (a new task, no rows); and the whole card's
//   keystroke once more while an assistive technology listens (the card read again after the pass, the
//   events of what changed made and handed on), every element having been read once;
// - one frame of the show animation (the whole card with its shadow, scaled and faded in), beside the frame of
//   the bare card;
// - one tick of the whole card shown and idle: its title's shimmer and its checks spinner move on 33 ms.
// Each keystroke or frame is the pass it starts and the drawing of what changed, as the host runs them.
// Repetitions and interleaving come from the command line:
//   island_views_card_benchmark --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <time.h>

#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include "island/composer/composer_fixture.h"
#include "island/ui/accessible_host.h"
#include "island/ui/keyboard.h"
#include "island/ui/scaled_shadow.h"
#include "island/ui/tree.h"
#include "island/views/card/island_view.h"
#include "island/views/composer_environment.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

constexpr QSizeF panelSize(568, 680);
constexpr double scale = 2;
constexpr int transcriptEvents = 10000;
constexpr auto frame = std::chrono::milliseconds(16);

// A Composer on a Store against a scripted server, on virtual time, with the card in a tree of its own.
class Card : public ComposerTest {
  public:
    explicit Card(bool whole) {
        SetUp();
        if (whole) {
            const QJsonObject item = testing_store::with(
                testing_store::with(session("busy", std::chrono::minutes(1)), "status", "in_progress"),
                "branch", "fix/login-loop");
            server.on("pr_marks", Answer::ok(QJsonArray{QJsonObject{{"number", 42},
                                                                    {"headRefName", "fix/login-loop"},
                                                                    {"isDraft", false},
                                                                    {"state", "OPEN"},
                                                                    {"checksState", "RUNNING"}}}));
            QJsonArray events;
            for (int i = 0; i < transcriptEvents; ++i) {
                events.append(testing_store::event(
                    QString("e%1").arg(i), "busy",
                    testing_store::said(QString("Step %1: read the handler, changed the redirect and ran the "
                                                "tests again; they pass.")
                                            .arg(i))));
            }
            start({item});
            // A transcript is read with the turns it wants; a send reads the entry alone.
            const QJsonObject page = testing_store::page(events);
            server.on("get_session_by_id", [page, item](const ScriptedServer::Call& call) {
                return call.args.contains("turns") ? Answer::ok(page) : Answer::ok(item);
            });
            spawn([this]() -> QCoro::Task<> { co_await store->load(key("busy")); });
            composer->pick(Target::of(key("busy")));
            std::vector<Row> rows;
            for (int i = 0; i < 3; ++i) {
                QImage picture(1600, 1000, QImage::Format_RGB32);
                picture.fill(QColor::fromHsv(i * 100, 180, 200));
                const QString path = pictures.filePath(QString("shot-%1.png").arg(i));
                picture.save(path);
                Row row = Row::typed("");
                row.file = path.toStdString();
                rows.push_back(row);
            }
            composer->setRows(std::move(rows));
        } else {
            start();
            composer->pick(Target::newSession());
        }
        settle();
        tree.setClock(clock);
        tree.setOnStateChange([] {});
        keyboard = std::make_unique<ui::Keyboard>(tree, clock);
        composer->opened();
        composer->islandPart().setOnScreen(true);
        composer->setShown(true);
        ui::Environment environment;
        putComposer(environment, *composer);
        putStore(environment, *store);
        composer->islandPart().setKeySigns("option", "Ctrl+Shift+2");
        tree.update(IslandView({}), panelSize, environment);
        // The thumbnails are read on workers; the card waits for nothing, so it draws what came.
        for (int i = 0; i < 20; ++i) {
            settle();
            clock.advance(frame);
            tree.refresh();
            tree.paintDamage(image, scale);
        }
        if (whole && (!store->transcripts().contains(key("busy")) ||
                      store->transcripts().at(key("busy")).events.size() != transcriptEvents)) {
            std::fprintf(stderr, "card benchmark: the transcript did not load\n");
            std::abort();
        }
    }
    ~Card() override { TearDown(); }
    void TestBody() override {}
    using ComposerTest::clock;
    using ComposerTest::composer;

    void press(Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        keyboard->keyPress(press);
        // What the key posted, as the host's event loop runs it (settle() would also wait for the thread
        // pool, whose threads Qt then lets go and starts again).
        QCoreApplication::sendPostedEvents();
        tree.refresh();
        tree.paintDamage(image, scale);
        if (!reader) return;
        const double before = processSeconds();
        reader->update();
        reading += processSeconds() - before;
    }

    static double processSeconds() {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }
    double reading = 0;  // the process's CPU seconds spent reading the card again after keys

    // Reads the card for an assistive technology after each key from now on, as the host does while one
    // listens; every element is met once first, so each has an interface to tell about.
    void listen() {
        reader = std::make_unique<ui::HostAccessibility>(window, tree);
        reader->setSink([](QAccessibleEvent& event) { benchmark::DoNotOptimize(event.type()); });
        for (const ui::AccessibleNode& node : reader->semantics().nodes()) reader->interfaceOf(node.identity);
    }

    QTemporaryDir pictures;
    QWidget window;
    ui::Tree tree;
    std::unique_ptr<ui::Keyboard> keyboard;
    std::unique_ptr<ui::HostAccessibility> reader;
    QImage image{QSize(int(panelSize.width() * scale), int(panelSize.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied};
};

void keystrokes(benchmark::State& state, bool whole, bool listening = false) {
    Card card(whole);
    if (listening) card.listen();
    if (card.composer->islandPart().field() != std::optional<Field>(Field::input)) {
        state.SkipWithError("the field does not have the keys");
        return;
    }
    // Typed into a field that holds text already, as most keys are: the first key of a message also runs the
    // card again (whether anything is typed decides whether an ask may show).
    for (const char* key : {"h", "e", "y"}) card.press(Qt::Key(QChar(key[0]).toUpper().unicode()), key);
    for (auto _ : state) {
        card.press(Qt::Key_A, "a");
        card.press(Qt::Key_Backspace, "");
    }
    if (card.composer->typingPart().typing() != "hey")
        state.SkipWithError("the keys did not reach the field");
    state.SetItemsProcessed(state.iterations() * 2);
}

// The reading alone: the process's CPU time of reading the whole card again after each key's pass, while an
// assistive technology listens.
void BM_ReadingAfterKeystrokeWholeCard(benchmark::State& state) {
    Card card(true);
    card.listen();
    for (const char* key : {"h", "e", "y"}) card.press(Qt::Key(QChar(key[0]).toUpper().unicode()), key);
    for (auto _ : state) {
        card.reading = 0;
        card.press(Qt::Key_A, "a");
        card.press(Qt::Key_Backspace, "");
        state.SetIterationTime(card.reading);
    }
    if (card.composer->typingPart().typing() != "hey")
        state.SkipWithError("the keys did not reach the field");
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_KeystrokeWholeCard(benchmark::State& state) {
    keystrokes(state, true);
}
void BM_KeystrokeBareCard(benchmark::State& state) {
    keystrokes(state, false);
}
void BM_KeystrokeWholeCardListening(benchmark::State& state) {
    keystrokes(state, true, true);
}

// Each iteration hides the card (outside the timing) and plays the first 0.4 s of its show animation, 24
// frames of 16 ms, in which the card grows and fades in; the counter is the CPU time of one frame, of the
// whole process (Qt fills large areas on its raster threads), and `blurs_per_show` how many times the
// card's shadows were blurred while it grew.
void showFrames(benchmark::State& state, bool whole) {
    constexpr int frames = 24;
    Card card(whole);
    int blurs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        card.composer->setShown(false);
        for (int i = 0; i < 30; ++i) {
            card.clock.advance(frame);
            card.tree.refresh();
            card.tree.paintDamage(card.image, scale);
        }
        card.composer->setShown(true);
        const int before = ui::scaledBlursMade(card.tree);
        state.ResumeTiming();
        for (int i = 0; i < frames; ++i) {
            card.clock.advance(frame);
            card.tree.refresh();
            benchmark::DoNotOptimize(card.tree.paintDamage(card.image, scale));
        }
        state.PauseTiming();
        blurs += ui::scaledBlursMade(card.tree) - before;
        state.ResumeTiming();
    }
    state.counters["per_frame"] = benchmark::Counter(
        double(state.iterations()) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["blurs_per_show"] = double(blurs) / double(state.iterations());
}

void BM_ShowFrameWholeCard(benchmark::State& state) {
    showFrames(state, true);
}
void BM_ShowFrameBareCard(benchmark::State& state) {
    showFrames(state, false);
}

// The whole card shown with nothing happening but its busy task's shimmer and checks spinner: each iteration
// is 33 ms of the clock, the pass the ticks start and the drawing of what they changed.
void BM_BusyTick(benchmark::State& state) {
    Card card(true);
    for (auto _ : state) {
        card.clock.advance(std::chrono::milliseconds(33));
        card.tree.refresh();
        benchmark::DoNotOptimize(card.tree.paintDamage(card.image, scale));
    }
    if (card.tree.damage().isEmpty()) state.SkipWithError("nothing moved");
}

BENCHMARK(BM_KeystrokeWholeCard)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_KeystrokeBareCard)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_KeystrokeWholeCardListening)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReadingAfterKeystrokeWholeCard)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_ShowFrameWholeCard)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ShowFrameBareCard)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BusyTick)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace island::views
