#include "island/shell/panel.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstring>

namespace island {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

}  // namespace

Panel::Panel(Focus focus, std::function<ui::View()> content)
    : focus_(focus), host_(std::make_unique<ui::Host>(std::move(content))) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // The pills panel never takes the focus from the app the user works in; its first click acts at once.
    if (focus == Focus::never) flags |= Qt::WindowDoesNotAcceptFocus;
    host_->setWindowFlags(flags);
    host_->setAttribute(Qt::WA_TranslucentBackground);
    host_->setAttribute(Qt::WA_ShowWithoutActivating, focus == Focus::never);
    host_->resize(568, 680);
}

void Panel::setFrame(const QRect& frame) {
    host_->setGeometry(frame);
}

QRect Panel::frame() const {
    return host_->geometry();
}

bool Panel::isVisible() const {
    return host_->isVisible();
}

void Panel::writeHints() {
    // Only on X11: the offscreen platform answers the X11 interface too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    xcb_connection_t* connection = x11->connection();
    auto window = xcb_window_t(host_->winId());
    xcb_atom_t states[] = {
        atom(connection, "_NET_WM_STATE_STICKY"), atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        atom(connection, "_NET_WM_STATE_SKIP_PAGER"), atom(connection, "_NET_WM_STATE_ABOVE")};
    // Qt adds its own states to these when it maps the window and keeps ours.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 4, states);
    std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

void Panel::showFront() {
    if (!host_->isVisible()) {
        host_->winId();
        writeHints();
        host_->show();
    }
    host_->raise();
    if (focus_ == Focus::takes) host_->activateWindow();
}

void Panel::hide() {
    host_->hide();
}

}  // namespace island
