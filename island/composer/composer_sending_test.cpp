// Sending, queueing and saving drafts against scripted servers.
#include <QFile>
#include <QTemporaryDir>

#include "island/composer/composer_fixture.h"
#include "island/protocol/dates.h"

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace island {
namespace {

using ComposerSending = ComposerTest;
using ComposerDrafts = ComposerTest;

// The answer given here to a message for an existing session: a "queued" object, where a new
// session gets a "snapshot" instead. Its id and text are fixed and do not follow the message sent,
// so the tests look at the recorded call's arguments to learn what went out.
QJsonObject queuedReply() {
    return QJsonObject{
        {"queued", QJsonObject{{"id", "q"}, {"text", "hi"}, {"attachmentPaths", QJsonArray{}}}}};
}

// Gives the tests real files on disk, because the Composer looks at a file's size and presence as
// well as its name when it labels a row.
class WithFiles : public ComposerTest {
  protected:
    // Removed with its contents when the fixture is destroyed, so a path made by file() is good
    // only within its own test.
    QTemporaryDir dir;
    // Makes a file of an exact length by resizing it, without writing image data: name and size
    // are enough for the label rules tested here. The open is checked with EXPECT because ASSERT
    // needs a function that returns void, and this one returns the path.
    std::string file(const QString& name, qint64 size = 10) {
        const auto path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.resize(size);
        return path.toStdString();
    }
    // Makes a new id on each call, so two rows for the same path are different rows. Tests use
    // this to see that a check's answer belongs to the path and not to the row.
    Row fileRow(const std::string& path) { return Row{QUuid::createUuid(), {}, false, path, false}; }
};

using ComposerMessage = WithFiles;

// Pictures are numbered among themselves: report.pdf between them takes its file name and no
// number, so two.jpg is Image 2 although it is the third file. Typed text is trimmed and the
// pieces are joined by single spaces, with the typing after the rows.
TEST_F(ComposerMessage, TextPutsRowsInOrderLabelsFilesAndTypingLast) {
    start();
    const auto one = file("one.PNG");
    const auto report = file("report.pdf");
    const auto two = file("two.jpg");
    // One byte more than 5 * 1024 * 1024 = 5,242,880, the largest size still labelled as an image.
    const auto big = file("big.png", 5'242'881);
    composer->setRows({Row::typed("  fix this "), fileRow(one), fileRow(report), fileRow(two), fileRow(big)});
    type(" please\n");
    // Waits for the worker's checks. Without it big.png would still be labelled by its name alone,
    // as a third image.
    settle();
    EXPECT_EQ(composer->prompt(), "fix this [Image 1] [report.pdf] [Image 2] [big.png] please");
    // The oversized picture loses its image label but stays an attachment, so the count is four
    // and not three.
    EXPECT_EQ(composer->draftPart().attachments().size(), 4u);
    EXPECT_TRUE(composer->canSend());

    // Rows and typing are trimmed before they count, so spaces and a newline in both leave nothing
    // to send.
    composer->setRows({Row::typed("  ")});
    type(" \n ");
    EXPECT_FALSE(composer->canSend());
}

// The files are checked on a worker thread: until a check answers, a row is labelled by its file's name, and
// the answer changes the label and notifies the draft part (a view showing the rows runs again).
TEST_F(ComposerMessage, ARowsFileIsCheckedOffTheEventLoopAndItsLabelFollowsTheAnswer) {
    start();
    const auto big = file("big.png", 5'242'881);
    const auto small = file("small.png");
    int changes = 0;
    QObject::connect(&composer->draftPart(), &ComposerPart::changed, [&changes] { ++changes; });
    composer->setRows({fileRow(big), fileRow(small)});
    EXPECT_EQ(composer->prompt(), "[Image 1] [Image 2]") << "named like pictures, not checked yet";
    // Setting the rows has notified already. The count starts again here so that it holds only
    // what the checks' answers cause.
    changes = 0;
    settle();
    // Losing its image label also gives up its number: big.png was Image 1 by name, and once it is
    // known to be too big, small.png moves from Image 2 to Image 1.
    EXPECT_EQ(composer->prompt(), "[big.png] [Image 1]");
    EXPECT_EQ(changes, 1) << "one answer changed a label; the other confirmed the name";

    // A row set again with a file already checked keeps its answer, and nothing is checked again.
    changes = 0;
    // These are new rows with new ids in the reverse order. The right labels are there before
    // settle() because the earlier answers are found by path.
    composer->setRows({fileRow(small), fileRow(big)});
    EXPECT_EQ(composer->prompt(), "[Image 1] [big.png]");
    settle();
    EXPECT_EQ(changes, 1) << "only the rows' own change";
}

// A send labels the files as they are when it goes, not as an earlier check found them.
TEST_F(ComposerMessage, ASendLabelsTheFilesAsTheyAreWhenItGoes) {
    start(QJsonArray{session("s", 1min)});
    server.on("send_msg", Answer::ok(queuedReply()));
    composer->opened();
    const auto shot = file("shot.png");
    composer->setRows({fileRow(shot)});
    // Lets the check of the 10-byte file finish first, so that the send below has an outdated
    // answer it could wrongly use.
    settle();
    ASSERT_EQ(composer->prompt(), "[Image 1]");
    // The picture grew past the limit after its row was checked.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(shot), 5'242'881));
    type("look");
    EXPECT_EQ(finish(composer->send()), true);
    const auto calls = server.calls("send_msg");
    ASSERT_EQ(calls.size(), 1);
    // The file is now 5,242,881 bytes, so the send names it instead of numbering it, although the
    // row had been showing [Image 1].
    EXPECT_EQ(calls[0].args["prompt"], "[shot.png] look");
}

// The session is a valid target and the link is up, so the blank text alone is what makes send()
// give false, before a call reaches the server.
TEST_F(ComposerSending, WhiteSpaceAloneIsNotSent) {
    start(QJsonArray{session("s", 1min)});
    composer->opened();
    type("   ");
    EXPECT_EQ(finish(composer->send()), false);
    EXPECT_TRUE(server.calls("send_msg").isEmpty());
}

// Whether there is something to send: a file row counts even when its file is gone (it is sent as its
// name), blank text does not, and a row still being made holds the send back.
TEST_F(ComposerMessage, CanSendWhenATextOrAFileIsThereAndNothingIsPending) {
    start();
    const auto shot = file("shot.png");
    // Only the path is built and no file is made, so this row names something that does not exist.
    const std::string gone = dir.filePath("gone.png").toStdString();
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::string typing;
        bool canSend;
    };
    // The file is present and complete here, so the pending flag by itself must be what holds the
    // send back.
    Row pendingFile = fileRow(shot);
    pendingFile.pending = true;
    const std::vector<Case> cases{
        {"nothing", {}, "", false},
        {"blank typing", {}, " \n\t", false},
        {"typing", {}, "hi", true},
        {"a blank row", {Row::typed(" ")}, "", false},
        {"a typed row", {Row::typed("fix")}, " ", true},
        {"a picture", {fileRow(shot)}, "", true},
        {"a file that is gone", {fileRow(gone)}, "", true},
        {"a row being made", {Row::typed("fix"), pendingFile}, "hi", false},
    };
    for (const Case& c : cases) {
        composer->setRows(c.rows);
        composer->setTyping(c.typing);
        // Asked without settling first: canSend() does not wait for the file checks to answer.
        EXPECT_EQ(composer->canSend(), c.canSend) << c.what;
    }
}

// The session is on the home server, which can read the same disk, so the path goes into the call
// unchanged. The tests for other machines show the upload that is needed otherwise.
TEST_F(ComposerMessage, ALocalSessionGetsThePathsAsTheyAre) {
    start(QJsonArray{session("s", 1min)});
    server.on("send_msg", Answer::ok(queuedReply()));
    composer->opened();
    const auto shot = file("shot.png");
    composer->setRows({fileRow(shot)});
    type("look");
    EXPECT_EQ(finish(composer->send()), true);

    const auto calls = server.calls("send_msg");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].args["prompt"], "[Image 1] look");
    EXPECT_EQ(calls[0].args["attachmentPaths"], QJsonArray{QString::fromStdString(shot)});
    EXPECT_TRUE(composer->draftPart().rows().empty());
    // opened() chose this target without calling remember(), as pick() would. The successful send
    // is what records the session as last used.
    EXPECT_EQ(composer->targetsPart().lastUsed(), "s");
    EXPECT_THAT(sounds.played, ElementsAre(Cue::send));
    // The two flags tell different things: sending ends with the server's answer, while sent stays
    // set until opened() or the pick of a new session clears it.
    EXPECT_TRUE(composer->draftPart().sent());
    EXPECT_FALSE(composer->draftPart().sending());
}

