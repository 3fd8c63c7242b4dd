/*
 * Tests how a screenshot is encoded and then stored, using real files in temporary folders. The
 * encoding test compares the result with bytes made directly through Qt, while the folder tests
 * share a fixture with a fixed time, so that the ages they give to files are exact. Where a test
 * prepares the folder itself, its mode decides the outcome: 0700 lets the write go on, anything
 * wider must be refused. The last test goes the whole way, from an image through the worker thread
 * to a file read back.
 */
#include "island/capture/screenshot_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "island/testing/pump.h"

namespace island::capture {
namespace {

using std::chrono::seconds;
using Time = std::chrono::system_clock::time_point;

// Random pixels hardly compress, which keeps the PNG larger than the JPEGs and each lower quality
// smaller than the one before. The limits in the encoding test depend on that order.
QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // The mask keeps 24 random bits of colour, and the top byte stays 0xff as Format_RGB32
        // expects.
        for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (random->generate() & 0xffffffu);
    }
    return image;
}

QByteArray bytesOf(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Reads the mode of the entry itself, not of a link's target. The zeroed struct makes a failed
// lstat yield 0, which matches none of the expected modes.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

// Creates or empties the file, then sets its time. The ASSERT macros return only from this helper,
// so a failure is recorded but the calling test runs on.
void touch(const QString& path, Time modified) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("old");
    // Closed before the time is set, since a later flush of "old" would move the modification time
    // again.
    file.close();
    const auto since = modified.time_since_epoch();
    timeval times[2];
    // The first entry is the access time and the second the modification time. Both get whole
    // seconds, which loses nothing here because the fixture's time has no fraction.
    for (auto& t : times) {
        t.tv_sec = std::chrono::duration_cast<seconds>(since).count();
        t.tv_usec = 0;
    }
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0);
}

TEST(ShotEncoding, PngUpToTheLimitThenJpegAtTheFirstQualityThatFits) {
    const QImage image = noise(120, 80);
    const QByteArray png = bytesOf(image, "PNG", -1);
    struct Case {
        const char* name;
        qint64 limit;
        QString extension;
        QByteArray data;
    };
    // Each limit is taken from a measured size, so the cases sit right on the edges: a PNG of
    // exactly `limit` bytes still fits, and one byte less moves on to JPEG. A limit of 1 fits
    // nothing and shows that the last quality is returned regardless.
    const Case cases[] = {
        {"a PNG exactly at the limit stays PNG", png.size(), "png", png},
        {"one byte more is JPEG at 85", png.size() - 1, "jpg", bytesOf(image, "JPEG", 85)},
        {"JPEG at 85 too large: 70", bytesOf(image, "JPEG", 85).size() - 1, "jpg",
         bytesOf(image, "JPEG", 70)},
        {"nothing fits: JPEG at 30 all the same", 1, "jpg", bytesOf(image, "JPEG", 30)},
    };
    for (const auto& c : cases) {
        auto shot = encodeShot(image, c.limit);
        ASSERT_TRUE(shot) << c.name;
        EXPECT_EQ(shot->extension, c.extension) << c.name;
        EXPECT_EQ(shot->data, c.data) << c.name;
    }
    EXPECT_FALSE(encodeShot(QImage()));
}

