#include "island/orbs/backdrop.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace island::orbs {

X11ScreenGrabber::X11ScreenGrabber(std::function<std::vector<QRect>()> ownWindows, ScreenReader& reader)
    : ownWindows_(std::move(ownWindows)), reader_(reader) {}

void X11ScreenGrabber::setStill(QScreen* screen, QImage still, std::optional<QRect> region) {
    ++*takes_;
    stillScreen_ = screen;
    stillRegion_ = region ? *region : screen ? QRect(QPoint(0, 0), screen->geometry().size()) : QRect();
    still_ = std::move(still);
}

void X11ScreenGrabber::takeStill(QScreen& screen, const QRect& region) {
    // What the last still showed is out of date once the island shows again.
    setStill(nullptr, QImage());
    const std::uint64_t take = *takes_;
    std::weak_ptr<std::uint64_t> takes = takes_;
    QPointer<QScreen> on = &screen;
    reader_.still(screen, region, [this, takes, take, on, region](QImage still) {
        const auto current = takes.lock();
        // Gone, overtaken by a later take or a drop, or its screen went.
        if (!current || *current != take || !on) return;
        stillScreen_ = on;
        stillRegion_ = region;
        still_ = std::move(still);
    });
}

void X11ScreenGrabber::dropStill() {
    setStill(nullptr, QImage());
}

PictureSource pictureSource(const QRect& rect, const QRect& screenRect, const std::vector<QRect>& ownWindows,
                            bool haveStill) {
    QRect global = rect.translated(screenRect.topLeft());
    for (const QRect& window : ownWindows) {
        if (window.intersects(global)) return haveStill ? PictureSource::still : PictureSource::none;
    }
    return PictureSource::live;
}

QImage X11ScreenGrabber::grab(QScreen& screen, const QRect& rect) {
    bool haveStill = !still_.isNull() && stillScreen_ == &screen && !stillRegion_.isEmpty();
    switch (pictureSource(rect, screen.geometry(), ownWindows_ ? ownWindows_() : std::vector<QRect>{},
                          haveStill)) {
        case PictureSource::live:
            return reader_.square(screen, rect);
        case PictureSource::still: {
            // The still is in device pixels; the square and the still's region in points.
            const double ratio = still_.width() / double(stillRegion_.width());
            const QRect from = rect.translated(-stillRegion_.topLeft());
            QRect pixels(static_cast<int>(std::lround(from.x() * ratio)),
                         static_cast<int>(std::lround(from.y() * ratio)),
                         static_cast<int>(std::lround(from.width() * ratio)),
                         static_cast<int>(std::lround(from.height() * ratio)));
            QImage square = still_.copy(pixels);  // parts outside the still come out transparent
            if (square.format() == QImage::Format_RGB32) {
                // A still may keep the server's unused byte as the server left it; an RGB32 picture wants it
                // opaque, and only the square is read, not the whole still.
                const QRect inside = pixels.intersected(still_.rect()).translated(-pixels.topLeft());
                for (int y = inside.top(); y <= inside.bottom(); ++y) {
                    auto* row = reinterpret_cast<std::uint32_t*>(square.scanLine(y));
                    for (int x = inside.left(); x <= inside.right(); ++x) row[x] |= 0xff000000u;
                }
            }
            return square;
        }
        case PictureSource::none:
            break;
    }
    return {};
}

Backdrop::Backdrop(Clock& clock, ScreenGrabber& grabber, QObject* parent)
    : QObject(parent), clock_(clock), grabber_(grabber) {}

Backdrop::~Backdrop() {
    timer_.cancel();
}

void Backdrop::setWindow(QWindow* window) {
    window_ = window;
    if (frame_) follow(*frame_);
}

void Backdrop::setDictation(Dictation state) {
    wanted_ = state == Dictation::starting || state == Dictation::recording;
    if (!wanted_) {
        stop();
    } else if (frame_) {
        follow(*frame_);
    }
}

void Backdrop::detach() {
    wanted_ = false;
    stop();
}

void Backdrop::follow(const QRectF& frame) {
    frame_ = frame;
    if (!wanted_ || !window_ || !window_->screen()) return;
    QScreen* screen = window_->screen();
    QRect window = window_->geometry();
    QRect screenRect = screen->geometry();
    // Halves round away from zero, as std::round does.
    double side = std::round(reach * frame.width());
    double centreX = window.x() + frame.center().x();
    double centreY = window.y() + frame.center().y();
    QRect square(static_cast<int>(std::round(centreX - screenRect.x() - side / 2)),
                 static_cast<int>(std::round(centreY - screenRect.y() - side / 2)), static_cast<int>(side),
                 static_cast<int>(side));
    if (square == rect_) return;
    rect_ = square;
    scale_ = screen->devicePixelRatio();
    if (!live_) start();  // a running grab reads the new square on its next turn
}

void Backdrop::start() {
    live_ = true;
    grabNow();
}

void Backdrop::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden_) {
        timer_.cancel();
    } else if (live_) {
        grabNow();
    }
}

void Backdrop::grabNow() {
    if (!live_ || hidden_) return;
    QScreen* screen = window_ ? window_->screen() : nullptr;
    if (screen) {
        QImage picture = grabber_.grab(*screen, rect_);
        // A square that yields no picture keeps the previous one.
        if (!picture.isNull() && live_) {
            image_ = std::move(picture);
            emit changed();
        }
    }
    if (live_) timer_ = clock_.after(grabInterval, [this] { grabNow(); });
}

void Backdrop::stop() {
    live_ = false;
    timer_.cancel();
    if (!image_.isNull()) {
        image_ = QImage();
        emit changed();
    }
    rect_ = QRect();
}

}  // namespace island::orbs
