/*
 * Runs HandOffFolder against real files in a temporary folder and checks what it hands over, what
 * it deletes and what it leaves alone. SetUp() prepares the folder as process 4242; a test then
 * plants files with write() and note(), makes its call, and looks at both the returned sessions
 * and what left() still lists. Reading consumes: a session comes back from takeFinished() once, so
 * a test keeps the returned vector, and loops can use the same names again in their next round.
 */
#include "island/shell/hand_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace island {
namespace {

class HandOffTest : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body. The waiting folder is made by hand, because
    // prepare() promises only `done/` and the marker.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder.prepare(4242);
        QDir().mkpath(folder.waitingDir());
    }

    // Backdating through `secondsAgo` sets the order of notes without sleeping between writes. The
    // ASSERT ends only this helper, not the test that called it.
    void write(const QString& path, const QByteArray& bytes, qint64 secondsAgo = 0) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.flush();  // a later flush would stamp the file anew
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                         QFileDevice::FileModificationTime);
    }
    void note(const QString& name, const QByteArray& text, qint64 secondsAgo = 0) {
        write(folder.doneDir() + "/" + name, text, secondsAgo);
    }
    // Hidden names are listed too, so a leftover such as ".hidden" is not missed; sorting by name
    // keeps comparisons with a fixed list stable.
    QStringList left(const QString& dir) const {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Declared before `folder`, whose initializer uses its path. Its destructor deletes the whole
    // tree.
    QTemporaryDir root;
    // This subfolder does not exist at first, so prepare() has to create the path down to `done/`
    // as well.
    HandOffFolder folder{root.path() + "/com.tessik.vorn.island"};
};

// A record that reads in full. The bad records further down each lack or change something it has,
// and the line break between its fields is plain JSON white space.
constexpr auto oneTask =
    R"([{"id":"t1","title":"Fix it","projectPath":"/src/a","modified":"2026-01-01","ready":true,
         "pr":{"number":7,"headRefName":"fix","isDraft":false,"state":"OPEN","checksState":"PASSING"}}])";

TEST_F(HandOffTest, PrepareMakesTheDoneFolderAndWritesThePid) {
    EXPECT_TRUE(QDir(folder.doneDir()).exists());
    QFile marker(folder.eventsMarker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), "4242");
    folder.prepare(7);  // rewritten at every start
    marker.seek(0);
    // The file is replaced, not rewritten, so `marker` still has the earlier one open and the path
    // must be opened anew. Going from "4242" to "7" also shows that no old digits stay behind:
    // writing over the start would give "7242".
    QFile again(folder.eventsMarker());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "7");
}

TEST_F(HandOffTest, TheMarkerReplacesALinkInItsPlaceWithoutWritingThroughIt) {
    QTemporaryDir outside;
    write(outside.path() + "/precious", "keep me");
    // SetUp() already wrote a marker, and QFile::link() does not overwrite an existing file.
    QFile::remove(folder.eventsMarker());
    ASSERT_TRUE(QFile::link(outside.path() + "/precious", folder.eventsMarker()));
    folder.prepare(77);
    QFile precious(outside.path() + "/precious");
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    // Both ends are checked: the target keeps its bytes, and the marker is now a file of its own
    // that holds the new id.
    EXPECT_EQ(precious.readAll(), "keep me");
    EXPECT_FALSE(QFileInfo(folder.eventsMarker()).isSymLink());
    QFile marker(folder.eventsMarker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), "77");
}

TEST_F(HandOffTest, ReleasingRemovesTheMarkerOnlyWhileItNamesThisProcess) {
    // SetUp() wrote 4242, so this id is a stranger's and the marker has to survive the call.
    folder.release(4241);
    EXPECT_TRUE(QFile::exists(folder.eventsMarker())) << "another island's marker stays";
    folder.release(4242);
    EXPECT_FALSE(QFile::exists(folder.eventsMarker()));
    folder.release(4242);  // already gone: nothing to do
}

