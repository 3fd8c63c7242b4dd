#include "island/shell/quit_guard.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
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
    // Only async-signal-safe work here, and errno left as the interrupted code had it: the main thread reads
    // the byte. The socket never blocks: when it is full, bytes already wait to be read and one more would
    // add nothing, while a blocked write would hold the thread it interrupted (the reader itself, perhaps).
    const int saved = errno;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void onQuitSignals(std::function<void()> onQuit) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onQuit = std::move(onQuit)] {
        // Every signal that came meanwhile asks the same.
        char bytes[256];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        onQuit();
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace island
