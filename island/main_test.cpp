// The real vorn-island program against a scripted server, in a temporary Vorn home.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

namespace island {
namespace {

// The server demands this token and the token file carries it; two tests also search the program's
// output for it, since it must never be printed there.
constexpr auto token = "s3cret-token-value";

// Each test gets its own fake server, empty home and cache folders and a prepared process that is
// not yet started. The test starts it itself, so it can choose whether the server's files exist
// before the start, appear later or stay away.
class IslandProgram : public ::testing::Test {
  protected:
    FakeServer server;
    QTemporaryDir home;
    QTemporaryDir xdg;
    QProcess island;

    void SetUp() override {
        server.requireToken(token);
        QJsonObject item{{"sessionId", "s1"},
                         {"harness", "claude_code"},
                         {"cwd", "/w"},
                         {"projectPath", "/w"},
                         {"title", "T"},
                         {"model", "opus"},
                         {"permissionMode", "default"},
                         {"status", "completed"},
                         {"modified", "2026-01-01T10:00:00Z"}};
        server.on("list_session_index_items", FakeServer::Answer::ok(QJsonArray{item}));
        server.on("list_projects", FakeServer::Answer::ok(QJsonArray{}));
        server.on("list_bots", FakeServer::Answer::ok(QJsonArray{}));
        server.on("pr_marks", FakeServer::Answer::ok(QJsonArray{}));
        server.on("bot_previews", FakeServer::Answer::ok(QJsonObject{}));

        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VORN_HOME", home.path());
        // Qt's offscreen plugin needs no display server; the tests about displays take this out
        // again or replace it.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Folders of the test's own keep the run away from the user's real configuration and
        // cache; the marker checked in the last test lies under this cache.
        environment.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
        environment.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "");
        island.setProcessEnvironment(environment);
        island.setProgram(VORN_ISLAND_PROGRAM);
    }

    void TearDown() override {
        // Harmless where the program has already ended or was never started; otherwise the wait
        // makes sure it is gone before the process object and the folders are destroyed.
        island.kill();
        island.waitForFinished();
    }

    // Puts the port and the token where the program looks for them. Both files are flushed and
    // closed when the QFile objects go out of scope, so the content is complete once this returns.
    void writeServerFiles() {
        QFile port(home.path() + "/serve-port");
        ASSERT_TRUE(port.open(QIODevice::WriteOnly));
        port.write(QByteArray::number(server.port()) + "\n");
        QFile secret(home.path() + "/serve-token");
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        // The blanks and the newline are deliberate: the handshake is expected to carry the bare
        // token, so the program has to trim what it reads.
        secret.write(QByteArray("  ") + token + "\n");
    }

    // Reading drains both streams, so each call returns only what arrived since the last one; a
    // test that looks for text over time has to add the pieces up.
    QByteArray output() { return island.readAllStandardOutput() + island.readAllStandardError(); }
};

TEST_F(IslandProgram, ConnectsAsIslandAndRunsTheFirstLoads) {
    writeServerFiles();
    island.start();
    ASSERT_TRUE(island.waitForStarted());

    // The assertion ends the test if no handshake came, because the next lines read the first one.
    ASSERT_TRUE(pumpUntil([&] { return !server.handshakes().isEmpty(); }));
    EXPECT_EQ(server.handshakes()[0].value("client").toString(), "island");
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), token);
    EXPECT_EQ(server.handshakes()[0].value("v").toInt(), 1);
    // The loads may arrive in any order, so the test waits until each of the four has been seen at
    // least once.
    ASSERT_TRUE(pumpUntil([&] {
        return !server.calls("list_session_index_items").isEmpty() &&
               !server.calls("list_projects").isEmpty() && !server.calls("list_bots").isEmpty() &&
               !server.calls("pr_marks").isEmpty();
    }));
    EXPECT_EQ(island.state(), QProcess::Running);
    // Nothing was read before this, so one call covers everything printed since the start.
    EXPECT_FALSE(output().contains(token));
}

TEST_F(IslandProgram, SaysOnceThatItWaitsForTheServerAndAgainWhenItConnects) {
    island.start();
    ASSERT_TRUE(island.waitForStarted());
    QByteArray said;
    // Nothing to find yet: the program says where it looks and keeps running.
    ASSERT_TRUE(pumpUntil([&] {
        said += output();
        return said.contains("waiting for the desktop app's server");
    })) << said.constData();
    EXPECT_EQ(island.state(), QProcess::Running);
    // The waiting message has to name the folder being searched.
    EXPECT_TRUE(said.contains(home.path().toUtf8())) << said.constData();
    EXPECT_FALSE(said.contains("connected")) << said.constData();
    // The files appear while the program is already running, so it has to find them by looking
    // again, without a restart.
    writeServerFiles();
    ASSERT_TRUE(pumpUntil([&] { return !server.handshakes().isEmpty(); }));
    EXPECT_EQ(server.links(), 1);
    // The handshake reaching the server does not mean the message has been printed yet, hence a
    // second wait.
    ASSERT_TRUE(pumpUntil([&] {
        said += output();
        return said.contains("connected to the desktop app's server at ws://127.0.0.1:" +
                             QByteArray::number(server.port()));
    })) << said.constData();
    // The text gathered since the start is counted, so a waiting message repeated on a later look
    // would fail here.
    EXPECT_EQ(said.count("waiting"), 1) << said.constData();
    EXPECT_FALSE(said.contains(token));
}

