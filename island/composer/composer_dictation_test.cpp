// Dictation driven on a scripted local server, on virtual time.
#include "island/composer/composer_fixture.h"

using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace island {
namespace {

using ComposerDictation = ComposerTest;

// Leaving out `value` omits the key altogether, while an empty string or an empty object is still
// inserted. That lets a case tell "no value" from "a value with nothing in it", which `place()`
// handles on different paths.
QJsonObject outcome(const QString& kind, const QJsonValue& value = QJsonValue::Undefined) {
    QJsonObject result{{"kind", kind}};
    if (!value.isUndefined()) result.insert("value", value);
    return result;
}

// Covers both ways a start can fail. A reply that carries a refusal is turned into a notice by its
// kind: "needsModel" picks the model text and any other kind, here "denied", the microphone text.
// An error is thrown out of `call` and its message becomes the notice word for word.
TEST_F(ComposerDictation, StartRefusalsAndFailuresEndIdleWithTheirNotice) {
    struct Case {
        Answer answer;
        std::string notice;
    };
    const std::vector<Case> cases{
        {Answer::ok(QJsonObject{{"kind", "needsModel"}}),
         "Pick a dictation model in Vorn → Settings → Transcription."},
        {Answer::ok(QJsonObject{{"kind", "denied"}}),
         "Vorn needs the microphone. Allow it in System Settings → Privacy & Security → Microphone."},
        {Answer::err("busy"), "busy"},
    };
    start();
    // One composer runs through the whole table, so each case also depends on the previous one
    // ending idle: `startDictation()` returns at once from any other state, and the old notice
    // would remain.
    for (const auto& c : cases) {
        server.on("start_transcription", c.answer);
        finish(composer->toggleDictation());
        EXPECT_EQ(composer->voicePart().dictation(), Dictation::idle);
        EXPECT_EQ(composer->islandPart().notice(), c.notice);
    }
    // Checked after the loop, so it holds for all three cases: a failed start returns before the
    // state becomes recording and before the start cue plays.
    EXPECT_TRUE(recordings.empty());
    EXPECT_TRUE(sounds.played.empty());
    EXPECT_EQ(defaults.number(keys::drawHints), std::nullopt);  // a refused start counts no hint
}

TEST_F(ComposerDictation, RecordingPollsTheLevelAndTheWordsBecomeARow) {
    start();
    // A null reply is the acceptance: it leaves the optional refusal empty, and `startDictation()`
    // goes on to recording.
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.25));
    composer->targetsPart().setListShown(true);
    // This finishes although polling goes on, because `startDictation()` hands `pollLevel()` to
    // `later()` instead of awaiting it. The first level has been read by the time the checks below
    // run.
    finish(composer->toggleDictation());
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::recording);
    EXPECT_FALSE(composer->targetsPart().listShown());
    EXPECT_TRUE(composer->voicePart().drawHint());
    EXPECT_EQ(defaults.number(keys::drawHints), 1);
    EXPECT_THAT(recordings, ElementsAre(true));
    EXPECT_EQ(composer->voicePart().level(), 0.25f);
    // The poll is now in its 50 ms pause. Counting from here makes the next check exact: one pause
    // elapsed gives one more read.
    const auto polls = server.calls("transcription_level").size();
    clock.advance(50ms);
    settle();
    EXPECT_EQ(server.calls("transcription_level").size(), polls + 1);

    type("typed stays");
    server.on("stop_transcription", Answer::ok(outcome("text", "hello there")));
    finish(composer->toggleDictation());
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::idle);
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_TRUE(composer->draftPart().rows()[0].said);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "hello there");
    EXPECT_EQ(composer->typingPart().typing(), "typed stays");
    EXPECT_THAT(sounds.played, ElementsAre(Cue::start, Cue::stop));
    EXPECT_THAT(recordings, ElementsAre(true, false));
    // A second would have room for twenty pauses of 50 ms. The pending one wakes, finds the state
    // no longer recording and leaves the loop without another request.
    clock.advance(1s);
    settle();
    EXPECT_EQ(composer->voicePart().level(), 0.0f);
    EXPECT_EQ(server.calls("transcription_level").size(), polls + 1);  // no poll after the recording
}

