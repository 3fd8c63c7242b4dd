/*
 * Paints a Marking over a frozen picture of the screen and passes mouse and key events on to it.
 * The marking's changed signal leads to update with the damaged area, and paintEvent then layers
 * the screen, the dimming, the halos, the ink and the toolbar or size label. Strokes are kept in
 * an image that followInk brings up to date, so a growing stroke costs only its new piece. The
 * buttons are worked out afresh from the marking's state whenever they are drawn or tested against
 * the pointer, so both uses follow the same layout.
 */
#include "island/capture/marking_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolTip>
#include <cmath>

#include "island/ui/font.h"
#include "island/ui/symbols.h"

namespace island::capture {

namespace {

// A red disc in a white ring: the pointer where a press draws.
QCursor dotCursor() {
    static const QCursor cursor = [] {
        // 24 pixels at a ratio of 2 make 12 points, so the hot spot at 6, 6 is the middle of the
        // disc.
        QPixmap pixmap(24, 24);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(0, 0, 12, 12));
        painter.setBrush(strokeColor());
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        painter.end();
        return QCursor(pixmap, 6, 6);
    }();
    return cursor;
}

// The island's face at 13 points; the overlay draws at one pixel a point.
QFont pixelFont(const ui::Font& font) {
    QFont qfont = font.qfont();
    qfont.setPixelSize(int(font.size()));
    return qfont;
}

// Medium weight has digits of equal width, so the size label does not change width while only its
// digits change. The fonts are built on the first call and kept, which is why references can be
// returned.
const QFont& chromeFont(ui::Font::Weight weight = ui::Font::Weight::regular) {
    static const QFont regular = pixelFont(ui::Font::system(13));
    static const QFont semibold = pixelFont(ui::Font::system(13, ui::Font::Weight::semibold));
    static const QFont label = pixelFont(ui::Font::system(13, ui::Font::Weight::medium).monospacedDigit());
    switch (weight) {
        case ui::Font::Weight::semibold:
            return semibold;
        case ui::Font::Weight::medium:
            return label;
        default:
            return regular;
    }
}

QRectF centredAt(QPointF centre, QSizeF size) {
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

}  // namespace

MarkingView::MarkingView(Marking& marking, QImage screen, QWidget* parent)
    : QWidget(parent), marking_(marking), screen_(std::move(screen)) {
    // Qt no longer clears the background, so paintEvent has to cover the whole damaged area
    // itself, which the frozen screen does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down and hovering would go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(&marking_, &Marking::changed, this, &MarkingView::changed);
    updateCursor();
}

MarkingView::~MarkingView() = default;

// A rectangle being dragged out hides the region that is still in force behind it.
std::optional<QRectF> MarkingView::shown() const {
    if (marking_.picking()) return marking_.picking();
    return marking_.region();
}

void MarkingView::changed(QRectF damage) {
    updateCursor();
    if (damage.isNull()) {
        update();
        return;
    }
    // Rounds outwards to whole pixels, so a partly covered edge is redrawn too.
    update(damage.toAlignedRect());
}

// The cases go by rank: a mark being moved, a mark under the pointer, then the cross for picking.
// The dot is left for a place inside the region where a press would draw.
void MarkingView::updateCursor() {
    Qt::CursorShape shape = Qt::CrossCursor;
    if (marking_.moving()) {
        shape = Qt::ClosedHandCursor;
    } else if (marking_.hovered()) {
        shape = Qt::OpenHandCursor;
    } else if (!marking_.overRegion() || marking_.picking()) {
        shape = Qt::CrossCursor;
    } else {
        setCursor(dotCursor());
        return;
    }
    // The dot is a bitmap cursor with a shape of its own, so a change from it back to the cross is
    // noticed here.
    if (cursor().shape() != shape) setCursor(shape);
}

// Keeps in inkPoints_ how many points of each mark are already in ink_, and draws only what came
// after. It starts over when the size in pixels or the revision differs, or when there are fewer
// marks or points than were drawn. A moved mark keeps its counts, so only the revision gives it
// away.
void MarkingView::followInk() {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const auto& marks = marking_.marks();
    bool redraw =
        ink_.size() != pixels || inkRevision_ != marking_.marksRevision() || marks.size() < inkPoints_.size();
    // Indexing marks is in range here, as the loop is skipped when there are fewer marks than
    // counts.
    for (std::size_t i = 0; !redraw && i < inkPoints_.size(); ++i) {
        if (marks[i].points.size() < inkPoints_[i]) redraw = true;
    }
    QPainter painter;
    if (redraw) {
        ink_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        ink_.setDevicePixelRatio(ratio);
        ink_.fill(Qt::transparent);
        inkPoints_.clear();
        inkRevision_ = marking_.marksRevision();
    }
    painter.begin(&ink_);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only what was added since: the pieces after the points already drawn, each with its round caps.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto& points = marks[i].points;
        std::size_t from = i < inkPoints_.size() ? inkPoints_[i] : 0;
        if (from == points.size()) continue;
        Mark added{marks[i].id, {}};
        // Goes back one point so the new piece joins the old one. With 5 of 7 points drawn it
        // copies the last 3, which makes the two missing segments.
        added.points.assign(points.begin() + long(from > 0 ? from - 1 : 0), points.end());
        drawStrokes(painter, {added}, strokeColor(), strokeWidth);
        if (i < inkPoints_.size()) {
            inkPoints_[i] = points.size();
        } else {
            inkPoints_.push_back(points.size());
        }
    }
    painter.end();
}

