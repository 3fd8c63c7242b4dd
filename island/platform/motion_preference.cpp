/*
 * Finds out whether the desktop wants animations and follows that setting. askPortal() connects to
 * the session bus on a pool thread and comes back to the main thread in busReady(), which asks the
 * portal. A missing bus, an error or a value that is no bool leads to watchXSettings() instead,
 * whose thread blocks on an X connection, parses the manager's property with xsettingsInteger()
 * and posts what it finds to fromXSettings(). Both sources end in set() on the main thread, so the
 * watch's mutex has to guard only its connection and the stop flag.
 */
#include "island/platform/motion_preference.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QThreadPool>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "island/platform/session_bus.h"

namespace island {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps a setting's value in one variant or two, by version.
std::optional<bool> portalBool(QVariant value) {
    // Unwraps at most three layers: a bool in two variants is reached after two rounds, while one
    // in four is still a QDBusVariant at the check below and gives none.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return value.toBool();
}

// Builds the number from its most significant byte down. The two bytes 10 00 (hex) give 0x0010 =
// 16 in little-endian order and 0x1000 = 4096 in big-endian order. The cast to unsigned char keeps
// bytes from 0x80 up from being sign-extended.
std::uint32_t readCard(const char* at, bool bigEndian, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = std::uint32_t(static_cast<unsigned char>(at[bigEndian ? i : size - 1 - i]));
        value = value << 8 | byte;
    }
    return value;
}

// Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
qsizetype padded(qsizetype length) {
    return (length + 3) & ~qsizetype(3);
}

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str());
    auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb hands replies over as malloc'd memory that the caller frees; free() accepts the null of
    // a failed request.
    std::free(reply);
    return atom;
}

}  // namespace

