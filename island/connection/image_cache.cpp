/*
 * Keeps a recency list and an index of iterators into it in step, with a running byte total that
 * decides eviction. Picture sizes live in a separate map that eviction leaves alone.
 */
#include "island/connection/image_cache.h"

namespace island {

std::optional<ImageCache::File> ImageCache::find(const std::string& key) {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return std::nullopt;
    // Splicing moves the node without invalidating the iterator the index holds.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->file;
}

void ImageCache::insert(const std::string& key, File file) {
    // Sizes take a few bytes each; a flood of distinct pictures starts their list again rather than grow it.
    if (sizes_.size() >= sizesKept && !sizes_.contains(key)) sizes_.clear();
    // Recorded before the capacity check, so even a file too large to keep leaves its size behind.
    sizes_[key] = file.size;
    if (const auto found = byKey_.find(key); found != byKey_.end()) erase(found->second);
    const auto bytes = std::size_t(file.bytes.size());
    if (bytes > capacity_) return;
    while (bytes_ + bytes > capacity_) erase(std::prev(entries_.end()));
    entries_.push_front(Entry{key, std::move(file)});
    byKey_.emplace(key, entries_.begin());
    bytes_ += bytes;
}

std::optional<QSize> ImageCache::size(const std::string& key) const {
    const auto found = sizes_.find(key);
    if (found == sizes_.end()) return std::nullopt;
    return found->second;
}

void ImageCache::erase(std::list<Entry>::iterator entry) {
    bytes_ -= std::size_t(entry->file.bytes.size());
    // The key lives inside the list node, so the index entry goes first.
    byKey_.erase(entry->key);
    entries_.erase(entry);
}

}  // namespace island
