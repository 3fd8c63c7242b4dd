#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace island {

// Hears the login manager say the computer woke from sleep (logind's PrepareForSleep(false) on the system
// bus). Only the login manager's own name is heard: anyone may send a signal on a bus. Without a system
// bus nothing is watched; without a login manager the signal simply never comes.
class SystemWake : public QObject {
    Q_OBJECT
  public:
    static constexpr auto service = "org.freedesktop.login1";
    static constexpr auto path = "/org/freedesktop/login1";
    static constexpr auto interface = "org.freedesktop.login1.Manager";
    static constexpr auto member = "PrepareForSleep";

    explicit SystemWake(QDBusConnection bus);

    bool watching() const { return watching_; }

    // Called on the main thread once the computer is awake again.
    std::function<void()> onWake;

  private slots:
    void prepareForSleep(bool sleeping);

  private:
    bool watching_ = false;
};

}  // namespace island
