#include "island/support/deferred.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>

namespace island {

namespace {
// Steps posted and not yet run, and how many have run, so that `resumeSettled` knows when it is done and
// when a pass got no further.
std::atomic<long> queuedSteps{0};
std::atomic<long> ranSteps{0};
}  // namespace

QObject* detail::settler() {
    // Made once, on whichever thread settles first, and kept for the program's life: a value may be settled
    // as late as the application's own teardown.
    static QObject* const object = [] {
        auto* made = new QObject;
        if (auto* app = QCoreApplication::instance()) made->moveToThread(app->thread());
        return made;
    }();
    return object;
}

void detail::settleQueued() {
    queuedSteps.fetch_add(1);
}

void detail::settleRan() {
    queuedSteps.fetch_sub(1);
    ranSteps.fetch_add(1);
}

void resumeSettled() {
    for (;;) {
        const long ran = ranSteps.load();
        QCoreApplication::sendPostedEvents(detail::settler(), QEvent::MetaCall);
        if (queuedSteps.load() == 0 || ranSteps.load() == ran) return;
    }
}

}  // namespace island
