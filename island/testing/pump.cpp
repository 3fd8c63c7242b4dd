/*
 * Alternates between testing the condition and blocking for events, with a single-shot timer to
 * end the wait.
 */
#include "island/testing/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace island {

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds cap) {
    auto* dispatcher = QCoreApplication::instance()->thread()->eventDispatcher();
    bool expired = false;
    // Wakes the blocking wait below when nothing else arrives before the cap.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] { expired = true; });
    limit.start(cap);
    while (!condition()) {
        // Tested after the condition, which therefore wins if both come true in one round.
        if (expired) return false;
        QCoreApplication::sendPostedEvents();
        // Posted events may have fulfilled the condition; blocking now could wait for nothing
        // until the cap.
        if (condition()) break;
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace island
