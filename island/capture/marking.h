#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "island/capture/mark.h"

namespace island::capture {

// The marked region a capture hands back: the still with the marks burnt in, and where it was (overlay
// points).
struct Marked {
    QImage image;
    QRectF region;
};

// One capture as the marking overlay sees it: the region picked, its still, the marks drawn on it, the
// undo history and the selection, and what the pointer and the keys do to them. All coordinates are the
// overlay's own: points from the top left of the screen it covers.
class Marking : public QObject {
    Q_OBJECT
  public:
    // Takes a still of a rectangle of the overlay; a null image when there is none.
    using Grab = std::function<QCoro::Task<QImage>(QRectF)>;

    Marking(QSizeF size, Grab grab);

    QSizeF size() const { return size_; }
    const std::optional<QRectF>& region() const { return region_; }
    const QImage& still() const { return still_; }
    const std::vector<Mark>& marks() const { return marks_; }
    const std::vector<std::vector<Mark>>& history() const { return history_; }
    std::optional<int> selected() const { return selected_; }
    // Changes whenever the marks change other than by growing at their end (a new stroke, a stroke's new
    // points): a drawing kept of the marks is then drawn again, else only what was added.
    int marksRevision() const { return marksRevision_; }
    double notchHeight() const { return notchHeight_; }
    void setNotchHeight(double height);

    // The first call hands back the marked still, or nothing on a cancel or when the marks could not be
    // drawn into it (then `inkingFailed` says so, so the user learns why the capture vanished).
    std::function<void(std::optional<Marked>)> finish = [](std::optional<Marked>) {};
    bool inkingFailed() const { return inkingFailed_; }
    // Burns the marks into the still (`inked`; tests put a failing one here).
    std::function<QImage(const QImage&, const std::vector<Mark>&, const QRectF&)> ink = inked;

    // Makes `rect` the region and grabs its still; a late still of an earlier region is dropped.
    void take(QRectF rect);
    // Keeps the current marks as an undo step; the oldest steps go past `historyLimit`.
    void checkpoint();
    std::optional<int> hit(QPointF point) const { return hitMark(marks_, point); }
    // Hands the still with its marks to `finish`; nothing before the still is there.
    void done();
    void undo();
    void deleteSelected();
    void cancel() { finish(std::nullopt); }

    // ---- The pointer, as the overlay hands it on ----
    // The rectangle being dragged out as a new region.
    const std::optional<QRectF>& picking() const { return picking_; }
    std::optional<int> hovered() const { return hovered_; }
    bool overRegion() const { return overRegion_; }
    bool moving() const { return moving_.has_value(); }
    bool drawing() const { return drawing_; }
    // Each move of a drag (its first included): `start` is where the press was.
    void dragChanged(QPointF start, QPointF location);
    void dragEnded(QPointF start, QPointF location);
    void hover(QPointF point);
    void leave();

    // A key of the overlay; answers whether it was the overlay's (swallowed) or passes on.
    bool key(int key, Qt::KeyboardModifiers modifiers);

    // Undo steps kept; each holds a copy of every mark, so an unbounded history would grow with every
    // stroke of a long session.
    static constexpr std::size_t historyLimit = 50;
    // The smallest region a drag picks, in points each way.
    static constexpr double smallestRegion = 4;

  signals:
    // Something shown changed; `damage` is where, in overlay points (a null rectangle: anywhere).
    void changed(QRectF damage);

  private:
    void changedEverywhere() { emit changed(QRectF()); }

    QSizeF size_;
    Grab grab_;
    std::optional<QRectF> region_;
    QImage still_;
    std::vector<Mark> marks_;
    std::vector<std::vector<Mark>> history_;
    std::optional<int> selected_;
    int marksRevision_ = 0;
    double notchHeight_ = 0;
    bool inkingFailed_ = false;

    std::optional<QRectF> picking_;
    std::optional<QPointF> pickStart_;
    bool drawing_ = false;
    struct Moving {
        int index;
        QPointF last;
    };
    std::optional<Moving> moving_;
    std::optional<int> hovered_;
    bool overRegion_ = false;
};

// Where the overlay's chrome goes: the size label while a region is dragged, the full-screen toolbar
// before a region, the region toolbar after.
QPointF sizeLabelCentre(const QRectF& picking, QSizeF size);
QPointF fullScreenBarCentre(QSizeF size);
QPointF regionBarCentre(const QRectF& region, QSizeF size, double notchHeight);

}  // namespace island::capture
