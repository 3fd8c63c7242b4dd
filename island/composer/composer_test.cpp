// The Composer's state, settings and small rules, and the target list with its keys.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "island/composer/composer_fixture.h"
#include "island/protocol/dates.h"

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace island {
namespace {

using ComposerState = ComposerTest;
using ComposerTargets = ComposerTest;

// Fixes what a first start looks like. There is no target yet: one comes from opened() or pick(),
// not from making the Composer.
TEST_F(ComposerState, NothingStoredGivesTheDefaults) {
    start();
    EXPECT_EQ(composer->islandPart().mode(), InputMode::expanded);
    EXPECT_TRUE(composer->islandPart().transcript());
    EXPECT_TRUE(composer->islandPart().pinchHint());
    EXPECT_EQ(composer->islandPart().placement(), Placement::notch);
    EXPECT_EQ(composer->picksPart().harness(), "claude_code");
    EXPECT_EQ(composer->picksPart().stance(), "auto");
    EXPECT_TRUE(composer->picksPart().modelPicks().empty());
    EXPECT_FALSE(composer->targetsPart().lastUsed());
    EXPECT_TRUE(composer->islandPart().onScreen());
    EXPECT_EQ(composer->draftPart().sentLabel(), "Sent");
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::idle);
    EXPECT_FALSE(composer->targetsPart().target());
}

// Stored texts are matched with their case, so "Compact" is not "compact" and falls back to the
// default just as a missing value does.
TEST_F(ComposerState, SettingsAreReadExactly) {
    struct Case {
        const char* key;
        QJsonValue stored;
        std::function<bool(const Composer&)> holds;
    };
    // Most settings come in pairs, one value that is taken and one that must not be. One wrong
    // entry in the model picks drops the whole map: the number for claude_code takes the valid
    // codex text with it. Pinches stored as text count as none, so the hint still shows.
    const std::vector<Case> cases{
        {keys::mode, "compact",
         [](const Composer& c) { return c.islandPart().mode() == InputMode::compact; }},
        {keys::mode, "Compact",
         [](const Composer& c) { return c.islandPart().mode() == InputMode::expanded; }},
        {keys::transcript, "hidden", [](const Composer& c) { return !c.islandPart().transcript(); }},
        {keys::transcript, "Hidden", [](const Composer& c) { return c.islandPart().transcript(); }},
        {keys::placement, "bottom",
         [](const Composer& c) { return c.islandPart().placement() == Placement::bottom; }},
        {keys::placement, "Bottom",
         [](const Composer& c) { return c.islandPart().placement() == Placement::notch; }},
        {keys::pinches, 2, [](const Composer& c) { return c.islandPart().pinchHint(); }},
        {keys::pinches, 3, [](const Composer& c) { return !c.islandPart().pinchHint(); }},
        {keys::pinches, "lots", [](const Composer& c) { return c.islandPart().pinchHint(); }},
        {keys::newModels, QJsonObject{{"codex", "gpt"}, {"claude_code", 4}},
         [](const Composer& c) { return c.picksPart().modelPicks().empty(); }},
        {keys::newModels, QJsonObject{{"codex", "gpt"}},
         [](const Composer& c) { return c.picksPart().modelPicks().at("codex") == "gpt"; }},
        {keys::lastSession, "s9", [](const Composer& c) { return c.targetsPart().lastUsed() == "s9"; }},
        {keys::harness, "codex", [](const Composer& c) { return c.picksPart().harness() == "codex"; }},
    };
    start();
    for (const auto& c : cases) {
        // New for each case, so a value stored by one case cannot decide the next.
        MemoryDefaults stored;
        stored.setValue(c.key, c.stored);
        // A Composer of its own, built after the value is stored, because this test is about what
        // is read at the start.
        Composer fresh({*store, stored, clock, sounds, {}}, homeId);
        EXPECT_TRUE(c.holds(fresh)) << c.key << " = " << c.stored.toVariant().toString().toStdString();
    }
}

// Setters store the value at once. Reloading differs from starting in one point: an unknown text
// keeps the value in use instead of going back to the default.
TEST_F(ComposerState, WritesGoBackAndReloadTakesOnlyKnownTexts) {
    start();
    composer->islandPart().setMode(InputMode::compact);
    composer->islandPart().setTranscript(false);
    composer->islandPart().setPlacement(Placement::bottom);
    EXPECT_EQ(defaults.string(keys::mode), "compact");
    EXPECT_EQ(defaults.string(keys::transcript), "hidden");
    EXPECT_EQ(defaults.string(keys::placement), "bottom");

    // Three kinds of change before one reload: a text that is not known, a known one, and a value
    // that is gone.
    defaults.setString(keys::mode, "huge");
    defaults.setString(keys::placement, "notch");
    defaults.remove(keys::transcript);
    composer->islandPart().reloadPrefs();
    // "huge" is ignored and the mode stays compact. At a start the same text would have given
    // expanded.
    EXPECT_EQ(composer->islandPart().mode(), InputMode::compact);
    EXPECT_EQ(composer->islandPart().placement(), Placement::notch);
    EXPECT_TRUE(composer->islandPart().transcript());
    // The missing value becomes the default and is stored again, so the setting has a text after
    // the reload.
    EXPECT_EQ(defaults.string(keys::transcript), "shown");
}

// The hint is still there after two pinches and gone after the third. The count is stored, so the
// hint stays away at the next start.
TEST_F(ComposerState, PinchHintGoesAfterTheThirdPinch) {
    start();
    composer->islandPart().pinched();
    composer->islandPart().pinched();
    EXPECT_TRUE(composer->islandPart().pinchHint());
    composer->islandPart().pinched();
    EXPECT_FALSE(composer->islandPart().pinchHint());
    EXPECT_EQ(defaults.number(keys::pinches), 3);
}

// The stored count is brought into range when read, and a pinch then adds one: 1e12 becomes
// 1,000,000 and then 1,000,001; -1e12 becomes 0 and then 1; 2.7 becomes 2 and then 3. The hint is
// checked before that pinch, which is why the last case still shows it.
TEST_F(ComposerState, StoredCountsOutOfRangeAreHeldToARange) {
    struct Case {
        double stored;
        bool hint;
        double after;
    };
    const std::vector<Case> cases{
        {1e12, false, 1'000'001},
        {-1e12, true, 1},
        {2.7, true, 3},
    };
    start();
    for (const auto& c : cases) {
        defaults.setNumber(keys::pinches, c.stored);
        // The count is read when a Composer is made, so the one from the previous case would not
        // see the new value.
        makeComposer();
        EXPECT_EQ(composer->islandPart().pinchHint(), c.hint) << c.stored;
        composer->islandPart().pinched();
        EXPECT_EQ(defaults.number(keys::pinches), c.after) << c.stored;
    }
}

TEST_F(ComposerState, ChangesNotifyOnlyWhenTheValueMovesButActionsAlwaysRun) {
    start();
    int changes = 0;
    QObject::connect(composer.get(), &Composer::changed, [&] { ++changes; });

    type("hello");
    // Set after the typing, since a change of text would clear the notice again.
    composer->setNotice("Careful");
    changes = 0;
    type("hello");  // the same text: nobody is told, the notice stays
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(composer->islandPart().notice(), "Careful");

    composer->setRows({});  // the same rows: nobody is told of rows, but the notice goes
    EXPECT_FALSE(composer->islandPart().notice());
    // The single change comes from the notice being cleared. The rows were empty before and after,
    // so they add none.
    EXPECT_EQ(changes, 1);
}

// A row is reserved before the screenshot exists so that it has its place in the draft. Filling it
// later by id ends the pending state, or removes the row when there is no picture.
TEST_F(ComposerState, ScreenshotRowsAreReservedThenFilledOrDropped) {
    start();
    composer->setNotice("Old");
    const auto id = composer->reserveShot();
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_TRUE(composer->draftPart().rows()[0].pending);
    EXPECT_FALSE(composer->islandPart().notice());

    composer->fillShot(id, "/tmp/shot.png");
    EXPECT_EQ(composer->draftPart().rows()[0].file, "/tmp/shot.png");
    EXPECT_FALSE(composer->draftPart().rows()[0].pending);

    const auto other = composer->reserveShot();
    // No path means the screenshot was not made. The reserved row goes, and the one filled before
    // stays.
    composer->fillShot(other, std::nullopt);
    EXPECT_EQ(composer->draftPart().rows().size(), 1u);
    composer->fillShot(QUuid::createUuid(), "/tmp/x.png");  // gone meanwhile: nothing changes
    EXPECT_EQ(composer->draftPart().rows().size(), 1u);
}

// The new index is taken round the number of images: with three, 1 - 7 = -6 lands on 0 and 0 - 1
// lands on 2. In C++ the remainder of a negative number is negative, so -1 % 3 alone would give
// -1, an index outside the list.
TEST_F(ComposerState, ViewerStepsWrapBothWays) {
    start();
    // Three empty references are enough, as stepping depends on the number of images and not on
    // what they are.
    const std::vector<ImageRef> three(3);
    struct Case {
        int from, step, to;
    };
    // Steps beyond a whole round backwards still land inside the list.
    for (const auto& c : std::vector<Case>{{2, 1, 0}, {0, -1, 2}, {1, -7, 0}, {0, -3, 0}, {1, 8, 0}}) {
        composer->islandPart().setViewing(Viewing{three, c.from});
        composer->islandPart().step(c.step);
        EXPECT_EQ(composer->islandPart().viewing()->index, c.to) << c.from << " by " << c.step;
    }
    // With one image a step leads back to the same one.
    composer->islandPart().setViewing(Viewing{std::vector<ImageRef>(1), 0});
    composer->islandPart().step(1);
    EXPECT_EQ(composer->islandPart().viewing()->index, 0);
}

// Opening holds the index to the ends where stepping wraps: 3 of three images gives 2, not 0. An
// empty list has no index to show, so the viewer is closed instead.
TEST_F(ComposerState, TheViewerOpensOnlyOnAnImageItHolds) {
    start();
    const std::vector<ImageRef> three(3);
    struct Case {
        int asked, shown;
    };
    // The lowest int is included because arithmetic on it before the range check could overflow.
    for (const auto& c : std::vector<Case>{{-1, 0}, {3, 2}, {99, 2}, {1, 1}, {INT32_MIN, 0}}) {
        composer->islandPart().setViewing(Viewing{three, c.asked});
        ASSERT_TRUE(composer->islandPart().viewing()) << c.asked;
        EXPECT_EQ(composer->islandPart().viewing()->index, c.shown) << c.asked;
    }
    composer->islandPart().setViewing(Viewing{{}, 0});
    EXPECT_FALSE(composer->islandPart().viewing()) << "an empty list is closed";
    composer->islandPart().setViewing(Viewing{three, 1});
    composer->islandPart().setViewing(Viewing{{}, 5});
    EXPECT_FALSE(composer->islandPart().viewing()) << "and closes an open viewer";
}

// Showing twice gives one entry in the log: the sounds are told when the state changes, not on
// each call.
TEST_F(ComposerState, ShowingAndHidingKeepsAudioAwakeOnlyWhileShown) {
    start();
    composer->setShown(true);
    composer->setShown(true);
    composer->setShown(false);
    EXPECT_THAT(sounds.awake, ElementsAre(true, false));
}

// An image is a regular file with a known ending, in any case of letters, and at most 5,242,880
// bytes long. A missing file is no image, however it is named.
TEST(ComposerRules, ImagesAreSmallFilesOfImageTypes) {
    QTemporaryDir dir;
    const auto file = [&](const QString& name, qint64 size) {
        const auto path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.resize(size);
        return path.toStdString();
    };
    struct Case {
        std::string path;
        bool image;
    };
    // a.PNG has exactly the largest size allowed and b.png one byte more, so the two fix the limit
    // from both sides.
    const std::vector<Case> cases{
        {file("a.PNG", 5'242'880), true}, {file("b.png", 5'242'881), false},
        {file("c.heic", 10), false},      {file("d.webp", 10), true},
        {file("noext", 10), false},       {dir.filePath("missing.png").toStdString(), false},
        {file("e.JpEg", 10), true},
    };
    // Named like pictures but no regular files: a FIFO, a socket and a device are never images.
    const std::string fifo = dir.filePath("pipe.png").toStdString();
    // Opening a FIFO to read waits until someone writes to it. The check must therefore settle on
    // the kind of file without opening it, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.filePath("zero.png").toStdString();
    // The link's own name ends like a picture's, so the answer has to come from the device it
    // leads to.
    ASSERT_TRUE(QFile::link("/dev/zero", QString::fromStdString(zero)));
    EXPECT_FALSE(Composer::isImage(fifo));
    EXPECT_FALSE(Composer::isImage(zero));
    for (const auto& c : cases) EXPECT_EQ(Composer::isImage(c.path), c.image) << c.path;
}

// After the last entry comes the first, so "c" gives "a". No current value, or one not in the list
// such as "z", also starts at the first, and an empty list has nothing to give.
TEST(ComposerRules, AfterCyclesAndStartsAtTheFirst) {
    const std::vector<std::string> abc{"a", "b", "c"};
    EXPECT_EQ(cycleAfter(abc, std::optional<std::string>("c")), "a");
    EXPECT_EQ(cycleAfter(abc, std::optional<std::string>("b")), "c");
    EXPECT_EQ(cycleAfter(abc, std::optional<std::string>()), "a");
    EXPECT_EQ(cycleAfter(abc, std::optional<std::string>("z")), "a");
    EXPECT_EQ(cycleAfter(std::vector<std::string>{}, std::optional<std::string>("a")), std::nullopt);
}

// A session that finishes while the island is hidden counts as seen once the island is shown, and
// leaves the list. One that finishes while it is shown stays until a later time.
TEST_F(ComposerState, CoveringKeepsOnlyUnseenFinishedSessions) {
    start(QJsonArray{session("k1", 1min), session("k2", 1min), session("k3", 1min)});
    composer->finished("k1", std::nullopt, std::nullopt);
    composer->finished("k3", std::nullopt, std::nullopt);
    composer->setShown(true);  // both were announced with the island hidden: seen now
    EXPECT_TRUE(composer->donePart().done().empty());
    composer->finished("k2", std::nullopt, std::nullopt);  // finished while shown: kept for later
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("k2")));

    // Counting starts only now, so the changes made by the sessions finishing are not in it.
    int changes = 0;
    QObject::connect(composer.get(), &Composer::changed, [&] { ++changes; });
    composer->coverDone();  // every one left is unseen: untouched
    EXPECT_EQ(changes, 0);

    // With the list empty there is nothing left to hover over, so the hover state must not outlast
    // it.
    composer->setDoneHovered(true);
    composer->setDone({});
    EXPECT_FALSE(composer->donePart().doneHovered());
}

