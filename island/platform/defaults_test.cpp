/*
 * Checks typed reads and writes on settings in memory, then how FileDefaults loads, saves, repairs
 * and re-reads its JSON file. The tests on disk share a fixture with a temporary folder and a
 * helper that can play another program by writing the file directly. A usual test writes the file,
 * makes a FileDefaults on it, changes a setting, then calls flush() and often drainEvents() before
 * looking at the result. What reached the disk is checked through a second FileDefaults or by
 * reading the raw bytes.
 */
#include "island/platform/defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include "island/platform/file_defaults.h"
#include "island/support/clock.h"

namespace island {
namespace {

// The getters check the stored type and convert nothing: an array is not read as text, nor text as
// a boolean. After removal a key reads the same as one that was not set.
TEST(Defaults, TypedReadsAnswerNothingForMissingKeysAndOtherTypes) {
    MemoryDefaults defaults;
    defaults.setString(keys::placement, "bottom");
    defaults.setBoolean(keys::drawHints, true);
    defaults.setNumber(keys::pinches, 3);
    defaults.setValue(keys::mode, QJsonArray{1, 2});

    EXPECT_EQ(defaults.string(keys::placement), "bottom");
    EXPECT_EQ(defaults.boolean(keys::drawHints), true);
    EXPECT_EQ(defaults.number(keys::pinches), 3.0);
    EXPECT_EQ(defaults.string(keys::mode), std::nullopt);  // an array is not text
    EXPECT_EQ(defaults.boolean(keys::placement), std::nullopt);
    EXPECT_EQ(defaults.number("island.nothing"), std::nullopt);

    defaults.remove(keys::placement);
    EXPECT_EQ(defaults.string(keys::placement), std::nullopt);
}

TEST(Defaults, DataAndStringMapsRoundTrip) {
    MemoryDefaults defaults;
    const QByteArray bytes("[{\"parent\":\"A\"},\"id\"]\0\xff", 22);
    defaults.setData(keys::sharedIdentities, bytes);
    EXPECT_EQ(defaults.data(keys::sharedIdentities), bytes);

    defaults.setStringMap(keys::newModels, {{"codex", "gpt-5"}, {"claude_code", "opus"}});
    auto models = defaults.stringMap(keys::newModels);
    // The size is checked before the lookup because operator[] on a std::map adds a missing key.
    EXPECT_EQ(models.size(), 2u);
    EXPECT_EQ(models["codex"], "gpt-5");

    // A value that is not base64, and a dictionary entry that is not text, read as missing.
    defaults.setString(keys::sharedIdentities, "not base64!");
    EXPECT_EQ(defaults.data(keys::sharedIdentities), std::nullopt);
    // The number under "gpt-5" is left out while its neighbour is kept, so one wrong entry does
    // not empty the whole dictionary.
    defaults.setValue(keys::newEfforts, QJsonObject{{"opus", "high"}, {"gpt-5", 3}});
    EXPECT_EQ(defaults.stringMap(keys::newEfforts), (std::map<QString, QString>{{"opus", "high"}}));
    EXPECT_TRUE(defaults.stringMap("new.nothing").empty());
}

// googletest makes a new fixture for each test, so a test starts with an empty folder of its own,
// deleted with the fixture. The vorn-island folder inside it exists only once writeFile or the
// test makes it.
class FileDefaultsTest : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    QString path() const { return folder.path() + "/vorn-island/defaults.json"; }