void MarkingView::paintEvent(QPaintEvent* event) {
    // Comes first, as it paints into ink_ with a painter of its own and the image must be current
    // before it is copied below.
    followInk();
    QPainter painter(this);
    const QRectF damage = event->rect();
    painter.setClipRegion(event->region());
    const QRectF all(QPointF(0, 0), QSizeF(size()));
    // The frozen screen, opaque.
    const double scale = screen_.isNull() ? 1 : screen_.width() / std::max(1.0, all.width());
    // Only the damaged part is copied. A screen image 2880 pixels wide over 1440 points has a
    // scale of 2, so damage at x 100 is read from pixel 200.
    painter.drawImage(
        damage, screen_,
        QRectF(damage.x() * scale, damage.y() * scale, damage.width() * scale, damage.height() * scale));
    painter.setRenderHint(QPainter::Antialiasing);
    if (auto rect = shown()) {
        // Under the odd-even rule the area inside both rectangles is not filled, so the shown
        // rectangle stays bright and the rest is dimmed.
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(all);
        dim.addRect(*rect);
        painter.fillPath(dim, QColor(0, 0, 0, int(std::lround(0.35 * 255))));
        painter.setPen(QPen(QColor(255, 255, 255, 204), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*rect);
    }
    const auto& marks = marking_.marks();
    auto valid = [&](std::optional<int> index) { return index && *index >= 0 && *index < int(marks.size()); };
    // Halos are painted before the ink, so the stroke itself lies on top of them.
    for (auto entry : {marking_.selected(), marking_.hovered()}) {
        if (!valid(entry)) continue;
        const Mark& mark = marks[std::size_t(*entry)];
        // A halo away from what is drawn again costs nothing: a long stroke's outline is dear to build.
        if (!damage.intersects(haloBounds(*entry).adjusted(-6, -6, 6, 6))) continue;
        const bool selected = marking_.selected() && entry == marking_.selected();
        drawStrokes(painter, {mark}, QColor(255, 255, 255, selected ? 230 : 128), 10);
    }
    // The target is in points but the source is in the ink image's own pixels, hence the factor on
    // its position and size.
    painter.drawImage(
        damage, ink_,
        QRectF(damage.topLeft() * ink_.devicePixelRatio(), damage.size() * ink_.devicePixelRatio()));
    drawChrome(painter);
}

// Remembers the last bounds worked out. The point count is part of the key because a growing
// stroke does not raise the revision. The index must be valid, which paintEvent checks first.
QRectF MarkingView::haloBounds(int index) {
    const Mark& mark = marking_.marks()[std::size_t(index)];
    const HaloKey key{marking_.marksRevision(), index, mark.points.size()};
    if (!haloBounds_ || haloBounds_->first != key) haloBounds_ = {key, mark.bounds()};
    return haloBounds_->second;
}

// Buttons are first given only a width, and `lay` then places them. While a region is being
// dragged out the row is empty, so there is nothing to draw or press.
std::vector<MarkingView::Button> MarkingView::buttons() const {
    std::vector<Button> row;
    const QSizeF size = marking_.size();
    if (marking_.picking()) return row;
    const QFontMetricsF metrics(chromeFont());
    // Centres the row with gaps of 4. Widths of 28, 60 and 50 total 146 with two gaps, so the
    // first button starts 73 left of the centre. The row must not be empty, since its unsigned
    // size less one would wrap.
    auto lay = [&](QPointF centre, double height) {
        double width = 0;
        for (const auto& b : row) width += b.rect.width();
        width += 4 * double(row.size() - 1);
        double x = centre.x() - width / 2;
        for (auto& b : row) {
            b.rect = QRectF(x, centre.y() - height / 2, b.rect.width(), height);
            x += b.rect.width() + 4;
        }
    };
    Marking& marking = const_cast<Marking&>(marking_);
    if (!marking_.region()) {
        // The width has to match what drawChrome does: 10 before the icon, 16 for it, 6 after it,
        // the text and 10 at the end.
        row.push_back({"Full screen", "macwindow",
                       QRectF(0, 0, 10 + 16 + 6 + metrics.horizontalAdvance("Full screen") + 10, 28), true,
                       false, QString::fromUtf8("⏎"),
                       [&marking, size] { marking.take(QRectF(QPointF(0, 0), size)); }});
        row.push_back({"Cancel", nullptr, QRectF(0, 0, 20 + metrics.horizontalAdvance("Cancel"), 28), true,
                       false, "Esc", [&marking] { marking.cancel(); }});
        lay(fullScreenBarCentre(size), 28);
        return row;
    }
    const QFontMetricsF bold(chromeFont(ui::Font::Weight::semibold));
    // Undo and Done stay in the row when they cannot act and are only marked disabled, so the
    // layout does not depend on them.
    row.push_back({QString(), "arrow.uturn.backward", QRectF(0, 0, 28, 28), !marking_.history().empty(),
                   false, "Undo (Ctrl+Z)", [&marking] { marking.undo(); }});
    row.push_back({"Cancel", nullptr, QRectF(0, 0, 16 + metrics.horizontalAdvance("Cancel"), 28), true, false,
                   "Esc", [&marking] { marking.cancel(); }});
    row.push_back({"Done", nullptr, QRectF(0, 0, 16 + bold.horizontalAdvance("Done"), 28),
                   !marking_.still().isNull(), true, QString::fromUtf8("⏎"), [&marking] { marking.done(); }});
    lay(regionBarCentre(*marking_.region(), size, marking_.notchHeight()), 28);
    return row;
}

// Shows either the size label or the button bar, never both. The label drops fractions, so a width
// of 199.9 reads 199.
void MarkingView::drawChrome(QPainter& painter) {
    if (auto picking = marking_.picking()) {
        const QString text = QString::number(qlonglong(picking->width())) + QString::fromUtf8(" × ") +
                             QString::number(qlonglong(picking->height()));
        const QFont& font = chromeFont(ui::Font::Weight::medium);
        const QFontMetricsF metrics(font);
        const QSizeF box(metrics.horizontalAdvance(text) + 16, metrics.height() + 8);
        const QRectF rect = centredAt(sizeLabelCentre(*picking, marking_.size()), box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect, 6, 6);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect, Qt::AlignCenter, text);
        return;
    }
    const auto row = buttons();
    if (row.empty()) return;
    QRectF bar = row.front().rect;
    for (const auto& b : row) bar = bar.united(b.rect);
    // Four points around buttons 28 high make a bar of 36, and a radius of half that gives it
    // round ends.
    bar.adjust(-4, -4, 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    for (const auto& b : row) {
        QColor colour = b.enabled ? QColor(Qt::white) : QColor(255, 255, 255, 90);
        QRectF content = b.rect;
        if (b.symbol) {
            const double side = 16;
            // An icon without a label is centred in its button; with one it sits 10 in, and the
            // text begins 6 after it.
            QRectF icon(b.label.isEmpty() ? content.center().x() - side / 2 : content.x() + 10,
                        content.center().y() - side / 2, side, side);
            ui::drawSymbol(painter, b.symbol, icon, colour);
            content.setLeft(icon.right() + 6);
        }
        if (!b.label.isEmpty()) {
            painter.setFont(chromeFont(b.bold ? ui::Font::Weight::semibold : ui::Font::Weight::regular));
            painter.setPen(colour);
            painter.drawText(content, b.symbol ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignCenter, b.label);
        }
    }
}

// Buttons are tried first, and even a disabled one takes the press, so nothing is drawn or picked
// beneath the bar. A press sets either pressedButton_ or pressAt_, which tells the later move and
// release whose it is.
void MarkingView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    const auto row = buttons();
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].rect.contains(at)) {
            pressedButton_ = int(i);
            return;
        }
    }
    pressAt_ = at;
    // The press itself counts as the first move, so a mark is selected or a dot begun before the
    // pointer travels.
    marking_.dragChanged(at, at);
}

