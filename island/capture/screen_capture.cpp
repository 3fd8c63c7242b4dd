/*
 * Runs one region capture from start to end as a single coroutine. It hides the panels, takes one
 * picture, shows the marking overlay over it, waits for the marking to finish, then gives the
 * keyboard back and saves the result. The marking and its view live in the coroutine's frame; the
 * object itself keeps only a guarded pointer to the open overlay. Once the panels were asked to
 * hide, each way out calls `overlayGone` to bring them back.
 */
#include "island/capture/screen_capture.h"

#include <QScreen>
#include <memory>

#include "island/capture/fly.h"
#include "island/support/deferred.h"
#include "island/support/spawn.h"

namespace island::capture {

ScreenCapture::ScreenCapture(CaptureDesktop& desktop, Clock& clock, Sounds& sounds, Panels panels,
                             ShotFolder folder)
    : desktop_(desktop),
      clock_(clock),
      sounds_(sounds),
      panels_(std::move(panels)),
      folder_(std::move(folder)) {}

// The pointer clears itself when `run` destroys the view, so only a capture still open is
// cancelled.
ScreenCapture::~ScreenCapture() {
    if (overlay_) overlay_->marking().cancel();
}

QCoro::Task<Capture::Outcome> ScreenCapture::run() {
    QScreen* screen = desktop_.screenUnderPointer();
    if (!screen) co_return Outcome{std::nullopt, noDisplay};
    // The screen may be unplugged during the sleep below; the guard then turns null, while the
    // plain pointer would dangle.
    QPointer<QScreen> guard(screen);
    if (panels_.hide()) co_await clock_.sleep(settle);
    if (!guard) {
        panels_.overlayGone();
        co_return Outcome{std::nullopt, noDisplay};
    }
    QImage picture = desktop_.picture(*screen);
    if (picture.isNull()) {
        panels_.overlayGone();
        co_return Outcome{std::nullopt, noPicture};
    }
    const QRect geometry = screen->geometry();
    // Noted before the overlay opens, to be activated again at the end.
    const auto active = desktop_.activeWindow();

    // Crops of the one picture, in its device pixels; the shutter sounds for each region picked.
    const double ratio = picture.width() / std::max(1.0, double(geometry.width()));
    Marking marking(geometry.size(), [this, picture, ratio](QRectF rect) -> QCoro::Task<QImage> {
        // Rounds outward to whole pixels: at ratio 2, x 10.3 with width 100 spans 20.6 to 220.6
        // and becomes 20 to 221. The intersection keeps the crop inside the picture.
        const QRect pixels =
            QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio)
                .toAlignedRect()
                .intersected(picture.rect());
        // `QImage::copy` takes a null rectangle to mean the whole image, so an empty region is
        // answered with a null image here.
        QImage crop = pixels.isEmpty() ? QImage() : picture.copy(pixels);
        if (!crop.isNull()) sounds_.play(Cue::shutter);
        co_return crop;
    });
    Deferred<std::optional<Marked>> finished;
    marking.finish = [finished](std::optional<Marked> result) mutable {
        finished.resolve(std::move(result));
    };
    prepared(marking);

    auto view = std::make_unique<MarkingView>(marking, picture);
    view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                         Qt::WindowStaysOnTopHint);
    view->setWindowTitle("Screen capture");
    view->setGeometry(geometry);
    overlay_ = view.get();
    view->show();
    view->raise();
    view->activateWindow();
    // Comes after the overlay is raised, so what the shell brings back can end up above it.
    panels_.overlayShown();
    // The capture key may still be held, its grab the hot key's: the keyboard is taken as soon as it is free.
    spawn([this, overlay = QPointer<MarkingView>(view.get())]() -> QCoro::Task<> {
        // The first try is immediate. The loop ends with the grab, with the overlay gone or
        // hidden, or when the tries are used up.
        for (int attempt = 0; attempt < grabAttempts && overlay && overlay->isVisible(); ++attempt) {
            if (desktop_.grabKeyboard(*overlay)) co_return;
            co_await clock_.sleep(grabRetry);
        }
    });

    std::optional<Marked> result = co_await std::move(finished);
    desktop_.ungrabKeyboard();
    view->hide();
    // The view goes before `marking`, which it refers to; this also clears `overlay_`.
    view.reset();
    if (active) desktop_.activate(*active);
    panels_.overlayGone();
    // A cancelled capture has neither a shot nor a failure; only marks that could not be drawn in
    // give a notice.
    if (!result)
        co_return Outcome{std::nullopt,
                          marking.inkingFailed() ? std::optional<std::string>(notInked) : std::nullopt};

    Written written = co_await saveShot(result->image, folder_, clock_.now());
    if (!written.path) co_return Outcome{std::nullopt, written.failure};
    // The region counts from the overlay's corner, the frame from the desktop's: on a screen
    // starting at x 1920, x 100 becomes 2020.
    co_return Outcome{Shot{*written.path, result->image, result->region.translated(geometry.topLeft())},
                      std::nullopt};
}

QCoro::Task<> ScreenCapture::fly(const Shot& shot, QPointF target) {
    co_await flyShot(shot.image, shot.frame, target);
}

}  // namespace island::capture
