/*
 * Subscribes to six named session bus signals and passes those that `appSignalNamed` recognises to
 * one callback.
 */
#include "island/shell/app_signals.h"

#include <QDBusConnection>

namespace island {

AppSignals::AppSignals(std::function<void(AppSignal)> onSignal) : onSignal_(std::move(onSignal)) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    listening_ = true;
    for (const char* member : {"prefs", "show", "done", "update", "links", "tap"}) {
        // `connect` stands before `&&` so that one failed subscription does not keep the later
        // ones from being tried.
        listening_ =
            bus.connect(QString(), path, interface, member, this, SLOT(received(QDBusMessage))) && listening_;
    }
}

void AppSignals::received(const QDBusMessage& message) {
    if (auto signal = appSignalNamed(message.member()); signal && onSignal_) onSignal_(*signal);
}

}  // namespace island
