#pragma once

#include <QObject>

namespace island {

// Whether the machine has a usable network path, and every report of it as it changes. The store
// reconnects its links when the path comes back.
class Reachability : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual bool reachable() const = 0;

  signals:
    // Each report of the path, on the main thread.
    void updated(bool reachable);
};

// The system's view through Qt's network information. Any local or wider connectivity counts as a
// usable path (the desktop app's own server is on this machine); when no backend loads, or the backend
// cannot tell, the network always counts as reachable. Loading the backend (a Qt plugin and its libraries)
// waits for `start`, so it need not delay the island's first frame; a path already down then is reported.
class NetworkReachability final : public Reachability {
  public:
    using Reachability::Reachability;
    bool reachable() const override { return reachable_; }
    // Loads the backend and follows it; once only.
    void start();

  private:
    bool reachable_ = true;
    bool started_ = false;
};

// A network path that tests turn off and on.
class FakeReachability final : public Reachability {
  public:
    using Reachability::Reachability;
    bool reachable() const override { return reachable_; }
    void report(bool reachable) {
        reachable_ = reachable;
        emit updated(reachable);
    }

  private:
    bool reachable_ = true;
};

}  // namespace island