std::optional<std::int32_t> xsettingsInteger(QByteArrayView data, QByteArrayView name) {
    // Byte order (1 byte, 3 unused), serial (4), count (4), then the settings: type (1), unused (1), name
    // length (2), the name padded to 4, the last change's serial (4), then the value: an integer (4), a
    // string (length 4, bytes padded to 4) or a colour (4 × 2).
    if (data.size() < 12) return std::nullopt;
    const char* bytes = data.data();
    const bool big = bytes[0] == 1;
    // 1 means the most significant byte comes first, 0 the least. Any other value is refused
    // before a number is read with a guessed order.
    if (bytes[0] != 0 && !big) return std::nullopt;
    const std::uint32_t count = readCard(bytes + 8, big, 4);
    qsizetype at = 12;
    // Compares with what is left instead of adding to `at`, so a large length cannot overflow the
    // sum. `at` moves only after a check has passed and so stays within the data.
    auto has = [&](qsizetype length) { return length >= 0 && length <= data.size() - at; };
    for (std::uint32_t i = 0; i < count; ++i) {
        // `count` comes from the data and may be too high; the search ends here once no whole head
        // is left.
        if (!has(4)) return std::nullopt;
        const auto type = static_cast<unsigned char>(bytes[at]);
        const qsizetype nameLength = readCard(bytes + at + 2, big, 2);
        at += 4;
        // A 13-byte name takes 16 bytes, plus 4 for the serial. A setting that starts at offset 12
        // then has its value at 12 + 4 + 20 = 36.
        if (!has(padded(nameLength) + 4)) return std::nullopt;
        const QByteArrayView settingName(bytes + at, nameLength);
        at += padded(nameLength) + 4;
        switch (type) {
            case 0: {
                if (!has(4)) return std::nullopt;
                const auto value = std::int32_t(readCard(bytes + at, big, 4));
                // Only integers are compared by name: a string or colour of the wanted name is
                // stepped over like the rest.
                if (settingName == name) return value;
                at += 4;
                break;
            }
            case 1: {
                if (!has(4)) return std::nullopt;
                const qsizetype length = readCard(bytes + at, big, 4);
                at += 4;
                if (!has(padded(length))) return std::nullopt;
                at += padded(length);
                break;
            }
            case 2:
                if (!has(8)) return std::nullopt;
                at += 8;
                break;
            default:
                // The size of an unknown type's value is not known, so the next setting cannot be
                // found.
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Reads the XSettings manager's settings and watches them on a thread of its own, which blocks on its own
// X connection; its findings reach the preference on the main thread. A client message to its own window
// wakes it to stop.
class DesktopMotionPreference::XSettingsWatch {
  public:
    explicit XSettingsWatch(DesktopMotionPreference* owner) : owner_(owner), thread_([this] { run(); }) {}
    ~XSettingsWatch() {
        {
            // Held while the message is sent, so run() cannot disconnect in the middle of it.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (connection_) {
                xcb_client_message_event_t wake{};
                wake.response_type = XCB_CLIENT_MESSAGE;
                wake.format = 32;
                wake.window = own_;
                wake.type = XCB_ATOM_NONE;
                // With an empty event mask the X server delivers the event to the client that
                // created the window, which is the connection run() waits on.
                xcb_send_event(connection_, 0, own_, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&wake));
                xcb_flush(connection_);
            }
        }
        // Joined after the lock is released: run() takes the same mutex on its way out, and
        // holding it here would deadlock.
        thread_.join();
    }

  private:
    void run() {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        // xcb_connect() returns an object even on failure, and that too must be disconnected.
        // Nothing is posted then, so the preference keeps its value.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Walks to the screen the display name selected; `rem` is 0 if there is no such screen.
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) {
            xcb_disconnect(connection);
            return;
        }
        const xcb_window_t root = screens.data->root;
        const xcb_window_t own = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, own, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // A new manager announces itself on the root window.
        const std::uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Managers send that message to clients that selected StructureNotify on the root. The
        // mask belongs to this connection and leaves other clients' selections alone.
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootEvents);
        {
            std::lock_guard lock(mutex_);
            // The destructor may have come before there was a connection to wake. Without this
            // check the thread would go on to block, and the join would not return.
            if (stopping_) {
                xcb_disconnect(connection);
                return;
            }
            connection_ = connection;
            own_ = own;
        }
        const xcb_atom_t selection = internAtom(connection, "_XSETTINGS_S" + std::to_string(screenNumber));
        const xcb_atom_t settings = internAtom(connection, "_XSETTINGS_SETTINGS");
        xcb_window_t manager = findManager(connection, selection);
        read(connection, manager, settings);
        // Ends as well when the connection breaks, since xcb then returns null.
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            // The top bit marks events sent by another client's request, as the wake-up and a
            // manager's announcement are. Left in, it would keep them from matching
            // XCB_CLIENT_MESSAGE.
            const int type = event->response_type & 0x7f;
            bool again = false;
            bool stop = false;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                stop = message->window == own;
                again = message->window == root;  // a manager's announcement
            } else if (type == XCB_PROPERTY_NOTIFY) {
                again = reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == settings;
            } else if (type == XCB_DESTROY_NOTIFY) {
                // When the manager's window goes, its successor is looked up. With none, read()
                // returns at once and the last value stays until a new manager announces itself.
                again = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == manager;
            }
            std::free(event);
            if (stop) break;
            if (again) {
                manager = findManager(connection, selection);
                read(connection, manager, settings);
            }
        }
        std::lock_guard lock(mutex_);
        connection_ = nullptr;
        xcb_disconnect(connection);
    }

    static xcb_window_t findManager(xcb_connection_t* connection, xcb_atom_t selection) {
        auto* reply = xcb_get_selection_owner_reply(connection,
                                                    xcb_get_selection_owner(connection, selection), nullptr);
        const xcb_window_t manager = reply ? reply->owner : xcb_window_t(XCB_NONE);
        std::free(reply);
        if (manager != XCB_NONE) {
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            // Selected before read() fetches the property, so a change between the two still
            // arrives as an event and causes another read.
            xcb_change_window_attributes(connection, manager, XCB_CW_EVENT_MASK, &events);
        }
        return manager;
    }

    // The request counts its length in four-byte units: 1 << 18 is 262144, times 4 is 1048576
    // bytes. A missing property comes back empty, which the parser refuses as shorter than 12
    // bytes.
    void read(xcb_connection_t* connection, xcb_window_t manager, xcb_atom_t settings) {
        if (manager == XCB_NONE) return;
        // The whole property, up to 1 MiB (settings are a few kilobytes).
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, manager, settings, settings, 0, 1 << 18), nullptr);
        if (!reply) return;
        const QByteArrayView data(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        // `data` is a view into the reply, so it has to be parsed before the reply is freed.
        const std::optional<std::int32_t> animations = xsettingsInteger(data, "Gtk/EnableAnimations");
        std::free(reply);
        if (!animations) return;
        const bool reduce = *animations == 0;
        QMetaObject::invokeMethod(
            owner_, [owner = owner_, reduce] { owner->fromXSettings(reduce); }, Qt::QueuedConnection);
    }

    DesktopMotionPreference* owner_;
    std::mutex mutex_;
    bool stopping_ = false;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t own_ = XCB_NONE;
    // Declared last, so the mutex and the fields above are initialized before run() starts using
    // them.
    std::thread thread_;
};

