/*
 * Takes locks in temporary folders and checks who gets one, what the loser learns, and which
 * display names share a file. Both "islands" live in this one process, which works because flock
 * belongs to each opening of the file and not to the process.
 */
#include "island/shell/instance_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>

namespace island {
namespace {

TEST(InstanceLockTest, ASecondIslandOnTheSameDisplayFindsTheFirstAndNamesIt) {
    QTemporaryDir folder;
    auto first = InstanceLock::take(folder.path(), ":0");
    ASSERT_TRUE(std::holds_alternative<InstanceLock>(first));
    auto second = InstanceLock::take(folder.path(), ":0.0");
    ASSERT_TRUE(std::holds_alternative<InstanceLock::Taken>(second)) << "the same display, another screen";
    // The holder is this very process, since it made the first take() too.
    EXPECT_EQ(std::get<InstanceLock::Taken>(second).holder, qint64(::getpid()));
    auto message = InstanceLock::message(":0", std::get<InstanceLock::Taken>(second));
    EXPECT_TRUE(message.startsWith("vorn-island: ")) << message.constData();
    EXPECT_TRUE(message.contains(QByteArray::number(qint64(::getpid())))) << message.constData();
    EXPECT_FALSE(message.contains('\n'));

    EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::take(folder.path(), ":1")))
        << "another display has an island of its own";
    // Assigning an empty lock closes the old descriptor, which frees the display for the next
    // take().
    first = InstanceLock();  // the first island ends
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::take(folder.path(), ":0")));
}

TEST(InstanceLockTest, NamesOfOneDisplayShareALockFile) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {":0", ":0.0", true}, {":0", "unix:0", true},  {":0", "localhost:0", true},      {":0", ":1", false},
        {":1", ":10", false}, {"host:0", ":0", false}, {"/tmp/x/../y", "/tmp/z", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lockFileName(c.a) == lockFileName(c.b), c.same) << c.a << " " << c.b;
        // The name must stay a single path component, even for a display value such as
        // "/tmp/x/../y".
        EXPECT_FALSE(lockFileName(c.a).contains('/')) << c.a;
    }
}

TEST(InstanceLockTest, AFolderThatCannotBeWrittenLetsTheIslandRun) {
    // Folders cannot be created under /proc, so opening the file fails and take() answers an empty
    // lock instead of Taken.
    EXPECT_TRUE(std::holds_alternative<InstanceLock>(InstanceLock::take("/proc/no-such-folder", ":0")));
}

}  // namespace
}  // namespace island