TEST_F(HandOffTest, OnlyTheStartOfAHugeNoteIsReadAndAHugeRecordGivesNoRows) {
    // The cut falls inside a two-byte character, which goes whole.
    QByteArray huge = QByteArray(HandOffFolder::noteLimit - 1, 'a') + "\xc3\xa9" + QByteArray(1 << 20, 'b');
    note("S1", huge);
    // A waiting record that would read, were it read whole.
    write(folder.waitingDir() + "/S1.json",
          QByteArray(oneTask) + QByteArray(HandOffFolder::recordLimit, ' '));
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_TRUE(finished[0].note);
    // The limit is 65536 bytes. The 65535 letters and the first byte of the two-byte character fit
    // in it; dropping that half character leaves the 65535 letters.
    EXPECT_EQ(*finished[0].note, QString(HandOffFolder::noteLimit - 1, 'a'));
    // Trailing spaces are valid JSON, so only the size can be the reason for the missing rows:
    // 1048576 spaces plus the record is over the limit.
    EXPECT_FALSE(finished[0].rows);
    EXPECT_TRUE(left(folder.waitingDir()).isEmpty());
}

TEST_F(HandOffTest, AFifoInDoneIsRemovedUnread) {
    // Opening a fifo for reading normally blocks until a writer comes, and none does here, so a
    // reader that did not check the file type would hang this test.
    ASSERT_EQ(::mkfifo((folder.doneDir() + "/S1").toUtf8().constData(), 0600), 0);
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    // The session is still reported, by its name alone.
    EXPECT_EQ(finished[0].note, std::nullopt);
    EXPECT_TRUE(left(folder.doneDir()).isEmpty());
}

TEST_F(HandOffTest, NotesArriveOldestFirstWhateverTheirNames) {
    // Age, name and creation order all differ: by name the result would be third, second, first,
    // and by creation third, first, second.
    note("a-session", "third", 10);
    note("c-session", "first", 300);
    note("b-session", "second", 100);
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].note, "first");
    EXPECT_EQ(finished[1].note, "second");
    EXPECT_EQ(finished[2].note, "third");
    EXPECT_TRUE(left(folder.doneDir()).isEmpty());
    EXPECT_TRUE(folder.takeFinished().empty()) << "a second pass finds nothing left";
}

TEST_F(HandOffTest, TheKeyIsTheNameUpToItsFirstDot) {
    const std::pair<QString, QString> cases[] = {
        {"S1", "S1"}, {"S2.a.b", "S2"}, {".hidden", ""}, {"S3.", "S3"}};
    // Each round needs `done/` empty again, which the previous takeFinished() saw to; a leftover
    // would break the size check. ".hidden" gives an empty key because its first dot is its first
    // character.
    for (const auto& [name, key] : cases) {
        note(name, "n");
        auto finished = folder.takeFinished();
        ASSERT_EQ(finished.size(), 1u) << name.toStdString();
        EXPECT_EQ(finished[0].key, key) << name.toStdString();
    }
}

TEST_F(HandOffTest, ANoteTakesItsWaitingFileAlong) {
    // The note is "S1.x" but the record is "S1.json": they meet through the key, not through the
    // full file name.
    note("S1.x", "done and dusted");
    write(folder.waitingDir() + "/S1.json", oneTask);
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    ASSERT_TRUE(finished[0].rows);
    ASSERT_EQ(finished[0].rows->size(), 1u);
    const auto& task = finished[0].rows->front();
    EXPECT_EQ(task.id, "t1");
    EXPECT_EQ(task.projectPath, "/src/a");
    EXPECT_TRUE(task.ready);
    ASSERT_TRUE(task.pr);
    EXPECT_EQ(task.pr->number, 7);
    EXPECT_TRUE(left(folder.waitingDir()).isEmpty());
}

