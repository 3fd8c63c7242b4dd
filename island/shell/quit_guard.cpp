#include "island/shell/quit_guard.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "island/support/spawn.h"

namespace island {

QuitGuard::QuitGuard(Clock& clock, std::function<void()> quit) : clock_(clock), quit_(std::move(quit)) {}

void QuitGuard::requestQuit() {
    if (waiting_ || done_) return;
    if (!dictating || !cancelDictation || !dictating()) {
        finish();
        return;
    }
    waiting_ = true;
    limit_ = clock_.after(cancelLimit, [this] { finish(); });
    spawn([this]() -> QCoro::Task<> {
        co_await cancelDictation();
        finish();
    });
}

void QuitGuard::finish() {
    if (done_) return;
    done_ = true;
    limit_.cancel();
    quit_();
}

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int) {
    char byte = 1;
    // Only async-signal-safe work here: the main thread reads the byte.
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void onQuitSignals(std::function<void()> onQuit) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onQuit = std::move(onQuit)] {
        char byte;
        [[maybe_unused]] auto read = ::read(signalPipe[0], &byte, 1);
        onQuit();
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace island
