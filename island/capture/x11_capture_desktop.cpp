/*
 * Answers the capture's questions about the desktop and takes its grabs, partly through Qt
 * (screens, pictures, pointer position) and partly by direct xcb requests. Each method that talks
 * to xcb first asks for the connection Qt already holds, and without one it reports false or no
 * window, or does nothing. Atoms and the root window are looked up anew on each call, so this
 * class keeps no state of its own. A successful grab outlasts the call that took it, so the caller
 * must pair it with the matching ungrab.
 */
#include "island/capture/x11_capture_desktop.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace island::capture {

namespace {

// The connection belongs to Qt, so callers must not close it. Null means that the application is
// not running on the xcb platform.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return x11->connection();
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Waits for the server's reply. The 0 asks it to create an unknown atom, so XCB_ATOM_NONE comes
// back only when the request itself failed.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// handle() is tested first because winId() would create a native window for a QWindow that has
// none yet.
bool ownWindow(std::uint32_t window) {
    const auto windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [window](QWindow* own) { return own->handle() && own->winId() == window; });
}

}  // namespace

QScreen* X11CaptureDesktop::screenUnderPointer() {
    // No screen is found when the pointer's position lies outside them all, and the primary one
    // then stands in.
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

QImage X11CaptureDesktop::picture(QScreen& screen) {
    // Coordinates of grabWindow are the screen's own on X11.
    return screen.grabWindow(0).toImage();
}

QImage X11CaptureDesktop::picture(QScreen& screen, const QRect& rect) {
    // The rect counts from this screen's own corner, so a rect in desktop coordinates needs the
    // screen's offset taken off first.
    return screen.grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

std::optional<std::uint32_t> X11CaptureDesktop::activeWindow() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return std::nullopt;
    auto* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, rootWindow(connection), atom(connection, "_NET_ACTIVE_WINDOW"),
                         XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    std::optional<std::uint32_t> window;
    // One 32-bit unit was asked for, which is 4 bytes. A property that is not set still gives a
    // reply, but with length 0, and reading its value would be wrong.
    if (reply && xcb_get_property_value_length(reply) >= 4) {
        std::uint32_t value = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        // The island's own windows count as none, so a caller cannot take one for the user's
        // window and activate it later.
        if (value != XCB_NONE && !ownWindow(value)) window = value;
    }
    std::free(reply);
    return window;
}

void X11CaptureDesktop::activate(std::uint32_t window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    // Asked of the window manager as a pager would (source 2), so it raises and focuses the window even
    // though the island is not the active application; and the keyboard set at once as well, since the
    // manager may still count that window as active and do nothing.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with both substructure masks, because that is where a window manager
    // listens for such requests.
    xcb_send_event(connection, 0, rootWindow(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Waiting for the check also pushes out the message above. An error, such as for a window
    // closed meanwhile, is collected and freed here instead of reaching Qt's event handling.
    std::free(xcb_request_check(
        connection,
        xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME)));
}

bool X11CaptureDesktop::grabKeyboard(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return false;
    auto id = xcb_window_t(window.winId());
    // A refused focus is ignored, and the result depends on the grab alone.
    std::free(xcb_request_check(
        connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME)));
    auto* reply = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 1, id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // A reply alone is not success: when another client already holds the keyboard, the reply
    // comes with a different status.
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return grabbed;
}

void X11CaptureDesktop::ungrabKeyboard() {
    if (xcb_connection_t* connection = x11Connection()) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        // An ungrab has no reply to wait for, so without the flush it could stay in the buffer
        // while the keyboard remained held.
        xcb_flush(connection);
    }
}

bool X11CaptureDesktop::grabPointer(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return false;
    const std::uint16_t events =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    // The 1 lets events over the application's own windows reach them as usual, and other events
    // go to this window under the mask. The two XCB_NONE values leave the pointer unconfined and
    // its cursor unchanged.
    auto* reply = xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 1, xcb_window_t(window.winId()), events, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return grabbed;
}

void X11CaptureDesktop::ungrabPointer() {
    if (xcb_connection_t* connection = x11Connection()) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

QPoint X11CaptureDesktop::pointer() {
    return QCursor::pos();
}

bool X11CaptureDesktop::compositing() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return false;
    // A compositing manager owns this selection while it runs, and the S0 in the name stands for
    // screen 0. No owner means no compositing.
    auto* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom(connection, "_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

}  // namespace island::capture
