#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace island::capture {

// A screenshot ready to be written: PNG, or JPEG when the PNG is too large.
struct Encoded {
    QByteArray data;
    QString extension;  // "png" or "jpg"
};

// The largest screenshot file wanted: PNG up to this size, JPEG at falling qualities beyond it.
inline constexpr qint64 largestShot = 5'242'880;

// PNG when it fits in `limit` bytes; otherwise JPEG at the first of the qualities 85, 70, 50 and 30 that fits,
// or at 30 when none does. None when the image cannot be encoded at all.
std::optional<Encoded> encodeShot(const QImage& image, qint64 limit = largestShot);

// What writing a screenshot came to: the file's path, or why there is none (a text for the user).
struct Written {
    std::optional<std::string> path;
    std::optional<std::string> failure;
};

// The folder of the user's screenshots. It is private: created 0700 and used only while it is a real
// directory (not a link) that the user owns and nobody else may enter, since the shots show whatever was on
// the screen and wait there until the message is sent. Each file is created anew with mode 0600 (never
// through a name someone prepared), and the weekly sweep removes only the user's own old screenshot files.
class ShotFolder {
  public:
    // Names come from `names` (a fresh "Screenshot XXXXXXXX" each call by default), tried until one is free.
    explicit ShotFolder(QString path = defaultPath(), std::function<QString()> names = {});

    // `vorn-island/screenshots` in the XDG cache folder.
    static QString defaultPath();
    const QString& path() const { return path_; }

    // Sweeps, then writes the shot as "Screenshot XXXXXXXX.png" (or ".jpg") under a name not yet taken. Runs
    // on whatever thread calls it: file work, never for the event loop.
    Written write(const Encoded& shot, std::chrono::system_clock::time_point now) const;

    // How old a screenshot may get before a write removes it.
    static constexpr std::chrono::seconds keep{604'800};

  private:
    QString path_;
    std::function<QString()> names_;
};

// Encodes and writes the image on a worker thread; resumes on the main thread with the outcome.
QCoro::Task<Written> saveShot(QImage image, ShotFolder folder, std::chrono::system_clock::time_point now);

// The texts the user may see.
inline constexpr const char* couldNotEncode = "Could not encode the screenshot.";

}  // namespace island::capture
