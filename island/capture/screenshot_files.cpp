/*
 * Turns a picture into PNG or JPEG bytes and stores them as a new file in a folder only the user
 * can enter. `saveShot` does both steps on a worker thread and hands back either the path or a
 * message to show. Each write first checks the folder, then clears out old screenshots, then
 * creates the file. After the check, files are reached through the open folder descriptor and not
 * by path, so they land in the very folder that was checked.
 */
#include "island/capture/screenshot_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "island/connection/background.h"
#include "island/platform/folders.h"

namespace island::capture {

namespace {

// An empty array means the encoding failed. Quality -1 is Qt's default for the format.
QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) return {};
    return bytes;
}

std::string errorText(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error) + ".";
}

// An open descriptor, closed when it goes.
struct Descriptor {
    // Negative means nothing to close: either the open failed or the descriptor was closed by
    // hand.
    int fd = -1;
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Needs both the start with its space and the ending: "Screenshot 1A2B3C4D.png" matches,
// "Screenshot.png" does not. Files given other names by a custom `names` are therefore not swept.
bool isScreenshotName(const char* name) {
    const std::string text(name);
    auto endsWith = [&](const char* end) {
        const std::size_t n = std::strlen(end);
        return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
    };
    return text.rfind("Screenshot ", 0) == 0 && (endsWith(".png") || endsWith(".jpg"));
}

// Removes the user's own screenshot files older than `cutoff`. Links, folders and files of anyone else stay,
// whatever they are called.
void sweep(int folder, std::chrono::system_clock::time_point cutoff) {
    // `closedir` also closes the descriptor it was given, so it gets a copy and the caller's stays
    // open. The copy shares the read position, hence the rewind.
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (!isScreenshotName(entry->d_name)) continue;
        struct stat info {};
        // Looks at a link itself and not at its target, so a link fails the regular file test
        // below.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        // A file exactly as old as the cutoff stays. One that cannot be removed is passed over,
        // since tidying must not stop the save.
        if (modified < cutoff) ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

// One `write` may take only part of the data: if it takes 4 of 10 bytes, the next starts at the
// fifth with 6 left. On false, `errno` still tells the caller why.
bool writeAll(int fd, const QByteArray& data) {
    const char* at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        left -= n;
    }
    return true;
}

}  // namespace

// Tries PNG first, then JPEG at falling quality until the data fits. With a limit of 5 MB, a PNG
// of 9 and a JPEG of 6 at quality 85 are dropped, and one of 4 at 70 is kept. The limit is an aim:
// the last try, at 30, is returned whatever its size.
std::optional<Encoded> encodeShot(const QImage& image, qint64 limit) {
    if (image.isNull()) return std::nullopt;
    Encoded shot{encoded(image, "PNG", -1), "png"};
    for (int quality : {85, 70, 50, 30}) {
        if (shot.data.isEmpty() || shot.data.size() <= limit) break;
        shot = Encoded{encoded(image, "JPEG", quality), "jpg"};
    }
    if (shot.data.isEmpty()) return std::nullopt;
    return shot;
}

ShotFolder::ShotFolder(QString path, std::function<QString()> names)
    : path_(std::move(path)), names_(std::move(names)) {
    if (!names_) {
        names_ = [] {
            // Eight hex digits of a random UUID; `write` picks again if the name is taken.
            return "Screenshot " + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
        };
    }
}

QString ShotFolder::defaultPath() {
    return cacheFolder() + "/vorn-island/screenshots";
}

Written ShotFolder::write(const Encoded& shot, std::chrono::system_clock::time_point now) const {
    const QByteArray folderPath = QFile::encodeName(path_);
    const QString parent = QFileInfo(path_).path();
    // Makes only the levels above. The folder itself comes from `mkdir` below, which sets it
    // private from the start.
    if (!QDir().mkpath(parent))
        return {std::nullopt, "Could not create the screenshot folder " + parent.toStdString() + "."};
    // An existing folder is fine at this point; its owner and permissions are checked next.
    if (::mkdir(folderPath.constData(), 0700) != 0 && errno != EEXIST) {
        return {std::nullopt, errorText("Could not create the screenshot folder", errno)};
    }
    // Opened without following a link, then checked on what was opened: nobody can swap it in between.
    Descriptor folder(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The mask keeps the bits of group and others: 0700 gives 0 and passes, 0755 gives 055 and is
    // refused.
    if (folder.fd < 0 || ::fstat(folder.fd, &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        return {std::nullopt, "The screenshot folder " + path_.toStdString() +
                                  " is not a private folder of yours, so the screenshot was not saved."};
    }
    sweep(folder.fd, now - keep);

    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = names_() + "." + shot.extension;
        const QByteArray file = QFile::encodeName(name);
        // `O_EXCL` makes the open fail if the name exists, so an earlier screenshot is not
        // overwritten and the loop tries another name.
        Descriptor out(::openat(folder.fd, file.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0) {
            if (errno == EEXIST) continue;
            return {std::nullopt, errorText("Could not save the screenshot", errno)};
        }
        // Some write errors only show up at `close`, so its result counts too. The exchange leaves
        // -1 behind, so the destructor does not close the same number again. If `writeAll` fails,
        // `close` is skipped here and left to the destructor.
        if (!writeAll(out.fd, shot.data) || ::close(std::exchange(out.fd, -1)) != 0) {
            // Saved first, because `unlinkat` may change `errno`.
            const int error = errno;
            // Half a file is no screenshot.
            ::unlinkat(folder.fd, file.constData(), 0);
            return {std::nullopt, errorText("Could not save the screenshot", error)};
        }
        return {(path_ + "/" + name).toStdString(), std::nullopt};
    }
    return {std::nullopt, "Could not find a free name for the screenshot."};
}

// Takes its arguments by value: the coroutine outlives the call, and the worker needs its own
// image and folder. Encoding and disk access thus stay off the calling thread.
QCoro::Task<Written> saveShot(QImage image, ShotFolder folder, std::chrono::system_clock::time_point now) {
    // Made outside the co_await: a temporary in a co_await expression may be destroyed twice by GCC.
    auto work = [image = std::move(image), folder = std::move(folder), now]() -> Written {
        auto shot = encodeShot(image);
        if (!shot) return {std::nullopt, couldNotEncode};
        return folder.write(*shot, now);
    };
    Deferred<Written> job = onWorkerThread(std::move(work));
    co_return co_await std::move(job);
}

}  // namespace island::capture
