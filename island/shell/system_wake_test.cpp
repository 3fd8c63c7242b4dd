// Waking from sleep, heard on a private bus that stands in for the system bus.
#include "island/shell/system_wake.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "island/testing/pump.h"

namespace island {
namespace {

// SetUp replaces %1 with the temporary folder, so each test's bus listens on its own socket. The
// policy lets a plain connection own the login manager's name, which the test needs to play that
// part.
constexpr auto busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// Each test gets its own daemon and folder. The folder is declared before the daemon, so it is
// destroyed after it and the socket's directory outlives the process.
class SystemWakeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QFile config(folder.filePath("bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QString(busConfig).arg(folder.path()).toUtf8());
        config.close();
        // The daemon prints its address on standard output, so the wait for readable output below
        // also waits for the bus to have an address to connect to.
        daemon.start("dbus-daemon", {"--nofork", "--print-address", "--config-file=" + config.fileName()});
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is missing";
        ASSERT_TRUE(daemon.waitForReadyRead(5000)) << daemon.readAllStandardError().toStdString();
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    void TearDown() override {
        // Qt keeps named connections for the whole process. Dropping them here lets a later test
        // use the same name without getting a connection to a dead bus.
        for (const auto& name : names) QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection connect(const QString& name) {
        names << name;
        return QDBusConnection::connectToBus(address, name);
    }
    static void prepareForSleep(QDBusConnection& from, bool sleeping) {
        auto signal = QDBusMessage::createSignal(SystemWake::path, SystemWake::interface, SystemWake::member);
        signal << sleeping;
        ASSERT_TRUE(from.send(signal));
        // A round trip to the bus: the signal has been routed before anything sent later.
        from.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    }

    QTemporaryDir folder;
    QProcess daemon;
    QString address;
    QStringList names;
};

TEST_F(SystemWakeTest, OnlyTheLoginManagerSayingTheComputerWokeCounts) {
    auto login = connect("login");
    auto impostor = connect("impostor");
    ASSERT_TRUE(login.isConnected() && impostor.isConnected()) << address.toStdString();
    // Only this connection owns the name SystemWake listens for; the impostor sends the same path,
    // interface and member without it.
    ASSERT_TRUE(login.registerService(SystemWake::service));

    SystemWake wake(connect("island"));
    ASSERT_TRUE(wake.watching());
    int wakes = 0;
    wake.onWake = [&] { ++wakes; };

    // The first signal reaches the slot, but sleeping is true; the second has the wrong sender;
    // the third calls onWake, taking wakes from 0 to 1. Sending the one that counts last means a
    // wrong count from the others would show by then.
    prepareForSleep(login, true);
    prepareForSleep(impostor, false);
    prepareForSleep(login, false);
    ASSERT_TRUE(pumpUntil([&] { return wakes > 0; }, std::chrono::seconds(5)));
    // Going to sleep and anyone else's word were heard first, and did nothing.
    EXPECT_EQ(wakes, 1);

    // A second wake takes the count to 2, so the subscription outlasts the first signal.
    prepareForSleep(login, false);
    EXPECT_TRUE(pumpUntil([&] { return wakes == 2; }, std::chrono::seconds(5)));
}

TEST(SystemWake, WithoutASystemBusNothingIsWatched) {
    // No connection has this name, so the object is disconnected and the constructor returns
    // before it subscribes.
    SystemWake wake(QDBusConnection("no such bus"));
    EXPECT_FALSE(wake.watching());
}

}  // namespace
}  // namespace island
