#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace island {

// One island per user and display: a lock on a file in the island's cache folder, held for the life of the
// process (the system lets it go when the process ends, however it ends). The file holds the holder's
// process id, for the message a second island gives.
class InstanceLock {
  public:
    InstanceLock() = default;
    InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();

    struct Taken {
        std::optional<qint64> holder;  // the running island's process id, when the file names one
    };

    // Takes the lock for `display` (the DISPLAY value, or the platform's name without one) in `folder`.
    // Answers the lock, or who holds it; a folder that cannot be written takes no lock and lets the
    // island run.
    static std::variant<InstanceLock, Taken> take(const QString& folder, const QByteArray& display);

    // The one line a second island says before it leaves.
    static QByteArray message(const QByteArray& display, const Taken& taken);

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The lock file's name for a display: ":0", ":0.0" and "unix:0" name the same display.
QString lockFileName(const QByteArray& display);

}  // namespace island
