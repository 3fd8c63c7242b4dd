// Sending the draft, the confirmation flash, and what a failed send leaves behind.

#include <QFileInfo>
#include <QString>
#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/platform/defaults.h"
#include "island/protocol/dates.h"
#include "island/protocol/picks.h"
#include "island/store/requests.h"

namespace island {

namespace {

// Strips white space at both ends only; spaces and line ends inside the text stay.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// Joins the pieces, each trimmed of white space and line ends, leaving out empty ones.
std::string joined(const std::vector<std::string>& pieces) {
    // The space goes in only once something is already in the message, so {" fix ", "", "[a]"}
    // becomes "fix [a]" with no double or leading space.
    std::string message;
    for (const auto& piece : pieces) {
        const auto part = trimmed(piece);
        if (part.empty()) continue;
        if (!message.empty()) message += ' ';
        message += part;
    }
    return message;
}

std::string fileName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

}  // namespace

// Keeps the rows' order and puts the text still being typed last, so a draft can be sent without
// first turning that text into a row.
std::string Composer::prompt() const {
    std::vector<std::string> pieces;
    for (const auto& row : draftPart_.rows())
        pieces.push_back(row.file ? "[" + draftPart_.label(row) + "]" : row.text);
    pieces.push_back(typingPart_.typing());
    return joined(pieces);
}

bool Composer::canSend() const {
    if (draftPart_.capturing() || voicePart_.retryingCut()) return false;
    if (std::any_of(draftPart_.rows().begin(), draftPart_.rows().end(),
                    [](const Row& row) { return row.pending; }))
        return false;
    // A file row always gives the prompt its bracketed label, so only typed text is looked at: the labels
    // would open every file, and this runs on each keystroke.
    return std::any_of(draftPart_.rows().begin(), draftPart_.rows().end(),
                       [](const Row& row) { return row.file || !trimmed(row.text).empty(); }) ||
           !trimmed(typingPart_.typing()).empty();
}

// Blank typing is left as it is and adds no row.
void Composer::addTyped() {
    auto text = trimmed(typingPart_.typing());
    if (text.empty()) return;
    auto rows = draftPart_.rows();
    rows.push_back(Row::typed(std::move(text)));
    setRows(std::move(rows));
    setTyping({});
}

// Returns true only once the message has gone out. Each co_await lets other events change the
// draft, so the conditions are tested again after the waits. A failure after the draft was cleared
// goes through restore().
QCoro::Task<bool> Composer::send() {
    if (voicePart_.dictation() == Dictation::recording) {
        if (!co_await transcribe()) co_return false;
    }
    const auto pending = [this] {
        return std::any_of(draftPart_.rows().begin(), draftPart_.rows().end(),
                           [](const Row& row) { return row.pending; });
    };
    // Waits at most 300 x 100 ms, about 30 seconds. The test comes before each sleep, so a draft
    // with no pending row goes on at once.
    for (int sleeps = 0; sleeps < 300 && pending(); ++sleeps) co_await pause(std::chrono::milliseconds(100));
    if (pending()) {
        // Nothing is sent and the draft stays; the user learns why Return did nothing.
        setNotice("The screenshot isn't ready. Send again once it shows.");
        co_return false;
    }
    if (voicePart_.dictation() != Dictation::idle) co_return false;
    if (draftPart_.sending() || draftPart_.saving()) co_return false;
    // The files are labelled as they are now, read off the event loop.
    co_await recheckImages();
    // Dictation may have started while the files were being checked.
    if (voicePart_.dictation() != Dictation::idle) co_return false;

    // From here to putSending(true) nothing suspends, so the text and files belong to the same
    // draft and a second send() cannot slip in between.
    const std::string message = prompt();
    const std::vector<std::string> files = draftPart_.attachments();
    if (!canSend() || draftPart_.sending() || draftPart_.saving() || !targetsPart_.target()) co_return false;
    if (targetsPart_.target()->isNew() && !picksPart_.checkout()) {
        setNotice("Pick a project first.");
        co_return false;
    }

    // A copy, because the user may pick another target while the request runs; the result must
    // still be matched to this one.
    const Target started = *targetsPart_.target();
    draftPart_.putSending(true);
    // Cleared before the answer arrives, so that whatever is typed meanwhile counts as the next
    // draft; the kept copies let restore() bring this one back.
    auto keptRows = draftPart_.rows();
    auto keptTyping = typingPart_.typing();
    setRows({});
    setTyping({});
    if (started.session) {
        // Writing to a finished session deals with it, so it leaves the done pill.
        auto done = donePart_.done();
        if (std::erase(done, *started.session) > 0) setDone(std::move(done));
    }
    sounds_.play(Cue::send);
    flash("Sent");

    std::optional<SessionKey> outcome;
    std::optional<std::string> reason;
    if (started.isNew()) {
        outcome = co_await create(message, files);
        // create() reports its failure as a notice, not as a return value, so the reason is read
        // back from there.
        if (!outcome) reason = islandPart_.notice();
    } else {
        const SessionKey key = *started.session;
        // Stays empty only when landing the files threw; a draft without files still gives an
        // empty list and is sent.
        std::optional<std::vector<std::string>> paths;
        try {
            paths = co_await landed(files, key.server);
        } catch (const std::exception& error) {
            reason = error.what();
        }
        if (paths) {
            // This copy lives in the coroutine's own frame, so it can still be read after the wait
            // if the Composer is gone; no member may be touched before that test.
            const auto alive = alive_;
            // The reason shown must be this send's, not one an earlier action left behind.
            store_.clearLastError();
            outcome = co_await store_.send(key, message, *paths);
            if (!*alive) co_return false;
            if (!outcome) reason = store_.lastError();
        }
    }

    if (outcome) {
        targetsPart_.remember(outcome->id);
        // Follows the session only if the user has not picked another target meanwhile. A
        // new-session target becomes the session just created, so the next message continues it.
        if (targetsPart_.target() == started) setTarget(Target::of(*outcome));
        draftPart_.putSending(false);
        co_return true;
    }
    restore(std::move(keptRows), std::move(keptTyping), started, reason.value_or("Couldn't send."));
    draftPart_.putSending(false);
    co_return false;
}

// Gives the paths as the target server can read them: unchanged for the Composer's own server,
// otherwise those its uploads return, in the same order. Throws when there is no link.
QCoro::Task<std::vector<std::string>> Composer::landed(std::vector<std::string> paths, QUuid server) {
    if (server == server_ || paths.empty()) co_return paths;
    if (!store_.linked(server)) throw VornError("Not connected");
    std::vector<std::string> landed;
    for (const auto& path : paths) {
        // One at a time, in row order; the first failure ends the loop and files already sent stay there.
        landed.push_back(co_await store_.upload(server, path, fileName(path), alive_));
    }
    co_return landed;
}

QCoro::Task<std::optional<SessionKey>> Composer::create(std::string prompt, std::vector<std::string> paths) {
    if (!picksPart_.checkout()) {
        setNotice("Pick a project first.");
        co_return std::nullopt;
    }
    const QUuid server = picksPart_.checkout()->server;
    request::SendMessage message;
    // The id is chosen here, so the session's key is known without reading it from the reply.
    message.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
    message.prompt = std::move(prompt);
    message.cwd = picksPart_.checkout()->project.path;
    message.isNewSession = true;
    message.sentAt = sentAt(clock_);
    const auto currentModel = picksPart_.model();
    std::optional<std::string> effort;
    if (currentModel) {
        const auto pick = picksPart_.effortPicks().find(currentModel->id);
        // The effort is remembered per model id; with no current model, none is sent.
        effort = Picks::usableEffort(*currentModel, pick == picksPart_.effortPicks().end()
                                                        ? std::nullopt
                                                        : std::optional(pick->second));
    }
    message.agent = {picksPart_.harness(), picksPart_.modelId(), effort, false,
                     Picks::stanceFor(picksPart_.harness(), picksPart_.stance())};
    message.useWorktree = picksPart_.worktree();
    try {
        // Files go first: if one fails, no session is requested.
        message.attachmentPaths = co_await landed(std::move(paths), server);
    } catch (const std::exception& error) {
        setNotice(error.what());
        co_return std::nullopt;
    }
    // Copied out because the message is moved into the call below.
    const std::string sessionId = message.sessionId;
    SendOutcome outcome;
    try {
        outcome = co_await call(server, std::move(message));
    } catch (const std::exception& error) {
        setNotice(error.what());
        co_return std::nullopt;
    }
    if (outcome.snapshot) store_.created(server, *outcome.snapshot);
    co_return SessionKey{server, sessionId};
}

// Puts the failed draft ahead of anything added since: typing "x" kept and "y" typed later gives
// "x y". This happens if the target is unchanged or the current draft is empty.
void Composer::restore(std::vector<Row> rows, std::string typing, Target target, std::string message) {
    if ((targetsPart_.target() && *targetsPart_.target() == target) ||
        (draftPart_.rows().empty() && typingPart_.typing().empty())) {
        setTarget(target);
        auto back = std::move(rows);
        back.insert(back.end(), draftPart_.rows().begin(), draftPart_.rows().end());
        setRows(std::move(back));
        setTyping(typingPart_.typing().empty() ? typing : typing + " " + typingPart_.typing());
    } else {
        // Another draft was started meanwhile: it stays, and the failed message goes to the clipboard.
        std::vector<std::string> pieces;
        // The clipboard gets a file's full path, not the bracketed label used in the prompt.
        for (const auto& row : rows) pieces.push_back(row.file ? *row.file : row.text);
        pieces.push_back(typing);
        copy_(QString::fromStdString(joined(pieces)));
        message += " The message is on the clipboard.";
    }
    // Ends the "Sent" flash, so its timer finds nothing left to do and does not hide the island
    // over the notice.
    draftPart_.putSent(false);
    present();
    setNotice(std::move(message));
}

void Composer::flash(std::string label) {
    draftPart_.putSentLabel(std::move(label));
    draftPart_.putSent(true);
    // If the count has changed after 900 ms, the island was opened again and this older flash must
    // not hide it.
    const int opens = islandPart_.opens();
    later([this, opens]() -> QCoro::Task<> {
        co_await pause(std::chrono::milliseconds(900));
        if (islandPart_.opens() != opens || !draftPart_.sent()) co_return;
        if (voicePart_.dictation() == Dictation::starting || voicePart_.dictation() == Dictation::recording)
            co_return;
        // Something still needs the user, so only the flash ends and the island stays.
        if (!attention().empty()) {
            draftPart_.putSent(false);
        } else {
            hide();
        }
    });
}

}  // namespace island
