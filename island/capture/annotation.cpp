/*
 * Collects strokes drawn over the screen into bursts and turns each burst into one screenshot row
 * of the draft. Mouse events on the InkCanvas change the marks and flags of its Annotation, and
 * follow() then brings the window's input, shape and visibility in line with them. The first
 * stroke opens a moment, which holds the reserved row and the cut before it; the rest timer or
 * end() moves that moment with its marks into a Take. take() works from that copy and checks its
 * QPointer to the annotation, so the row is settled even when the annotation has gone.
 */
#include "island/capture/annotation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "island/support/spawn.h"

namespace island::capture {

// The canvas window: the strokes, and the pointer's red dot while armed.
class InkCanvas final : public QWidget {
  public:
    InkCanvas(Annotation& owner, bool composited) : owner_(owner), composited_(composited) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setMouseTracking(true);
        setWindowTitle("Drawing on the screen");
    }

    std::optional<QPointF> pointer;

    // Click-through or not; without a compositor also the shape: only the strokes and the dot are there.
    void follow() {
        if (QWindow* window = windowHandle())
            window->setFlag(Qt::WindowTransparentForInput, !owner_.armed_ && !owner_.drawing_);
        const bool anything = !owner_.marks_.empty() || (owner_.armed_ && pointer);
        if (!composited_) {
            QRegion shape;
            if (!owner_.marks_.empty()) {
                QPainterPathStroker stroker;
                // Half a point wider on each side than the painted stroke, so the mask does not
                // clip its smoothed edge.
                stroker.setWidth(strokeWidth + 1);
                stroker.setCapStyle(Qt::RoundCap);
                stroker.setJoinStyle(Qt::RoundJoin);
                const QPainterPath outline = stroker.createStroke(strokesPath(owner_.marks_));
                for (const QPolygonF& part : outline.toFillPolygons())
                    shape += QRegion(part.toPolygon(), Qt::WindingFill);
            }
            if (owner_.armed_ && pointer) shape += QRegion(dot().toAlignedRect(), QRegion::Ellipse);
            // A null region would lift the mask instead of hiding everything, so an empty shape is
            // not set.
            if (anything) setMask(shape);
        }
        // Nothing drawn and nothing to draw with: the canvas is not on the screen at all.
        if (anything && !isVisible() && !stepAside_) {
            // stepAside_ keeps a pointer move from bringing the canvas back while a take waits for
            // the screen to redraw.
            show();
        } else if (!anything && isVisible() && !owner_.armed_) {
            hide();
        }
        update();
    }

    QRectF dot() const { return pointer ? QRectF(pointer->x() - 6, pointer->y() - 6, 12, 12) : QRectF(); }