// ---- Target list ----

TEST_F(ComposerTargets, ListsRecentVisibleSessionsNewestFirstByTheirInstant) {
    using testing_store::with;
    // Equal seconds written in two forms: as text "…:05Z" sorts after "…:05.500Z", as time it is earlier.
    const auto base = clock.now() - 1h;
    // Writes times relative to the test's clock, an hour back, which is well inside the range of
    // the list.
    const auto at = [&](Duration later) { return Composer::stamp(base + later); };
    auto whole = testing_store::item("whole", "completed", "");
    auto half = testing_store::item("half", "completed", "");
    // The first 19 characters are the date, the "T" and the time to the second. Cutting there lets
    // the two forms below share the same second.
    const auto seconds = QString::fromStdString(at(0ms)).left(19);
    whole.insert("modified", seconds + "Z");
    half.insert("modified", seconds + ".500Z");
    // 259,200 seconds are three days. A session exactly that old is left out and one a millisecond
    // younger is listed, so the limit itself lies outside. Hidden, archived and set-aside sessions
    // do not show, while "hidden" set to false is no different from not having it.
    start(QJsonArray{
        whole,
        half,
        session("older", 2h),
        with(session("hidden", 1min), "hidden", true),
        with(session("archived", 1min), "archived", true),
        with(session("aside", 1min), "aside", true),
        with(session("shown", 3min), "hidden", false),
        session("edge", std::chrono::seconds(259'200)),
        session("inside", std::chrono::seconds(259'200) - 1ms),
        testing_store::item("garbled", "completed", "yesterday"),
    });
    // A time that does not read is listed, as the oldest.
    EXPECT_THAT(listedIds(), ElementsAre("shown", "half", "whole", "older", "inside", "garbled"));
}

TEST_F(ComposerTargets, TimesInAnyIso8601FormKeepTheirSessionsListedInOrder) {
    // One instant a minute apart for each form; the text order would be a different one.
    const auto base = std::chrono::floor<std::chrono::seconds>(clock.now() - 10min);
    // Later minutes are newer, so the expected order is the reverse of the order in which the
    // items are made. The base is cut to whole seconds because most forms below leave out the
    // fraction.
    const auto utc = [&](int minutes) { return Composer::stamp(base + std::chrono::minutes(minutes)); };
    // Makes an item whose time is the given minute, rewritten by the form under test. The instant
    // stays the same while its text changes.
    const auto form = [&](const char* id, int minutes, const std::function<QString(QString)>& write) {
        auto item = testing_store::item(id, "completed", "");
        item.insert("modified", write(QString::fromStdString(utc(minutes))));
        return item;
    };
    // "2026-03-05T14:07:09.000Z": the date, the time and the zone apart.
    const auto date = [](const QString& t) { return t.left(10); };
    // Starts at 11 to pass over the "T" at position 10, and takes the eight characters of hours,
    // minutes and seconds.
    const auto time = [](const QString& t) { return t.mid(11, 8); };
    // A time without a zone has to be read as UTC. Taken as local time it would move by the
    // machine's offset, and its place between its neighbours, one minute away on each side, would
    // depend on where the test runs.
    start(QJsonArray{
        form("lower", 1, [&](const QString& t) { return date(t) + "t" + time(t) + "z"; }),
        form("space", 2, [&](const QString& t) { return date(t) + " " + time(t) + "Z"; }),
        form("basic-offset", 3,
             [&](const QString& t) {
                 // The same instant an hour ahead, written with "+0100".
                 const auto shifted = QString::fromStdString(
                     Composer::stamp(readDate(t.toStdString()).value() + std::chrono::hours(1)));
                 // The clock reading is an hour later and the offset takes that hour away again:
                 // 15:07 at +0100 is 14:07 UTC.
                 return date(shifted) + "T" + time(shifted) + "+0100";
             }),
        form("no-zone", 4, [&](const QString& t) { return date(t) + "T" + time(t); }),
        form("comma", 5, [&](const QString& t) { return date(t) + "T" + time(t) + ",5Z"; }),
        testing_store::item("unreadable", "completed", "soon"),
    });
    EXPECT_THAT(listedIds(), ElementsAre("comma", "no-zone", "basic-offset", "space", "lower", "unreadable"));
}

// The search looks at the title and the last folder of the path, not at the folders above it. That
// is why "work" finds nothing although both paths begin with it.
TEST_F(ComposerTargets, SearchMatchesTitleOrLastFolderTrimmedAndInAnyCase) {
    using testing_store::with;
    // The first path ends with a slash, so its last folder must still be read as "Island" and not
    // as an empty name.
    start(QJsonArray{
        with(session("a", 1min, "/work/Island/"), "title", "Fix the orb"),
        with(session("b", 2min, "/work/cli"), "title", "Polish help"),
    });
    struct Case {
        std::string search;
        std::vector<std::string> ids;
    };
    // A search of blanks is the same as none and lists both sessions. A no-break space is two
    // bytes in UTF-8, so trimming byte by byte with the ASCII rules would leave it and find
    // nothing.
    const std::vector<Case> cases{
        {"   ", {"a", "b"}}, {"  ORB ", {"a"}},          {"island", {"a"}}, {"work", {}},
        {"help", {"b"}},     {"\u00a0orb\u00a0", {"a"}},  // padded with no-break spaces, as a paste may be
    };
    for (const auto& c : cases) {
        composer->targetsPart().setSearch(c.search);
        EXPECT_EQ(listedIds(), c.ids) << "'" << c.search << "'";
    }
}

TEST_F(ComposerTargets, ArrowsWalkTheListWithoutWrapping) {
    start(QJsonArray{session("new1", 1min), session("mid", 2min), session("old", 3min)});
    composer->opened();
    // The arrows go to the list only while a field is in use, so one is set before asking.
    composer->islandPart().setField(Field::input);
    EXPECT_TRUE(composer->arrowsMoveList());
    // Puts the target on the last row, so that the first move shows it starts at the top instead
    // of going on from the target.
    composer->pick(Target::of(key("old")));

    composer->move(+1);  // the closed list opens on the newest, whatever the step
    EXPECT_TRUE(composer->targetsPart().listShown());
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("new1")));
    // Already at the top: a step up stays there and does not go round to the end.
    composer->move(-1);
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("new1")));
    composer->move(+1);
    composer->move(+1);
    // Three steps where two reach the end, so the last one has to stop at "old".
    composer->move(+1);
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("old")));
    // Each step is a pick, so walking the list also changes the last used session, both in memory
    // and in the stored settings.
    EXPECT_EQ(composer->targetsPart().lastUsed(), "old");
    EXPECT_EQ(defaults.string(keys::lastSession), "old");

    composer->choose();
    EXPECT_FALSE(composer->targetsPart().listShown());
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("old")));

    // With the list closed and text in the field the arrows belong to the text again.
    type("words");
    EXPECT_FALSE(composer->arrowsMoveList());
}