TEST_F(HandOffTest, BadWaitingFilesGiveNoRowsButTheNoteStillArrives) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty list", "[]"},
        {"not json", "{{{"},
        {"not a list", R"({"id":"t1"})"},
        {"a task without its title", R"([{"id":"t1","projectPath":"/a","modified":"m","ready":true}])"},
        {"a wrong type", R"([{"id":"t1","title":"x","projectPath":"/a","modified":"m","ready":"yes"}])"},
        {"a pull request without its number",
         R"([{"id":"t1","title":"x","projectPath":"/a","modified":"m","ready":true,
              "pr":{"headRefName":"fix","isDraft":false,"state":"OPEN","checksState":"PASSING"}}])"},
    };
    // Both file names are reused in each round, so a waiting file that was not consumed would show
    // up at the end of its own round.
    for (const auto& [name, bytes] : cases) {
        note("S1", "note");
        write(folder.waitingDir() + "/S1.json", bytes);
        auto finished = folder.takeFinished();
        ASSERT_EQ(finished.size(), 1u) << name;
        EXPECT_EQ(finished[0].note, "note") << name;
        // An empty list counts as no rows too: `rows` is unset, not an empty vector.
        EXPECT_FALSE(finished[0].rows) << name;
        EXPECT_TRUE(left(folder.waitingDir()).isEmpty()) << name << ": the waiting file is consumed";
    }
}

TEST_F(HandOffTest, ANoteWithoutWaitingFileHasNoRows) {
    note("S1", "note");
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].rows);
}

// An empty note still reports its session, but as unset rather than as an empty string. The
// waiting file stays, so a later note with text can still take it.
TEST_F(HandOffTest, AnEmptyNoteLeavesTheWaitingFileAlone) {
    note("S1", "");
    write(folder.waitingDir() + "/S1.json", oneTask);
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].note, std::nullopt);
    EXPECT_FALSE(finished[0].rows);
    EXPECT_EQ(left(folder.waitingDir()), QStringList{"S1.json"});
}

TEST_F(HandOffTest, LinksAreRemovedUnreadAndNeverFollowed) {
    QTemporaryDir outside;
    write(outside.path() + "/secret", "private");
    write(outside.path() + "/S2.json", oneTask);
    // S1 tests a link in place of the note; S2 has a real note and a link in place of its waiting
    // file.
    ASSERT_TRUE(QFile::link(outside.path() + "/secret", folder.doneDir() + "/S1"));
    note("S2", "note");
    ASSERT_TRUE(QFile::link(outside.path() + "/S2.json", folder.waitingDir() + "/S2.json"));
    auto finished = folder.takeFinished();
    ASSERT_EQ(finished.size(), 2u);
    // Nothing here fixes which of the two is older, so the sessions are told apart by key and not
    // by position.
    for (const auto& session : finished) {
        if (session.key == "S1") {
            EXPECT_EQ(session.note, std::nullopt) << "a linked note reads as empty";
        } else {
            EXPECT_FALSE(session.rows) << "a linked waiting file gives no rows";
        }
    }
    EXPECT_TRUE(left(folder.doneDir()).isEmpty());
    // Removing a link must take the link alone and leave its target.
    EXPECT_TRUE(QFile::exists(outside.path() + "/secret"));
    EXPECT_TRUE(QFile::exists(outside.path() + "/S2.json"));
}

TEST_F(HandOffTest, FoldersInsideDoneAreLeftAlone) {
    // The folder bears a valid session name, so its type is the only reason it yields no session.
    QDir().mkpath(folder.doneDir() + "/S1");
    EXPECT_TRUE(folder.takeFinished().empty());
}

TEST_F(HandOffTest, AMissingFolderGivesNothing) {
    // prepare() is not called for this one, so there is no `done/` to list.
    HandOffFolder nowhere(root.path() + "/missing");
    EXPECT_TRUE(nowhere.takeFinished().empty());
}

}  // namespace
}  // namespace island
