// Dictation, driven on the local server: the island never records or transcribes itself.
//
// Each recording has a number (the voice part's `recording()`), taken when it starts and moved on when it is
// cancelled. A reply or a level poll that belongs to an older number changes no state: a late acceptance of
// a start that was cancelled, or a poll that outlived its recording, cannot disturb the recording that runs
// now.

#include <QString>
#include <algorithm>

#include "island/composer/composer.h"
#include "island/composer/composer_calls.h"
#include "island/support/deferred.h"

namespace island {

namespace {

constexpr auto needsModel = "Pick a dictation model in Vorn → Settings → Transcription.";
constexpr auto needsMicrophone =
    "Vorn needs the microphone. Allow it in System Settings → Privacy & Security → Microphone.";

}  // namespace

QCoro::Task<> Composer::toggleDictation() {
    if (voicePart_.dictation() == Dictation::recording) {
        co_await transcribe();
        co_return;
    }
    co_await startDictation();
}

QCoro::Task<> Composer::startDictation() {
    if (voicePart_.dictation() != Dictation::idle) co_return;
    const int generation = voicePart_.nextRecording();
    setDictation(Dictation::starting);
    std::optional<Refusal> refusal;
    try {
        refusal = co_await call(server_, request::StartTranscription());
    } catch (const std::exception& error) {
        if (generation != voicePart_.recording() || voicePart_.dictation() != Dictation::starting) co_return;
        setDictation(Dictation::idle);
        setNotice(error.what());
        co_return;
    }
    if (generation != voicePart_.recording() || voicePart_.dictation() != Dictation::starting) {
        // Cancelled while the request was out. When the server started recording anyway, stop it, unless a
        // newer start is already out and owns the server's recording.
        if (!refusal && voicePart_.dictation() == Dictation::idle) {
            try {
                co_await call(server_, request::CancelTranscription());
            } catch (const std::exception&) {
            }
        }
        co_return;
    }
    if (refusal) {
        setDictation(Dictation::idle);
        setNotice(refusal->kind == "needsModel" ? needsModel : needsMicrophone);
        co_return;
    }
    setDictation(Dictation::recording);
    targetsPart_.setListShown(false);
    sounds_.play(Cue::start);
    later([this, generation]() -> QCoro::Task<> { co_await pollLevel(generation); });
}

QCoro::Task<> Composer::pollLevel(int generation) {
    const auto current = [this, generation] {
        return generation == voicePart_.recording() && voicePart_.dictation() == Dictation::recording;
    };
    while (current()) {
        float level = 0;
        try {
            level = float(co_await call(server_, request::TranscriptionLevel()));
        } catch (const std::exception&) {
            level = 0;
        }
        // A poll answered after its recording ended must not light up the orb.
        if (!current()) break;
        voicePart_.putLevel(level);
        co_await pause(std::chrono::milliseconds(50));
    }
    if (generation == voicePart_.recording()) voicePart_.putLevel(0.0f);
}

QCoro::Task<bool> Composer::transcribe(std::optional<std::string> audio) {
    const int generation = voicePart_.recording();
    setDictation(Dictation::transcribing);
    bool placed = false;
    try {
        Outcome outcome;
        if (audio) {
            request::RetryTranscription retry{*audio};
            outcome = co_await call(server_, std::move(retry));
        } else {
            outcome = co_await call(server_, request::StopTranscription());
        }
        // The words are the user's, so they land even when the dictation was cancelled meanwhile.
        placed = place(outcome);
    } catch (const std::exception& error) {
        setNotice(error.what());
    }
    if (islandPart_.shown()) takeKeys();
    // A newer recording started while this one was being transcribed: its state is not ours to end.
    if (generation == voicePart_.recording()) setDictation(Dictation::idle);
    co_return placed;
}

bool Composer::place(const Outcome& outcome) {
    if (outcome.kind == "text") {
        const auto* words = outcome.value ? outcome.value->ifString() : nullptr;
        if (words && !words->empty()) {
            auto rows = draftPart_.rows();
            rows.push_back(Row::dictated(words->str()));
            setRows(std::move(rows));
            sounds_.play(Cue::stop);
        }
        return true;
    }
    if (outcome.kind == "empty") {
        setNotice("No words heard.");
        return true;
    }
    if (outcome.kind == "needsModel") {
        setNotice(needsModel);
    } else if (outcome.kind == "noAudio") {
        setNotice("Vorn heard nothing. Check the microphone.");
    } else {
        setNotice(outcome.text("message").value_or("Dictation failed."));
    }
    voicePart_.putRetryPath(outcome.text("audioPath"));
    return false;
}

QCoro::Task<> Composer::retryDictation() {
    if (voicePart_.dictation() != Dictation::idle || !voicePart_.retryPath()) co_return;
    co_await transcribe(*voicePart_.retryPath());
}

QCoro::Task<> Composer::cut(QUuid before) {
    co_await placeCut(std::nullopt, before);
}

QCoro::Task<> Composer::placeCut(std::optional<std::string> audio, QUuid before) {
    Outcome outcome;
    try {
        if (audio) {
            request::RetryTranscription retry{*audio};
            outcome = co_await call(server_, std::move(retry));
        } else {
            outcome = co_await call(server_, request::CutTranscription());
        }
    } catch (const std::exception& error) {
        setNotice(error.what());
        co_return;
    }
    if (outcome.kind == "text") {
        voicePart_.putLostCut(std::nullopt);
        const auto* words = outcome.value ? outcome.value->ifString() : nullptr;
        if (words && !words->empty()) {
            auto rows = draftPart_.rows();
            const auto at =
                std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == before; });
            rows.insert(at, Row::dictated(words->str()));
            setRows(std::move(rows));
        }
        co_return;
    }
    if (outcome.kind == "empty" || outcome.kind == "noAudio") {
        voicePart_.putLostCut(std::nullopt);
        co_return;
    }
    if (const auto audio = outcome.text("audioPath")) {
        voicePart_.putLostCut(LostCut{*audio, before});
    } else {
        setNotice(outcome.text("message").value_or("Dictation failed."));
    }
}

QCoro::Task<> Composer::retryCut() {
    if (!voicePart_.lostCut() || voicePart_.retryingCut()) co_return;
    voicePart_.putRetryingCut(true);
    const LostCut lost = *voicePart_.lostCut();
    const auto alive = alive_;
    try {
        co_await placeCut(lost.path, lost.before);
    } catch (const ComposerGone&) {
        throw;
    }
    if (!*alive) co_return;
    voicePart_.putRetryingCut(false);
}

QCoro::Task<> Composer::cancelDictation(Duration wait) {
    voicePart_.nextRecording();
    setDictation(Dictation::idle);
    if (!store_.linked(server_)) co_return;
    // The desktop app's answer is not needed; waiting for it is bounded so a quit never hangs on it.
    Deferred<> answered;
    later([this, answered]() mutable -> QCoro::Task<> {
        try {
            co_await call(server_, request::CancelTranscription());
        } catch (const std::exception&) {
        }
        answered.resolve();
    });
    Timer bound = clock_.after(wait, [answered]() mutable { answered.resolve(); });
    co_await answered;
}

}  // namespace island
