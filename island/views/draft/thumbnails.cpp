#include "island/views/draft/thumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>

#include "island/connection/background.h"
#include "island/support/spawn.h"

namespace island::views {
namespace {

FileStamp stampOf(const struct stat& info) {
    return {static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_size)};
}

// The size to decode at: the picture's own size scaled to cover or fit `pixels`, never enlarged.
QSize targetSize(QSize full, QSize pixels, bool fill) {
    if (full.isEmpty() || pixels.isEmpty()) return full;
    QSize scaled = full.scaled(pixels, fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    if (scaled.width() >= full.width() || scaled.height() >= full.height()) return full;
    return scaled.expandedTo(QSize(1, 1));
}

}  // namespace

std::optional<FileStamp> regularFileStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

DecodedThumbnail decodeThumbnail(const QString& path, QSize pixels, bool fill, int allocationLimitMiB) {
    // Opened without waiting, then checked: a FIFO swapped in after a look would still not block.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    DecodedThumbnail result{.image = std::nullopt, .stamp = stampOf(info)};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return result;
    }
    QImageReader reader(&file);
    reader.setAllocationLimit(allocationLimitMiB);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    // Some formats read the whole picture before scaling it: refuse one too large to hold whatever the
    // handler does with the limit.
    if (full.isValid() && double(full.width()) * full.height() * 4 > double(allocationLimitMiB) * (1 << 20)) {
        return result;
    }
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) full.transpose();
    const QSize target = targetSize(full, pixels, fill);
    // Formats that can (JPEG) decode straight at the smaller size; the others are scaled after reading.
    if (target.isValid() && target != full) {
        QSize scaled = target;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) return result;
    if (target.isValid() && image.size() != target && !pixels.isEmpty()) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Drawn many times: in the painter's own format, four bytes a pixel.
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32);
    result.image = std::move(image);
    return result;
}

Thumbnails::Thumbnails(std::int64_t budgetBytes) : budget_(budgetBytes) {}

Thumbnails& Thumbnails::shared() {
    static Thumbnails* thumbnails = new Thumbnails();  // lives to the end, after every view
    return *thumbnails;
}

std::optional<QImage> Thumbnails::cached(const QString& path, QSize pixels, bool fill) const {
    auto found = entries_.find(Key(path, pixels.width(), pixels.height(), fill));
    if (found == entries_.end()) return std::nullopt;
    return found->second.image;
}

QCoro::Task<std::optional<QImage>> Thumbnails::load(QString path, QSize pixels, bool fill) {
    const Key key(path, pixels.width(), pixels.height(), fill);
    if (auto running = inFlight_.find(key); running != inFlight_.end()) {
        // Joined: the one who started the load keeps the cache; this one reads the outcome.
        const Deferred<Outcome> job = running->second;
        const Outcome outcome = co_await job;
        if (outcome.unreadable) co_return std::nullopt;
        if (outcome.image) co_return outcome.image->isNull() ? std::nullopt : outcome.image;
    } else {
        std::optional<FileStamp> known;
        if (auto held = entries_.find(key); held != entries_.end()) known = held->second.stamp;
        Deferred<Outcome> job = onWorkerThread([path, pixels, fill, known]() -> Outcome {
            std::optional<FileStamp> stamp = regularFileStamp(path);
            if (!stamp) return {.stamp = std::nullopt, .image = std::nullopt, .unreadable = true};
            if (known && *stamp == *known)
                return {.stamp = stamp, .image = std::nullopt, .unreadable = false};
            DecodedThumbnail decoded = decodeThumbnail(path, pixels, fill);
            return {.stamp = decoded.stamp, .image = decoded.image.value_or(QImage()), .unreadable = false};
        });
        inFlight_.emplace(key, job);
        const Outcome outcome = co_await job;
        inFlight_.erase(key);
        if (outcome.unreadable) {
            drop(key);
            co_return std::nullopt;
        }
        if (outcome.image) {
            ++decodes_;
            store(key, outcome.stamp, *outcome.image);
        }
    }
    auto held = entries_.find(key);
    if (held == entries_.end() || held->second.image.isNull()) co_return std::nullopt;
    lru_.splice(lru_.begin(), lru_, held->second.lru);
    // A copy: QCoro's return_value moves from an lvalue, which would empty the cache's own image.
    co_return std::optional<QImage>(QImage(held->second.image));
}

void Thumbnails::store(const Key& key, std::optional<FileStamp> stamp, QImage image) {
    drop(key);
    const std::int64_t bytes = image.sizeInBytes();
    lru_.push_front(key);
    entries_.emplace(key, Entry{stamp, std::move(image), lru_.begin()});
    held_ += bytes;
    // The newest stays even when it alone is over the budget: it is on screen.
    while (held_ > budget_ && lru_.size() > 1) {
        const Key oldest = lru_.back();  // a copy: dropping it frees the list node
        drop(oldest);
    }
}

void Thumbnails::drop(const Key& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return;
    held_ -= found->second.image.sizeInBytes();
    lru_.erase(found->second.lru);
    entries_.erase(found);
}

ui::View Thumbnail(const QString& path, QSize pixels, bool fill, std::function<ui::View(const QImage&)> shown,
                   ui::View placeholder) {
    return ui::Component([path, pixels, fill, shown = std::move(shown),
                          placeholder = std::move(placeholder)](ui::Context& context) {
        Thumbnails* thumbnails = context.environment<ThumbnailStore>();
        const ui::State<std::optional<QImage>> loaded = context.state(thumbnails->cached(path, pixels, fill));
        ui::View content = (*loaded && !(*loaded)->isNull()) ? shown(**loaded) : placeholder;
        return content.task(ui::Identity(path),
                            [thumbnails, path, pixels, fill, loaded](Cancellation cancel) -> QCoro::Task<> {
                                std::optional<QImage> image = co_await thumbnails->load(path, pixels, fill);
                                if (cancel.isCancelled()) co_return;
                                const QImage next = image.value_or(QImage());
                                const std::optional<QImage>& now = *loaded;
                                if (now && now->cacheKey() == next.cacheKey()) co_return;
                                loaded.set(next);
                            });
    });
}

}  // namespace island::views