    // Overwrites the file in place. The QFile closes as the function returns, so the text is
    // complete for whatever opens it next. A failed ASSERT_TRUE leaves only this helper; the
    // calling test goes on.
    void writeFile(const QByteArray& text) {
        QDir().mkpath(folder.path() + "/vorn-island");
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

// The inner block destroys the first object before the second is made, so the last checks can only
// be answered from the file: one value kept, one added and one removed.
TEST_F(FileDefaultsTest, ReadsTheFileWhenMadeAndSavesWrites) {
    writeFile(R"({"island.placement": "bottom", "island.pinches": 2})");
    {
        FileDefaults defaults(path());
        EXPECT_EQ(defaults.string(keys::placement), "bottom");
        defaults.setBoolean(keys::drawHints, false);
        defaults.remove(keys::pinches);
        defaults.flush();
    }
    FileDefaults again(path());
    EXPECT_EQ(again.string(keys::placement), "bottom");
    EXPECT_EQ(again.boolean(keys::drawHints), false);
    EXPECT_EQ(again.number(keys::pinches), std::nullopt);
}

// Neither the file nor its folder exists here. That counts as a first start and not as damage, so
// no .bad copy may appear.
TEST_F(FileDefaultsTest, MissingFileReadsAsNoSettings) {
    FileDefaults missing(path());
    EXPECT_TRUE(missing.all().isEmpty());
    EXPECT_FALSE(QFile::exists(path() + ".bad"));
}

// The first text breaks off after a complete entry, which is kept; the second is valid JSON but an
// array, so it holds no settings to keep. In both cases the .bad file must hold the original bytes
// even though a save has since rewritten the file itself.
TEST_F(FileDefaultsTest, DamagedFileIsKeptAsideBeforeTheFirstSave) {
    struct Case {
        QByteArray damaged;
        QJsonObject kept;
    };
    const Case cases[] = {
        {R"({"island.placement": "bottom", )", {{"island.placement", "bottom"}}},
        {"[1, 2]", {}},
    };
    for (const auto& c : cases) {
        // The copy from the previous case would otherwise still hold the .bad name, and the bytes
        // compared below would be that case's.
        QFile::remove(path() + ".bad");
        writeFile(c.damaged);
        {
            FileDefaults defaults(path());
            EXPECT_EQ(defaults.all(), c.kept) << c.damaged.constData();
            defaults.setString(keys::mode, "compact");
            defaults.flush();
            drainEvents();
            EXPECT_TRUE(defaults.saveError().isEmpty());
        }
        QFile aside(path() + ".bad");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.damaged.constData();
        EXPECT_EQ(aside.readAll(), c.damaged);
        EXPECT_EQ(FileDefaults(path()).string(keys::mode), "compact");
    }
}

TEST_F(FileDefaultsTest, OneBadEntryCostsOnlyThatEntry) {
    // A byte that is no UTF-8 inside one value; braces and commas inside strings and nested values.
    writeFile(
        "{\n  \"island.placement\": \"bottom\",\n  \"island.mode\": \"\xff\xfe\",\n"
        "  \"island.worktreeByProject\": {\"/a,b}\": \"x]\", \"/c\": \"y\"},\n"
        "  \"island.tap\": \"double\"\n}\n");
    {
        FileDefaults defaults(path());
        EXPECT_EQ(defaults.string(keys::placement), "bottom");
        EXPECT_EQ(defaults.string(keys::tap), "double");
        EXPECT_EQ(defaults.stringMap(keys::worktreeByProject),
                  (std::map<QString, QString>{{"/a,b}", "x]"}, {"/c", "y"}}));
        // The entry with the broken bytes is dropped whole; it must not come back as text with
        // replacement characters.
        EXPECT_EQ(defaults.value(keys::mode), std::nullopt);
    }
    // What read is in the file again, so the desktop app and the next start see it too.
    EXPECT_EQ(FileDefaults(path()).string(keys::tap), "double");
}

// Neither start writes a setting, so the copies must come from loading alone. The second damage
// goes to .bad-2 and leaves the first one readable.
TEST_F(FileDefaultsTest, ASecondDamagedStartKeepsTheFirstCopy) {
    writeFile("first damage {");
    { FileDefaults defaults(path()); }
    writeFile("second damage {");
    { FileDefaults defaults(path()); }
    auto read = [](const QString& name) {
        QFile file(name);
        // The marker text tells an absent file apart from an empty one when the comparison fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    EXPECT_EQ(read(path() + ".bad"), "first damage {");
    EXPECT_EQ(read(path() + ".bad-2"), "second damage {");
}

TEST_F(FileDefaultsTest, WritingAnUnchangedValueSavesNothing) {
    writeFile(R"({"island.captureTaken": false})");
    FileDefaults defaults(path());
    // Another program writes the file in its own layout; an unchanged write must leave it as it is.
    const QByteArray theirs = R"({"island.captureTaken":false,"island.key":"option"})";
    // The spacing differs from the text that was loaded and a key has been added, so a save that
    // laid the file out anew or lost that key would show in the byte comparison at the end.
    writeFile(theirs);
    for (int i = 0; i < 100; ++i) defaults.setBoolean(keys::captureTaken, false);
    defaults.flush();
    drainEvents();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), theirs);
}

TEST_F(FileDefaultsTest, ASaveWritesItsKeyIntoTheFileAsItIsNow) {
    writeFile(R"({"island.placement": "notch"})");
    FileDefaults defaults(path());
    // Another program changes one setting and adds another; the island, not having read that yet, saves
    // a setting of its own.
    writeFile(R"({"island.placement": "bottom", "island.key": "option"})");
    // Saving the whole copy in memory would put the placement back to "notch" and lose the other
    // program's new key. Only the key written here may change in the file.
    defaults.setBoolean(keys::captureTaken, true);
    defaults.remove(keys::tap);  // not there: nothing to save
    defaults.flush();
    drainEvents();
    FileDefaults again(path());
    EXPECT_EQ(again.string(keys::placement), "bottom");
    EXPECT_EQ(again.string(keys::key), "option");
    EXPECT_EQ(again.boolean(keys::captureTaken), true);
    // The island's own copy has caught up with the file.
    EXPECT_EQ(defaults.string(keys::placement), "bottom");
    EXPECT_EQ(defaults.string(keys::key), "option");
}

TEST_F(FileDefaultsTest, FailedSaveIsReportedForTheCallerToShow) {
    QDir().mkpath(path());  // a folder where the file should be
    FileDefaults defaults(path());
    QStringList reasons;
    QObject::connect(&defaults, &Defaults::saveFailed, [&](const QString& reason) { reasons << reason; });
    defaults.setString(keys::mode, "compact");
    defaults.flush();
    drainEvents();
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons[0].contains(path())) << reasons[0].toStdString();
    EXPECT_EQ(defaults.saveError(), reasons[0]);