class ShotFolderTest : public ::testing::Test {
  protected:
    // Lies several levels below the root, so at first not even `cache` exists and a write has to
    // create the parents too.
    QString path() const { return root.path() + "/cache/vorn-island/screenshots"; }
    QTemporaryDir root;
    const Time now = Time(seconds(1'800'000'000));
    // The bytes need not be a real picture, because a write stores them as they are and uses the
    // extension only for the name.
    const Encoded shot{"picture", "png"};
};

TEST_F(ShotFolderTest, MakesAPrivateFolderAndEachFileOnlyForTheUser) {
    Written written = ShotFolder(path()).write(shot, now);
    ASSERT_TRUE(written.path) << written.failure.value_or("");
    const QString file = QString::fromStdString(*written.path);
    EXPECT_TRUE(QRegularExpression("/Screenshot [0-9A-F]{8}\\.png$").match(file).hasMatch())
        << file.toStdString();
    EXPECT_EQ(QFileInfo(file).path(), path());
    // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so none of
    // these may be set either.
    EXPECT_EQ(modeOf(path()) & 07777, 0700u);
    EXPECT_EQ(modeOf(file) & 07777, 0600u);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "picture");
}

TEST_F(ShotFolderTest, ATakenNameIsNeverWrittenThroughAndTheNextNameIsTried) {
    // The file that takes the first name is dated `now`, because the sweep before the write would
    // delete an old one and free its name.
    ASSERT_TRUE(QDir().mkpath(path()));
    ::chmod(QFile::encodeName(path()).constData(), 0700);
    // A file and a link already hold the first two names.
    touch(path() + "/Screenshot 00000001.png", now);
    QTemporaryDir elsewhere;
    touch(elsewhere.path() + "/target", now);
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/target", path() + "/Screenshot 00000002.png"));
    int next = 0;
    // Counts up in eight padded digits: 00000001 meets the file, 00000002 meets the link, and
    // 00000003 is free.
    ShotFolder folder(path(), [&] { return QString("Screenshot %1").arg(++next, 8, 10, QChar('0')); });
    Written written = folder.write(shot, now);
    ASSERT_TRUE(written.path);
    EXPECT_EQ(QString::fromStdString(*written.path), path() + "/Screenshot 00000003.png");
    QFile target(elsewhere.path() + "/target");
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "old");
}

TEST_F(ShotFolderTest, AFolderThatIsNotPrivateAndTheUsersOwnIsRefused) {
    QTemporaryDir elsewhere;
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"open to the group",
         [&] {
             // mkpath leaves the mode to the umask, so it is set explicitly afterwards.
             QDir().mkpath(path());
             ::chmod(QFile::encodeName(path()).constData(), 0750);
         }},
        {"open to all",
         [&] {
             QDir().mkpath(path());
             ::chmod(QFile::encodeName(path()).constData(), 0777);
         }},
        {"a link to a private folder",
         [&] {
             // Only the parent is made, since the last part of the path must stay free for the
             // link. The target gets mode 0700, which leaves being a link as the only ground for
             // refusal.
             QDir().mkpath(QFileInfo(path()).path());
             ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700);
             QFile::link(elsewhere.path(), path());
         }},
        {"a file",
         [&] {
             QDir().mkpath(QFileInfo(path()).path());
             touch(path(), now);
         }},
    };
    for (const auto& c : cases) {
        // Clears what the previous case planted. A link is removed as a link, so the folder it
        // points to survives for the check below.
        QDir(root.path() + "/cache").removeRecursively();
        c.plant();
        Written written = ShotFolder(path()).write(shot, now);
        EXPECT_FALSE(written.path) << c.name;
        ASSERT_TRUE(written.failure) << c.name;
        EXPECT_NE(written.failure->find(path().toStdString()), std::string::npos) << c.name;
        // A file here would mean that the shot was written through the link.
        EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty()) << c.name;
    }
}

