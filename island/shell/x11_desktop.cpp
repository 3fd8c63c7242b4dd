/*
 * Answers questions about windows, desktops, the pointer and docks over the X11 connection Qt
 * already holds, and turns desktop switches and screen wakes into callbacks. The constructor
 * settles whether any of it works: on the xcb platform it stores the connection and root, interns
 * the lasting atoms and installs the event filter; elsewhere connection_ stays null and the
 * queries give their fallback answers. Most queries wait for the server one request at a time,
 * while dockStruts() sends its requests in batches. Replies belong to the caller and are released
 * with free().
 */
#include "island/shell/x11_desktop.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace island {

namespace {

// The value _NET_WM_DESKTOP holds for a window shown on every desktop; it serves both for reading
// the property and for requesting it.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

}  // namespace

X11Desktop::X11Desktop() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers the X11 interface too, without a connection.
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    connection_ = x11->connection();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    currentDesktop_ = atom("_NET_CURRENT_DESKTOP");
    workArea_ = atom("_NET_WORKAREA");
    strutPartial_ = atom("_NET_WM_STRUT_PARTIAL");
    strut_ = atom("_NET_WM_STRUT");
    // Qt watches the root window's properties already; add ours without dropping its events.
    auto attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr);
    // Setting the mask replaces this client's whole selection on the window, and Qt shares the
    // connection, so the bits already selected are merged in.
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | (attributes ? attributes->your_event_mask : 0);
    std::free(attributes);
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // The extension data is cached by the connection and must not be freed, unlike the replies.
    if (const auto* saver = xcb_get_extension_data(connection_, &xcb_screensaver_id);
        saver && saver->present) {
        // The server assigns extension event codes at run time, so the filter needs this base to
        // recognise them.
        screenSaverEvent_ = saver->first_event;
        xcb_screensaver_select_input(connection_, root_, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    }
    xcb_flush(connection_);
    qGuiApp->installNativeEventFilter(this);
}

