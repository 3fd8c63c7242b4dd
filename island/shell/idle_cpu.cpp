// How much CPU the island takes while it waits: hidden, and shown with nothing happening. Runs the real
// vorn-island against a scripted server (inside scripts/desktop) and reads its CPU time from /proc over a
// window of SECONDS (default 60), beside `sleep SECONDS` started at the same moment, and the X server's
// CPU time over the same window (what the island's drawing costs it). The baseline of the shown island is
// a bare Qt window repainting a 300 × 30 rectangle at 30 Hz (this program run with --bare-window),
// measured the same way alone before the island starts and again after it quit. With
// --busy the index holds one task at work whose branch has an open pull request with its checks running, so
// the shown card's title shimmers and its checks spinner turns. --island names another build of the program
// (to measure two builds side by side, each in a desktop of its own at the same time).
//   scripts/desktop build/island/shell/island_idle_cpu [--busy] [--island PROGRAM] [SECONDS]
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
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

// The parent and command name of a process, from /proc.
std::pair<qint64, QByteArray> parentAndName(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {0, {}};
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
    if (open < 0 || close < open) return {0, {}};
    return {text.mid(close + 2).split(' ').value(1).toLongLong(), text.mid(open + 1, close - open - 1)};
}

// The X server this program draws on: the one the desktop around it started (a sibling of one of its
// ancestors, as scripts/desktop starts both), else the one of DISPLAY's lock file; 0 when it cannot be told.
qint64 xServer() {
    QSet<qint64> ancestors;
    for (qint64 pid = getpid(); pid > 1; pid = parentAndName(pid).first) ancestors.insert(pid);
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const auto [parent, name] = parentAndName(pid);
        if ((name == "Xvfb" || name == "Xorg" || name == "Xephyr") && ancestors.contains(parent)) return pid;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0) return 0;
    QFile lock(QString("/tmp/.X%1-lock").arg(display.mid(colon + 1).section('.', 0, 0)));
    if (!lock.open(QIODevice::ReadOnly)) return 0;
    return lock.readAll().trimmed().toLongLong();
}

double percentOf(long long ticks, int seconds) {
    return 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / seconds;
}

// A window of 300 × 30 that repaints all of itself 30 times a second, as plainly as Qt does it.
class BareWindow : public QWidget {
  public:
    BareWindow() {
        resize(300, 30);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++frame_;
            update();
        });
        timer_.start(33);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(frame_ * 3 % 360, 200, 200));
    }

  private:
    QTimer timer_;
    int frame_ = 0;
};

// Runs the bare window alone over the window of `seconds`.
void measureBare(const char* what, int seconds) {
    QProcess bare;
    bare.start(QCoreApplication::applicationFilePath(), {"--bare-window"});
    if (!bare.waitForStarted()) {
        std::fprintf(stderr, "idle_cpu: the bare window did not start\n");
        return;
    }
    island::pumpUntil([] { return false; }, std::chrono::seconds(2));
    const qint64 x = xServer();
    const long long bareStart = cpuTicks(bare.processId());
    const long long xStart = x ? cpuTicks(x) : 0;
    island::pumpUntil([] { return false; }, std::chrono::milliseconds(seconds * 1000 - 200));
    const long long bareTicks = cpuTicks(bare.processId()) - bareStart;
    const long long xTicks = x ? cpuTicks(x) - xStart : 0;
    bare.kill();
    bare.waitForFinished(5000);
    std::printf("%-12s bare window %5.2f%%   X server %5.2f%%   (300 x 30 at 30 Hz, %d s)\n", what,
                percentOf(bareTicks, seconds), x ? percentOf(xTicks, seconds) : -1.0, seconds);
}

void measure(const char* what, qint64 island, int seconds) {
    QProcess sleeper;
    // A little longer than the window, so it is still there to be read at its end.
    sleeper.start("sleep", {QString::number(seconds + 5)});
    sleeper.waitForStarted();
    const qint64 x = xServer();
    long long islandStart = cpuTicks(island);
    long long sleepStart = cpuTicks(sleeper.processId());
    const long long xStart = x ? cpuTicks(x) : 0;
    island::pumpUntil([] { return false; }, std::chrono::milliseconds(seconds * 1000 - 200));
    long long islandTicks = cpuTicks(island) - islandStart;
    long long sleepTicks = cpuTicks(sleeper.processId()) - sleepStart;
    const long long xTicks = x ? cpuTicks(x) - xStart : 0;
    sleeper.kill();
    sleeper.waitForFinished(5000);
    const double hz = double(sysconf(_SC_CLK_TCK));
    std::printf(
        "%-12s vorn-island %6.2f s CPU = %5.2f%%   X server %5.2f%%   sleep %6.2f s CPU = %5.2f%%   (%d s)\n",
        what, islandTicks / hz, percentOf(islandTicks, seconds), x ? percentOf(xTicks, seconds) : -1.0,
        sleepTicks / hz, percentOf(sleepTicks, seconds), seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments == QStringList{"--bare-window"}) {
        BareWindow window;
        window.show();
        return app.exec();
    }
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
    measureBare("bare before", seconds);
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
    measureBare("bare after", seconds);
    return 0;
}
