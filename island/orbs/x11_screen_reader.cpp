// The lens's X11 screen reader: squares through Qt, stills asked of the X server on Qt's own connection.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThreadPool>
#include <atomic>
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

// Whether pixels of `depth` are four bytes each, least significant byte first (what X servers send on this
// hardware); only those are read.
bool fourBytePixels(const xcb_setup_t* setup, std::uint8_t depth) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    if (depth != 24 && depth != 32) return false;
    int bitsPerPixel = 0;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == depth) bitsPerPixel = format.data->bits_per_pixel;
    }
    return bitsPerPixel == 32;
}

// The picture in a ZPixmap reply of the root window, which it takes over: its pixels are made opaque where
// they lie and the picture frees the reply when it goes, so megabytes are not copied again. Anything but
// four-byte pixels gives no picture (and frees the reply).
QImage imageOf(const xcb_setup_t* setup, xcb_get_image_reply_t* reply, const QSize& size) {
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> owned(reply, &std::free);
    if (!fourBytePixels(setup, reply->depth) || size.isEmpty()) return {};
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

// Shared memory that the X server writes a still into (MIT-SHM): the megabytes never pass through the socket,
// and no page of it is touched here until the lens cuts its square out, so the still costs the island almost
// nothing on a show where nobody dictates. Its pixels keep the server's unused byte; the grabber makes the
// square it cuts opaque.
class SharedStill {
  public:
    // A segment of `bytes` attached on both sides, or none where the server has no MIT-SHM (a remote display),
    // the system gives no segment, or the server refused one before.
    static std::shared_ptr<SharedStill> make(xcb_connection_t* connection, std::size_t bytes) {
        if (refused) return nullptr;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
        if (!shm || !shm->present) return nullptr;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return nullptr;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        auto still = std::shared_ptr<SharedStill>(new SharedStill(connection, id, address));
        // The server attaches it before it reads the still into it: requests on one connection keep their
        // order.
        still->attached_ = xcb_shm_attach_checked(connection, still->segment_, std::uint32_t(id), 0);
        return still;
    }

    // Whether the server took the segment, waiting for its answer; once it refuses (a server that offers
    // MIT-SHM but cannot reach our memory: over ssh, or from another IPC namespace), no later still asks it.
    bool attachedOnServer() {
        xcb_generic_error_t* error = xcb_request_check(connection_, attached_);
        if (!error) return true;
        std::free(error);
        refused = true;
        return false;
    }

    ~SharedStill() {
        forget();
        // The island's connection ends with the application, and the server lets go of the segment then.
        if (qGuiApp && !QCoreApplication::closingDown() && x11Connection() == connection_) {
            xcb_discard_reply(connection_, xcb_shm_detach_checked(connection_, segment_).sequence);
            xcb_flush(connection_);
        }
        shmdt(address_);
    }
    SharedStill(const SharedStill&) = delete;
    SharedStill& operator=(const SharedStill&) = delete;

    xcb_shm_seg_t segment() const { return segment_; }
    void* address() const { return address_; }
    // Once the server has it attached nobody else may attach it, and the system frees it with the last of us.
    void forget() {
        if (id_ < 0) return;
        shmctl(id_, IPC_RMID, nullptr);
        id_ = -1;
    }

  private:
    SharedStill(xcb_connection_t* connection, int id, void* address)
        : connection_(connection), id_(id), address_(address), segment_(xcb_generate_id(connection)) {}

    // The island has one connection to the display for its life.
    static inline std::atomic<bool> refused = false;

    xcb_connection_t* connection_;
    int id_;
    void* address_;
    xcb_shm_seg_t segment_;
    xcb_void_cookie_t attached_{};
};

// Reads the still the server wrote into `shared` once it says it has: a picture over the shared pixels that
// keeps the segment while it lives, or a null image.
QImage sharedImageOf(xcb_connection_t* connection, xcb_shm_get_image_cookie_t cookie,
                     std::shared_ptr<SharedStill> shared, const QSize& size) {
    const bool attached = shared->attachedOnServer();
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_shm_get_image_reply_t, decltype(&std::free)> reply(
        xcb_shm_get_image_reply(connection, cookie, &error), &std::free);
    std::free(error);
    shared->forget();
    if (!attached) return {};
    const std::size_t stride = std::size_t(size.width()) * 4;
    if (!reply || !fourBytePixels(xcb_get_setup(connection), reply->depth) ||
        std::size_t(reply->size) < stride * std::size_t(size.height()))
        return {};
    auto* keep = new std::shared_ptr<SharedStill>(shared);
    QImage image(
        static_cast<uchar*>(shared->address()), size.width(), size.height(), qsizetype(stride),
        QImage::Format_RGB32, [](void* kept) { delete static_cast<std::shared_ptr<SharedStill>*>(kept); },
        keep);
    if (image.isNull()) delete keep;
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
        const std::size_t bytes = std::size_t(pixels.width()) * std::size_t(pixels.height()) * 4;
        if (auto shared = SharedStill::make(connection, bytes)) {
            const xcb_shm_get_image_cookie_t cookie =
                xcb_shm_get_image(connection, root->root, std::int16_t(pixels.x()), std::int16_t(pixels.y()),
                                  std::uint16_t(pixels.width()), std::uint16_t(pixels.height()), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, shared->segment(), 0);
            xcb_flush(connection);
            // xcb lets any thread wait for the answer.
            QThreadPool::globalInstance()->start([connection, cookie, shared = std::move(shared),
                                                  size = pixels.size(),
                                                  deliver = std::move(deliver)]() mutable {
                QImage image = sharedImageOf(connection, cookie, std::move(shared), size);
                deliver(std::move(image));
            });
            return;
        }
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