X11Desktop::~X11Desktop() {
    // The application may already be gone when this object is destroyed, and then there is no
    // filter list to leave.
    if (connection_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

// Waits for a round trip on each call, which is why the atoms used by the event filter and
// dockStruts() are kept as members. The 0 asks the server to create a missing atom, so
// XCB_ATOM_NONE comes back only when there is no reply.
std::uint32_t X11Desktop::atom(const char* name) const {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    std::uint32_t value = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// Reads one 32-bit value; the final 1 is a length in 4-byte units. A missing property has format
// 0, and one of another type comes back with no value bytes, so both the format and the length are
// checked before copying.
std::optional<std::uint32_t> X11Desktop::cardinal(std::uint32_t window, std::uint32_t property,
                                                  std::uint32_t type) const {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        std::memcpy(&value.emplace(), xcb_get_property_value(reply), 4);
    }
    std::free(reply);
    return value;
}

bool X11Desktop::onCurrentDesktop(std::uint32_t window) const {
    if (!connection_) return true;
    auto desktop = cardinal(window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    auto current = cardinal(root_, currentDesktop_, XCB_ATOM_CARDINAL);
    if (!desktop || !current) return true;
    return *desktop == allDesktops || *desktop == *current;
}

void X11Desktop::joinAllDesktops(std::uint32_t window) const {
    if (!connection_) return;
    // A mapped window asks the window manager; writing the property itself only counts before mapping.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // The event names the window to change but is sent to the root, where the window manager
    // listens through the substructure masks below.
    message.window = window;
    message.type = atom("_NET_WM_DESKTOP");
    message.data.data32[0] = allDesktops;
    message.data.data32[1] = 2;  // from a pager-like source: the user's own wish
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

std::optional<std::uint32_t> X11Desktop::activeWindow() const {
    if (!connection_) return std::nullopt;
    auto window = cardinal(root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // A window manager may name "no window" explicitly; that is treated like a missing property.
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    return window;
}

std::optional<QPoint> X11Desktop::windowCentre(std::uint32_t window) const {
    if (!connection_) return std::nullopt;
    // Errors stay here: the window may be gone by now, which is no fault of ours.
    xcb_generic_error_t* error = nullptr;
    auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), &error);
    std::free(error);
    error = nullptr;
    auto* origin = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), &error);
    std::free(error);
    std::optional<QPoint> centre;
    if (geometry && origin) {
        // A window's geometry gives its position relative to its parent, possibly a window
        // manager's frame, so the origin comes from translating (0, 0) to the root. With an origin
        // of 100 and a width of 801 the centre is at 100 + 400 = 500.
        centre = QPoint(origin->dst_x + geometry->width / 2, origin->dst_y + geometry->height / 2);
    }
    std::free(geometry);
    std::free(origin);
    return centre;
}

std::optional<QPoint> X11Desktop::pointer() const {
    if (!connection_) return std::nullopt;
    auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    std::optional<QPoint> where;
    // On another X screen the pointer is on none of ours.
    if (reply && reply->same_screen) where = QPoint(reply->root_x, reply->root_y);
    std::free(reply);
    return where;
}

std::optional<std::uint32_t> X11Desktop::windowProcess(std::uint32_t window) const {
    if (!connection_) return std::nullopt;
    return cardinal(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
}

std::optional<WindowClass> X11Desktop::frontClass() const {
    const auto window = activeWindow();
    if (!window) return std::nullopt;
    // Two short names; 256 bytes hold any class a window sets in practice.
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr);
    std::optional<WindowClass> found;
    if (reply && reply->format == 8) {
        // WM_CLASS is two strings, each ended by a null byte, so the length is passed along;
        // reading up to the first null would lose the second name.
        const auto length = std::size_t(xcb_get_property_value_length(reply));
        found = windowClassFrom({static_cast<const char*>(xcb_get_property_value(reply)), length});
    }
    std::free(reply);
    return found;
}

namespace {

// Takes ownership of the reply and frees it on every path. A null reply, another format or another
// type gives an empty list, so callers can pass a reply straight in.
std::vector<std::uint32_t> cardinals(xcb_get_property_reply_t* reply) {
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_CARDINAL) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

}  // namespace

DockStruts X11Desktop::dockStruts() const {
    DockStruts docks;
    // Set first so that the early returns, including a failed root geometry, make takeDockStruts()
    // leave Qt's own areas alone.
    docks.workAreaPublished = true;
    if (!connection_) return docks;
    // Windows come and go while this reads: an error about one that went is no fault of ours.
    xcb_generic_error_t* error = nullptr;
    // Clears the pointer as well as freeing it, so that a later call cannot free the same error
    // again.
    auto forget = [&error] {
        std::free(error);
        error = nullptr;
    };
    // Both asked at once: under a manager that publishes its work area this is the one round trip.
    auto workArea = xcb_get_property(connection_, 0, root_, workArea_, XCB_ATOM_CARDINAL, 0, 4);
    auto* rootGeometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr);
    // Four values make one full rectangle; a shorter property does not count as published.
    const bool published = cardinals(xcb_get_property_reply(connection_, workArea, nullptr)).size() >= 4;
    if (!rootGeometry || published) {
        std::free(rootGeometry);
        return docks;
    }
    docks.workAreaPublished = false;
    docks.root = QSize(rootGeometry->width, rootGeometry->height);
    std::free(rootGeometry);

    // Docks are children of the root, or of the frame a window manager put around them; every request of a
    // step goes out before the first answer is read.
    auto childrenOf = [&](const std::vector<xcb_window_t>& parents) {
        std::vector<xcb_query_tree_cookie_t> asked;
        for (auto parent : parents) asked.push_back(xcb_query_tree(connection_, parent));
        std::vector<xcb_window_t> children;
        for (auto cookie : asked) {
            auto* tree = xcb_query_tree_reply(connection_, cookie, &error);
            forget();
            if (!tree) continue;
            const auto* first = xcb_query_tree_children(tree);
            // The child list lies inside the reply's memory, so it is copied out before the reply
            // is freed.
            children.insert(children.end(), first, first + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return children;
    };
    std::vector<xcb_window_t> windows = childrenOf({root_});
    // Goes exactly one level below the root's children, and takes that list before the two are
    // joined; windows nested deeper are not searched.
    const std::vector<xcb_window_t> framed = childrenOf(windows);
    windows.insert(windows.end(), framed.begin(), framed.end());

    struct Asked {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, plain;
    };
    // Sending everything first means 200 windows cost about one wait for 600 answers instead of
    // 600 waits.
    std::vector<Asked> asked;
    for (auto window : windows) {
        asked.push_back({window, xcb_get_window_attributes(connection_, window),
                         xcb_get_property(connection_, 0, window, strutPartial_, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(connection_, 0, window, strut_, XCB_ATOM_CARDINAL, 0, 4)});
    }
    struct Found {
        WindowStruts struts;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Found> found;
    // All three answers are collected before a window can be skipped, because xcb holds a reply
    // until someone fetches it.
    for (const Asked& one : asked) {
        auto* attributes = xcb_get_window_attributes_reply(connection_, one.attributes, &error);
        forget();
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        WindowStruts struts;
        struts.partial = cardinals(xcb_get_property_reply(connection_, one.partial, &error));
        forget();
        struts.plain = cardinals(xcb_get_property_reply(connection_, one.plain, &error));
        forget();
        // A dock that is not shown keeps nothing.
        if (!viewable || (struts.partial.empty() && struts.plain.empty())) continue;
        // Position and size are requested only for windows that passed the test above, usually a
        // handful.
        found.push_back({std::move(struts), xcb_get_geometry(connection_, one.window),
                         xcb_translate_coordinates(connection_, one.window, root_, 0, 0)});
    }
    for (Found& one : found) {
        auto* geometry = xcb_get_geometry_reply(connection_, one.geometry, &error);
        forget();
        auto* origin = xcb_translate_coordinates_reply(connection_, one.origin, &error);
        forget();
        if (geometry && origin)
            one.struts.frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        // A window that vanished in between still contributes its struts, only without a frame;
        // workAreaOf() then goes by the strut's depth alone.
        docks.windows.push_back(std::move(one.struts));
    }
    return docks;
}

bool X11Desktop::sendKey(std::uint32_t window, const QKeyEvent& event) const {
    // A scan code of 0 means the event came with no X keycode, so there is nothing to send and the
    // caller learns it from the result.
    if (!connection_ || event.nativeScanCode() == 0) return false;
    for (auto type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t key{};
        key.response_type = std::uint8_t(type);
        key.detail = std::uint8_t(event.nativeScanCode());
        key.time = XCB_CURRENT_TIME;
        key.root = root_;
        key.event = window;
        key.child = XCB_WINDOW_NONE;
        // On X11 Qt's native modifiers are the event's state bits, so the receiver sees the same
        // modifiers held for both the press and the release.
        key.state = std::uint16_t(event.nativeModifiers());
        key.same_screen = 1;
        xcb_send_event(connection_, 0, window,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key));
    }
    xcb_flush(connection_);
    return true;
}

// Watches without consuming: each path returns false, so Qt goes on handling the event.
bool X11Desktop::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client through SendEvent; masking it off leaves the
    // event code.
    const auto kind = std::uint8_t(event->response_type & 0x7F);
    // XCB_SCREENSAVER_NOTIFY is 0, and so is the response type of an X error. Without the check
    // for a nonzero base, errors would pass for saver events when the extension is absent.
    if (screenSaverEvent_ != 0 && kind == screenSaverEvent_ + XCB_SCREENSAVER_NOTIFY) {
        // The saver turning off is the screens waking; its turning on and cycling are not.
        auto* saver = reinterpret_cast<xcb_screensaver_notify_event_t*>(event);
        if (saver->state == XCB_SCREENSAVER_STATE_OFF && onScreensWake) onScreensWake();
        return false;
    }
    if (kind != XCB_PROPERTY_NOTIFY) return false;
    auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
    // Property changes arrive for many windows and atoms, so both are matched. The callback is
    // tested too, since calling an empty std::function throws.
    if (property->window == root_ && property->atom == currentDesktop_ && onDesktopChanged) {
        onDesktopChanged();
    }
    return false;
}

}  // namespace island
