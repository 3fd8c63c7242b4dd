#include "island/testing/settle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <thread>

namespace island {
namespace {

// Waits while the pool's workers are busy, leaving them in the pool. QThreadPool::waitForDone() would end
// its threads, so the next task (a benchmark's measured one) would pay for a new thread, which the island,
// whose workers stay for a while, never does. A short sleep between looks costs no CPU.
void waitForIdleWorkers(const QThreadPool& pool) {
    while (pool.activeThreadCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(20));
}

}  // namespace

void settle() {
    auto* pool = QThreadPool::globalInstance();
    auto* dispatcher = QCoreApplication::instance()->thread()->eventDispatcher();
    // The bound only ends a loop that never settles; each round runs everything that was ready.
    for (int round = 0; round < 100000; ++round) {
        waitForIdleWorkers(*pool);
        QCoreApplication::sendPostedEvents();
        const bool ran = dispatcher->processEvents(QEventLoop::AllEvents);
        if (!ran && pool->activeThreadCount() == 0) return;
    }
}

}  // namespace island
