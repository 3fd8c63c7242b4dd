#include "island/shell/x11_presenter.h"

#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "island/shell/qt_x11.h"

namespace island {
namespace {

const xcb_visualtype_t* findVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id) return visuals.data;
            }
        }
    }
    return nullptr;
}

// Whether the server stores a pixel of `depth` as four bytes in the order QImage's ARGB32 keeps in memory.
bool laidOutAsArgb32(const xcb_setup_t* setup, std::uint8_t depth, const xcb_visualtype_t& visual) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    if (visual.red_mask != 0xff0000 || visual.green_mask != 0xff00 || visual.blue_mask != 0xff) return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth) return formats.data->bits_per_pixel == 32;
    }
    return false;
}

}  // namespace

X11Presenter::~X11Presenter() {
    // The connection is Qt's; it may be gone when the application quits first.
    if (gc_ != XCB_NONE && qtX11Connection() == connection_) xcb_free_gc(connection_, gc_);
}

bool X11Presenter::prepare(xcb_connection_t* connection, xcb_window_t window) {
    if (gc_ != XCB_NONE) xcb_free_gc(connection_, gc_);
    gc_ = XCB_NONE;
    connection_ = connection;
    window_ = window;
    usable_ = false;
    // Once a window: two round trips, as Qt makes for each of its own windows.
    auto* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_visualtype_t* visual = attributes ? findVisual(setup, attributes->visual) : nullptr;
    if (geometry && visual && laidOutAsArgb32(setup, geometry->depth, *visual)) {
        depth_ = geometry->depth;
        gc_ = xcb_generate_id(connection);
        xcb_create_gc(connection, gc_, window, 0, nullptr);
        // The request's own fields take 24 bytes of it.
        largestImage_ = std::size_t(xcb_get_maximum_request_length(connection)) * 4 - 24;
        usable_ = true;
    }
    std::free(attributes);
    std::free(geometry);
    return usable_;
}

bool X11Presenter::present(QWidget& window, const QImage& frame, const QRegion& pixels) {
    // Qt's connection lasts as long as the application, and looking it up costs more than copying the rows.
    xcb_connection_t* connection = connection_ ? connection_ : qtX11Connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created)) return false;
    if (frame.format() != QImage::Format_ARGB32_Premultiplied) return false;
    const auto id = xcb_window_t(window.winId());
    if (id != window_ && !prepare(connection, id)) return false;
    if (!usable_) return false;
    for (const QRect& rect : pixels) {
        const QRect inside = rect & frame.rect();
        if (std::size_t(inside.width()) * 4 * std::size_t(inside.height()) > largestImage_) return false;
    }
    for (const QRect& rect : pixels) {
        const QRect inside = rect & frame.rect();
        if (inside.isEmpty()) continue;
        // The request carries the rectangle's rows alone, one after the other: as the frame holds them when
        // they are whole rows (a card's change with its shadow's reach spans the panel), else copied.
        const std::size_t rowBytes = std::size_t(inside.width()) * 4;
        const std::size_t bytes = rowBytes * std::size_t(inside.height());
        const std::uint8_t* data = frame.constScanLine(inside.y());
        if (inside.width() != frame.width() || std::size_t(frame.bytesPerLine()) != rowBytes) {
            rows_.resize(bytes);
            for (int y = 0; y < inside.height(); ++y)
                std::memcpy(rows_.data() + rowBytes * std::size_t(y),
                            frame.constScanLine(inside.y() + y) + std::size_t(inside.x()) * 4, rowBytes);
            data = rows_.data();
        }
        // xcb has sent or copied the pixels when this returns.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc_, std::uint16_t(inside.width()),
                      std::uint16_t(inside.height()), std::int16_t(inside.x()), std::int16_t(inside.y()), 0,
                      depth_, std::uint32_t(bytes), data);
    }
    xcb_flush(connection);
    return true;
}

}  // namespace island