    bool stepAside_ = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Source mode replaces the old pixels with clear ones; painting transparent with
        // SourceOver would leave them standing.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::Antialiasing);
        drawStrokes(painter, owner_.marks_, strokeColor(), strokeWidth);
        if (owner_.armed_ && pointer) {
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(strokeColor());
            // The 2 point pen is centred on the outline, so a 10 point ellipse fills the 12 point
            // dot exactly.
            painter.drawEllipse(dot().adjusted(1, 1, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !owner_.armed_) return;
        pointer = event->position();
        owner_.drawing_ = true;
        // The point goes in twice, so a press without a drag already has a start and an end.
        owner_.marks_.push_back(Mark{QUuid::createUuid(), {event->position(), event->position()}});
        owner_.strokeBegan();
        follow();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        pointer = event->position();
        if (owner_.drawing_ && !owner_.marks_.empty())
            owner_.marks_.back().points.push_back(event->position());
        follow();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Asks for drawing_ and not armed_, since Shift may have been let go during the stroke.
        if (event->button() != Qt::LeftButton || !owner_.drawing_) return;
        owner_.drawing_ = false;
        owner_.strokeEnded();
        follow();
    }

  private:
    Annotation& owner_;
    bool composited_;
};

std::unique_ptr<Annotation> Annotation::make(Parts parts) {
    QScreen* screen = parts.desktop.screenUnderPointer();
    if (!screen) return nullptr;
    return std::unique_ptr<Annotation>(new Annotation(std::move(parts), screen));
}

Annotation::Annotation(Parts parts, QScreen* screen)
    : parts_(std::move(parts)), screen_(screen), frame_(screen->geometry()) {
    canvas_ = std::make_unique<InkCanvas>(*this, parts_.desktop.compositing());
    canvas_->setGeometry(frame_);
    // Makes the native window now, as follow() can set the click-through flag only on an existing
    // one.
    canvas_->winId();
    canvas_->follow();
}

Annotation::~Annotation() {
    rest_.cancel();
    // The grab is on the canvas, so it is given back before the canvas goes.
    if (pointerHeld_) parts_.desktop.ungrabPointer();
    canvas_.reset();
    // Let go without its end: the burst still waiting has no screenshot coming, so its row goes.
    if (auto moment = std::exchange(moment_, std::nullopt)) parts_.rows.fill(moment->slot, std::nullopt);
}

QWidget* Annotation::canvas() const {
    return canvas_.get();
}

void Annotation::setArmed(bool shiftAlone) {
    if (ended_ || shiftAlone == armed_) return;
    armed_ = shiftAlone;
    if (armed_) {
        // No moves arrive while the canvas lets the pointer through: the dot starts where the pointer is.
        canvas_->pointer = QPointF(parts_.desktop.pointer() - frame_.topLeft());
    }
    followArming();
}

void Annotation::followArming() {
    // A stroke under way keeps the pointer until it ends, Shift or not.
    const bool hold = (armed_ || drawing_) && !ended_;
    canvas_->follow();
    // Shown before the grab, as X11 refuses one on a window that is not viewable. A refused grab
    // leaves pointerHeld_ false, so the next call tries again.
    if (hold && !pointerHeld_) {
        canvas_->show();
        canvas_->raise();
        pointerHeld_ = parts_.desktop.grabPointer(*canvas_);
    } else if (!hold && pointerHeld_) {
        parts_.desktop.ungrabPointer();
        pointerHeld_ = false;
    }
}

void Annotation::strokeBegan() {
    // The rest counts from the end of the last stroke, so a new stroke stops it; a burst that has
    // its moment keeps that row.
    rest_.cancel();
    parts_.rows.drew();
    if (moment_) return;
    Moment moment{parts_.rows.reserve(), Deferred<>()};
    // The words spoken so far land before the screenshot.
    spawn(
        [cutBefore = parts_.rows.cutBefore, slot = moment.slot, cut = moment.cut]() mutable -> QCoro::Task<> {
            co_await cutBefore(slot);
            cut.resolve();
        });
    moment_ = std::move(moment);
}

void Annotation::strokeEnded() {
    followArming();
    rest_ = parts_.clock.after(rest, [self = QPointer<Annotation>(this)] {
        if (!self) return;
        if (auto job = self->takeMoment()) spawn([self, job = std::move(*job)]() { return take(self, job); });
    });
}

std::optional<Annotation::Take> Annotation::takeMoment() {
    if (!moment_) return std::nullopt;
    // The desktop and the clock go along as pointers, so both must outlive the take.
    Take job{parts_.rows,
             &parts_.desktop,
             &parts_.clock,
             parts_.folder,
             parts_.land,
             screen_,
             frame_,
             std::move(*moment_),
             {},
             {}};
    // Moving from the optional leaves it engaged. Without the reset the next stroke would join
    // this burst, and the destructor would drop a row the take still fills.
    moment_.reset();
    for (const Mark& mark : marks_) {
        // Marks of an earlier take stay on the canvas until it has saved them, and must not be
        // taken twice.
        if (claimed_.count(mark.id)) continue;
        job.fresh.push_back(mark);
        job.ids.insert(mark.id);
    }
    claimed_.insert(job.ids.begin(), job.ids.end());
    return job;
}

QCoro::Task<> Annotation::take(QPointer<Annotation> self, Take job) {
    std::optional<Shot> shot;
    std::optional<std::string> problem;
    const QRectF screenRect(QPointF(0, 0), QSizeF(job.frame.size()));
    // Strokes from (100, 100) to (420, 310), with bounds 4 points wider, reach from (-64, -64) to
    // (584, 474) with the margin; the screen's edge cuts that to 584 by 474 from (0, 0).
    const QRect crop = boundsOf(job.fresh)
                           .adjusted(-margin, -margin, margin, margin)
                           .intersected(screenRect)
                           .toAlignedRect();
    if (!crop.isEmpty()) {
        // The canvas steps aside so its strokes are not taken twice, once drawn in and once on the screen.
        if (self && self->canvas_->isVisible()) {
            self->canvas_->stepAside_ = true;
            self->canvas_->hide();
            co_await job.clock->sleep(settle);
        }
        // The screen may have been unplugged during the wait; a null picture ends in a removed row
        // without a message.
        QImage image = job.screen ? job.desktop->picture(*job.screen, crop) : QImage();
        if (self) {
            self->canvas_->stepAside_ = false;
            self->canvas_->follow();
            if (self->armed_ || self->drawing_) self->followArming();
        }
        if (!image.isNull()) {
            QImage marked = inked(image, job.fresh, crop);
            if (marked.isNull()) {
                problem = "Could not draw the marks into the screenshot.";
            } else {
                Written written = co_await saveShot(marked, job.folder, job.clock->now());
                if (written.path) {
                    // The crop is relative to the screen, while the shot's frame is in desktop
                    // coordinates.
                    shot = Shot{*written.path, marked, QRectF(crop).translated(job.frame.topLeft())};
                } else {
                    problem = written.failure;
                }
            }
        }
    }
    // Runs after a failed grab or write too, so the strokes do not stay on the canvas.
    if (self) self->forget(job.ids);
    if (shot && job.land) co_await job.land(*shot);
    // The shot may land earlier, but its row waits for the words spoken before it.
    co_await Deferred<>(job.moment.cut);
    job.rows.fill(job.moment.slot, shot ? std::optional(shot->path) : std::nullopt);
    if (problem) job.rows.tell(*problem);
}

void Annotation::forget(const std::set<QUuid>& ids) {
    std::erase_if(marks_, [&](const Mark& mark) { return ids.count(mark.id) > 0; });
    for (const QUuid& id : ids) claimed_.erase(id);
    canvas_->follow();
}

QCoro::Task<> Annotation::end() {
    // Set before followArming(), which then lets the pointer go even in the middle of a stroke.
    // The points of that stroke stay in marks_ and are taken with the burst.
    ended_ = true;
    drawing_ = false;
    armed_ = false;
    followArming();
    rest_.cancel();
    // A burst still resting is taken now.
    if (auto job = takeMoment()) co_await take(QPointer<Annotation>(this), std::move(*job));
    // Touches the object after the wait, so the annotation has to live until end() finishes.
    canvas_->hide();
}

}  // namespace island::capture
