#include "island/platform/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace island {
namespace {

class SmallFileTest : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    QString path(const char* name) const { return folder.path() + "/" + name; }
    void write(const char* name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(SmallFileTest, ReadsAtMostTheLimitAndSaysWhenItCut) {
    struct Case {
        QByteArray bytes;
        qint64 limit;
        QByteArray read;
        bool cut;
    };
    const Case cases[] = {
        {"", 4, "", false},
        {"abc", 4, "abc", false},
        {"abcd", 4, "abcd", false},
        {"abcde", 4, "abcd", true},
        {QByteArray(100000, 'x'), 10, QByteArray(10, 'x'), true},
    };
    for (const auto& c : cases) {
        write("file", c.bytes);
        auto file = readSmallFile(path("file"), c.limit);
        ASSERT_TRUE(file) << c.bytes.size();
        EXPECT_EQ(file->bytes, c.read) << c.bytes.size();
        EXPECT_EQ(file->cut, c.cut) << c.bytes.size();
    }
}

TEST_F(SmallFileTest, OnlyRegularFilesAreRead) {
    ASSERT_EQ(::mkfifo(path("fifo").toUtf8().constData(), 0600), 0);
    // Opening a FIFO for reading would wait for a writer for ever.
    EXPECT_EQ(readSmallFile(path("fifo"), 64), std::nullopt);
    EXPECT_EQ(readSmallFile("/dev/zero", 64), std::nullopt);
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero")));
    EXPECT_EQ(readSmallFile(path("zero"), 64), std::nullopt);
    QDir().mkpath(path("folder"));
    EXPECT_EQ(readSmallFile(path("folder"), 64), std::nullopt);
    EXPECT_EQ(readSmallFile(path("missing"), 64), std::nullopt);
}

TEST_F(SmallFileTest, LinksAreFollowedOnlyWhenAllowed) {
    write("target", "text");
    ASSERT_TRUE(QFile::link(path("target"), path("link")));
    ASSERT_TRUE(readSmallFile(path("link"), 64, Links::follow));
    EXPECT_EQ(readSmallFile(path("link"), 64, Links::follow)->bytes, "text");
    EXPECT_EQ(readSmallFile(path("link"), 64, Links::refuse), std::nullopt);
}

TEST_F(SmallFileTest, ReplacingAFileReplacesALinkInItsPlaceAndNotItsTarget) {
    write("target", "precious");
    ASSERT_TRUE(QFile::link(path("target"), path("marker")));
    ASSERT_TRUE(replaceFile(path("marker"), "42"));
    EXPECT_FALSE(QFileInfo(path("marker")).isSymLink());
    EXPECT_EQ(readSmallFile(path("marker"), 64)->bytes, "42");
    EXPECT_EQ(readSmallFile(path("target"), 64)->bytes, "precious");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
    EXPECT_FALSE(replaceFile(path("no-folder/marker"), "1"));
}

}  // namespace
}  // namespace island
