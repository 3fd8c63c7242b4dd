#include "island/support/leak_check.h"

#include <QDBusConnection>
#include <QString>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ISLAND_LEAK_SANITIZER 1
#endif
#endif

#ifdef ISLAND_LEAK_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace island {

void keepQtBusThreadOutOfLeakCheck() {
#ifdef ISLAND_LEAK_SANITIZER
    // Only what this thread allocates meanwhile is left out: the thread object and its data. What the bus
    // thread allocates itself later hangs off that data and is seen through it.
    __lsan_disable();
    {
        // Looking up a connection by a name nobody gave one connects nowhere, but makes the thread.
        const QDBusConnection none(QStringLiteral("vorn-leak-check-none"));
    }
    __lsan_enable();
#endif
}

}  // namespace island
