/*
 * Keeps a second island off a display by holding an flock on a file named after that display.
 * take() opens the file, tries the lock without waiting, and then either writes its own process id
 * and keeps the descriptor, or reads the id of the holder for message(). The open descriptor is
 * the lock: closing it, by destruction or by assigning over it, lets the next island in.
 */
#include "island/shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cctype>

namespace island {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// "localhost:10.0" loses its screen and its host, becomes ":10" and gives "island_10.lock".
QString lockFileName(const QByteArray& display) {
    QByteArray name = display;
    // host:display.screen: the screen does not matter, and a local host is no host.
    const qsizetype colon = name.lastIndexOf(':');
    if (colon >= 0) {
        QByteArray host = name.left(colon);
        QByteArray number = name.mid(colon + 1);
        if (const qsizetype dot = number.indexOf('.'); dot >= 0) number.truncate(dot);
        if (host == "unix" || host == "localhost") host.clear();
        name = host + ':' + number;
    }
    // A slash becomes "_" as well, so a display value cannot lead out of the folder.
    QByteArray safe;
    for (char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    return "island" + QString::fromLatin1(safe) + ".lock";
}

std::variant<InstanceLock, InstanceLock::Taken> InstanceLock::take(const QString& folder,
                                                                   const QByteArray& display) {
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + '/' + lockFileName(display));
    // No O_TRUNC: a second island opens the file before it knows whether the lock is free, and
    // must not wipe the holder's id. O_NOFOLLOW refuses a link in the file's place.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceLock();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Taken taken;
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (got > 0) {
            bool ok = false;
            const qint64 pid = QByteArray(text, got).trimmed().toLongLong(&ok);
            if (ok && pid > 0) taken.holder = pid;
        }
        return taken;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    // Written only once the lock is held. A failed write costs the id in the message, not the
    // lock.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t put = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    return InstanceLock(fd);
}

QByteArray InstanceLock::message(const QByteArray& display, const Taken& taken) {
    QByteArray text = "vorn-island: an island is already running on display " + display;
    if (taken.holder) text += " (process " + QByteArray::number(*taken.holder) + ")";
    return text + "; this one leaves";
}

}  // namespace island
