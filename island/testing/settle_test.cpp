#include "island/testing/settle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>
#include <functional>

namespace island {
namespace {

// How many tasks the running thread has run: a thread the pool starts anew begins at zero.
thread_local int tasksRunHere = 0;

// Each worker posts its result back to the main thread, which starts the next worker: settle returns only once
// the whole chain has run, however it alternates between the two.
TEST(Settle, RunsWorkersAndWhatTheyPostBackUntilNothingIsLeft) {
    int arrived = 0;
    std::function<void(int)> start = [&](int left) {
        QThreadPool::globalInstance()->start([&, left] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&, left] {
                    ++arrived;
                    if (left > 0) start(left - 1);
                },
                Qt::QueuedConnection);
        });
    };
    start(4);
    settle();
    EXPECT_EQ(arrived, 5);
}

// The pool keeps its workers: after a settle, the next task runs on a thread that ran one before it, not on a
// new thread a benchmark would pay for. The pool may hold several idle threads (an earlier test's chain can leave
// two) and hands work to the one idle longest, so first every one of them runs a task of this test.
TEST(Settle, LeavesThePoolsWorkersInThePool) {
    auto* pool = QThreadPool::globalInstance();
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([] { ++tasksRunHere; });
        settle();
    }
    std::atomic<int> before{-1};
    pool->start([&before] { before = tasksRunHere++; });
    settle();
    EXPECT_GE(before.load(), 1);
}

}  // namespace
}  // namespace island