// A path on this machine means nothing on another one. Each file is therefore uploaded first, and
// the path the other server returns takes its place in attachmentPaths. A failed upload ends the
// send before the message goes out.
TEST_F(ComposerMessage, AnotherMachineGetsUploadsFirstAndAFailedUploadKeepsTheDraft) {
    ScriptedServer other;
    other.on("list_session_index_items", Answer::ok(QJsonArray{session("far", 1min)}));
    for (const auto* cmd : {"list_projects", "list_bots", "pr_marks"})
        other.on(cmd, Answer::ok(QJsonArray{}));
    other.on("bot_previews", Answer::ok(QJsonObject{}));
    other.on("get_session_by_id", Answer::ok(session("far", 1min)));
    other.on("upload", Answer::ok("/srv/uploads/shot.png"));
    other.on("send_msg", Answer::ok(queuedReply()));
    start();
    const QUuid otherId = QUuid::createUuid();
    store->follow({{Server{otherId, "Studio", other.address(), true, std::nullopt}, other.address(), "t"}});
    // The link to the second server must be up before the send; without one a send is refused with
    // "Not connected".
    settle();

    const auto shot = file("shot.png");
    composer->pick(Target::of({otherId, "far"}));
    composer->setRows({fileRow(shot)});
    EXPECT_EQ(finish(composer->send()), true);
    ASSERT_EQ(other.calls("upload").size(), 1);
    EXPECT_EQ(other.calls("upload")[0].args["name"], "shot.png");
    EXPECT_EQ(other.calls("send_msg")[0].args["attachmentPaths"], QJsonArray{"/srv/uploads/shot.png"});

    // Replaces the earlier answer for this command. The second send uses the same file and still
    // uploads it again, otherwise this error would not be seen.
    other.on("upload", Answer::err("disk full"));
    composer->setRows({fileRow(shot)});
    type("again");
    EXPECT_EQ(finish(composer->send()), false);
    EXPECT_EQ(composer->islandPart().notice(), "disk full");
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_EQ(composer->typingPart().typing(), "again");
    // Still the one call from the first send: the failed upload kept the second message from
    // leaving.
    EXPECT_EQ(other.calls("send_msg").size(), 1);
    EXPECT_GE(presents, 1);
}