TEST_F(ComposerDictation, OutcomesOfAStop) {
    struct Case {
        QJsonObject reply;
        std::optional<std::string> notice;
        std::optional<std::string> retryPath;
        std::size_t rows;
    };
    // `message` and `audioPath` travel inside `value`. An empty "text" still counts as placed, so
    // it gives neither a row nor a notice. The "noAudio" case follows one that kept "/a/1.wav" and
    // expects no path: `place()` writes the path on every failure, even when the outcome has none.
    const std::vector<Case> cases{
        {outcome("text", ""), std::nullopt, std::nullopt, 0},
        {outcome("empty"), "No words heard.", std::nullopt, 0},
        {outcome("needsModel", QJsonObject{{"audioPath", "/a/1.wav"}}),
         "Pick a dictation model in Vorn → Settings → Transcription.", "/a/1.wav", 0},
        {outcome("noAudio", QJsonObject{}), "Vorn heard nothing. Check the microphone.", std::nullopt, 0},
        {outcome("failed", QJsonObject{{"message", "Model crashed"}, {"audioPath", "/a/2.wav"}}),
         "Model crashed", "/a/2.wav", 0},
        {outcome("failed"), "Dictation failed.", std::nullopt, 0},
    };
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    for (const auto& c : cases) {
        // Rows outlive a dictation, so they are emptied here to make the row count belong to this
        // case alone.
        composer->setRows({});
        finish(composer->toggleDictation());
        server.on("stop_transcription", Answer::ok(c.reply));
        // The same call now stops the recording, since `toggleDictation()` chooses by state. The
        // stop reply has to be scripted before it.
        finish(composer->toggleDictation());
        EXPECT_EQ(composer->voicePart().dictation(), Dictation::idle);
        EXPECT_EQ(composer->islandPart().notice(), c.notice) << c.reply["kind"].toString().toStdString();
        EXPECT_EQ(composer->voicePart().retryPath(), c.retryPath);
        EXPECT_EQ(composer->draftPart().rows().size(), c.rows);
    }
}

TEST_F(ComposerDictation, AFailedTranscriptionCanBeRetried) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    // The failure arrives as a successful reply with a "failed" kind. An error answer would not do
    // here: `transcribe()` turns a thrown error into a notice and keeps no path to retry.
    server.on("stop_transcription", Answer::ok(outcome("failed", QJsonObject{{"audioPath", "/a/kept.wav"}})));
    finish(composer->toggleDictation());
    finish(composer->toggleDictation());
    ASSERT_EQ(composer->voicePart().retryPath(), "/a/kept.wav");

    server.on("retry_transcription", Answer::ok(outcome("text", "second try")));
    // Runs the same `transcribe()` as a stop, but with the kept path, so it sends the retry
    // request instead. It needs an idle state and a stored path, both left by the failed stop
    // above.
    finish(composer->retryDictation());
    EXPECT_EQ(server.calls("retry_transcription")[0].args["path"], "/a/kept.wav");
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "second try");
    EXPECT_FALSE(composer->voicePart().retryPath());
}

TEST_F(ComposerDictation, ACutPlacesWordsBeforeTheScreenshotAndKeepsALostOne) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    finish(composer->toggleDictation());
    // The typed row and the reserved screenshot make two rows. The cut looks up the screenshot's
    // id and inserts in front of it, giving "before", "spoken", screenshot.
    composer->setRows({Row::typed("before")});
    const auto shot = composer->reserveShot();

    server.on("cut_transcription", Answer::ok(outcome("text", "spoken")));
    finish(composer->cut(shot));
    ASSERT_EQ(composer->draftPart().rows().size(), 3u);
    EXPECT_EQ(composer->draftPart().rows()[1].text, "spoken");
    EXPECT_TRUE(composer->draftPart().rows()[2].pending);
    // `placeCut()` never changes the dictation state, so the recording runs on across a cut.
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::recording);

    server.on("cut_transcription", Answer::ok(outcome("failed", QJsonObject{{"audioPath", "/a/cut.wav"}})));
    finish(composer->cut(shot));
    ASSERT_TRUE(composer->voicePart().lostCut());
    EXPECT_EQ(composer->voicePart().lostCut()->path, "/a/cut.wav");
    // A failed cut that names its audio is kept as a lost cut together with the row id it belonged
    // to. A notice is set only when there is no path to keep.
    EXPECT_FALSE(composer->islandPart().notice());

    // The screenshot row went before the retry answered: the words land at the end.
    server.on("retry_transcription", Answer::hold());
    // Started without waiting for its end, because the reply is held. `retryCut()` raises its flag
    // before it awaits, so the flag and the block on sending can be seen while the request is out.
    begin(composer->retryCut());
    EXPECT_TRUE(composer->voicePart().retryingCut());
    EXPECT_FALSE(composer->canSend());
    // Filling the shot with nothing drops its row. The lookup in `placeCut()` then finds no match
    // and yields the end of the list, which is a valid place to insert.
    composer->fillShot(shot, std::nullopt);
    server.reply(server.calls("retry_transcription")[0], Answer::ok(outcome("text", "found")));
    settle();
    EXPECT_FALSE(composer->voicePart().retryingCut());
    EXPECT_FALSE(composer->voicePart().lostCut());
    EXPECT_EQ(composer->draftPart().rows().back().text, "found");
}

