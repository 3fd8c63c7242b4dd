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

constexpr auto token = "s3cret-token-value";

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
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
        environment.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "");
        island.setProcessEnvironment(environment);
        island.setProgram(VORN_ISLAND_PROGRAM);
    }

    void TearDown() override {
        island.kill();
        island.waitForFinished();
    }

    void writeServerFiles() {
        QFile port(home.path() + "/serve-port");
        ASSERT_TRUE(port.open(QIODevice::WriteOnly));
        port.write(QByteArray::number(server.port()) + "\n");
        QFile secret(home.path() + "/serve-token");
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(QByteArray("  ") + token + "\n");
    }

    QByteArray output() { return island.readAllStandardOutput() + island.readAllStandardError(); }
};

TEST_F(IslandProgram, ConnectsAsIslandAndRunsTheFirstLoads) {
    writeServerFiles();
    island.start();
    ASSERT_TRUE(island.waitForStarted());

    ASSERT_TRUE(pumpUntil([&] { return !server.handshakes().isEmpty(); }));
    EXPECT_EQ(server.handshakes()[0].value("client").toString(), "island");
    EXPECT_EQ(server.handshakes()[0].value("token").toString(), token);
    EXPECT_EQ(server.handshakes()[0].value("v").toInt(), 1);
    ASSERT_TRUE(pumpUntil([&] {
        return !server.calls("list_session_index_items").isEmpty() &&
               !server.calls("list_projects").isEmpty() && !server.calls("list_bots").isEmpty() &&
               !server.calls("pr_marks").isEmpty();
    }));
    EXPECT_EQ(island.state(), QProcess::Running);
    EXPECT_FALSE(output().contains(token));
}

TEST_F(IslandProgram, WaitsSilentlyForTheServerFilesToAppear) {
    island.start();
    ASSERT_TRUE(island.waitForStarted());
    // Nothing to find yet: the program keeps running and looks again on its own.
    EXPECT_FALSE(
        pumpUntil([&] { return island.state() != QProcess::Running; }, std::chrono::milliseconds(300)));
    writeServerFiles();
    ASSERT_TRUE(pumpUntil([&] { return !server.handshakes().isEmpty(); }));
    EXPECT_EQ(server.links(), 1);
    EXPECT_FALSE(output().contains(token));
}

}  // namespace
}  // namespace island
