/*
 * Judges from the environment and the file system alone: an existing "bus" entry is enough, and no
 * connection is tried.
 */
#include "island/platform/session_bus.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace island {

bool sessionBusPublished() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
}

}  // namespace island
