/*
 * Checks how thumbnails are decoded, cached and joined, using real files in temporary directories,
 * then checks the file row and tile that draw them. Pictures are written to disk and read through
 * decodeThumbnail or through a Thumbnails of the test's own, and the outcome is judged by image
 * sizes, the decode count and the bytes held. Loads finish on the event loop, so a test has to
 * pump it before looking at a result. The view tests put their own store in the environment, which
 * keeps the shared one out of the counts.
 */
#include "island/views/draft/thumbnails.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "island/support/spawn.h"
#include "island/testing/pump.h"
#include "island/ui/inspect.h"
#include "island/ui/tree.h"
#include "island/views/draft/row_views.h"

namespace island::views {
namespace {

// Writes a picture of one colour and answers its path. A failed save marks the test failed but
// lets it run on.
QString writeImage(const QTemporaryDir& dir, const QString& name, QSize size, const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
}

// Runs a load to its end on the event loop.
std::optional<QImage> loadNow(Thumbnails& thumbnails, const QString& path, QSize pixels, bool fill) {
    // The outer optional says that the load has ended, the inner one whether it gave a picture, so
    // a load answering none still ends the pumping.
    std::optional<std::optional<QImage>> result;
    spawn([&]() -> QCoro::Task<> { result = co_await thumbnails.load(path, pixels, fill); });
    EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
}

TEST(Thumbnails, DecodesAtTheDrawnSizeKeepingTheAspect) {
    QTemporaryDir dir;
    const QString png = writeImage(dir, "big.png", {4000, 3000});
    const QString jpeg = writeImage(dir, "big.jpg", {4000, 3000}, "JPEG");
    for (const QString& path : {png, jpeg}) {
        SCOPED_TRACE(path.toStdString());
        const DecodedThumbnail fitted = decodeThumbnail(path, {992, 144}, false);
        ASSERT_TRUE(fitted.image);
        // The height limits the fit: 4000 x 144 / 3000 is 192 wide, well inside 992.
        EXPECT_EQ(fitted.image->size(), QSize(192, 144));
        const DecodedThumbnail covering = decodeThumbnail(path, {192, 128}, true);
        ASSERT_TRUE(covering.image);
        // At 128 high the picture would be only 170 wide, short of 192, so the width decides and
        // the height grows to 144.
        EXPECT_EQ(covering.image->size(), QSize(192, 144));
        ASSERT_TRUE(fitted.stamp);
        EXPECT_EQ(fitted.stamp->bytes, QFile(path).size());
    }
    // A small picture is never enlarged.
    const QString small = writeImage(dir, "small.png", {40, 30});
    EXPECT_EQ(decodeThumbnail(small, {992, 144}, false).image->size(), QSize(40, 30));
}

TEST(Thumbnails, OpensOnlyRegularFilesAndRefusesHugePictures) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    // The first three exist but are not regular files; the last fails at stat and at open.
    // O_NONBLOCK lets the FIFO open at once without a writer, and the check after opening turns it
    // away.
    for (const QString& path : {fifo, QString("/dev/zero"), dir.path(), dir.filePath("missing.png")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(regularFileStamp(path));
        EXPECT_FALSE(decodeThumbnail(path, {192, 128}, true).image);
    }
    // Nothing waited for a writer on the FIFO (a hang would never get here; this bounds a slow one).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    const QString text = dir.filePath("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // A regular file has a stamp whatever it contains; only the decoding finds that there is no
    // picture in it.
    EXPECT_TRUE(regularFileStamp(text));
    EXPECT_FALSE(decodeThumbnail(text, {192, 128}, true).image);

    // 4000 x 3000 in 32 bits is 46 MiB: over a 16 MiB limit it is refused instead of allocated.
    const QString big = writeImage(dir, "big.png", {4000, 3000});
    EXPECT_FALSE(decodeThumbnail(big, {192, 128}, true, 16).image);
}

TEST(Thumbnails, DecodesOncePerFileSizeAndModification) {
    QTemporaryDir dir;
    const QString path = writeImage(dir, "shot.png", {800, 600});
    Thumbnails thumbnails;
    EXPECT_FALSE(thumbnails.cached(path, {192, 128}, true));

    const auto first = loadNow(thumbnails, path, {192, 128}, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(thumbnails.decodes(), 1);
    EXPECT_TRUE(thumbnails.cached(path, {192, 128}, true));
    // The worker compares the file's stamp with the held one and answers without an image, so
    // nothing is decoded or stored.
    loadNow(thumbnails, path, {192, 128}, true);
    EXPECT_EQ(thumbnails.decodes(), 1) << "unchanged file, same size: kept";

    loadNow(thumbnails, path, {992, 144}, false);
    EXPECT_EQ(thumbnails.decodes(), 2) << "another drawn size is another thumbnail";

    // The file is replaced: a new modification time is read again.
    QImage other(400, 400, QImage::Format_RGB32);
    other.fill(Qt::blue);
    ASSERT_TRUE(other.save(path, "PNG"));
    // The access time is left alone and the modification time is set to 12345 seconds after the
    // epoch, so the stamp differs even if both saves fall within one tick of the file system's
    // clock.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const auto changed = loadNow(thumbnails, path, {192, 128}, true);
    EXPECT_EQ(thumbnails.decodes(), 3);
    ASSERT_TRUE(changed);
    // 400 x 400 covering 192 x 128 becomes 192 x 192, which also shows that the new picture
    // replaced the 192 x 144 one.
    EXPECT_EQ(changed->size(), QSize(192, 192));

    // Gone: nothing is shown and nothing is kept.
    QFile::remove(path);
    // An unreadable file drops the entry of the key being loaded; the 992 x 144 entry has a key of
    // its own and is not touched by this load.
    EXPECT_FALSE(loadNow(thumbnails, path, {192, 128}, true));
    EXPECT_FALSE(thumbnails.cached(path, {192, 128}, true));
}

TEST(Thumbnails, JoinsALoadInFlightAndKeepsToItsBudget) {
    QTemporaryDir dir;
    const QString a = writeImage(dir, "a.png", {1000, 1000});
    const QString b = writeImage(dir, "b.png", {1000, 1000});
    // One 192 x 192 thumbnail is 144 KiB: a budget of 200 KiB holds one.
    Thumbnails thumbnails(200 << 10);
    int done = 0;
    for (int i = 0; i < 3; ++i) {
        spawn([&]() -> QCoro::Task<> {
            co_await thumbnails.load(a, {192, 128}, true);
            ++done;
        });
    }
    // While the first load is in flight there is no held entry to compare stamps with, so it is
    // the joining that keeps three requests to one decode.
    ASSERT_TRUE(pumpUntil([&] { return done == 3; }));
    EXPECT_EQ(thumbnails.decodes(), 1);
    const auto kept = thumbnails.cached(a, {192, 128}, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), QSize(192, 192)) << "handing the image out leaves the cache's own";

    // Storing b brings the total to 288 KiB, over the 200 KiB budget, so a, at the back of the
    // list, is dropped and 144 KiB remain.
    loadNow(thumbnails, b, {192, 128}, true);
    EXPECT_FALSE(thumbnails.cached(a, {192, 128}, true)) << "the least recently used left";
    EXPECT_TRUE(thumbnails.cached(b, {192, 128}, true));
    EXPECT_LE(thumbnails.heldBytes(), 200 << 10);
}

// A file row shows the document symbol until its picture is ready, then the picture; building the row
// again (every keystroke rebuilds the card) reads nothing more.
TEST(FileRow, ShowsTheDocumentUntilTheThumbnailIsReadyAndDecodesOnce) {
    QTemporaryDir dir;
    const QString path = writeImage(dir, "shot.png", {4000, 3000});
    Thumbnails thumbnails;
    ui::Environment environment;
    environment.set<ThumbnailStore>(&thumbnails);
    ui::Tree tree;
    bool dirty = false;
    tree.setOnStateChange([&] { dirty = true; });
    // The number changes with each build while the row keeps its path, which is the identity its
    // loading task is tied to.
    auto build = [&](int keystroke) {
        return ui::VStack({FileRow(path, "Image 1", [] {}), ui::Text(QString::number(keystroke))});
    };
    tree.update(build(0), {496, 200}, environment);
    EXPECT_TRUE(ui::Inspection(tree).findSymbol("doc"));
    // The state changes when the load delivers its picture; until then the row keeps the
    // placeholder it got from the empty cache.
    ASSERT_TRUE(pumpUntil([&] { return dirty; }));
    for (int keystroke = 1; keystroke < 20; ++keystroke)
        tree.update(build(keystroke), {496, 200}, environment);
    ui::Inspection shown(tree);
    EXPECT_FALSE(shown.findSymbol("doc"));
    const auto images = shown.findAll(ui::NodeKind::image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].frame().height(), fileRowImageHeight);
    // 4000 x 3000 at 72 high is 96 wide.
    EXPECT_EQ(images[0].frame().width(), 96) << "fitted, keeping the aspect";
    EXPECT_EQ(thumbnails.decodes(), 1);
}

TEST(FileTile, FillsItsTileOrShowsTheDocumentAndLabel) {
    QTemporaryDir dir;
    const QString path = writeImage(dir, "wide.png", {1000, 300});
    Thumbnails thumbnails;
    // The cache matches size and fill exactly, so this preload uses what the tile asks for: 192 x
    // 128, twice the tile's 96 x 64, covering.
    loadNow(thumbnails, path, {192, 128}, true);
    ui::Environment environment;
    environment.set<ThumbnailStore>(&thumbnails);
    {
        ui::Inspection tile(FileTile(path, "Image 1", [] {}), {200, 100}, environment);
        const auto images = tile.findAll(ui::NodeKind::image);
        ASSERT_EQ(images.size(), 1u) << "already in memory: no placeholder first";
        EXPECT_GE(images[0].frame().width(), fileTileWidth);
        EXPECT_EQ(images[0].frame().height(), fileTileHeight);
    }
    // No such file was written, so the cache has nothing for it and the first build shows the
    // placeholder.
    ui::Inspection doc(FileTile(dir.filePath("notes.txt"), "notes.txt", [] {}), {200, 100}, environment);
    EXPECT_TRUE(doc.findSymbol("doc"));
    EXPECT_TRUE(doc.findText("notes.txt"));
}

}  // namespace
}  // namespace island::views
