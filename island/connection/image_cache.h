#pragma once

#include <QByteArray>
#include <QSize>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace island {

// Image files by key, as they came over the wire, each with the size of its picture, bounded by their bytes:
// adding one past the bound lets the least recently used go first. A file larger than the whole bound is
// not kept at all. The pictures' sizes stay known after their files went (a view lays out with them before
// anything is decoded), up to `sizesKept` of them. Main thread only.
class ImageCache {
  public:
    static constexpr std::size_t defaultCapacity = 16u << 20;
    static constexpr std::size_t sizesKept = 4096;

    struct File {
        QByteArray bytes;
        QSize size;  // of the picture, in pixels
    };

    explicit ImageCache(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}

    // The file under `key`, which becomes the most recently used.
    std::optional<File> find(const std::string& key);
    void insert(const std::string& key, File file);
    // The size of the picture under `key`, while its file or its size is kept.
    std::optional<QSize> size(const std::string& key) const;

    std::size_t bytes() const { return bytes_; }
    std::size_t files() const { return entries_.size(); }

  private:
    struct Entry {
        std::string key;
        File file;
    };
    void erase(std::list<Entry>::iterator entry);

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
    std::unordered_map<std::string, QSize> sizes_;
};

}  // namespace island
