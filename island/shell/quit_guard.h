#pragma once

#include <QCoro/QCoroTask>
#include <functional>

#include "island/support/clock.h"

namespace island {

// Quitting while dictation runs cancels the dictation first, so the desktop app does not go on recording
// for an island that is gone. The cancel gets a bounded time: a desktop app that does not answer never
// keeps the island from quitting.
class QuitGuard {
  public:
    static constexpr Duration cancelLimit{2000};

    QuitGuard(Clock& clock, std::function<void()> quit);

    // Empty hooks mean there is no dictation to cancel.
    std::function<bool()> dictating;
    std::function<QCoro::Task<>()> cancelDictation;

    // Quits now, or after the cancel or the limit, whichever comes first. Further requests while it waits
    // change nothing.
    void requestQuit();

  private:
    void finish();

    Clock& clock_;
    std::function<void()> quit_;
    bool waiting_ = false;
    bool done_ = false;
    Timer limit_;
};

// Calls `onQuit` on the main thread when the process gets SIGTERM, SIGINT or SIGHUP (a session ending, a
// service manager stopping the island, Ctrl-C in a terminal).
void onQuitSignals(std::function<void()> onQuit);

}  // namespace island