// A send takes the rows and the typing out of the draft at once, so the user can go on writing
// while it is under way. If it fails, the old draft must come back without losing what was written
// meanwhile.
TEST_F(ComposerSending, AFailedSendPutsTheDraftBackAheadOfNewTyping) {
    start(QJsonArray{session("s", 1min)});
    // The answer is held until the test replies by hand, which leaves time to change the draft
    // during the send.
    server.on("send_msg", Answer::hold());
    composer->opened();
    composer->setRows({Row::typed("first")});
    type("second");
    begin(composer->send());
    EXPECT_TRUE(composer->draftPart().sending());
    EXPECT_TRUE(composer->draftPart().rows().empty());
    composer->setRows({Row::typed("later row")});
    type("later typing");

    server.reply(server.calls("send_msg")[0], Answer::err("session is gone"));
    settle();
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "first");
    EXPECT_EQ(composer->draftPart().rows()[1].text, "later row");
    // Old rows go before new rows, and the old typing before the new, joined by a space: "second"
    // and "later typing" become one text.
    EXPECT_EQ(composer->typingPart().typing(), "second later typing");
    EXPECT_EQ(composer->islandPart().notice(), "session is gone");
    EXPECT_FALSE(composer->draftPart().sent());
    EXPECT_FALSE(composer->draftPart().sending());
    // The target is unchanged, so the draft could be put back in its place and the clipboard is
    // left alone.
    EXPECT_TRUE(clipboard.empty());
}

// Once the user is writing to another session, putting the failed message back would mix it into a
// draft meant for someone else. Its text goes to the clipboard, and the new target and typing are
// not touched.
TEST_F(ComposerSending, AFailureAfterANewDraftElsewhereGoesToTheClipboard) {
    start(QJsonArray{session("s", 1min), session("t", 2min)});
    server.on("send_msg", Answer::hold());
    composer->opened();
    composer->setRows({Row::typed("for s")});
    type("too");
    begin(composer->send());
    composer->pick(Target::of(key("t")));
    type("for t");

    server.reply(server.calls("send_msg")[0], Answer::err("refused"));
    settle();
    EXPECT_THAT(clipboard, ElementsAre("for s too"));
    // The server's reason comes first and the hint about the clipboard is added to it, so neither
    // hides the other.
    EXPECT_EQ(composer->islandPart().notice(), "refused The message is on the clipboard.");
    EXPECT_EQ(composer->typingPart().typing(), "for t");
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("t")));
}

