#pragma once

// The decoded pixels of remote pictures, held together within one budget of bytes. A view draws a picture
// decoded for the size it shows it at; the budget lets the least recently drawn go when a new one would pass
// it, and lets all of them go when the island hides. A view whose picture went asks for it again when it
// is next drawn.

#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace island::ui {

class ImageBudget;

// One picture's pixels as a budget keeps them: null once the budget let them go.
class DecodedImage {
  public:
    const QImage& pixels() const { return pixels_; }
    // The size the picture was decoded at, kept after its pixels went.
    QSize size() const { return size_; }
    // The picture was drawn now: it is the last its budget lets go.
    void drawn() const;

  private:
    friend class ImageBudget;
    struct Books;
    QString key_;
    QImage pixels_;
    QSize size_;
    mutable uint64_t drawnAt_ = 0;
    std::weak_ptr<Books> books_;
};

// Whether pixels decoded at `decoded` serve a drawing that wants `wanted`: no smaller (a pixel of rounding
// aside) and not more than half as large again, so a picture drawn a little larger or smaller, as while a
// card scales in, is not decoded again for every frame.
bool servesDrawing(QSize decoded, QSize wanted);

// The device pixels a picture of `natural` pixels is drawn with in `drawn` (the frame mapped to the device):
// the smallest size of its shape that covers them, never larger than the picture.
QSize drawnPixels(QSize natural, QSizeF drawn);

class ImageBudget {
  public:
    static constexpr std::size_t defaultBytes = 64u << 20;

    explicit ImageBudget(std::size_t bytes = defaultBytes);
    ~ImageBudget();
    ImageBudget(const ImageBudget&) = delete;
    ImageBudget& operator=(const ImageBudget&) = delete;

    // The island's budget.
    static ImageBudget& shared();

    // Keeps `pixels` of the picture named `key` as the most recently drawn, letting the least recently drawn
    // others go while the bytes of all pass the budget; the newest stays even alone over it.
    std::shared_ptr<const DecodedImage> keep(const QString& key, QImage pixels);
    // A kept decoding of `key` that serves a drawing of `wanted` pixels; with an empty `wanted`, the most
    // recently drawn one of any size.
    std::shared_ptr<const DecodedImage> find(const QString& key, QSize wanted = {}) const;
    // Lets every picture go (the island hid): what views hold keeps its size and loses its pixels.
    void releaseAll();

    std::size_t bytes() const;
    std::size_t count() const;

  private:
    std::shared_ptr<DecodedImage::Books> books_;
};

}  // namespace island::ui
