#pragma once

#include <QImage>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace island {

// Decoded images by key, bounded by the bytes their pixels take: adding one past the bound lets the least
// recently used go first. An image larger than the whole bound is not kept at all. Main thread only.
class ImageCache {
  public:
    static constexpr std::size_t defaultCapacity = 64u << 20;

    explicit ImageCache(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}

    // The image under `key`, which becomes the most recently used.
    std::optional<QImage> find(const std::string& key);
    void insert(const std::string& key, const QImage& image);

    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string key;
        QImage image;
        std::size_t bytes;
    };
    void erase(std::list<Entry>::iterator entry);

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
};

}  // namespace island
