#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "island/capture/marking.h"

namespace island::capture {

// The marking overlay's window content: the frozen picture of the whole screen painted opaque (X11 cannot
// leave the overlay out of a live view without a compositor), dimmed outside the region, the region's
// border, the marks with the halos of the selected and hovered one, and the chrome (the size label while a
// region is dragged, a toolbar otherwise). Pointer drags, hovers and keys go to the `Marking`. A new piece
// of stroke redraws only around itself: the marks are kept drawn in a layer of their own that grows with
// the stroke.
class MarkingView : public QWidget {
    Q_OBJECT
  public:
    // `screen`: the picture of the whole screen the overlay covers, in device pixels.
    MarkingView(Marking& marking, QImage screen, QWidget* parent = nullptr);
    ~MarkingView() override;

    Marking& marking() { return marking_; }

    // A button of the chrome, where it is drawn (overlay points).
    struct Button {
        QString label;
        const char* symbol = nullptr;
        QRectF rect;
        bool enabled = true;
        bool bold = false;
        QString tip;
        std::function<void()> action;
    };
    std::vector<Button> buttons() const;

    // Keys the marking does not take are handed here (by default nowhere: the overlay holds the keyboard).
    std::function<void(QKeyEvent*)> passKey;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void changed(QRectF damage);
    void followInk();
    void drawChrome(QPainter& painter);
    void updateCursor();
    std::optional<QRectF> shown() const;
    QRectF haloBounds(int index);

    Marking& marking_;
    QImage screen_;
    // The marks as drawn so far, at the window's pixel ratio, and what of them it holds.
    QImage ink_;
    int inkRevision_ = -1;
    std::vector<std::size_t> inkPoints_;
    // The bounds of the last mark asked for, while it stays as it was.
    struct HaloKey {
        int revision;
        int index;
        std::size_t points;
        bool operator==(const HaloKey&) const = default;
    };
    std::optional<std::pair<HaloKey, QRectF>> haloBounds_;
    std::optional<QPointF> pressAt_;
    std::optional<int> pressedButton_;
};

}  // namespace island::capture
