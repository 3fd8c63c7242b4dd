#include "island/testing/desktop_island.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

#include "island/support/leak_check.h"
#include "island/testing/pump.h"

namespace island {

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Blocks this thread for up to 5 s without running its event loop. A tool that fails to start
    // leaves the answer empty.
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds cap,
               std::chrono::milliseconds every) {
    // Any event wakes the loop (a screenshot's own X traffic does), so the condition is read only when a
    // tick is due: a caller that asks for the same reading several times running gets them `every` apart.
    bool due = true;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { due = true; });
    tick.start(every);
    return pumpUntil(
        [&] {
            if (!due) return false;
            // Cleared before the reading, so a tick that fires while the condition itself runs
            // events still counts for the next one.
            due = false;
            return condition();
        },
        cap);
}

void linger(std::chrono::milliseconds time) {
    bool over = false;
    QTimer::singleShot(time, [&] { over = true; });
    // The cap is a second longer than the timer, so normally the timer ends the wait.
    pumpUntil([&] { return over; }, time + std::chrono::seconds(1));
}

QRect windowGeometry(const QString& window) {
    const QString info = runTool("xwininfo", {"-id", window});
    auto number = [&](const char* label) {
        // A label that is not found captures nothing and reads as 0, so a window that is gone
        // gives an all-zero rectangle. The optional minus is for windows that start left of or
        // above the screen.
        return QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
            number("Height")};
}

QStringList visibleIslandWindows() {
    // The output ends in a newline: "12\n34\n" must give two windows, not a third with an empty
    // name.
    return runTool("xdotool", {"search", "--onlyvisible", "--classname", "vorn-island"})
        .split('\n', Qt::SkipEmptyParts);
}

QJsonObject readScene(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

DesktopIsland::DesktopIsland() = default;

DesktopIsland::~DesktopIsland() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
}

QString DesktopIsland::serve(const QJsonObject& scene, const QDir& base) {
    if (scene.isEmpty()) return "an empty scene";
    standIn_.emplace(scene, base, QDir(home_.filePath("uploads")),
                     [this](const QJsonObject& line) { calls_.push_back(line); });
    return standIn_->announce(QDir(home_.path()));
}

QString DesktopIsland::launch(Ready ready) {
    if (!standIn_) return "nothing served";
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VORN_HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", configFolder());
    environment.insert("XDG_CACHE_HOME", cacheHome());
    // `desktopTestMain` sets this variable for the test's own process; the island must not inherit
    // it.
    environment.remove("QT_QPA_PLATFORM");
    // Applied last, so a test's variable wins over the ones set above.
    for (auto variable = variables_.cbegin(); variable != variables_.cend(); ++variable)
        environment.insert(variable.key(), variable.value());
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // Another build of the island may be measured with the same tests.
    process_.start(qEnvironmentVariable("VORN_ISLAND_PROGRAM", VORN_ISLAND_PROGRAM), {});
    if (!process_.waitForStarted()) return "vorn-island did not start";
    if (!pumpUntil([&] { return !standIn_->server().handshakes().isEmpty(); }, std::chrono::seconds(10)))
        return "no handshake";
    // Written off the island's main thread once it listens to the desktop app's signals.
    if (!pollUntil([&] { return QFile::exists(cache() + "/events-pid"); }, std::chrono::seconds(5)))
        return "no events-pid";
    if (ready == Ready::MarksAsked) {
        const bool asked = pumpUntil(
            [&] {
                // A `pr_marks` call without `cwd` in its arguments does not count.
                for (const QJsonObject& line : logged("pr_marks"))
                    if (line.value("args").toObject().contains("cwd")) return true;
                return false;
            },
            std::chrono::seconds(10));
        if (!asked) return "the marks of the index's sessions were never asked for";
    }
    return {};
}

QString DesktopIsland::signal(const char* name) const {
    // Success means only that the message was handed to the bus, not that the island has acted on
    // it, which is why `show` polls afterwards.
    const bool sent = QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal("/com/tessik/vorn/island", "com.tessik.vorn.island", name));
    return sent ? QString() : QString("no session bus for the signal ") + name;
}

QString DesktopIsland::show() const {
    if (QString error = signal("show"); !error.isEmpty()) return error;
    const bool focused = pollUntil([] {
        const QStringList shown = visibleIslandWindows();
        return !shown.isEmpty() && shown.contains(runTool("xdotool", {"getwindowfocus", "-f"}).trimmed());
    });
    return focused ? QString() : "the island was not shown with the focus";
}

QList<QJsonObject> DesktopIsland::logged(const QString& command) const {
    QList<QJsonObject> found;
    for (const QJsonObject& line : calls_)
        if (line.value("cmd").toString() == command) found.push_back(line);
    return found;
}

void DesktopIsland::printCalls() const {
    for (const QJsonObject& line : calls_)
        std::fprintf(stderr, "logged: %s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).data());
}

QString DesktopIsland::cache() const {
    return cacheHome() + "/com.tessik.vorn.island";
}

int desktopTestMain(int argc, char** argv, const char* name) {
    // As in the island's main: the test's signals to the island start Qt's bus thread in this process too.
    keepQtBusThreadOutOfLeakCheck();
    ::testing::InitGoogleTest(&argc, argv);
    // Checked before QApplication is made, because the xcb platform ends the program when it finds
    // no display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // On CI a missing desktop is a broken test step, never a reason to skip.
        const bool ci = qgetenv("CI") == "true";
        std::fprintf(stderr, "%s: no DISPLAY (scripts/test starts a private desktop)%s\n", name,
                     ci ? "" : "; skipped");
        return ci ? 1 : 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace island
