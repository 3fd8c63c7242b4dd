#pragma once

#include <QJsonObject>
#include <QString>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// How long the island's main thread is blocked, measured from outside: the island links to a quiet second
// server that pings it every 100 ms. The island answers pings on its main thread, so a pong's delay is how
// long that thread was busy when the ping came, and the worst delay the longest block.
namespace island {

class StallProbe {
  public:
    struct Figures {
        int pings = 0;
        int pongs = 0;
        int lost = 0;         // pings sent on a link that closed before it answered
        double worstMs = 0;   // the longest delay, a ping still unanswered counting as late as it is now
        double medianMs = 0;  // of the pongs heard
    };

    // The server runs on a thread of its own, so that what blocks the test's thread (a desktop tool it waits
    // for) never shows as a late pong.
    explicit StallProbe(std::chrono::milliseconds every = std::chrono::milliseconds(100));
    ~StallProbe();
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    // The element of an `island_links` reply that links the island here.
    QJsonObject link() const;
    // Whether the island's link is open.
    bool linked() const;
    // The figures since the last `restart`, which forgets those before.
    Figures figures() const;
    void restart();

  private:
    struct Books;
    std::shared_ptr<Books> books_;
    QThread thread_;
    quint16 port_ = 0;
    QString id_;
};

// A process's resident set (VmRSS) and its peak (VmHWM) from /proc, in KiB; nothing when it cannot be read.
std::optional<long> residentKiB(qint64 pid);
std::optional<long> peakResidentKiB(qint64 pid);

}  // namespace island