TEST_F(ComposerSending, ANewSessionIsStartedAndBecomesTheTarget) {
    start();
    // Answers with a session under the id found in the call, since the Composer makes the id of a
    // new session itself and the server takes it over.
    server.on("send_msg", [&](const ScriptedServer::Call& call) {
        auto made = session(call.args["sessionId"].toString(), 0ms, "/work/app");
        return Answer::ok(QJsonObject{{"snapshot", made}});
    });
    composer->pick(Target::newSession());
    type("start it");
    // No checkout is set, so the send stops before calling the server. The single call counted
    // further down confirms it.
    EXPECT_EQ(finish(composer->send()), false);
    EXPECT_EQ(composer->islandPart().notice(), "Pick a project first.");

    // Stored before the Composer is made again, so that the new one finds the project's worktree
    // choice, which then shows in the call as useWorktree.
    defaults.setValue(keys::worktreeByProject, QJsonObject{{"/work/app", true}});
    makeComposer();
    composer->pick(Target::newSession());
    composer->setCheckout(Checkout{homeId, Project{"/work/app", "app", "", {}, {}}});
    type("start it");
    EXPECT_EQ(finish(composer->send()), true);

    const auto calls = server.calls("send_msg");
    ASSERT_EQ(calls.size(), 1);
    const auto args = calls[0].args;
    // The exact number of arguments is checked so that one added or dropped by accident is
    // noticed, even if no line below names it.
    EXPECT_EQ(args.size(), 16);
    EXPECT_EQ(args["isNewSession"], true);
    EXPECT_EQ(args["useWorktree"], true);
    EXPECT_EQ(args["cwd"], "/work/app");
    EXPECT_EQ(args["device"], "island");
    EXPECT_EQ(args["permissionMode"].toString().isEmpty(), false);
    const SessionKey made{homeId, args["sessionId"].toString().toStdString()};
    EXPECT_EQ(composer->targetsPart().target(), Target::of(made));
    // The snapshot in the answer has been put into the Store, so the new target can be found there
    // without loading the list again.
    EXPECT_TRUE(store->items().contains(made));
}

TEST_F(ComposerSending, AFailedSendSaysItsOwnReasonNotAnEarlierOne) {
    start(QJsonArray{session("s", 1min)});
    // An earlier action failed and left its reason with the Store.
    server.on("respond_permission", Answer::err("an old failure"));
    finish(store->respond(key("s"), "r1", "allow"));
    // Makes sure the old reason is really there; otherwise the cases below could not show that a
    // send ignores it.
    ASSERT_EQ(store->lastError(), "an old failure");

    struct Case {
        const char* what;
        Target target;
        std::function<void()> setUp;
    };
    const std::vector<Case> cases{
        {"a server the island has no link to", Target::of(SessionKey{QUuid::createUuid(), "ghost"}), [] {}},
        {"the link is down", Target::of(key("s")),
         [this] {
             // The connection is dropped and the server then stays silent, so that a new
             // connection cannot come up. This lasts for the rest of the test, so a case that
             // needs the link must come before this one.
             server.dropConnections();
             server.staySilent();
             settle();
         }},
    };
    for (const auto& c : cases) {
        c.setUp();
        composer->pick(c.target);
        type("hello");
        EXPECT_EQ(finish(composer->send()), false) << c.what;
        EXPECT_EQ(composer->islandPart().notice(), "Not connected") << c.what;
        EXPECT_EQ(composer->typingPart().typing(), "hello") << c.what;
        type("");
    }
}

// Only the session written to leaves the done list. The other finished session is still waiting to
// be looked at.
TEST_F(ComposerSending, ASendTakesItsSessionOffTheDonePill) {
    start(QJsonArray{session("s", 1min), session("t", 2min)});
    server.on("send_msg", Answer::ok(queuedReply()));
    composer->setDone({key("s"), key("t")});
    composer->pick(Target::of(key("s")));
    type("next step");
    EXPECT_EQ(finish(composer->send()), true);
    EXPECT_THAT(composer->donePart().done(), ElementsAre(key("t")));
}

