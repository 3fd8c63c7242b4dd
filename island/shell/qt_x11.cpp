/*
 * Returns a connection only when the interface, its connection and the xcb platform are all
 * present; Qt owns it, so callers must not disconnect it.
 */
#include "island/shell/qt_x11.h"

#include <QGuiApplication>

namespace island {

xcb_connection_t* qtX11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return x11->connection();
}

}  // namespace island
