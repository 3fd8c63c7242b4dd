#include "island/ui/host.h"

#include <QPainter>
#include <cmath>

namespace island::ui {

Host::Host(std::function<View()> content, Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), content_(std::move(content)), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    tree_.setOnStateChange([this] { invalidate(); });
}

void Host::invalidate() {
    if (pending_.isActive()) return;
    pending_ = clock_.after(frameInterval, [this] { rebuild(); });
}

void Host::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
    invalidate();
}

void Host::rebuild() {
    pending_.cancel();
    ++rebuilds_;
    QSizeF size = QSizeF(this->size());
    tree_.update(content_(), size, environment_);
    double scale = devicePixelRatioF();
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        tree_.draw(painter);
    }
    image.setDevicePixelRatio(scale);
    if (image == frame_) return;
    frame_ = std::move(image);
    ++repaints_;
    update();
}

void Host::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), frame_);
}

void Host::resizeEvent(QResizeEvent*) {
    rebuild();
}

}  // namespace island::ui
