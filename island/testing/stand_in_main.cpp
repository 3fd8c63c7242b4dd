// vorn-stand-in: serves a scripted scene as the desktop app's local server would, so the island can be run
// and looked at without the desktop app. See stand_in.h for the scene, the control lines and the log.
//
//     vorn-stand-in --home DIR --scene FILE [--log FILE] [--control FIFO]
//
// It writes `serve-port` and `serve-token` into DIR, logs to FILE (default: standard output), reads control
// lines from FIFO (made if missing; default: standard input), and removes the two files again when it ends
// on SIGTERM, SIGINT or SIGHUP.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "island/testing/stand_in.h"

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

void quitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "vorn-stand-in: %s\n", qPrintable(message));
    std::exit(1);
}

// Control lines arrive in pieces; each complete line is handed on.
class LineReader {
  public:
    LineReader(int fd, std::function<void(const QByteArray&)> line) : fd_(fd), line_(std::move(line)) {
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { read(); });
    }

  private:
    void read() {
        char chunk[4096];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got <= 0) {
            if (got == 0) notifier_->setEnabled(false);  // standard input closed: no more control lines
            return;
        }
        pending_.append(chunk, got);
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (!line.isEmpty()) line_(line);
        }
    }

    int fd_;
    std::function<void(const QByteArray&)> line_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("Serves a scripted scene as the desktop app's local server would.");
    options.addHelpOption();
    options.addOption({"home", "The Vorn home to announce the server in.", "folder"});
    options.addOption({"scene", "The scene to serve (JSON).", "file"});
    options.addOption(
        {"log", "Where each call is logged as a JSON line (default: standard output).", "file"});
    options.addOption({"control", "A FIFO to read control lines from (default: standard input).", "fifo"});
    options.process(app);
    if (!options.isSet("home") || !options.isSet("scene")) fail("--home and --scene are needed (see --help)");

    QFile sceneFile(options.value("scene"));
    if (!sceneFile.open(QIODevice::ReadOnly)) fail(sceneFile.fileName() + ": " + sceneFile.errorString());
    QJsonParseError error{};
    const QJsonDocument scene = QJsonDocument::fromJson(sceneFile.readAll(), &error);
    if (!scene.isObject()) fail(sceneFile.fileName() + ": not a JSON object (" + error.errorString() + ")");

    QFile logFile;
    if (options.isSet("log")) {
        logFile.setFileName(options.value("log"));
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append))
            fail(logFile.fileName() + ": " + logFile.errorString());
    } else if (!logFile.open(stdout, QIODevice::WriteOnly)) {
        fail("cannot write to standard output");
    }

    const QDir home(options.value("home"));
    if (!home.exists()) fail(home.path() + ": no such folder");
    island::StandIn standIn(scene.object(), QFileInfo(sceneFile).absoluteDir(),
                            QDir(home.filePath("uploads")), [&](const QJsonObject& line) {
                                logFile.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
                                logFile.flush();
                            });
    if (const QString failure = standIn.announce(home); !failure.isEmpty()) fail(failure);

    int controlFd = STDIN_FILENO;
    if (options.isSet("control")) {
        const QByteArray path = QFile::encodeName(options.value("control"));
        if (::mkfifo(path.constData(), 0600) != 0 && errno != EEXIST)
            fail(options.value("control") + ": cannot make it");
        // Read and write, so the FIFO never reads as ended between two writers.
        controlFd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (controlFd < 0) fail(options.value("control") + ": cannot open it");
    }
    LineReader control(controlFd, [&](const QByteArray& line) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        const QString failure = document.isObject() ? standIn.control(document.object())
                                                    : QStringLiteral("a control line is one JSON object");
        if (!failure.isEmpty()) std::fprintf(stderr, "vorn-stand-in: %s\n", qPrintable(failure));
    });

    quitOnSignals();
    std::fprintf(stderr, "vorn-stand-in: serving %s on 127.0.0.1:%d for %s\n",
                 qPrintable(sceneFile.fileName()), standIn.port(), qPrintable(home.path()));
    const int status = app.exec();
    QFile::remove(home.filePath("serve-port"));
    QFile::remove(home.filePath("serve-token"));
    return status;
}
