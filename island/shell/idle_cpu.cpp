// How much CPU the island takes while it waits: hidden, and shown with nothing happening. Runs the real
// vorn-island against a scripted server (inside scripts/desktop) and reads its CPU time from /proc over a
// window of SECONDS (default 60), beside `sleep SECONDS` started at the same moment as the baseline. With
// --busy the index holds one task at work whose branch has an open pull request with its checks running, so
// the shown card's title shimmers and its checks spinner turns. --island names another build of the program
// (to measure two builds side by side, each in a desktop of its own at the same time).
//   scripts/desktop build/island/shell/island_idle_cpu [--busy] [--island PROGRAM] [SECONDS]
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

#include "island/shell/app_signals.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

namespace {

// User and system CPU time of a process, in clock ticks.
long long cpuTicks(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    auto text = stat.readAll();
    // Fields after the command name, which ends with the last ')'.
    auto fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

void measure(const char* what, qint64 island, int seconds) {
    QProcess sleeper;
    // A little longer than the window, so it is still there to be read at its end.
    sleeper.start("sleep", {QString::number(seconds + 5)});
    sleeper.waitForStarted();
    long long islandStart = cpuTicks(island);
    long long sleepStart = cpuTicks(sleeper.processId());
    island::pumpUntil([] { return false; }, std::chrono::milliseconds(seconds * 1000 - 200));
    long long islandTicks = cpuTicks(island) - islandStart;
    long long sleepTicks = cpuTicks(sleeper.processId()) - sleepStart;
    sleeper.kill();
    sleeper.waitForFinished(5000);
    double hz = double(sysconf(_SC_CLK_TCK));
    double window = seconds;
    std::printf("%-12s vorn-island %6.2f s CPU = %5.2f%%   sleep %6.2f s CPU = %5.2f%%   (%d s)\n", what,
                islandTicks / hz, 100.0 * islandTicks / hz / window, sleepTicks / hz,
                100.0 * sleepTicks / hz / window, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    bool busy = false;
    QString program = VORN_ISLAND_PROGRAM;
    int seconds = 60;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--busy")
            busy = true;
        else if (arguments[i] == "--island" && i + 1 < arguments.size())
            program = arguments[++i];
        else
            seconds = arguments[i].toInt();
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: island_idle_cpu [--busy] [--island PROGRAM] [SECONDS]\n");
        return 2;
    }
    island::FakeServer server;
    server.requireToken("secret");
    QJsonArray index, marks;
    if (busy) {
        index.append(QJsonObject{{"sessionId", "s-busy"},
                                 {"harness", "claude_code"},
                                 {"cwd", "/src/app"},
                                 {"projectPath", "/src/app"},
                                 {"title", "Make the build faster"},
                                 {"model", "opus"},
                                 {"permissionMode", "default"},
                                 {"status", "in_progress"},
                                 {"modified", "2026-12-17T09:00:00Z"},
                                 {"branch", "feature"}});
        marks.append(QJsonObject{{"number", 12},
                                 {"headRefName", "feature"},
                                 {"isDraft", false},
                                 {"state", "OPEN"},
                                 {"checksState", "RUNNING"}});
    }
    server.on("list_session_index_items", island::FakeServer::Answer::ok(index));
    server.on("list_projects", island::FakeServer::Answer::ok(QJsonArray{}));
    server.on("list_bots", island::FakeServer::Answer::ok(QJsonArray{}));
    server.on("pr_marks", island::FakeServer::Answer::ok(marks));
    server.on("bot_previews", island::FakeServer::Answer::ok(QJsonObject{}));
    QTemporaryDir home, xdg;
    QFile port(home.path() + "/serve-port"), token(home.path() + "/serve-token");
    port.open(QIODevice::WriteOnly);
    port.write(QByteArray::number(server.port()) + "\n");
    port.close();
    token.open(QIODevice::WriteOnly);
    token.write("secret\n");
    token.close();

    QProcess island;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VORN_HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", xdg.path() + "/config");
    environment.insert("XDG_CACHE_HOME", xdg.path() + "/cache");
    island.setProcessEnvironment(environment);
    island.start(program, {});
    if (!island.waitForStarted() ||
        !island::pumpUntil([&] { return !server.handshakes().isEmpty(); }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "idle_cpu: the island did not connect\n");
        return 1;
    }
    // Let the first loads settle before measuring.
    island::pumpUntil([] { return false; }, std::chrono::seconds(3));
    measure("hidden", island.processId(), seconds);
    QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal(island::AppSignals::path, island::AppSignals::interface, "show"));
    island::pumpUntil([] { return false; }, std::chrono::seconds(2));
    measure(busy ? "shown, busy" : "shown, idle", island.processId(), seconds);
    island.terminate();
    island.waitForFinished(5000);
    return 0;
}