    QDir(path()).removeRecursively();
    // The value has to be a new one: setValue returns early for a value already in memory, so
    // writing "compact" again could start no save and leave the old error standing.
    defaults.setString(keys::mode, "full");
    defaults.flush();
    drainEvents();
    EXPECT_TRUE(defaults.saveError().isEmpty());
    // Still one, because a success clears saveError() without emitting saveFailed.
    EXPECT_EQ(reasons.size(), 1);
}

TEST_F(FileDefaultsTest, TemporariesOfSavesCutShortAreRemovedAtStart) {
    writeFile(R"({"island.mode": "full"})");
    const QString folderPath = QFileInfo(path()).absolutePath();
    // Only the first name is the settings file's own name plus a temporary's ending. The .bad copy
    // shares that prefix and must survive, and so must the temporary that belongs to another file.
    for (const char* name : {"defaults.json.aB3xY9", "defaults.json.bad", "other.json.aB3xY9"}) {
        QFile file(folderPath + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FileDefaults defaults(path());
    EXPECT_EQ(defaults.string(keys::mode), "full");
    EXPECT_FALSE(QFile::exists(folderPath + "/defaults.json.aB3xY9"));
    EXPECT_TRUE(QFile::exists(folderPath + "/defaults.json.bad"));
    EXPECT_TRUE(QFile::exists(folderPath + "/other.json.aB3xY9"));
}

TEST_F(FileDefaultsTest, RereadsWhenAnotherProgramChangesTheFile) {
    writeFile(R"({"island.placement": "notch"})");
    FileDefaults defaults(path());
    int changes = 0;
    QStringList changedKeys;
    QEventLoop loop;
    // The loop is the context of this connection. It is declared last and so destroyed first,
    // which disconnects the lambda before the variables it refers to are gone.
    QObject::connect(&defaults, &Defaults::changed, &loop, [&](const QStringList& keys) {
        ++changes;
        changedKeys = keys;
        loop.quit();
    });

    writeFile(R"({"island.placement": "bottom"})");
    // The report comes from the file system (inotify), not from a timer of ours; the guard only ends a
    // broken test.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // Zero here means that the guard ended the loop and no change was reported.
    ASSERT_EQ(changes, 1);
    EXPECT_EQ(defaults.string(keys::placement), "bottom");
    EXPECT_EQ(changedKeys, QStringList{keys::placement});
}

}  // namespace
}  // namespace island
