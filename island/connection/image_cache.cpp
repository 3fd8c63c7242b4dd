#include "island/connection/image_cache.h"

namespace island {

std::optional<QImage> ImageCache::find(const std::string& key) {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->image;
}

void ImageCache::insert(const std::string& key, const QImage& image) {
    if (const auto found = byKey_.find(key); found != byKey_.end()) erase(found->second);
    const auto bytes = std::size_t(std::max<qsizetype>(image.sizeInBytes(), 0));
    if (bytes > capacity_) return;
    while (bytes_ + bytes > capacity_) erase(std::prev(entries_.end()));
    entries_.push_front(Entry{key, image, bytes});
    byKey_.emplace(key, entries_.begin());
    bytes_ += bytes;
}

void ImageCache::erase(std::list<Entry>::iterator entry) {
    bytes_ -= entry->bytes;
    byKey_.erase(entry->key);
    entries_.erase(entry);
}

}  // namespace island
