#include "island/ui/host.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "island/ui/accessible_host.h"
#include "island/ui/layer.h"
#include "island/ui/menu.h"
#include "island/ui/untouched_rows.h"

namespace island::ui {
namespace {

// Whether `rect` of `image` holds the pixels of `before`, a copy of it taken earlier.
bool unchanged(const QImage& image, const QRect& rect, const QImage& before) {
    const qsizetype rowBytes = qsizetype(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y) {
        const uchar* now = image.constScanLine(rect.y() + y) + qsizetype(rect.x()) * 4;
        if (std::memcmp(now, before.constScanLine(y), size_t(rowBytes)) != 0) return false;
    }
    return true;
}

}  // namespace

Host::Host(std::function<View()> content, Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      content_(std::move(content)),
      clock_(clock),
      pointer_(tree_, clock),
      keyboard_(tree_, clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    stylePopups();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    pointer_.setOnStartDrag([this](const QString& text) {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(text);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction | Qt::CopyAction);
    });
    pointer_.setOnChange([this] {
        if (auto cursor = pointer_.cursor())
            setCursor(*cursor);
        else
            unsetCursor();
        if (pointer_.tooltip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(mapToGlobal(pointer_.tooltipPoint().toPoint()), pointer_.tooltip(), this);
    });
    keyboard_.setOnInputChange([this] {
        setAttribute(Qt::WA_InputMethodEnabled, keyboard_.editing());
        if (QInputMethod* method = QGuiApplication::inputMethod(); method && hasFocus())
            method->update(Qt::ImQueryAll);
    });
    tree_.setClock(clock);
    tree_.setOnStateChange([this] { schedule(); });
    installHostAccessibility();
    // Animations tick at the screen's rate.
    if (QScreen* shown = screen(); shown && shown->refreshRate() >= 1)
        tree_.animator().driver().setFrameInterval(
            Duration(std::max<long>(1, std::lround(1000 / shown->refreshRate()))));
}

Host::~Host() = default;

HostAccessibility& Host::accessibility() {
    if (!accessibility_) accessibility_ = std::make_unique<HostAccessibility>(*this, tree_);
    return *accessibility_;
}

void Host::invalidate() {
    // A model write inside withAnimation shows with that animation.
    tree_.state().invalidation()->transaction().noteCurrent();
    contentStale_ = true;
    schedule();
}

void Host::schedule() {
    if (pending_.isActive()) return;
    // Changes are gathered into one pass a frame. One that comes a frame or more after the last pass (a
    // timeline's tick) is drawn on this wake-up rather than a frame later.
    Duration wait = frameInterval;
    if (lastPass_)
        wait = std::clamp(std::chrono::duration_cast<Duration>(*lastPass_ + frameInterval - clock_.now()),
                          Duration(0), frameInterval);
    pending_ = clock_.after(wait, [this] { pass(); });
}

void Host::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
    invalidate();
}

void Host::setReduceMotion(bool reduce) {
    if (environment_.get<ReduceMotion>() == reduce) return;
    environment_.set<ReduceMotion>(reduce);
    invalidate();
}

void Host::rebuild() {
    contentStale_ = true;
    pass();
}

void Host::pass() {
    pending_.cancel();
    lastPass_ = clock_.now();
    ++rebuilds_;
    if (contentStale_) {
        root_ = content_();
        contentStale_ = false;
    }
    tree_.update(root_, QSizeF(size()), environment_);
    keyboard_.treeChanged();
    paint(tree_.damage());
    pointer_.refresh();
    // Read again for assistive technology only while one listens.
    if (accessibility_ && accessibility_->listening()) accessibility_->update();
}

void Host::paint(const QRegion& damage) {
    QSizeF size = QSizeF(this->size());
    double scale = devicePixelRatioF();
    QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    // Damage over the whole window is still painted as damage: a scroll view filling the window then moves
    // the pixels it keeps instead of drawing its content again.
    bool whole = frame_.size() != pixels;
    if (whole) {
        // A new picture: kept only if it differs from the one on screen.
        QImage image = transparentImage(pixels);
        {
            QPainter painter(&image);
            painter.scale(scale, scale);
            tree_.draw(painter);
            keyboard_.drawFocusRing(painter, QRegion(QRect(QPoint(0, 0), size.toSize())));
        }
        image.setDevicePixelRatio(scale);
        if (image == frame_) return;
        frame_ = std::move(image);
        repainted_ = QRegion(frame_.rect());
        ++repaints_;
        presentedAlone_ = QRegion();
        update();
        return;
    }
    if (damage.isEmpty()) return;
    // A body that ran again may well have drawn the same: then the window need not repaint.
    QRect changed =
        QRectF(QRectF(damage.boundingRect()).topLeft() * scale, QSizeF(damage.boundingRect().size()) * scale)
            .toAlignedRect() &
        QRect(QPoint(0, 0), pixels);
    // What the damage covers before it is drawn again, in a buffer kept between frames.
    QImage& before = before_.reshape(changed.size(), frame_.format());
    copyPixels(frame_, changed, before);
    frame_.setDevicePixelRatio(1);  // paint in device pixels, scaling by hand
    QRegion repainted = tree_.paintDamage(frame_, scale);
    if (keyboard_.focusedControl()) {
        QPainter painter(&frame_);
        painter.scale(scale, scale);
        keyboard_.drawFocusRing(painter, damage);
    }
    frame_.setDevicePixelRatio(scale);
    if (unchanged(frame_, changed, before)) return;
    repainted_ = repainted;
    ++repaints_;
    if (presenter_ && isVisible() && presenter_(frame_, repainted)) {
        presentedAlone_ |= damage.boundingRect();
        return;
    }
    update(damage);
}

void Host::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The rows of the picture no drawing reached are clear: filled as such rather than copied, since reading
    // them would fault in each of their pages, and a card covers a fraction of its panel.
    const double scale = frame_.devicePixelRatio();
    QRegion clear;
    for (const QRect& rows : untouchedRows(frame_)) {
        // The rows of the window lying wholly within these rows of device pixels.
        const int top = int(std::ceil(rows.top() / scale));
        const int bottom = int(std::floor((rows.bottom() + 1) / scale));
        if (bottom > top) clear |= QRect(0, top, width(), bottom - top);
    }
    clear &= event->region();
    for (const QRect& rect : clear) painter.fillRect(rect, Qt::transparent);
    painter.setClipRegion(event->region() - clear);
    painter.drawImage(QPointF(0, 0), frame_);
}

