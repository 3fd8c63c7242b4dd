// The lens's X11 screen reader: squares through Qt, stills asked of the X server on Qt's own connection.
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThreadPool>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "island/orbs/backdrop.h"

namespace island::orbs {
namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The picture in a ZPixmap reply of the root window, which it takes over: its pixels are made opaque where
// they lie and the picture frees the reply when it goes, so megabytes are not copied again. Only four-byte
// pixels of depth 24 or 32, least significant byte first, are read (what X servers send on this hardware);
// anything else gives no picture (and frees the reply).
QImage imageOf(const xcb_setup_t* setup, xcb_get_image_reply_t* reply, const QSize& size) {
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> owned(reply, &std::free);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return {};
    if (reply->depth != 24 && reply->depth != 32) return {};
    int bitsPerPixel = 0;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == reply->depth) bitsPerPixel = format.data->bits_per_pixel;
    }
    if (bitsPerPixel != 32 || size.isEmpty()) return {};
    // Rows of four-byte pixels need no padding.
    const std::size_t stride = std::size_t(size.width()) * 4;
    if (std::size_t(xcb_get_image_data_length(reply)) < stride * std::size_t(size.height())) return {};
    std::uint8_t* data = xcb_get_image_data(reply);
    // The server leaves the unused byte as it likes; an RGB32 image wants it opaque.
    auto* pixels = reinterpret_cast<std::uint32_t*>(data);
    const std::size_t count = std::size_t(size.width()) * std::size_t(size.height());
    for (std::size_t i = 0; i < count; ++i) pixels[i] |= 0xff000000u;
    QImage image(
        data, size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32,
        [](void* reply) { std::free(reply); }, reply);
    if (!image.isNull()) owned.release();
    return image;
}

class X11ScreenReader final : public ScreenReader {
  public:
    QImage square(QScreen& screen, const QRect& rect) override {
        // Coordinates of grabWindow are the screen's own on X11.
        return screen.grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
    }

    void still(QScreen& screen, const QRect& region, std::function<void(QImage)> done) override {
        // Handed back on the main thread on a later turn, whatever happens.
        auto deliver = [done = std::move(done)](QImage image) mutable {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done = std::move(done), image = std::move(image)]() mutable { done(std::move(image)); },
                Qt::QueuedConnection);
        };
        xcb_connection_t* connection = x11Connection();
        const xcb_screen_t* root =
            connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
        // A screen keeps its top left in the display's own pixels; its size is scaled.
        const double ratio = screen.devicePixelRatio();
        const QRect pixels(screen.geometry().x() + int(std::lround(region.x() * ratio)),
                           screen.geometry().y() + int(std::lround(region.y() * ratio)),
                           int(std::lround(region.width() * ratio)),
                           int(std::lround(region.height() * ratio)));
        if (!root || pixels.isEmpty() ||
            !QRect(0, 0, root->width_in_pixels, root->height_in_pixels).contains(pixels)) {
            deliver(QImage());
            return;
        }
        // Sent now: the server reads it before the requests that follow on this connection, such as mapping
        // the island's window.
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, std::int16_t(pixels.x()),
            std::int16_t(pixels.y()), std::uint16_t(pixels.width()), std::uint16_t(pixels.height()), ~0u);
        xcb_flush(connection);
        // The answer (megabytes) is waited for and copied off the main thread; xcb lets any thread wait.
        QThreadPool::globalInstance()->start(
            [connection, cookie, size = pixels.size(), deliver = std::move(deliver)]() mutable {
                xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
                QImage image = reply ? imageOf(xcb_get_setup(connection), reply, size) : QImage();
                deliver(std::move(image));
            });
    }
};

}  // namespace

ScreenReader& x11ScreenReader() {
    static X11ScreenReader reader;
    return reader;
}

}  // namespace island::orbs
