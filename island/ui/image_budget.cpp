/*
 * Keeps decoded pictures within a byte limit by tracking the order in which they were drawn.
 * Storing one evicts from the back of a list until it fits, drawing one moves it to the front, and
 * looking one up leaves the order alone. The list, its two indexes and the byte total form one
 * ledger and must change together.
 */
#include "island/ui/image_budget.h"

#include <cmath>

namespace island::ui {

// The budget's ledger, which the pictures reach weakly: a picture drawn after its budget went is drawn alone.
struct DecodedImage::Books {
    std::size_t capacity;
    std::size_t bytes = 0;
    uint64_t draws = 0;  // counts keeps and draws, to tell which of a key's decodings was drawn last
    // Most recently drawn first; each holds its pixels until released.
    std::list<std::shared_ptr<DecodedImage>> order;
    // List iterators survive splices and the erasure of other entries, so a place is set once and
    // lasts until its release.
    std::unordered_map<const DecodedImage*, std::list<std::shared_ptr<DecodedImage>>::iterator> places;
    std::unordered_multimap<QString, const DecodedImage*> byKey;

    // The size is taken off before the pixels are cleared, since it is computed from them. The
    // list entry goes last, as it may be the final owner of the image the earlier steps use.
    void release(std::list<std::shared_ptr<DecodedImage>>::iterator at) {
        DecodedImage& image = **at;
        bytes -= std::size_t(std::max<qsizetype>(image.pixels_.sizeInBytes(), 0));
        auto [first, last] = byKey.equal_range(image.key_);
        for (auto it = first; it != last; ++it) {
            if (it->second == &image) {
                byKey.erase(it);
                break;
            }
        }
        places.erase(&image);
        image.pixels_ = QImage();
        order.erase(at);
    }
};

void DecodedImage::drawn() const {
    const std::shared_ptr<Books> books = books_.lock();
    if (!books) return;
    const auto at = books->places.find(this);
    if (at == books->places.end()) return;
    // Splicing relinks the entry without invalidating its iterator, so places needs no update.
    books->order.splice(books->order.begin(), books->order, at->second);
    drawnAt_ = ++books->draws;
}

bool servesDrawing(QSize decoded, QSize wanted) {
    if (decoded.isEmpty() || wanted.isEmpty()) return false;
    // For a wanted width of 60, decoded widths 59 to 91 pass, as 60 * 3 / 2 + 1 is 91.
    return decoded.width() + 1 >= wanted.width() && decoded.height() + 1 >= wanted.height() &&
           decoded.width() <= wanted.width() * 3 / 2 + 1 && decoded.height() <= wanted.height() * 3 / 2 + 1;
}

QSize drawnPixels(QSize natural, QSizeF drawn) {
    // The 0.01 absorbs rounding noise: 100.004 gives 100, while 88.6 still gives 89.
    const QSize device(int(std::ceil(drawn.width() - 0.01)), int(std::ceil(drawn.height() - 0.01)));
    if (natural.isEmpty() || device.isEmpty()) return {};
    if (device.width() >= natural.width() && device.height() >= natural.height()) return natural;
    return natural.scaled(device, Qt::KeepAspectRatioByExpanding).boundedTo(natural);
}

ImageBudget::ImageBudget(std::size_t bytes) : books_(std::make_shared<DecodedImage::Books>()) {
    books_->capacity = bytes;
}

ImageBudget::~ImageBudget() = default;

ImageBudget& ImageBudget::shared() {
    static auto* budget = new ImageBudget();
    return *budget;
}

std::shared_ptr<const DecodedImage> ImageBudget::keep(const QString& key, QImage pixels) {
    auto image = std::make_shared<DecodedImage>();
    image->key_ = key;
    image->size_ = pixels.size();
    image->pixels_ = std::move(pixels);
    image->books_ = books_;
    DecodedImage::Books& books = *books_;
    image->drawnAt_ = ++books.draws;
    const auto bytes = std::size_t(std::max<qsizetype>(image->pixels_.sizeInBytes(), 0));
    // With 3072 bytes filled by three 1024-byte pictures, a 2916-byte one evicts all three, since
    // even one left would make 3940.
    while (!books.order.empty() && books.bytes + bytes > books.capacity)
        books.release(std::prev(books.order.end()));
    books.order.push_front(image);
    books.places.emplace(image.get(), books.order.begin());
    books.byKey.emplace(key, image.get());
    books.bytes += bytes;
    return image;
}

// With a wanted size, the first match in the map's unspecified order is returned, not the newest,
// and no match gives null.
std::shared_ptr<const DecodedImage> ImageBudget::find(const QString& key, QSize wanted) const {
    const DecodedImage::Books& books = *books_;
    auto [first, last] = books.byKey.equal_range(key);
    std::shared_ptr<const DecodedImage> newest;
    for (auto it = first; it != last; ++it) {
        const std::shared_ptr<DecodedImage>& image = *books.places.at(it->second);
        if (!wanted.isEmpty()) {
            if (servesDrawing(image->size(), wanted)) return image;
        } else if (!newest || image->drawnAt_ > newest->drawnAt_) {
            newest = image;
        }
    }
    return newest;
}

void ImageBudget::releaseAll() {
    while (!books_->order.empty()) books_->release(books_->order.begin());
}

std::size_t ImageBudget::bytes() const {
    return books_->bytes;
}

std::size_t ImageBudget::count() const {
    return books_->order.size();
}

}  // namespace island::ui