// The new session becomes the target only if the target is still the one the send started from. It
// is recorded as last used either way.
TEST_F(ComposerSending, ANewSessionDoesNotTakeTheTargetTheUserChangedMeanwhile) {
    start(QJsonArray{session("t", 2min)});
    server.on("send_msg", Answer::hold());
    composer->pick(Target::newSession());
    composer->setCheckout(Checkout{homeId, Project{"/work/app", "app", "", {}, {}}});
    type("start it");
    begin(composer->send());
    composer->pick(Target::of(key("t")));
    // The session id is made by the Composer, so the reply has to take it from the held call to
    // describe the same session.
    const auto call = server.calls("send_msg").last();
    server.reply(call,
                 Answer::ok(QJsonObject{{"snapshot", session(call.args["sessionId"].toString(), 0ms)}}));
    settle();
    EXPECT_EQ(composer->targetsPart().target(), Target::of(key("t")));
    // pick() had just remembered "t"; the send that finished later replaces it with the new
    // session's id.
    EXPECT_EQ(composer->targetsPart().lastUsed(), call.args["sessionId"].toString().toStdString());
}

// canSend() is false while a row is pending, yet send() does not refuse: it waits for the
// screenshot to be filled in and gives up after a time, leaving the draft and a notice.
TEST_F(ComposerMessage, APendingScreenshotIsAwaitedThenSentOrTheDraftStays) {
    start(QJsonArray{session("s", 1min)});
    server.on("send_msg", Answer::ok(queuedReply()));
    composer->opened();
    const auto id = composer->reserveShot();
    type("see");
    begin(composer->send());
    // The clock is the test's own, so a second passes at once. The send is still waiting because
    // the row has no file yet.
    clock.advance(1s);
    EXPECT_TRUE(server.calls("send_msg").isEmpty());
    composer->fillShot(id, file("shot.png"));
    // Time moves on after the fill so that the waiting send can look at the row again.
    clock.advance(100ms);
    settle();
    ASSERT_EQ(server.calls("send_msg").size(), 1);
    EXPECT_EQ(server.calls("send_msg")[0].args["prompt"], "[Image 1] see");

    composer->reserveShot();
    type("never");
    begin(composer->send());
    // This row is never filled. After thirty seconds the wait is over, and the count of one below
    // is the message sent before.
    clock.advance(30s);
    settle();
    EXPECT_EQ(server.calls("send_msg").size(), 1);
    EXPECT_EQ(composer->typingPart().typing(), "never");
    EXPECT_TRUE(composer->islandPart().notice().has_value());
}

// The island hides 900 ms after a send: nothing happens at 899 ms and it hides one millisecond
// later. Calling opened() in that time cancels the hiding, so the second send leaves the count at
// one.
TEST_F(ComposerSending, TheFlashHidesTheIslandUnlessItWasOpenedAgain) {
    start(QJsonArray{session("s", 1min)});
    server.on("send_msg", Answer::ok(queuedReply()));
    composer->opened();
    type("one");
    finish(composer->send());
    clock.advance(899ms);
    EXPECT_EQ(hides, 0);
    clock.advance(1ms);
    settle();
    EXPECT_EQ(hides, 1);

    type("two");
    finish(composer->send());
    composer->opened();
    clock.advance(1s);
    settle();
    EXPECT_EQ(hides, 1);
}

// ---- Drafts ----

TEST_F(ComposerDrafts, ASessionTargetSavesItsAgentAndOnlySavedRowsLeave) {
    using testing_store::with;
    // Effort and the removed worktree are set on the session itself, so the values found in the
    // draft can only have come from the target.
    auto s = with(with(session("s", 1min, "/work/app"), "effort", "high"), "worktreeRemoved", true);
    start(QJsonArray{s});
    server.on("create_draft", Answer::hold());
    composer->opened();
    composer->setRows({Row::typed("plan")});
    type("it");
    begin(composer->saveDraft());
    // The first row is passed on as it is, with its id, so it still counts as the saved one. The
    // second did not exist when the save began and has to survive it.
    composer->setRows({composer->draftPart().rows()[0], Row::typed("added meanwhile")});

    const auto calls = server.calls("create_draft");
    ASSERT_EQ(calls.size(), 1);
    const auto draft = calls[0].args["draft"].toObject();
    EXPECT_EQ(draft["prompt"], "plan it");
    EXPECT_EQ(draft["projectPath"], "/work/app");
    EXPECT_EQ(draft["harness"], "claude_code");
    EXPECT_EQ(draft["effort"], "high");
    EXPECT_EQ(draft["fast"], false);
    EXPECT_EQ(draft["useWorktree"], true);
    // The draft takes over the session's project and agent settings but is not tied to the
    // session.
    EXPECT_FALSE(draft.contains("sessionId"));
    EXPECT_TRUE(parseDate(draft["created"].toString().toStdString()).has_value());
    EXPECT_TRUE(draft["created"].toString().endsWith("Z"));

    server.reply(calls[0], Answer::null());
    settle();
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "added meanwhile");
    // The typing did not change during the save, so it is cleared together with the saved row.
    EXPECT_EQ(composer->typingPart().typing(), "");
    EXPECT_EQ(composer->draftPart().sentLabel(), "Saved as draft");
}

