/*
 * Runs the check over a table of environments, using temporary folders as the runtime folder, and
 * writes the process's own two variables back at the end.
 */
#include "island/platform/session_bus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace island {
namespace {

// Only a bus the environment names counts: with none, nothing is connected to (libdbus would launch one).
TEST(SessionBus, PublishedOnlyWhereTheEnvironmentNamesOne) {
    QTemporaryDir withBus;
    // An empty ordinary file can play the socket, because the check asks only whether the name
    // exists.
    QFile socket(withBus.filePath("bus"));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    QTemporaryDir withoutBus;
    struct Case {
        const char* what;
        QByteArray address;
        QByteArray runtime;
        bool published;
    };
    const Case cases[] = {
        {"an address", "unix:path=/run/user/1000/bus", "", true},
        {"the runtime folder's bus", "", QFile::encodeName(withBus.path()), true},
        {"a runtime folder without a bus", "", QFile::encodeName(withoutBus.path()), false},
        {"nothing at all", "", "", false},
    };
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    for (const Case& c : cases) {
        // An empty value counts as no value, so each row leaves just the variables it fills in to
        // decide the answer.
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        qputenv("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(sessionBusPublished(), c.published) << c.what;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime);
}

}  // namespace
}  // namespace island
