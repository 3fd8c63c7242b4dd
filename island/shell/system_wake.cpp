#include "island/shell/system_wake.h"

#include "island/shell/shell_log.h"

namespace island {

SystemWake::SystemWake(QDBusConnection bus) {
    if (!bus.isConnected()) {
        qCInfo(shellLog, "no system bus, waking from sleep is not watched");
        return;
    }
    // Naming the service makes the bus library drop the same signal from any other sender.
    watching_ = bus.connect(service, path, interface, member, this, SLOT(prepareForSleep(bool)));
}

void SystemWake::prepareForSleep(bool sleeping) {
    if (!sleeping && onWake) onWake();
}

}  // namespace island