void Host::resizeEvent(QResizeEvent*) {
    rebuild();
}

void Host::mousePressEvent(QMouseEvent* event) {
    pointer_.press(event->position(), event->button(), event->modifiers());
}

void Host::mouseMoveEvent(QMouseEvent* event) {
    pointer_.move(event->position(), event->modifiers());
}

void Host::mouseReleaseEvent(QMouseEvent* event) {
    pointer_.release(event->position(), event->button(), event->modifiers());
}

void Host::leaveEvent(QEvent*) {
    pointer_.leave();
}

void Host::wheelEvent(QWheelEvent* event) {
    WheelEvent wheel{event->position(),   QPointF(event->pixelDelta()),
                     event->angleDelta(), event->phase(),
                     event->inverted(),   event->modifiers()};
    bool taken = (wheelMonitor_ && wheelMonitor_(wheel)) || pointer_.wheel(event->position(), wheel);
    event->setAccepted(taken);
}

void Host::contextMenuEvent(QContextMenuEvent* event) {
    auto items = pointer_.contextMenuAt(event->pos());
    if (!items) return;
    QMenu* menu = makeMenu(*items, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

namespace {
DropItems dropItems(const QMimeData* data) {
    DropItems items;
    if (!data) return items;
    // A drag of files is files alone: the text beside their URLs (file managers add it) names the same
    // files, and a view that takes text would otherwise claim them and turn them away.
    if (data->hasUrls())
        items.urls = data->urls();
    else if (data->hasText())
        items.texts = QStringList{data->text()};
    return items;
}
}  // namespace

void Host::dragEnterEvent(QDragEnterEvent* event) {
    // Taken whenever it offers something views can take, so moves keep coming; each move then says
    // whether a destination lies under the pointer.
    DropItems items = dropItems(event->mimeData());
    if (items.texts.isEmpty() && items.urls.isEmpty()) return;
    event->acceptProposedAction();
    pointer_.dragMove(event->position(), items);
}

void Host::dragMoveEvent(QDragMoveEvent* event) {
    if (pointer_.dragMove(event->position(), dropItems(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Host::dragLeaveEvent(QDragLeaveEvent*) {
    pointer_.dragLeave();
}

void Host::dropEvent(QDropEvent* event) {
    if (pointer_.drop(event->position(), dropItems(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Host::setPresenter(Presenter presenter) {
    presenter_ = std::move(presenter);
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

bool Host::eventFilter(QObject*, QEvent* event) {
    // Seen before Qt handles the exposure: what it then paints includes what it does not hold.
    if (event->type() == QEvent::Expose && !presentedAlone_.isEmpty())
        update(std::exchange(presentedAlone_, {}));
    return false;
}

bool Host::event(QEvent* event) {
    if (event->type() == QEvent::WinIdChange && presenter_ && windowHandle())
        windowHandle()->installEventFilter(this);
    if (event->type() == QEvent::WindowActivate) keyboard_.setWindowActive(true);
    if (event->type() == QEvent::WindowDeactivate) keyboard_.setWindowActive(false);
    return QWidget::event(event);
}

void Host::keyPressEvent(QKeyEvent* event) {
    if (keyboard_.keyPress(*event))
        event->accept();
    else
        event->ignore();
}

void Host::inputMethodEvent(QInputMethodEvent* event) {
    keyboard_.inputMethod(*event);
    event->accept();
}

QVariant Host::inputMethodQuery(Qt::InputMethodQuery query) const {
    return keyboard_.inputMethodQuery(query);
}

bool Host::focusNextPrevChild(bool) {
    // Tab and Shift-Tab are keys like any other here (the key monitor may want them), not focus moves.
    return false;
}

}  // namespace island::ui
