/*
 * Keeps the state of one capture and turns drags, hovers and keys into changes to it. The first
 * call of a drag settles whether it moves a mark, draws a stroke or picks a region. A picked
 * region goes to take, which drops the old marks and grabs a still in a coroutine; done later
 * burns the marks into that still and hands the result to finish. Edits call checkpoint before
 * touching the marks, so that undo can put the earlier list back. Selection and hover are indexes
 * into that list, so replacing or erasing marks clears both.
 */
#include "island/capture/marking.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "island/support/spawn.h"

namespace island::capture {

namespace {

// Around a piece of stroke, what a redraw must cover: the widest halo and the antialiased edge.
constexpr double inkMargin = 6;

// A stroke going left or up gives a negative width or height, so the rectangle is normalized
// before it is widened. From (100, 100) to (110, 104) it covers (94, 94) to (116, 110).
QRectF around(QPointF a, QPointF b) {
    return QRectF(a, b).normalized().adjusted(-inkMargin, -inkMargin, inkMargin, inkMargin);
}

// A null rectangle stays null, because `changed` reads it as a redraw of everything.
QRectF grown(const QRectF& rect) {
    return rect.isNull() ? rect : rect.adjusted(-inkMargin, -inkMargin, inkMargin, inkMargin);
}

}  // namespace

Marking::Marking(QSizeF size, Grab grab) : size_(size), grab_(std::move(grab)) {}

void Marking::setNotchHeight(double height) {
    if (notchHeight_ == height) return;
    notchHeight_ = height;
    changedEverywhere();
}

// Old state goes before the grab starts. Until the still arrives there is a region with a null
// still, and in that state done does nothing and no stroke can begin.
void Marking::take(QRectF rect) {
    region_ = rect;
    still_ = QImage();
    marks_.clear();
    ++marksRevision_;
    history_.clear();
    selected_.reset();
    hovered_.reset();
    changedEverywhere();
    spawn([self = QPointer<Marking>(this), rect]() -> QCoro::Task<> {
        if (!self) co_return;
        QImage image = co_await self->grab_(rect);
        // The user may have picked another region meanwhile, or closed the overlay.
        if (!self || !self->region_ || *self->region_ != rect) co_return;
        self->still_ = std::move(image);
        // Without a still there is nothing to mark, so the overlay returns to picking.
        if (self->still_.isNull()) self->region_.reset();
        self->changedEverywhere();
    });
}

void Marking::checkpoint() {
    history_.push_back(marks_);
    if (history_.size() > historyLimit) history_.erase(history_.begin());
}

void Marking::done() {
    if (!region_ || still_.isNull()) return;
    QImage image = ink(still_, marks_, *region_);
    if (image.isNull()) {
        // Set before finish runs, so the callback can already read it.
        inkingFailed_ = true;
        finish(std::nullopt);
        return;
    }
    finish(Marked{std::move(image), *region_});
}

void Marking::undo() {
    if (history_.empty()) return;
    marks_ = std::move(history_.back());
    history_.pop_back();
    ++marksRevision_;
    selected_.reset();
    // The index would name whatever mark now stands there.
    hovered_.reset();
    changedEverywhere();
}

void Marking::deleteSelected() {
    if (!selected_ || *selected_ < 0 || *selected_ >= int(marks_.size())) return;
    checkpoint();
    marks_.erase(marks_.begin() + *selected_);
    ++marksRevision_;
    selected_.reset();
    hovered_.reset();
    changedEverywhere();
}

void Marking::dragChanged(QPointF start, QPointF location) {
    // With no mode set this is the first call of the drag. A mark under the press wins over
    // drawing, and drawing wins over picking.
    if (!pickStart_ && !drawing_ && !moving_) {
        if (auto index = hit(start)) {
            checkpoint();
            selected_ = index;
            moving_ = Moving{*index, start};
            changedEverywhere();
        } else if (!still_.isNull() && region_ && region_->contains(start)) {
            checkpoint();
            selected_.reset();
            drawing_ = true;
            // The same call goes on to append `location` below, so a plain click leaves two equal
            // points.
            marks_.push_back(Mark{QUuid::createUuid(), {start}});
            changedEverywhere();
        } else {
            if (selected_) changedEverywhere();
            selected_.reset();
            pickStart_ = start;
        }
    }
    if (pickStart_) {
        const QPointF s = *pickStart_;
        picking_ = QRectF(std::min(location.x(), s.x()), std::min(location.y(), s.y()),
                          std::abs(location.x() - s.x()), std::abs(location.y() - s.y()));
        changedEverywhere();
    } else if (moving_) {
        const int i = moving_->index;
        if (i < 0 || i >= int(marks_.size())) {
            moving_.reset();
            return;
        }
        const QRectF before = marks_[std::size_t(i)].bounds();
        // The step is measured from the last position, not from the press, since earlier steps are
        // already in the points.
        const QPointF by = location - moving_->last;
        for (QPointF& point : marks_[std::size_t(i)].points) point += by;
        ++marksRevision_;
        moving_->last = location;
        emit changed(grown(before.united(marks_[std::size_t(i)].bounds())));
    } else if (!marks_.empty()) {
        auto& points = marks_.back().points;
        const QPointF last = points.empty() ? location : points.back();
        points.push_back(location);
        // Only the new piece of the stroke needs drawing.
        emit changed(around(last, location));
    }
}

void Marking::dragEnded(QPointF start, QPointF location) {
    // take has to run before picking_ is cleared below. A smaller drag leaves the region and its
    // marks as they were.
    if (picking_ && picking_->width() >= smallestRegion && picking_->height() >= smallestRegion) {
        take(*picking_);
    }
    // A click on a mark only selects it: no undo step for it.
    if (moving_ && location == start && !history_.empty()) history_.pop_back();
    const bool wasPicking = picking_.has_value();
    picking_.reset();
    pickStart_.reset();
    drawing_ = false;
    moving_.reset();
    hovered_ = hit(location);
    if (wasPicking) changedEverywhere();
    changedEverywhere();
}

void Marking::hover(QPointF point) {
    auto hovered = hit(point);
    bool over = !still_.isNull() && region_ && region_->contains(point);
    if (hovered == hovered_ && over == overRegion_) return;
    hovered_ = hovered;
    overRegion_ = over;
    changedEverywhere();
}

void Marking::leave() {
    if (!hovered_) return;
    hovered_.reset();
    changedEverywhere();
}

bool Marking::key(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag is left out, so Enter on the keypad counts as unmodified.
    const auto held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
        case Qt::Key_Escape:
            cancel();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (held) return false;
            if (!region_) {
                take(QRectF(QPointF(0, 0), size_));
            } else {
                done();
            }
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            if (held) return false;
            deleteSelected();
            return true;
        case Qt::Key_Z:
            // Command is Control on this desktop.
            if (held != Qt::ControlModifier) return false;
            undo();
            return true;
        default:
            return false;
    }
}

QPointF sizeLabelCentre(const QRectF& picking, QSizeF size) {
    return {std::min(picking.right(), size.width() - 50),
            std::min(picking.bottom() + 20, size.height() - 14)};
}

QPointF fullScreenBarCentre(QSizeF size) {
    return {size.width() * 0.5, size.height() - 48};
}

// Tries below the region, then above it clear of the notch, and else sits inside its bottom edge.
// On a screen 900 high, a region from 400 to 852 fails the first test, as 900 is not more than 852
// + 48, so y is 400 - 24 = 376.
QPointF regionBarCentre(const QRectF& region, QSizeF size, double notchHeight) {
    const double x = std::min(std::max(region.center().x(), 120.0), size.width() - 120);
    double y = region.bottom() - 32;
    if (size.height() > region.bottom() + 48) {
        y = region.bottom() + 24;
    } else if (region.top() - 48 > notchHeight + 8) {
        y = region.top() - 24;
    }
    return {x, y};
}

}  // namespace island::capture