// With no sessions there is no row to go to. The first move still opens the list, the second finds
// it open and empty, and neither they nor choose() take the new session away as the target.
TEST_F(ComposerTargets, EmptyListAndTheNewSessionRow) {
    start();
    composer->opened();
    EXPECT_EQ(composer->targetsPart().target(), Target::newSession());
    composer->move(+1);
    EXPECT_TRUE(composer->targetsPart().listShown());
    EXPECT_EQ(composer->targetsPart().target(), Target::newSession());
    composer->move(+1);
    EXPECT_EQ(composer->targetsPart().target(), Target::newSession());
    composer->choose();
    EXPECT_FALSE(composer->targetsPart().listShown());
    EXPECT_EQ(composer->targetsPart().target(), Target::newSession());
}

// A new session is the target but no row of the list, so choose() does not find it there and takes
// the newest session.
TEST_F(ComposerTargets, ReturnOnTheNewRowTargetsTheNewest) {
    start(QJsonArray{session("a", 1min), session("b", 2min)});
    composer->pick(Target::newSession());
    // Opened by hand, because picking a new session has just closed it.
    composer->targetsPart().setListShown(true);
    // Read after the pick, which counted an opening of its own. The one added below is from
    // choose() alone.
    const int opens = composer->islandPart().opens();
    composer->choose();
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("a")));
    EXPECT_EQ(composer->islandPart().opens(), opens + 1);
}

