#include "island/shell/work_area.h"

#include <algorithm>
#include <array>

namespace island {

namespace {

enum Edge { left, right, top, bottom };

// The strip an edge's strut keeps: its depth from the edge and the span along it (inclusive ends).
struct Strip {
    Edge edge;
    int depth;
    int start, end;
};

std::vector<Strip> stripsOf(const WindowStruts& window, QSize root) {
    std::vector<Strip> strips;
    const auto value = [](std::uint32_t v) { return int(std::min<std::uint32_t>(v, 1u << 20)); };
    if (window.partial.size() >= 12) {
        const auto& p = window.partial;
        for (int edge = left; edge <= bottom; ++edge) {
            if (p[edge] == 0) continue;
            strips.push_back({Edge(edge), value(p[edge]), value(p[4 + 2 * edge]), value(p[5 + 2 * edge])});
        }
    } else if (window.plain.size() >= 4) {
        // The older property spans the whole edge.
        for (int edge = left; edge <= bottom; ++edge) {
            if (window.plain[edge] == 0) continue;
            const int length = edge == left || edge == right ? root.height() : root.width();
            strips.push_back({Edge(edge), value(window.plain[edge]), 0, length - 1});
        }
    }
    return strips;
}

// The strip as a rectangle of the X screen, reaching in as far as the dock's own window where that lies
// on the strip's half of the monitor.
QRect rectOf(const Strip& strip, QSize root, const std::optional<QRect>& frame, const QRect& monitor) {
    QRect rect;
    switch (strip.edge) {
        case left:
            rect = QRect(QPoint(0, strip.start), QPoint(strip.depth - 1, strip.end));
            break;
        case right:
            rect =
                QRect(QPoint(root.width() - strip.depth, strip.start), QPoint(root.width() - 1, strip.end));
            break;
        case top:
            rect = QRect(QPoint(strip.start, 0), QPoint(strip.end, strip.depth - 1));
            break;
        case bottom:
            rect =
                QRect(QPoint(strip.start, root.height() - strip.depth), QPoint(strip.end, root.height() - 1));
            break;
    }
    if (!frame || !frame->intersects(monitor)) return rect;
    const QPoint centre = frame->center(), middle = monitor.center();
    switch (strip.edge) {
        case left:
            if (centre.x() < middle.x()) rect.setRight(std::max(rect.right(), frame->right()));
            break;
        case right:
            if (centre.x() > middle.x()) rect.setLeft(std::min(rect.left(), frame->left()));
            break;
        case top:
            if (centre.y() < middle.y()) rect.setBottom(std::max(rect.bottom(), frame->bottom()));
            break;
        case bottom:
            if (centre.y() > middle.y()) rect.setTop(std::min(rect.top(), frame->top()));
            break;
    }
    return rect;
}

}  // namespace

QRect workAreaOf(const QRect& monitor, const DockStruts& docks) {
    QRect area = monitor;
    for (const auto& window : docks.windows) {
        for (const Strip& strip : stripsOf(window, docks.root)) {
            const QRect kept = rectOf(strip, docks.root, window.frame, monitor);
            // A strut on another monitor leaves this one alone.
            if (!kept.intersects(monitor)) continue;
            switch (strip.edge) {
                case left:
                    area.setLeft(std::max(area.left(), kept.right() + 1));
                    break;
                case right:
                    area.setRight(std::min(area.right(), kept.left() - 1));
                    break;
                case top:
                    area.setTop(std::max(area.top(), kept.bottom() + 1));
                    break;
                case bottom:
                    area.setBottom(std::min(area.bottom(), kept.top() - 1));
                    break;
            }
        }
    }
    // Docks that would leave nothing say nothing useful.
    return area.isValid() ? area : monitor;
}

void takeDockStruts(std::vector<ScreenArea>& screens, const DockStruts& docks) {
    if (docks.workAreaPublished) return;
    for (ScreenArea& screen : screens) {
        if (screen.frame.isEmpty() || screen.device.isEmpty()) continue;
        const QRect area = workAreaOf(screen.device, docks);
        // Qt keeps a screen's origin where the display has it and scales what lies inside it.
        const double ratio = double(screen.device.width()) / screen.frame.width();
        const QPoint offset = area.topLeft() - screen.device.topLeft();
        screen.available =
            QRect(screen.frame.topLeft() + QPoint(qRound(offset.x() / ratio), qRound(offset.y() / ratio)),
                  QSize(qRound(area.width() / ratio), qRound(area.height() / ratio)));
    }
}

}  // namespace island
