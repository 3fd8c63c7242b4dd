#include "island/shell/panel_shape.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QPainterPath>
#include <cstdlib>

namespace island {

QRegion drawnRegion(const ui::DrawnArea::Value& parts, double scale, bool withInputOnly) {
    QRegion region;
    for (const auto& part : parts) {
        if (!part.drawn && !withInputOnly) continue;
        const QRectF rect(part.rect.x() * scale, part.rect.y() * scale, part.rect.width() * scale,
                          part.rect.height() * scale);
        if (rect.isEmpty()) continue;
        if (part.radius <= 0) {
            region += rect.toAlignedRect();
            continue;
        }
        QPainterPath path;
        path.addRoundedRect(rect, part.radius * scale, part.radius * scale);
        region += QRegion(path.toFillPolygon().toPolygon());
    }
    return region;
}

namespace {

// A compositing manager owns the selection _NET_WM_CM_S0. Its owner is asked each time, since a compositor
// may start or stop while the island runs; the atom's name is looked up once, as the card's shape can
// change every frame of an animation.
bool compositing(xcb_connection_t* connection) {
    static xcb_connection_t* askedOn = nullptr;
    static xcb_atom_t selection = XCB_NONE;
    if (askedOn != connection) {
        static constexpr char name[] = "_NET_WM_CM_S0";
        auto* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (!atom) return false;
        selection = atom->atom;
        askedOn = connection;
        std::free(atom);
    }
    auto* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

void setShape(xcb_connection_t* connection, xcb_shape_kind_t kind, xcb_window_t window,
              const QRegion& region) {
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        rectangles.push_back({std::int16_t(rect.x()), std::int16_t(rect.y()), std::uint16_t(rect.width()),
                              std::uint16_t(rect.height())});
    }
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         std::uint32_t(rectangles.size()), rectangles.data());
}

}  // namespace

void shapeWindow(unsigned window, const QRegion& input, const QRegion& drawn) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    xcb_connection_t* connection = x11->connection();
    auto* extension = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!extension || !extension->present) return;
    setShape(connection, XCB_SHAPE_SK_INPUT, window, input);
    // With a compositor the clear parts are clear and the card's shadow may fall outside it; without one
    // only the drawn parts may show at all.
    if (compositing(connection)) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
    } else {
        setShape(connection, XCB_SHAPE_SK_BOUNDING, window, drawn);
    }
    xcb_flush(connection);
}

}  // namespace island