void MarkingView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (pressAt_) {
        marking_.dragChanged(*pressAt_, at);
        return;
    }
    // While a button is held, moves neither hover nor drag.
    if (pressedButton_) return;
    for (const auto& b : buttons()) {
        if (b.rect.contains(at)) {
            QToolTip::showText(event->globalPosition().toPoint(), b.tip, this);
            break;
        }
    }
    marking_.hover(at);
}

void MarkingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    // The state is cleared before the action runs, because an action such as Cancel or Done calls
    // finish and may end the capture.
    if (auto pressed = std::exchange(pressedButton_, std::nullopt)) {
        const auto row = buttons();
        // The row may have changed since the press, so the index is checked again. The action runs
        // only if the release is over the button now at that index and it is enabled.
        if (*pressed < int(row.size()) && row[std::size_t(*pressed)].rect.contains(at) &&
            row[std::size_t(*pressed)].enabled) {
            row[std::size_t(*pressed)].action();
        }
        return;
    }
    if (auto start = std::exchange(pressAt_, std::nullopt)) marking_.dragEnded(*start, at);
}

void MarkingView::leaveEvent(QEvent*) {
    marking_.leave();
}

void MarkingView::keyPressEvent(QKeyEvent* event) {
    // Keys the marking does not take go on to passKey, if one is set.
    if (marking_.key(event->key(), event->modifiers())) return;
    if (passKey) passKey(event);
}

}  // namespace island::capture
