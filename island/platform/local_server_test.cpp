#include "island/platform/local_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace island {
namespace {

class LocalServerTest : public ::testing::Test {
  protected:
    QTemporaryDir home;
    void SetUp() override { qputenv("VORN_HOME", home.path().toUtf8()); }
    void TearDown() override { qunsetenv("VORN_HOME"); }

    void write(const QString& name, const QByteArray& text) {
        QFile file(home.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

TEST_F(LocalServerTest, ReadsPortAndTrimmedToken) {
    write("serve-port", "\n\n4711\n9999\n");
    write("serve-token", "  secret \n");
    EXPECT_EQ(localServer(), (LocalServer{"ws://127.0.0.1:4711", "secret"}));
}

TEST_F(LocalServerTest, PortIsUsedExactlyAsFound) {
    write("serve-port", "4711 \n");
    write("serve-token", " \n");
    EXPECT_EQ(localServer(), (LocalServer{"ws://127.0.0.1:4711 ", ""}));
}

TEST_F(LocalServerTest, NothingWhileAFileIsMissingOrThePortEmpty) {
    EXPECT_EQ(localServer(), std::nullopt);
    write("serve-port", "4711");
    EXPECT_EQ(localServer(), std::nullopt);  // no token yet
    write("serve-token", "t");
    EXPECT_TRUE(localServer().has_value());
    write("serve-port", "\n\n");
    EXPECT_EQ(localServer(), std::nullopt);
}

TEST_F(LocalServerTest, VornHomeWinsOverTheHomeFolder) {
    EXPECT_EQ(vornHome(), home.path());
    qunsetenv("VORN_HOME");
    EXPECT_EQ(vornHome(), QDir::homePath() + "/.vorn");
}

TEST_F(LocalServerTest, SearchLooksEveryTwoSecondsUntilBothFilesExistThenStops) {
    ManualClock clock;
    int found = 0;
    LocalServerSearch search(clock, [&] { ++found; });
    search.start();
    EXPECT_EQ(found, 0);
    clock.advance(std::chrono::seconds(60));  // keeps looking, without end
    write("serve-port", "4711");
    write("serve-token", "t");
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(found, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(found, 1);
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(LocalServerTest, SearchFindsAServerThatIsAlreadyThereAtOnce) {
    ManualClock clock;
    write("serve-port", "4711");
    write("serve-token", "t");
    int found = 0;
    LocalServerSearch search(clock, [&] { ++found; });
    search.start();
    EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace island
