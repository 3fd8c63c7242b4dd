// The marking overlay's costs, each beside its baseline in the same run:
// - a frame of a drag that draws, with 50,000 stroke points already on the screen, beside the same frame on
//   an overlay without them (the new piece of stroke redraws only around itself);
// - the capture key to the overlay shown, beside a bare grab of the same screen and one window shown (run on
//   a display: scripts/desktop; offscreen the grab gives nothing and the pair is skipped);
// - Return to the file written: the main thread's CPU while a 1920 by 1080 shot is encoded and written on a
//   worker, beside encoding it on the main thread.
// Repetitions and interleaving come from the command line (--benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true). Quote CPU times and their ratios.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include "island/capture/marking_view.h"
#include "island/capture/screen_capture.h"
#include "island/capture/x11_capture_desktop.h"
#include "island/support/clock.h"

namespace island::capture {
namespace {

QImage screenPicture() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 90, 150));
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect(40 * i, 20 * i, 300, 120), QColor(200, 200 - 4 * i, 120));
    return image;
}

// A drag frame: one more point of the stroke under way, then the paint it asks for. The stroke starts
// again every 1,000 points (outside the timing), so both overlays draw the same kind of frame.
void dragFrames(benchmark::State& state, int pointsOnScreen) {
    Marking marking(QSizeF(1920, 1080), [](QRectF rect) -> QCoro::Task<QImage> {
        co_return screenPicture().copy(rect.toAlignedRect());
    });
    MarkingView view(marking, screenPicture());
    view.setGeometry(0, 0, 1920, 1080);
    view.show();
    marking.take(QRectF(100, 100, 1700, 880));
    drainEvents();
    // Strokes of 5,000 points each, across the region, drawn as the user would.
    for (int stroke = 0; stroke * 5000 < pointsOnScreen; ++stroke) {
        const QPointF start(150, 150 + stroke * 60);
        marking.dragChanged(start, start);
        for (int i = 1; i < 5000 && stroke * 5000 + i < pointsOnScreen; ++i) {
            marking.dragChanged(start,
                                QPointF(150 + (i % 1500), 150 + stroke * 60 + (i / 1500) * 10 + (i % 7)));
        }
        marking.dragEnded(start, marking.marks().back().points.back());
    }
    view.repaint();
    QCoreApplication::processEvents();

    int step = 0;
    QPointF start(900, 900);
    auto begin = [&] {
        start = QPointF(900 + (step / 1000 % 5) * 20, 900);
        marking.dragChanged(start, start);
        QCoreApplication::processEvents();
    };
    begin();
    for (auto _ : state) {
        ++step;
        if (step % 1000 == 0) {
            state.PauseTiming();
            marking.dragEnded(start, start);
            marking.undo();
            begin();
            state.ResumeTiming();
        }
        marking.dragChanged(start, start + QPointF(step % 1000 * 0.5, (step % 13) * 1.5));
        QCoreApplication::processEvents();
    }
    state.counters["points"] = double(pointsOnScreen);
}

void BM_DragFrameEmptyOverlay(benchmark::State& state) {
    dragFrames(state, 0);
}
BENCHMARK(BM_DragFrameEmptyOverlay)->Unit(benchmark::kMicrosecond);

void BM_DragFrameWith50000Points(benchmark::State& state) {
    dragFrames(state, 50'000);
}
BENCHMARK(BM_DragFrameWith50000Points)->Unit(benchmark::kMicrosecond);

bool onDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

class QuietSounds final : public Sounds {
  public:
    void play(Cue) override {}
    void keepAwake(bool) override {}
};

// From the capture key to the overlay on the screen with its picture painted.
void BM_KeyToOverlayShown(benchmark::State& state) {
    if (!onDisplay()) {
        state.SkipWithError("needs a display (scripts/desktop)");
        return;
    }
    X11CaptureDesktop desktop;
    QuietSounds sounds;
    ScreenCapture capture(desktop, systemClock(), sounds, {});
    for (auto _ : state) {
        auto running = capture.run();
        MarkingView* overlay = capture.overlay();
        if (!overlay) {
            state.SkipWithError("no overlay");
            break;
        }
        overlay->repaint();
        QGuiApplication::sync();
        state.PauseTiming();
        overlay->marking().cancel();
        while (!running.isReady()) QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyToOverlayShown)->Unit(benchmark::kMillisecond);

// The baseline: the same screen grabbed and one full-screen window shown, painting it.
class Shown final : public QWidget {
  public:
    QImage picture;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(rect(), picture);
    }
};

void BM_BareGrabAndOneWindow(benchmark::State& state) {
    if (!onDisplay()) {
        state.SkipWithError("needs a display (scripts/desktop)");
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    for (auto _ : state) {
        Shown window;
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        window.setAttribute(Qt::WA_OpaquePaintEvent);
        window.picture = screen->grabWindow(0).toImage();
        window.setGeometry(screen->geometry());
        window.show();
        window.repaint();
        QGuiApplication::sync();
        state.PauseTiming();
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareGrabAndOneWindow)->Unit(benchmark::kMillisecond);

// What the main thread spends from Done to the written file: handing the shot over and taking the path back.
void BM_SaveShotMainThread(benchmark::State& state) {
    QTemporaryDir folder;
    const QImage picture = screenPicture();
    for (auto _ : state) {
        std::optional<Written> written;
        auto saving = [&]() -> QCoro::Task<> {
            written = co_await saveShot(picture, ShotFolder(folder.path() + "/shots"),
                                        std::chrono::system_clock::now());
        };
        auto task = saving();
        while (!written) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_SaveShotMainThread)->Unit(benchmark::kMillisecond);

// The baseline: the same shot encoded on the main thread, as the event loop would otherwise wait for it.
void BM_EncodeOnMainThread(benchmark::State& state) {
    const QImage picture = screenPicture();
    for (auto _ : state) benchmark::DoNotOptimize(encodeShot(picture));
}
BENCHMARK(BM_EncodeOnMainThread)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace island::capture