TEST_F(ComposerDictation, SendingWhileRecordingSendsTheDictatedWordsOrNothing) {
    start(QJsonArray{session("s", 1min)});
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    server.on("send_msg", Answer::ok(QJsonObject{}));
    composer->opened();
    finish(composer->toggleDictation());
    type("and typed");
    server.on("stop_transcription", Answer::ok(outcome("text", "spoken")));
    // Sending ends the recording first and goes on once the words are placed. The dictated row
    // "spoken" and the typed "and typed" are joined by a space into one prompt.
    EXPECT_EQ(finish(composer->send()), true);
    EXPECT_EQ(server.calls("send_msg")[0].args["prompt"], "spoken and typed");

    finish(composer->toggleDictation());
    type("kept");
    // An error makes `transcribe()` report that nothing was placed, so the send gives up: the
    // count stays at the one message from before, and the typed text is not consumed.
    server.on("stop_transcription", Answer::err("transcriber down"));
    EXPECT_EQ(finish(composer->send()), false);
    EXPECT_EQ(server.calls("send_msg").size(), 1);
    EXPECT_EQ(composer->islandPart().notice(), "transcriber down");
    EXPECT_EQ(composer->typingPart().typing(), "kept");
}

TEST_F(ComposerDictation, ALateAcceptanceAfterACancelIsCancelledAndChangesNothing) {
    start();
    server.on("start_transcription", Answer::hold());
    server.on("cancel_transcription", Answer::null());
    begin(composer->toggleDictation());
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::starting);
    // Moves the recording number on and sets idle while the start request is still out, so the
    // reply to that start will carry an outdated number.
    finish(composer->cancelDictation());
    EXPECT_EQ(server.calls("cancel_transcription").size(), 1);

    server.reply(server.calls("start_transcription")[0], Answer::null());
    settle();
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::idle);
    // The first cancel came from `cancelDictation()`. The second comes from the suspended
    // `startDictation()`: it sees an outdated number, no refusal and an idle state, so it stops
    // the recording the server has just begun.
    EXPECT_EQ(server.calls("cancel_transcription").size(), 2);
    EXPECT_TRUE(recordings.empty());
    EXPECT_FALSE(composer->islandPart().notice());
}

TEST_F(ComposerDictation, ALateAcceptanceWhileANewerStartIsOutLeavesTheNewerOneAlone) {
    start();
    server.on("start_transcription", Answer::hold());
    server.on("cancel_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.5));
    begin(composer->toggleDictation());
    finish(composer->cancelDictation());
    begin(composer->toggleDictation());  // a newer start, still out
    ASSERT_EQ(server.calls("start_transcription").size(), 2);
    const auto cancels = server.calls("cancel_transcription").size();

    // Answers the older start. Its number is outdated, as in the test above, but the state is
    // starting rather than idle, and that alone keeps it from sending a cancel that would end the
    // newer recording.
    server.reply(server.calls("start_transcription")[0], Answer::null());
    settle();
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::starting);
    EXPECT_EQ(server.calls("cancel_transcription").size(),
              cancels);  // the server's recording is the newer one's
    EXPECT_TRUE(recordings.empty());

    server.reply(server.calls("start_transcription")[1], Answer::null());
    settle();
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::recording);
    EXPECT_THAT(recordings, ElementsAre(true));
}

TEST_F(ComposerDictation, TheLevelIsZeroWheneverNotRecording) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.8));
    server.on("cancel_transcription", Answer::null());
    // Held so that the second ending stays in transcribing while the level is checked.
    server.on("stop_transcription", Answer::hold());
    const std::vector<std::pair<const char*, std::function<void()>>> endings{
        {"cancelled", [this] { finish(composer->cancelDictation()); }},
        {"transcribing", [this] { begin(composer->toggleDictation()); }},
    };
    for (const auto& [what, end] : endings) {
        finish(composer->toggleDictation());
        ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording) << what;
        ASSERT_EQ(composer->voicePart().level(), 0.8f) << what;
        end();
        EXPECT_NE(composer->voicePart().dictation(), Dictation::recording) << what;
        // The zero has to come with the ending itself. The poll is still in its pause, and after a
        // cancel it would skip its closing zero anyway, because the number has moved on.
        EXPECT_EQ(composer->voicePart().level(), 0.0f) << what;
        // Brings the transcribing case back to idle too, as the next toggle starts a recording
        // only from there.
        finish(composer->cancelDictation());
    }
}

