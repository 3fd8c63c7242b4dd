/*
 * Exercises the file helpers on real files, links, FIFOs, sockets and devices, since what matters
 * is how the system answers for each kind. The tests work in a temporary folder of their own and
 * pin down three things: where a read is cut, which kinds of file are refused and with which
 * error, and what a replacement leaves behind in the folder.
 */
#include "island/platform/small_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace island {
namespace {

class SmallFileTest : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    QString path(const char* name) const { return folder.path() + "/" + name; }
    // A failed assertion here returns from this helper only, and the test calling it goes on. The
    // file is closed, and so flushed, when the helper returns.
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
    // The rows sit below, at and just past the limit, where an error of one byte would show, and
    // then far past it.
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
    // This device opens and would deliver all the bytes asked for, so only the check of the file's
    // kind turns it away.
    EXPECT_EQ(readSmallFile("/dev/zero", 64), std::nullopt);
    // Links are followed by default, so it is the device behind the link that is judged.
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
    // The same link was read just above, so the refusal comes from the link and not from its
    // target.
    EXPECT_EQ(readSmallFile(path("link"), 64, Links::refuse), std::nullopt);
}

// Dropped or attached files are taken only when they are regular files that can be read: a FIFO would
// hold the reader up for ever, a device such as /dev/zero never ends, a socket cannot be opened.
TEST_F(SmallFileTest, OnlyReadableRegularFilesOpen) {
    write("file.png", "png");
    ASSERT_TRUE(QFile::link(path("file.png"), path("link.png")));
    ASSERT_EQ(::mkfifo(path("fifo.png").toUtf8().constData(), 0600), 0);
    // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = path("socket.png").toUtf8();
    // The path must be strictly shorter than the array: the zeroed byte left after it ends the
    // string.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    QDir().mkpath(path("folder.png"));
    struct Case {
        QString path;
        bool opens;
    };
    const Case cases[] = {
        {path("file.png"), true},     {path("link.png"), true}, {path("fifo.png"), false},
        {path("socket.png"), false},  {"/dev/zero", false},     {path("folder.png"), false},
        {path("missing.png"), false},
    };
    for (const auto& c : cases) {
        const int fd = openRegularFile(c.path);
        // Kept at once, because the next check opens the path again and may change errno.
        const int error = errno;
        EXPECT_EQ(isReadableRegularFile(c.path), c.opens) << c.path.toStdString();
        EXPECT_EQ(fd >= 0, c.opens) << c.path.toStdString();
        if (fd >= 0) {
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "reads of the opened file wait as usual";
            ::close(fd);
        } else if (c.path != path("missing.png")) {
            // A socket already fails in open() with ENXIO. The FIFO, the device and the folder do
            // open, and are then refused by kind with EINVAL.
            EXPECT_EQ(error, c.path == path("socket.png") ? ENXIO : EINVAL) << c.path.toStdString();
        }
    }
    ::close(listener);
}

TEST_F(SmallFileTest, ReplacingAFileReplacesALinkInItsPlaceAndNotItsTarget) {
    write("target", "precious");
    ASSERT_TRUE(QFile::link(path("target"), path("marker")));
    ASSERT_TRUE(replaceFile(path("marker"), "42"));
    EXPECT_FALSE(QFileInfo(path("marker")).isSymLink());
    EXPECT_EQ(readSmallFile(path("marker"), 64)->bytes, "42");
    EXPECT_EQ(readSmallFile(path("target"), 64)->bytes, "precious");
    // The two entries are the target and the marker; a leftover temporary would be a third.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary left";
    // The temporary goes beside the target, so a missing folder fails at its creation.
    EXPECT_FALSE(replaceFile(path("no-folder/marker"), "1"));
}

}  // namespace
}  // namespace island
