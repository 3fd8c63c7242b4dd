#include "island/views/marks/pr_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>
#include <tuple>

namespace island {
namespace {

constexpr double grid = 24;
constexpr double strokeWidth = 1.5;  // in grid units: it scales with the glyph

bool merged(const PrMark& mark) {
    return mark.state == "MERGED";
}

// An arc in grid angles, which grow from the +x axis towards +y, i.e. clockwise on screen since the grid's
// y points down. Qt's angles grow the other way round.
void arc(QPainterPath& path, QPointF centre, double radius, double from, double sweep) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, -from, -sweep);
}

}  // namespace

QPainterPath prGlyphPath(const PrMark& mark) {
    QPainterPath path;
    path.addEllipse(QRectF(15, 15, 6, 6));
    path.addEllipse(QRectF(3, 3, 6, 6));
    if (merged(mark)) {
        path.moveTo(6, 21);
        path.lineTo(6, 9);
        // From (6, 9) down through the lower left to the lower-right circle: the branch merged back.
        arc(path, {15, 9}, 9, 180, -90);
    } else {
        path.moveTo(6, 9);
        path.lineTo(6, 21);
        if (mark.isDraft) {
            path.moveTo(18, 6);
            path.lineTo(18, 5);
            path.moveTo(18, 11);
            path.lineTo(18, 10);
        } else {
            path.moveTo(13, 6);
            path.lineTo(16, 6);
            // A quarter turn through the upper right, from (16, 6) to (18, 8).
            arc(path, {16, 8}, 2, 270, 90);
            path.lineTo(18, 15);
        }
    }
    return path;
}

ui::Color prGlyphTone(const PrMark& mark) {
    if (merged(mark)) return ui::Color::purple();
    if (mark.checksState == "FAILING") return ui::Color::red();
    if (mark.isDraft) return ui::Color::secondary();
    return ui::Color::green();
}

QString prGlyphLabel(const PrMark& mark) {
    const char* word = merged(mark) ? "merged" : mark.isDraft ? "draft" : "open";
    QString label = QStringLiteral("Pull request #%1, %2").arg(mark.number).arg(QLatin1String(word));
    if (!merged(mark) && mark.checksState == "FAILING") label += QStringLiteral(", checks failing");
    return label;
}

ui::View PrGlyph(const PrMark& mark, double size) {
    QPainterPath path = prGlyphPath(mark);
    return ui::Canvas([path = std::move(path)](ui::CanvasContext& canvas) {
               QPainter& painter = canvas.painter;
               painter.save();
               painter.setRenderHint(QPainter::Antialiasing);
               painter.scale(canvas.size.width() / grid, canvas.size.height() / grid);
               QPen pen(canvas.foreground, strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
               pen.setMiterLimit(10);
               painter.setPen(pen);
               painter.setBrush(Qt::NoBrush);
               painter.drawPath(path);
               painter.restore();
           })
        .frame(size, size)
        .foregroundStyle(prGlyphTone(mark))
        .accessibilityLabel(prGlyphLabel(mark));
}

double checksSpinnerAngle(WallTime date) {
    // 978307200 s: 1 January 2001 00:00 UTC in Unix time.
    const auto sinceReference = date.time_since_epoch() - std::chrono::seconds(978'307'200);
    const double seconds = std::chrono::duration<double>(sinceReference).count();
    double turn = std::fmod(seconds, 3.0);
    if (turn < 0) turn += 3.0;
    return turn * 120;
}

QPainterPath checksSpinnerRing(QSizeF size) {
    QPainterPath circle;
    circle.addEllipse(QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5));
    QPainterPathStroker stroker;
    stroker.setWidth(1.5);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    // Dashes are in stroke widths.
    stroker.setDashPattern(QVector<qreal>{2.4 / 1.5, 3.0 / 1.5});
    return stroker.createStroke(circle);
}

namespace {

// How many picture pixels a device pixel gets. Filling the dashed ring's curves antialiased costs several
// times more than drawing a picture of it turned; a picture of the device's own resolution turned by
// bilinear sampling looks blurred, one of twice that averages back to what the fill draws.
constexpr double ringOversampling = 2;

// The device pixels a point takes under `transform`, on a grid of quarters so a card scaled in or out
// makes a few pictures rather than one a frame.
double deviceScale(const QTransform& transform) {
    const double scale =
        std::max(std::hypot(transform.m11(), transform.m12()), std::hypot(transform.m21(), transform.m22()));
    return std::max(0.25, std::ceil(scale * 4 - 1e-6) / 4);
}

// The ring of a spinner of `size`, filled antialiased in `colour` once per size, device scale and colour: a
// tick only turns it. Spinners come in a few sizes and one colour a scheme.
const QImage& ringPicture(QSizeF size, double scale, QColor colour) {
    using Key = std::tuple<double, double, double, QRgb>;
    static std::map<Key, QImage> pictures;
    const Key key(size.width(), size.height(), scale, colour.rgba());
    if (auto found = pictures.find(key); found != pictures.end()) return found->second;
    if (pictures.size() >= 8) pictures.clear();
    const double pixels = scale * ringOversampling;
    QImage picture(QSize(int(std::ceil(size.width() * pixels)), int(std::ceil(size.height() * pixels))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels, pixels);
    painter.fillPath(checksSpinnerRing(size), colour);
    painter.end();
    return pictures.emplace(key, std::move(picture)).first->second;
}

}  // namespace

void drawChecksSpinnerRing(QPainter& painter, QSizeF size, QColor colour, double angle) {
    const double scale = deviceScale(painter.transform());
    const double pixels = scale * ringOversampling;
    const QImage& picture = ringPicture(size, scale, colour);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture's margin is clear, so its turned edges need no antialiasing; with it, Qt cuts each row into
    // spans enough to hand the drawing to its worker threads, which costs more than the drawing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPointF centre(size.width() / 2, size.height() / 2);
    painter.translate(centre);
    painter.rotate(angle);
    painter.translate(-centre);
    painter.drawImage(QRectF(QPointF(0, 0), size), picture,
                      QRectF(0, 0, size.width() * pixels, size.height() * pixels));
    painter.restore();
}

ui::View ChecksSpinner(double size) {
    return ui::Component([size](ui::Context& context) {
        const bool still = context.environment<ui::ReduceMotion>() || context.environment<ui::MotionPaused>();
        const auto schedule = ui::TimelineSchedule::animation(std::chrono::milliseconds(33), still);
        // A tick turns the ring alone: no body runs again and nothing is laid out.
        return ui::TimelineCanvas(schedule,
                                  [](ui::CanvasContext& canvas, WallTime date) {
                                      drawChecksSpinnerRing(canvas.painter, canvas.size, canvas.foreground,
                                                            checksSpinnerAngle(date));
                                  })
            .frame(size, size)
            .foregroundStyle(ui::Color::yellow())
            .accessibilityLabel(QStringLiteral("Checks running"));
    });
}

}  // namespace island