// Quitting while a call waits for its answer: the call fails as its link stops, and whatever waited on it
// ends rather than staying suspended past the end of the program (which the leak checker reports).
TEST_F(IslandProgram, LeavesCleanlyWhileACallWaitsForItsAnswer) {
    server.on("list_bots", FakeServer::Answer::hold());
    writeServerFiles();
    island.start();
    ASSERT_TRUE(island.waitForStarted());
    // Quitting before the call has arrived would leave nothing pending and test nothing.
    ASSERT_TRUE(pumpUntil([&] { return !server.calls("list_bots").isEmpty(); }));

    // On Unix this sends SIGTERM, which the program turns into an ordinary quit: the event loop
    // returns and the cleanup after it runs. Dying from the signal would not count as a normal
    // exit below.
    island.terminate();
    ASSERT_TRUE(island.waitForFinished(10000));
    EXPECT_EQ(island.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(island.exitCode(), 0) << output().constData();
}

TEST_F(IslandProgram, AStaleDisplayIsSaidInOneLine) {
    auto environment = island.processEnvironment();
    // With the offscreen plugin or a Wayland display still set, the program might not get as far
    // as trying the X11 display.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("DISPLAY", ":987");
    island.setProcessEnvironment(environment);
    island.start();
    ASSERT_TRUE(island.waitForFinished(10000));
    // Qt's own failure to load a platform plugin aborts; a normal exit with status 1 shows the
    // program noticed first.
    EXPECT_EQ(island.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(island.exitCode(), 1);
    const QByteArray said = output();
    EXPECT_TRUE(said.startsWith("vorn-island: cannot open the X11 display :987")) << said.constData();
    EXPECT_EQ(said.count('\n'), 1) << said.constData();
}

TEST_F(IslandProgram, HelpVersionAndRefusalsLeaveAtOnceWithoutADisplay) {
    // The server is there to be found: none of these may start the island.
    writeServerFiles();
    auto environment = island.processEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    struct Case {
        QStringList arguments;
        int status;
        QByteArray out, error;  // how each stream starts
    };
    // Asking for help or the version is a success, while an unknown option ends with 2, apart from
    // the 1 used for display trouble. The last case is an option Qt itself would accept, refused
    // because the arguments are checked before QApplication sees them.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: vorn-island [--help | --version]\n", ""},
        {{"--version"}, 0, "vorn-island " VORN_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "vorn-island: unknown option '--bogus'"},
        {{"-platform", "wayland"}, 2, "", "vorn-island: unknown option '-platform'"},
    };
    for (const auto& c : cases) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(VORN_ISLAND_PROGRAM, c.arguments);
        ASSERT_TRUE(run.waitForFinished(10000)) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.status) << c.arguments.join(' ').toStdString();
        const QByteArray out = run.readAllStandardOutput(), error = run.readAllStandardError();
        EXPECT_TRUE(out.startsWith(c.out)) << out.constData();
        // An empty expected start matches any text, so this comparison is what proves that a
        // stream stayed silent.
        EXPECT_EQ(out.isEmpty(), c.out.isEmpty()) << out.constData();
        EXPECT_TRUE(error.startsWith(c.error)) << error.constData();
        EXPECT_EQ(error.count('\n'), c.error.isEmpty() ? 0 : 1) << error.constData();
    }
    EXPECT_TRUE(server.handshakes().isEmpty());
}

TEST_F(IslandProgram, AWaylandSessionWithoutXWaylandIsSaidInOneLine) {
    // Asking Qt for Wayland changes nothing: the island's windows need X11.
    auto environment = island.processEnvironment();
    environment.remove("DISPLAY");
    environment.insert("WAYLAND_DISPLAY", "wayland-0");
    environment.insert("QT_QPA_PLATFORM", "wayland");
    island.setProcessEnvironment(environment);
    island.start();
    ASSERT_TRUE(island.waitForFinished(10000));
    EXPECT_EQ(island.exitCode(), 1);
    const QByteArray said = output();
    EXPECT_TRUE(said.startsWith("vorn-island: this Wayland session has no XWayland")) << said.constData();
    EXPECT_EQ(said.count('\n'), 1) << said.constData();
}

TEST_F(IslandProgram, ASecondIslandSaysOneRunsAndLeavesAndTheMarkerGoesWithTheFirst) {
    writeServerFiles();
    island.start();
    ASSERT_TRUE(island.waitForStarted());
    const QString marker = xdg.path() + "/cache/com.tessik.vorn.island/events-pid";
    // Waiting for both the marker and the link means the first island is fully up before the
    // second one tries.
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(marker) && server.links() == 1; }));

    QProcess second;
    // The lock depends on the cache root and the display name, so the second program must share
    // the first one's environment to meet it.
    second.setProcessEnvironment(island.processEnvironment());
    second.start(VORN_ISLAND_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    const QByteArray said = second.readAllStandardError();
    EXPECT_TRUE(said.contains("already running")) << said.constData();
    EXPECT_TRUE(said.contains(QByteArray::number(island.processId()))) << said.constData();
    EXPECT_EQ(island.state(), QProcess::Running);
    EXPECT_EQ(server.links(), 1) << "the second island never connected";

    // A polite stop is needed here: the marker is removed after the event loop ends, which a kill
    // would never reach.
    island.terminate();
    ASSERT_TRUE(island.waitForFinished(10000));
    EXPECT_EQ(island.exitCode(), 0) << output().constData();
    EXPECT_FALSE(QFile::exists(marker)) << "the desktop app would take a dead process for the island";
}

}  // namespace
}  // namespace island