TEST_F(ComposerDrafts, TextTypedDuringTheSaveStays) {
    start(QJsonArray{session("s", 1min)});
    server.on("create_draft", Answer::hold());
    composer->opened();
    type("saved words");
    begin(composer->saveDraft());
    // type() sets the whole text. It now differs from what was saved, so it stays complete: the
    // saved words are not cut off its front.
    type("saved words and more");
    server.reply(server.calls("create_draft")[0], Answer::null());
    settle();
    EXPECT_EQ(server.calls("create_draft")[0].args["draft"].toObject()["prompt"], "saved words");
    EXPECT_EQ(composer->typingPart().typing(), "saved words and more");
    EXPECT_EQ(composer->draftPart().sentLabel(), "Saved as draft");
}

TEST_F(ComposerDrafts, FilesPendingRowsAndAMissingLinkAreRefused) {
    start(QJsonArray{session("s", 1min)});
    composer->opened();
    // The row's having a file is enough for a refusal; what kind of file it is makes no
    // difference.
    composer->setRows({Row{QUuid::createUuid(), {}, false, "/tmp/a.pdf", false}});
    type("x");
    finish(composer->saveDraft());
    EXPECT_EQ(composer->islandPart().notice(), "Drafts hold text only. Remove the images to save one.");

    // A reserved row has no file yet but may get one, so it stops the save too. The empty call
    // list below covers both refusals.
    composer->setRows({Row::reserved()});
    finish(composer->saveDraft());
    EXPECT_TRUE(server.calls("create_draft").isEmpty());

    // With the rows gone, the "x" typed earlier is what gets saved. It is still there because a
    // refused save leaves the draft alone.
    composer->setRows({});
    server.on("create_draft", Answer::err("no drafts today"));
    finish(composer->saveDraft());
    EXPECT_EQ(composer->islandPart().notice(), "no drafts today");
    EXPECT_EQ(composer->typingPart().typing(), "x");
}

// The draft goes to the home server in all three cases. A plain path would be taken as one of its
// own, so a project elsewhere gets the machine's id in front of its path. With no known id the
// plain path is all there is to send.
TEST_F(ComposerDrafts, ProjectsOnOtherMachinesAreQualifiedWhenTheirIdIsKnown) {
    start();
    server.on("create_draft", Answer::null());
    const QUuid far = QUuid::createUuid();
    struct Case {
        QUuid server;
        std::map<std::string, QUuid> ids;
        QString path;
    };
    const std::vector<Case> cases{
        {homeId, {{"m1", homeId}}, "/work/app"},
        {far, {{"m1", far}}, "vorn://m1/work/app"},
        {far, {}, "/work/app"},
    };
    for (const auto& c : cases) {
        // The map leads from machine id to server, so the id is looked up by its value: for far it
        // finds "m1".
        composer->linksPart().setMachineIds(c.ids);
        composer->pick(Target::newSession());
        composer->setCheckout(Checkout{c.server, Project{"/work/app", "app", "", {}, {}}});
        type("draft");
        finish(composer->saveDraft());
        EXPECT_EQ(server.calls("create_draft").last().args["draft"].toObject()["projectPath"], c.path);
    }
}

// The last three digits are the milliseconds, .250. The whole seconds are 50,829 past midnight
// UTC, which is 14:07:09 whatever the time zone of the machine running the test.
TEST(ComposerStamp, IsUtcWithMilliseconds) {
    const WallTime at{std::chrono::milliseconds(1'772'719'629'250)};
    EXPECT_EQ(Composer::stamp(at), "2026-03-05T14:07:09.250Z");
}

}  // namespace
}  // namespace island