DesktopMotionPreference::DesktopMotionPreference(QObject* parent) : MotionPreference(parent) {
    askPortal();
}

// The watch's thread is joined before the object goes: what it posted is dropped with the object.
DesktopMotionPreference::~DesktopMotionPreference() = default;

void DesktopMotionPreference::set(bool reduce) {
    if (reduce == reduce_) return;
    reduce_ = reduce;
    emit changed(reduce);
}

void DesktopMotionPreference::fromXSettings(bool reduce) {
    if (!portal_) set(reduce);
}

void DesktopMotionPreference::askPortal() {
    // Connecting to the bus waits for it (a bus that never answers holds the caller for as long as libdbus
    // waits), so it happens on a worker thread; with no bus published none is started just to ask.
    QThreadPool::globalInstance()->start([self = QPointer(this)]() mutable {
        const bool connected = sessionBusPublished() && QDBusConnection::sessionBus().isConnected();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), connected] {
                // The preference may have been destroyed while the worker waited. The call is
                // therefore posted to the application object, and the pointer is checked here on
                // the main thread.
                if (self) self->busReady(connected);
            },
            Qt::QueuedConnection);
    });
}

void DesktopMotionPreference::busReady(bool connected) {
    if (!connected) {
        watchXSettings();
        return;
    }
    // Connected: the bus is at hand without waiting, and the call is answered on the main thread.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    call << interfaceGroup << animationsKey;
    // The limit of 5000 ms turns a portal that stays silent into an error reply, and so into the
    // XSettings fallback. As a child of this object the watcher goes with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        const std::optional<bool> enabled =
            reply.isError() ? std::nullopt : portalBool(QVariant::fromValue(reply.value()));
        if (!enabled) {
            watchXSettings();
            return;
        }
        portal_ = true;
        xsettings_.reset();
        // QtDBus matches the slot by this text at run time, so its parameter types must stay in
        // step with portalSettingChanged().
        QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, "SettingChanged",
                                              this,
                                              SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        set(!*enabled);
    });
}

void DesktopMotionPreference::portalSettingChanged(const QString& group, const QString& key,
                                                   const QDBusVariant& value) {
    // The portal sends this signal for its other settings too.
    if (group != interfaceGroup || key != animationsKey) return;
    // The setting says animations are on while the wish says less motion, hence the negation:
    // false becomes set(true). A value that is no bool leaves the wish as it was.
    if (std::optional<bool> enabled = portalBool(QVariant::fromValue(value))) set(!*enabled);
}

void DesktopMotionPreference::watchXSettings() {
    // A watch owns a thread and an X connection, so an existing one is kept.
    if (!xsettings_) xsettings_ = std::make_unique<XSettingsWatch>(this);
}

}  // namespace island