TEST_F(ShotFolderTest, TheSweepRemovesOnlyTheUsersOwnScreenshotFilesOlderThanAWeek) {
    ASSERT_TRUE(QDir().mkpath(path()));
    ::chmod(QFile::encodeName(path()).constData(), 0700);
    QTemporaryDir elsewhere;
    const Time weekAgo = now - ShotFolder::keep;
    touch(elsewhere.path() + "/kept.png", weekAgo - seconds(60));
    // One second past the limit is enough to be removed, while the file aged exactly a week must
    // stay.
    touch(path() + "/Screenshot OLDOLD01.png", weekAgo - seconds(1));
    touch(path() + "/Screenshot OLDOLD02.jpg", weekAgo - seconds(1));
    touch(path() + "/Screenshot EXACTLY.png", weekAgo);
    touch(path() + "/Screenshot NEWNEW01.png", now - seconds(60));
    touch(path() + "/notes.txt", weekAgo - seconds(60));
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/kept.png", path() + "/Screenshot LINKLINK.png"));
    ASSERT_TRUE(QDir().mkpath(path() + "/Screenshot FOLDER00.png"));
    // Dates the link itself, not its target, so that its age alone would qualify it for removal.
    timeval times[2] = {
        {std::chrono::duration_cast<seconds>((weekAgo - seconds(60)).time_since_epoch()).count(), 0},
        {std::chrono::duration_cast<seconds>((weekAgo - seconds(60)).time_since_epoch()).count(), 0}};
    ::lutimes(QFile::encodeName(path() + "/Screenshot LINKLINK.png").constData(), times);

    Written written = ShotFolder(path()).write(shot, now);
    ASSERT_TRUE(written.path);
    QStringList left =
        QDir(path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // The new file has a random name, so it is taken off before the exact comparison.
    left.removeAll(QFileInfo(QString::fromStdString(*written.path)).fileName());
    EXPECT_EQ(left, (QStringList{"Screenshot EXACTLY.png", "Screenshot FOLDER00.png",
                                 "Screenshot LINKLINK.png", "Screenshot NEWNEW01.png", "notes.txt"}));
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/kept.png"));
}

TEST_F(ShotFolderTest, AWriteCutShortLeavesNoHalfFile) {
    // The file size limit makes the write fail after its first bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit is lowered, so it can be raised again. Of the 64 bytes at most 4 get
    // written, and with SIGXFSZ ignored the next write returns an error instead of ending the
    // process. The limit holds for the whole process, so it is restored before anything is
    // checked.
    small.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    Written written = ShotFolder(path()).write(Encoded{QByteArray(64, 'x'), "png"}, now);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(written.path);
    ASSERT_TRUE(written.failure);
    EXPECT_NE(written.failure->find("Could not save the screenshot"), std::string::npos);
    EXPECT_TRUE(QDir(path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ShotFolderTest, TheOldSharedTemporaryFolderIsLeftAlone) {
    // Another user may have planted a link there, to a folder of ours holding an old screenshot.
    QTemporaryDir temporary, victim;
    // Thirty days is well past the week, so a sweep that followed the planted link would delete
    // this file.
    touch(victim.path() + "/Screenshot VICTIM01.png", now - seconds(30 * 86400));
    ASSERT_TRUE(QFile::link(victim.path(), temporary.path() + "/vorn-island"));
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // QDir::tempPath reads TMPDIR, so the planted folder now counts as the temporary one.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    EXPECT_FALSE(ShotFolder::defaultPath().startsWith(QDir::tempPath()));
    Written written = ShotFolder(path()).write(shot, now);
    qputenv("TMPDIR", oldTemporary);
    ASSERT_TRUE(written.path);
    EXPECT_TRUE(QFile::exists(victim.path() + "/Screenshot VICTIM01.png"));
    EXPECT_TRUE(QFileInfo(temporary.path() + "/vorn-island").isSymLink());
}

TEST_F(ShotFolderTest, SavingEncodesAndWritesOffTheMainThread) {
    std::optional<Written> written;
    bool started = false;
    // The closure holds the captured references and must outlive the coroutine, hence a named
    // variable instead of a lambda called on the spot.
    auto task = [&]() -> QCoro::Task<> {
        started = true;
        written = co_await saveShot(noise(64, 48), ShotFolder(path()), now);
    };
    auto running = task();
    EXPECT_TRUE(started);
    // The task runs eagerly up to its first real suspension, so `started` is set while the result
    // must still be empty.
    EXPECT_FALSE(written) << "the encode does not finish inside the caller";
    // The outcome is delivered on the main thread, which this test occupies, so it has to let that
    // thread process events while it waits.
    ASSERT_TRUE(pumpUntil([&] { return written.has_value(); }));
    ASSERT_TRUE(written->path);
    QImage back(QString::fromStdString(*written->path));
    EXPECT_EQ(back.size(), QSize(64, 48));
}

}  // namespace
}  // namespace island::capture