// With nothing used before, the newest session is taken; a stored last session goes before a newer
// one.
TEST_F(ComposerTargets, OpeningSettlesOnTheLastUsedThenTheNewest) {
    start(QJsonArray{session("a", 1min), session("b", 2min)});
    composer->opened();
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("a")));

    defaults.setString(keys::lastSession, "b");
    // The last session is read when the Composer is made. The new one also has no target yet, so
    // opened() has to choose.
    makeComposer();
    composer->opened();
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("b")));
    EXPECT_EQ(server.calls("island_opened").size(), 0);  // told on a later turn
    // The call to the app is started for a later turn of the event loop, so it reaches the server
    // only once the loop runs.
    settle();
    EXPECT_GE(server.calls("island_opened").size(), 1);
}

// All three layers are open at once, and each escape closes one: the viewer, the menu, then the
// list. The island is hidden only by the fourth, when nothing is left to close.
TEST_F(ComposerTargets, EscapeStepsBackOneLayerAtATime) {
    start();
    composer->islandPart().setViewing(Viewing{std::vector<ImageRef>(2), 0});
    composer->picksPart().setOpenMenu(MenuID::model);
    composer->targetsPart().setListShown(true);
    composer->escape();
    EXPECT_FALSE(composer->islandPart().viewing());
    EXPECT_TRUE(composer->picksPart().openMenu());
    composer->escape();
    EXPECT_FALSE(composer->picksPart().openMenu());
    composer->escape();
    EXPECT_FALSE(composer->targetsPart().listShown());
    EXPECT_EQ(hides, 0);
    composer->escape();
    EXPECT_EQ(hides, 1);
}

// An id that belongs to a session in the Store moves the target. An answer of null, which means
// the app has nothing selected, leaves it where it was.
TEST_F(ComposerTargets, TheAppsSelectionIsAdoptedWhenItNamesAKnownSession) {
    start(QJsonArray{session("a", 1min), session("b", 2min)});
    composer->pick(Target::of(key("a")));
    server.on("selected_session", Answer::ok("b"));
    finish(composer->adoptAppSelection());
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("b")));

    server.on("selected_session", Answer::null());
    finish(composer->adoptAppSelection());
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("b")));

    // An app that does not answer within half a second leaves the target.
    server.on("selected_session", Answer::hold());
    composer->pick(Target::of(key("a")));
    // Started without waiting for its end, since the server holds the answer: the test has to move
    // the clock itself before the call can give up.
    begin(composer->adoptAppSelection());
    clock.advance(500ms);
    settle();
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("a")));
}

}  // namespace
}  // namespace island
