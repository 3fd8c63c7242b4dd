#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <tuple>

#include "island/support/deferred.h"
#include "island/ui/view.h"

namespace island::views {

// What a file was when it was read: its modification time and length. A file that changed is read again.
struct FileStamp {
    std::int64_t modifiedNs = 0;
    std::int64_t bytes = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of `path` when it names a regular file (links followed); none for a FIFO, a device, a folder or
// a file that is not there. Touches the disk: call it off the main thread.
std::optional<FileStamp> regularFileStamp(const QString& path);

// The image in `path` scaled to cover (`fill`) or fit into `pixels`, decoded at most at that size where the
// format allows it and refused when the full picture would take more than `allocationLimitMiB`. Only a
// regular file is opened, without waiting on it, so a FIFO or a device named by a draft row cannot hang the
// reader. Touches the disk: call it off the main thread.
struct DecodedThumbnail {
    std::optional<QImage> image;  // none: not a readable image
    std::optional<FileStamp> stamp;
};
DecodedThumbnail decodeThumbnail(const QString& path, QSize pixels, bool fill, int allocationLimitMiB = 256);

// The thumbnails of the draft's files: each file is decoded once per (path, size, modification) on a
// worker thread, scaled to what is drawn, and kept in memory up to a budget of pixels, the least recently
// used leaving first. Lives on the main thread, as long as the views that use it.
class Thumbnails {
  public:
    explicit Thumbnails(std::int64_t budgetBytes = 48ll << 20);

    // The process's own, for the island's views.
    static Thumbnails& shared();

    // What is in memory for the file at that size, as last read (no disk access): for the first frame.
    // `std::nullopt` when nothing is; an empty image when the file was not an image.
    std::optional<QImage> cached(const QString& path, QSize pixels, bool fill) const;

    // Looks at the file again off the main thread and decodes it there when it is new or changed; a load of
    // the same file and size in flight is joined. Answers the image, or none when the file is not a
    // readable regular image file.
    QCoro::Task<std::optional<QImage>> load(QString path, QSize pixels, bool fill);

    // How many decodes ran, and the bytes of pixels held (for tests).
    int decodes() const { return decodes_; }
    std::int64_t heldBytes() const { return held_; }

  private:
    using Key = std::tuple<QString, int, int, bool>;
    struct Entry {
        std::optional<FileStamp> stamp;
        QImage image;  // null: the file was not an image
        std::list<Key>::iterator lru;
    };
    struct Outcome {
        std::optional<FileStamp> stamp;
        std::optional<QImage> image;  // none: unchanged, keep what is held
        bool unreadable = false;
    };

    void store(const Key& key, std::optional<FileStamp> stamp, QImage image);
    void drop(const Key& key);

    std::int64_t budget_;
    std::int64_t held_ = 0;
    int decodes_ = 0;
    std::map<Key, Entry> entries_;
    std::list<Key> lru_;  // most recently used first
    std::map<Key, Deferred<Outcome>> inFlight_;
};

// Environment: the thumbnails the draft's views read (the shared one unless a test gives its own).
struct ThumbnailStore {
    using Value = Thumbnails*;
    static Value defaultValue() { return &Thumbnails::shared(); }
};

// The file's picture decoded for `pixels` (fill: covering them, else fitting inside), read off the main
// thread and drawn by `shown`; `placeholder` shows until it is ready, and instead of it when the file is not
// an image. A file row's identity loads once; rebuilding it reads nothing.
ui::View Thumbnail(const QString& path, QSize pixels, bool fill, std::function<ui::View(const QImage&)> shown,
                   ui::View placeholder);

}  // namespace island::views
