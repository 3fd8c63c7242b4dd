/*
 * Works out where a shot lands and moves a small window there. The coroutine keeps the window and
 * the animation alive in its own frame: each animation value sets the window's place, size and
 * opacity, and the animation's end resolves the `Deferred` that the coroutine waits on. It needs a
 * running event loop, since the animation advances on timers.
 */
#include "island/capture/fly.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "island/support/deferred.h"

namespace island::capture {

namespace {

// Paints the picture stretched to whatever size the window has, so the animation only has to
// change the geometry.
class FlyWindow final : public QWidget {
  public:
    explicit FlyWindow(QImage image) : image_(std::move(image)) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::BypassWindowManagerHint | Qt::WindowTransparentForInput |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        painter.setClipPath(clip);
        painter.drawImage(QRectF(rect()), image_);
    }

  private:
    QImage image_;
};

}  // namespace

QRectF flightEnd(const QRectF& from, QPointF target) {
    const double w = from.width(), h = from.height();
    // The tighter limit wins: 1000 by 500 gives min(0.096, 0.144), so the end is 96 by 48. The
    // floor of one also keeps an empty side from dividing by zero.
    const double s = std::min(96 / std::max(w, 1.0), 72 / std::max(h, 1.0));
    const QSizeF size(w * s, h * s);
    return QRectF(target.x() - size.width() / 2, target.y() - size.height() / 2, size.width(), size.height());
}

QCoro::Task<> flyShot(QImage image, QRectF from, QPointF target) {
    auto window = std::make_unique<FlyWindow>(std::move(image));
    window->setGeometry(from.toAlignedRect());
    // Rounded corners without a compositor: the window's shape.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), from.size()), 10, 10);
    window->show();
    const QRectF end = flightEnd(from, target);
    QVariantAnimation animation;
    animation.setDuration(flightMilliseconds);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment has to end at (1, 1), so that the last value is 1 and the window stops exactly
    // on `end`.
    curve.addCubicBezierSegment(QPointF(0.3, 0), QPointF(0.2, 1), QPointF(1, 1));
    animation.setEasingCurve(curve);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    QWidget* flying = window.get();
    QObject::connect(
        &animation, &QVariantAnimation::valueChanged, flying, [flying, from, end](const QVariant& value) {
            const double t = value.toDouble();
            const QRectF at(from.x() + (end.x() - from.x()) * t, from.y() + (end.y() - from.y()) * t,
                            from.width() + (end.width() - from.width()) * t,
                            from.height() + (end.height() - from.height()) * t);
            // Rounds outwards to whole points, so the window never cuts into the computed
            // rectangle.
            flying->setGeometry(at.toAlignedRect());
            flying->setWindowOpacity(1 - 0.5 * t);
        });
    // The handler and the wait below use copies of this, so they depend on copies sharing one
    // state.
    Deferred<> landed;
    QObject::connect(&animation, &QVariantAnimation::finished, flying,
                     [landed]() mutable { landed.resolve(); });
    animation.start();
    co_await Deferred<>(landed);
    window->hide();
}

}  // namespace island::capture
