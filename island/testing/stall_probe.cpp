/*
 * Times how quickly a linked client answers numbered pings, and reads a process's memory figures
 * from /proc. A timer on the probe's own thread sends each ping with a serial number and books the
 * time; the pong that brings the serial back turns that entry into a delay. Both threads meet in
 * one record guarded by a mutex, which the caller reads through `linked` and `figures` and clears
 * through `restart`. The constructor returns only once the server's port is known, so `link` can
 * be used at once.
 */
#include "island/testing/stall_probe.h"

#include <QFile>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <map>

#include "island/testing/fake_server.h"

namespace island {

using Clock = std::chrono::steady_clock;

// Filled on the probe's thread and read or cleared on the caller's; take `mutex` before touching
// any other field. The lambdas on the probe's thread hold it by shared pointer.
struct StallProbe::Books {
    mutable std::mutex mutex;
    // Keyed by serial. Serials count up, so the first entry is the oldest ping still out, which
    // `figures` relies on.
    std::map<quint32, Clock::time_point> unanswered;
    std::vector<double> delays;
    int pings = 0;
    int lost = 0;
    bool linked = false;
};

StallProbe::StallProbe(std::chrono::milliseconds every)
    : books_(std::make_shared<Books>()), id_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {
    std::mutex started;
    std::condition_variable ready;
    bool up = false;
    // With no receiver object the lambda runs in the thread that emits `started`, the new one. It
    // writes to the constructor's locals, which is why the constructor waits for `up`.
    QObject::connect(&thread_, &QThread::started, [&, books = books_, every] {
        // Made on the probe's thread and left to it: the server and the timer live there until it ends.
        auto* server = new FakeServer();
        server->otherwise([](const FakeServer::Call& call) {
            return FakeServer::Answer::err("unknown command: " + call.cmd);
        });
        server->onPong([books](const QByteArray& payload) {
            const auto now = Clock::now();
            bool ok = false;
            const quint32 serial = payload.toUInt(&ok);
            std::lock_guard lock(books->mutex);
            // A serial that `restart` or a change of link has cleared is no longer found, so its
            // late pong counts for nothing.
            const auto sent = books->unanswered.find(serial);
            if (!ok || sent == books->unanswered.end()) return;
            books->delays.push_back(std::chrono::duration<double, std::milli>(now - sent->second).count());
            books->unanswered.erase(sent);
        });
        auto* timer = new QTimer();
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [server, books, serial = quint32(0), links = 0]() mutable {
            const bool open = server->openLinks() > 0;
            {
                std::lock_guard lock(books->mutex);
                books->linked = open;
                // Pings sent on a link that went are lost, not late.
                if (server->links() != links) {
                    links = server->links();
                    // With three pings out when the link count changes, `lost` grows by three, and
                    // clearing them stops them from ageing in `figures`.
                    books->lost += int(books->unanswered.size());
                    books->unanswered.clear();
                }
                if (!open) return;
                // Booked before the frame is sent, so the delay includes the sending.
                books->unanswered.emplace(++serial, Clock::now());
                ++books->pings;
            }
            server->sendFrame(FakePeer::ping, QByteArray::number(serial));
        });
        QObject::connect(&thread_, &QThread::finished, server, &QObject::deleteLater);
        QObject::connect(&thread_, &QThread::finished, timer, &QObject::deleteLater);
        timer->start(every);
        std::lock_guard lock(started);
        port_ = server->port();
        up = true;
        ready.notify_one();
    });
    thread_.start();
    std::unique_lock lock(started);
    // The predicate covers both a wakeup without cause and a thread that was up before this wait
    // began.
    ready.wait(lock, [&] { return up; });
}

StallProbe::~StallProbe() {
    // Destroying a QThread that still runs aborts the program, so the loop is ended and waited for
    // before the members go.
    thread_.quit();
    thread_.wait();
}

QJsonObject StallProbe::link() const {
    return QJsonObject{
        {"id", id_}, {"name", "Quiet"}, {"url", QString("ws://127.0.0.1:%1").arg(port_)}, {"token", "quiet"}};
}

bool StallProbe::linked() const {
    std::lock_guard lock(books_->mutex);
    return books_->linked;
}

StallProbe::Figures StallProbe::figures() const {
    // A ping booked between this moment and the lock would give a negative wait, which the max
    // below ignores.
    const auto now = Clock::now();
    std::lock_guard lock(books_->mutex);
    Figures figures;
    figures.pings = books_->pings;
    figures.pongs = int(books_->delays.size());
    figures.lost = books_->lost;
    std::vector<double> delays = books_->delays;
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        // For an even count this is the upper of the two middle values: 1, 2, 3 and 9 give 3.
        figures.medianMs = delays[delays.size() / 2];
        figures.worstMs = delays.back();
    }
    if (!books_->unanswered.empty()) {
        // The oldest ping has waited longest, so it alone matters: with a worst pong of 40 ms and
        // 250 ms of waiting, the worst is 250.
        const double waiting =
            std::chrono::duration<double, std::milli>(now - books_->unanswered.begin()->second).count();
        figures.worstMs = std::max(figures.worstMs, waiting);
    }
    return figures;
}

// The timer's serial runs on, so a pong to a ping from before cannot match a later one.
void StallProbe::restart() {
    std::lock_guard lock(books_->mutex);
    books_->unanswered.clear();
    books_->delays.clear();
    books_->pings = 0;
    books_->lost = 0;
}

namespace {

// From "VmRSS:   1234 kB" it takes what follows the colon, trims it and reads the first word,
// 1234. The colon makes the whole field name match, not just its start.
std::optional<long> statusField(qint64 pid, const QByteArray& name) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(name + ":")) continue;
        bool ok = false;
        const long kib = line.mid(name.size() + 1).trimmed().split(' ').front().toLong(&ok);
        if (ok) return kib;
    }
    return std::nullopt;
}

}  // namespace

std::optional<long> residentKiB(qint64 pid) {
    return statusField(pid, "VmRSS");
}

std::optional<long> peakResidentKiB(qint64 pid) {
    return statusField(pid, "VmHWM");
}

}  // namespace island
