#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace island {

// What `readSmallFile` found: the file's first bytes, and whether it went on past them.
struct SmallFile {
    QByteArray bytes;
    bool cut = false;
    bool operator==(const SmallFile&) const = default;
};

enum class Links { follow, refuse };

// Reads at most `limit` bytes of a regular file. Nothing when the path names no regular file (a FIFO, a
// device, a folder), cannot be opened, or is a symbolic link while links are refused. The file is opened
// without waiting, so a FIFO put in a file's place never holds the caller up.
std::optional<SmallFile> readSmallFile(const QString& path, qint64 limit, Links links = Links::follow);

// Opens a regular file for reading and answers its descriptor (close-on-exec, blocking), or -1 with `errno`
// set: EINVAL when the path names something other than a regular file (a FIFO, a socket, a device, a
// folder). The open itself never waits, so a FIFO in a file's place is refused rather than waited on.
int openRegularFile(const QString& path);

// Whether `path` names a regular file that this process can open for reading (links followed).
bool isReadableRegularFile(const QString& path);

// Replaces the file at `path` with `bytes` through a temporary beside it renamed into place: a symbolic link
// at `path` is replaced itself, never written through. Answers whether it worked.
bool replaceFile(const QString& path, const QByteArray& bytes);

}  // namespace island
