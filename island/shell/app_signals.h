#pragma once

#include <QDBusMessage>
#include <QObject>
#include <functional>

#include "island/shell/notifications.h"

namespace island {

// Hears the desktop app's signals on the session bus and hands each to `onSignal`, in arrival order, on
// the main thread. Signals from any sender are heard: they carry nothing and only ask the island to look
// at what it can read itself.
class AppSignals : public QObject {
    Q_OBJECT
  public:
    static constexpr auto path = "/com/tessik/vorn/island";
    static constexpr auto interface = "com.tessik.vorn.island";

    explicit AppSignals(std::function<void(AppSignal)> onSignal);
    // False without a session bus: the island then runs without the app's signals.
    bool listening() const { return listening_; }

  private slots:
    void received(const QDBusMessage& message);

  private:
    std::function<void(AppSignal)> onSignal_;
    bool listening_ = false;
};

}  // namespace island
