/*
 * Opens files without waiting, then judges their kind on the open descriptor, so the file that was
 * checked is the very file that is read even if the name changes meanwhile. Replacing works the
 * other way round: the bytes go to a new file first, and the target's name moves to it only once
 * every byte is written and the close succeeded.
 */
#include "island/platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QUuid>
#include <cerrno>

namespace island {

std::optional<SmallFile> readSmallFile(const QString& path, qint64 limit, Links links) {
    const QByteArray name = QFile::encodeName(path);
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // This covers the last part of the path only; links among its parent folders are still
    // followed.
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    SmallFile file;
    // One byte more than the limit tells a file of exactly `limit` bytes from a longer one.
    file.bytes.resize(limit + 1);
    qint64 filled = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the end of the file
    // or the one extra byte.
    while (filled < limit + 1) {
        const ssize_t got = ::read(fd, file.bytes.data() + filled, size_t(limit + 1 - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        filled += got;
    }
    ::close(fd);
    // With a limit of 4, "abcde" fills 5 bytes, so it is cut and trimmed to 4; "abcd" fills 4 and
    // is whole.
    file.cut = filled > limit;
    file.bytes.resize(std::min(filled, limit));
    return file;
}

int openRegularFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after the close, which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait on a writer; the flag only mattered for the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool isReadableRegularFile(const QString& path) {
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary =
        target + '.' + QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1() + ".new";
    // O_EXCL refuses a name that already exists, so no other file is ever overwritten here.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    qint64 written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        written += put;
    }
    // The close comes first in the expression so that it also runs after a failed write.
    ok = ::close(fd) == 0 && ok;
    // rename() replaces a link at the target, not the file it points to.
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

}  // namespace island
