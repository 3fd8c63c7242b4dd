// The rows of a picture in memory nobody touched, read from the kernel's page map, which alone says whether
// a page was ever written.
#include "island/ui/untouched_rows.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QPainter>
#include <cstdint>
#include <cstring>

namespace island::ui {
namespace {

// A picture over memory just mapped, in small pages whatever the system's huge-page setting, so which pages
// a drawing reaches is known here.
class MappedImage {
  public:
    MappedImage(int width, int height) : bytes_(size_t(width) * 4 * size_t(height)) {
        memory_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(memory_, MAP_FAILED);
        ::madvise(memory_, bytes_, MADV_NOHUGEPAGE);
        image_ = QImage(static_cast<uchar*>(memory_), width, height, width * 4,
                        QImage::Format_ARGB32_Premultiplied);
    }
    ~MappedImage() { ::munmap(memory_, bytes_); }
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;
    QImage& image() { return image_; }
    // The page of memory holding byte `offset` of the picture.
    std::uintptr_t pageOf(qsizetype offset) const {
        return (reinterpret_cast<std::uintptr_t>(memory_) + std::uintptr_t(offset)) /
               std::uintptr_t(::sysconf(_SC_PAGESIZE));
    }

  private:
    size_t bytes_;
    void* memory_;
    QImage image_;
};

bool rowIsClear(const QImage& image, int y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
        if (row[x] != 0) return false;
    return true;
}

TEST(UntouchedRows, AreTheRowsWhosePagesNothingWroteOrRead) {
    if (::access("/proc/self/pagemap", R_OK) != 0) GTEST_SKIP() << "no page map to read";
    struct Case {
        const char* name;
        int width, height;
        int drawnTop, drawnRows;  // whole rows filled opaque; none when drawnRows is 0
        int readRow;              // a row only read, or -1
    };
    const Case cases[] = {
        {"rows of several pages, drawn in the middle", 1500, 120, 50, 10, -1},
        {"several rows a page, drawn in the middle", 300, 200, 90, 3, -1},
        {"drawn on the first row", 300, 100, 0, 1, -1},
        {"drawn on the last row", 300, 100, 99, 1, -1},
        {"nothing drawn", 500, 80, 0, 0, -1},
        {"one row read, none drawn", 500, 80, 0, 0, 40},
        {"a page of rows exactly", 256, 64, 16, 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MappedImage mapped(c.width, c.height);
        QImage& image = mapped.image();
        if (c.drawnRows > 0) {
            QPainter painter(&image);
            painter.fillRect(QRect(0, c.drawnTop, c.width, c.drawnRows), Qt::red);
        }
        if (c.readRow >= 0) EXPECT_TRUE(rowIsClear(image, c.readRow));

        const QRegion untouched = untouchedRows(image);
        const qsizetype rowBytes = image.bytesPerLine();
        // The pages the drawing or the read reached, from the rows' byte spans alone.
        auto reached = [&](int top, int rows, std::uintptr_t page) {
            return rows > 0 && page >= mapped.pageOf(rowBytes * top) &&
                   page <= mapped.pageOf(rowBytes * (top + rows) - 1);
        };
        int reported = 0;
        for (int y = 0; y < c.height; ++y) {
            bool touched = false;
            for (std::uintptr_t page = mapped.pageOf(rowBytes * y);
                 page <= mapped.pageOf(rowBytes * (y + 1) - 1); ++page) {
                touched = touched || reached(c.drawnTop, c.drawnRows, page) || reached(c.readRow, 1, page);
            }
            const bool inRegion =
                untouched.contains(QPoint(0, y)) && untouched.contains(QPoint(c.width - 1, y));
            EXPECT_EQ(inRegion, !touched) << "row " << y;
            if (inRegion) {
                ++reported;
                EXPECT_TRUE(rowIsClear(image, y)) << "row " << y;
            }
        }
        if (c.drawnRows == 0 && c.readRow < 0) EXPECT_EQ(reported, c.height);
    }
}

TEST(UntouchedRows, RowsWrittenClearAreNotUntouched) {
    // Written with zeros, the pages are in memory: only pages never touched count.
    MappedImage mapped(400, 60);
    mapped.image().fill(Qt::transparent);
    EXPECT_TRUE(untouchedRows(mapped.image()).isEmpty());
}

TEST(UntouchedRows, ATransparentImageIsClear) {
    const QImage image = transparentImage(QSize(640, 480));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.size(), QSize(640, 480));
    for (int y = 0; y < image.height(); ++y) ASSERT_TRUE(rowIsClear(image, y)) << "row " << y;
}

}  // namespace
}  // namespace island::ui
