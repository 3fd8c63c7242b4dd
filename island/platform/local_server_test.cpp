/*
 * Checks how the server files are read and how the search waits for them. The fixture points
 * VORN_HOME at a temporary folder, so the tests write real files there and call `localServer` on
 * them. `portNumber` is tested on text alone, and the search runs on a manual clock, so minutes of
 * waiting take no real time.
 */
#include "island/platform/local_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

    // Replaces the whole file, so a test can write the same name again. The file is closed on
    // return, which puts the text on disk before the next look.
    void write(const QString& name, const QByteArray& text) {
        QFile file(home.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

TEST_F(LocalServerTest, ReadsPortAndTrimmedToken) {
    // Blank lines are skipped and the first other line decides, so 9999 is never considered.
    write("serve-port", "\n\n4711\n9999\n");
    write("serve-token", "  secret \n");
    EXPECT_EQ(localServer(), (LocalServer{"ws://127.0.0.1:4711", "secret"}));
}

TEST_F(LocalServerTest, ATokenWithControlCharactersIsNoToken) {
    // A CR LF inside would end the "Authorization" header the token travels in and start another.
    write("serve-port", "4711\n");
    for (const QByteArray& token : {QByteArray("secret\r\nX-Forwarded-For: 10.0.0.1"), QByteArray("sec\nret"),
                                    QByteArray("sec\x7fret"), QByteArray("sec\tret")}) {
        // The added line end is trimmed off, so what gets the token refused is the control
        // character inside it.
        write("serve-token", token + "\n");
        EXPECT_EQ(localServer(), std::nullopt) << token.toStdString();
    }
    write("serve-token", "\r\n secret \r\n");  // line ends and blanks around it are trimmed
    EXPECT_EQ(localServer(), (LocalServer{"ws://127.0.0.1:4711", "secret"}));
}

TEST(PortNumberTest, OnlyTrimmedDecimalDigitsNameAPort) {
    struct Case {
        const char* text;
        std::optional<quint16> port;
    };
    // The refusals come from different checks: 99999999999 is longer than five characters and is
    // never converted, +80 and the digits of another script fail the digit test, and 65536 passes
    // both but is out of range.
    const Case cases[] = {
        {"4711", 4711},
        {"4711 \n", 4711},
        {"4000\r\n", 4000},
        {"\r\n \t\n65535\r\n", 65535},
        {"1", 1},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"99999999999", std::nullopt},
        {"+80", std::nullopt},
        {"-1", std::nullopt},
        {"80a", std::nullopt},
        {"1@127.0.0.2:4000", std::nullopt},  // never an address of another host
        {"4000/path", std::nullopt},
        {"40 00", std::nullopt},
        {"\u0664\u0660", std::nullopt},  // digits of another script
        {"", std::nullopt},
        {"\n \r\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(portNumber(QString::fromUtf8(c.text)), c.port) << c.text;
}

TEST_F(LocalServerTest, ServerFilesThatAreNoRegularFilesAreNoServerAndHoldNothingUp) {
    // A good token is in place, so the first two refusals can only come from the port file. The
    // roles are swapped further down.
    write("serve-token", "secret\n");
    // A FIFO would block the reader until someone writes; /dev/zero never ends.
    ASSERT_EQ(::mkfifo((home.path() + "/serve-port").toUtf8().constData(), 0600), 0);
    EXPECT_EQ(localServer(), std::nullopt);
    QFile::remove(home.path() + "/serve-port");
    // This makes a symbolic link, so the check has to hold for what the link leads to.
    ASSERT_TRUE(QFile::link("/dev/zero", home.path() + "/serve-port"));
    EXPECT_EQ(localServer(), std::nullopt);
    QFile::remove(home.path() + "/serve-port");
    write("serve-port", "4711\n");
    QFile::remove(home.path() + "/serve-token");
    ASSERT_TRUE(QFile::link("/dev/zero", home.path() + "/serve-token"));
    EXPECT_EQ(localServer(), std::nullopt);
}

TEST_F(LocalServerTest, OnlyTheStartOfALongPortFileIsRead) {
    write("serve-token", "secret\n");
    // The port read stops at 64 bytes: 4711, its line end and 59 of the x's. The cut last line is
    // dropped, which leaves 4711.
    write("serve-port", "4711\n" + QByteArray(1024 * 1024, 'x'));
    EXPECT_EQ(localServer(), (LocalServer{"ws://127.0.0.1:4711", "secret"}));
    // A port line the read cut off is no port, even when what was read looks like one.
    write("serve-port", QByteArray(60, ' ') + "4711" + QByteArray(10, '2') + "\n");
    // 60 blanks and 4711 fill the 64 bytes exactly. With no line end among them the whole text is
    // dropped, so 4711 is not taken for the port.
    EXPECT_EQ(localServer(), std::nullopt);
    // Beyond the 64 KiB token limit. A cut token is refused outright, whereas a cut port file
    // keeps its complete lines.
    write("serve-token", QByteArray(200 * 1024, 't'));
    write("serve-port", "4711\n");
    EXPECT_EQ(localServer(), std::nullopt) << "a token too long to be one";
}

TEST_F(LocalServerTest, PortFileThatNamesNoPortIsNoServerYet) {
    // Trims to an empty token, which does not keep the server from being found.
    write("serve-token", " \n");
    write("serve-port", "4000\r\n");
    EXPECT_EQ(localServer(), (LocalServer{"ws://127.0.0.1:4000", ""}));
    write("serve-port", "1@127.0.0.2:4000\n");
    EXPECT_EQ(localServer(), std::nullopt);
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
    // The variable has to be unset, not emptied: a set but empty one would still be used. TearDown
    // unsets it again, which does no harm.
    qunsetenv("VORN_HOME");
    EXPECT_EQ(vornHome(), QDir::homePath() + "/.vorn");
}

TEST_F(LocalServerTest, SearchLooksEveryTwoSecondsUntilBothFilesExistThenStops) {
    ManualClock clock;
    int found = 0, waiting = 0;
    LocalServerSearch search(clock, [&] { ++found; });
    search.waiting = [&] { ++waiting; };
    search.start();
    EXPECT_EQ(found, 0);
    EXPECT_EQ(waiting, 1) << "says it waits when the first look finds nothing";
    // The 60 s end exactly on a look, the thirtieth retry, so the next one is due a full 2000 ms
    // later. The steps of 1999 ms and 1 ms below rely on that.
    clock.advance(std::chrono::seconds(60));  // keeps looking, without end
    EXPECT_EQ(waiting, 1) << "and says it once";
    write("serve-port", "4711");
    write("serve-token", "t");
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(found, 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(found, 1);
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(found, 1);
    // A look that finds the server sets no new timer, so nothing is left to call `found` a second
    // time.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(LocalServerTest, SearchFindsAServerThatIsAlreadyThereAtOnce) {
    ManualClock clock;
    write("serve-port", "4711");
    write("serve-token", "t");
    int found = 0, waiting = 0;
    LocalServerSearch search(clock, [&] { ++found; });
    search.waiting = [&] { ++waiting; };
    search.start();
    // The clock was never advanced, so `found` was called from within `start` itself.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(waiting, 0);
}

}  // namespace
}  // namespace island