TEST_F(ComposerDictation, AnOldRecordingsPollNeverOutlivesIt) {
    start();
    server.on("start_transcription", Answer::null());
    // Holding the level replies suspends the poll inside its request rather than in its pause, so
    // an answer can arrive after its recording is gone.
    server.on("transcription_level", Answer::hold());
    server.on("cancel_transcription", Answer::null());
    finish(composer->toggleDictation());
    ASSERT_EQ(server.calls("transcription_level").size(), 1);
    finish(composer->cancelDictation());
    finish(composer->toggleDictation());  // a new recording; its own poll starts
    ASSERT_EQ(server.calls("transcription_level").size(), 2);

    // The first recording's poll answers late: it changes nothing and polls no more.
    server.reply(server.calls("transcription_level")[0], Answer::ok(0.9));
    // The state is recording again by now, so only the number tells the old poll that it is
    // outdated. It drops 0.9 and also skips its closing zero, which would otherwise overwrite the
    // new recording's level.
    settle();
    EXPECT_EQ(composer->voicePart().level(), 0.0f);
    clock.advance(1s);
    settle();
    EXPECT_EQ(server.calls("transcription_level").size(), 2);
}

// The poll waits on the clock between reads; the Composer going must end that wait, or the poll's
// operation would be left suspended for good, holding its timer and everything it captured.
TEST_F(ComposerDictation, AGoneComposerEndsThePollWaitingOnTheClock) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.25));
    // A baseline rather than an assumed zero, so timers unrelated to the poll do not affect the
    // result.
    const int before = clock.pendingTimers();
    finish(composer->toggleDictation());
    ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    ASSERT_GT(clock.pendingTimers(), before);  // the poll's pause

    // Ends the sleep inside `pause()`, which then throws `ComposerGone`. That leaves `pollLevel()`
    // without touching the composer again and is swallowed by `later()`.
    composer.reset();
    settle();
    EXPECT_EQ(clock.pendingTimers(), before);
}

TEST_F(ComposerDictation, QuittingDuringATranscriptionWaitsAtMostTwoSeconds) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    server.on("stop_transcription", Answer::hold());
    // With the cancel never answered, the timer is the only thing left that can resolve what
    // `cancelDictation()` waits for.
    server.on("cancel_transcription", Answer::hold());
    finish(composer->toggleDictation());
    begin(composer->toggleDictation());
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::transcribing);

    auto quitted = std::make_shared<bool>(false);
    // Spawned rather than finished, so the test can look at the state while the wait is still on.
    spawn([this, quitted]() -> QCoro::Task<> {
        co_await composer->cancelDictation(Composer::quitWait);
        *quitted = true;
    });
    settle();
    // Idle is set before the cancel request goes out, so the island does not show transcribing
    // during the wait.
    EXPECT_EQ(composer->voicePart().dictation(), Dictation::idle);
    EXPECT_EQ(server.calls("cancel_transcription").size(), 1);
    // One millisecond short of the bound, then exactly on it: 1999 + 1 = 2000 ms.
    clock.advance(1999ms);
    settle();
    EXPECT_FALSE(*quitted);
    clock.advance(1ms);
    settle();
    EXPECT_TRUE(*quitted);
}

TEST_F(ComposerDictation, TypedTextBecomesARowOnlyWhenItHoldsSomething) {
    start();
    composer->setNotice("kept");
    // Text of spaces and line breaks alone makes no row and stays in the field as typed.
    type("  \n");
    composer->addTyped();
    EXPECT_TRUE(composer->draftPart().rows().empty());
    EXPECT_EQ(composer->typingPart().typing(), "  \n");
    type(" words ");
    // The row gets the text without its outer spaces, and the field is emptied. `said` stays
    // false, which sets the row apart from a dictated one.
    composer->addTyped();
    ASSERT_EQ(composer->draftPart().rows().size(), 1u);
    EXPECT_EQ(composer->draftPart().rows()[0].text, "words");
    EXPECT_FALSE(composer->draftPart().rows()[0].said);
    EXPECT_EQ(composer->typingPart().typing(), "");
}

}  // namespace
}  // namespace island
