/*
 * Allocates pictures on zeroed memory and tells which rows of a picture still lie on pages never
 * brought in. The query turns the picture's address range into page numbers, fetches their flags
 * in one read of the pagemap, then tests each row's pages and joins neighbouring untouched rows
 * into rectangles. Any failure on the way gives an empty region, so rows count as touched when in
 * doubt.
 */
#include "island/ui/untouched_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace island::ui {

QImage transparentImage(QSize pixels) {
    if (pixels.isEmpty()) return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    const qsizetype bytesPerLine = qsizetype(pixels.width()) * 4;
    void* data = std::calloc(size_t(bytesPerLine) * size_t(pixels.height()), 1);
    if (!data) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    // QImage does not own a buffer passed in; the cleanup function frees it when the last copy
    // sharing it goes.
    return QImage(
        static_cast<uchar*>(data), pixels.width(), pixels.height(), bytesPerLine,
        QImage::Format_ARGB32_Premultiplied, [](void* bytes) { std::free(bytes); }, data);
}

namespace {

// One entry a page: bit 63 the page is in memory, bit 62 it is in swap (the kernel's pagemap format). Read
// by the process itself the flags are there without privileges.
constexpr std::uint64_t inMemory = std::uint64_t(1) << 63;
constexpr std::uint64_t inSwap = std::uint64_t(1) << 62;

int pagemap() {
    // Opened once and kept for the life of the process; a failed open is remembered too.
    static const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    return fd;
}

}  // namespace

QRegion untouchedRows(const QImage& image) {
    if (image.isNull() || image.bytesPerLine() <= 0) return {};
    const int fd = pagemap();
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (fd < 0 || pageSize <= 0) return {};
    // constBits, since bits() would detach a shared picture and copy it, touching every page.
    const auto start = reinterpret_cast<std::uintptr_t>(image.constBits());
    const auto end = start + std::uintptr_t(image.sizeInBytes());
    const std::uintptr_t firstPage = start / std::uintptr_t(pageSize);
    // With 4096-byte pages, start 4000 and end 9000 give pages 0 to 2, so 3 entries.
    const std::uintptr_t pages = (end - 1) / std::uintptr_t(pageSize) - firstPage + 1;
    std::vector<std::uint64_t> entries(pages);
    const auto bytes = ssize_t(pages * sizeof(std::uint64_t));
    if (::pread(fd, entries.data(), size_t(bytes), off_t(firstPage * sizeof(std::uint64_t))) != bytes)
        return {};

    QRegion rows;
    const qsizetype rowBytes = image.bytesPerLine();
    int runStart = -1;
    // The extra pass at y == height closes a run that reaches the last row.
    for (int y = 0; y <= image.height(); ++y) {
        bool untouched = false;
        if (y < image.height()) {
            const std::uintptr_t from =
                (start + std::uintptr_t(rowBytes) * std::uintptr_t(y)) / std::uintptr_t(pageSize);
            // The row's last byte, inclusive: a row straddling two pages needs both untouched.
            const std::uintptr_t to =
                (start + std::uintptr_t(rowBytes) * std::uintptr_t(y + 1) - 1) / std::uintptr_t(pageSize);
            untouched = true;
            for (std::uintptr_t page = from; page <= to && untouched; ++page)
                untouched = (entries[page - firstPage] & (inMemory | inSwap)) == 0;
        }
        if (untouched && runStart < 0) runStart = y;
        if (!untouched && runStart >= 0) {
            rows |= QRect(0, runStart, image.width(), y - runStart);
            runStart = -1;
        }
    }
    return rows;
}

}  // namespace island::ui
