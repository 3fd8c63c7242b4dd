#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <optional>
#include <string>
#include <utility>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"
#include "island/support/clock.h"

namespace island {

// Dictation: its state, the recording's start, what a failed transcription or cut left to retry, the
// drawing hint while recording, and the microphone level. The level moves many times a second while
// recording, so it has a signal of its own, `levelChanged`, and does not emit `changed`: only the orb that
// draws it listens there.
class VoicePart : public ComposerPart {
    Q_OBJECT
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual QCoro::Task<> toggleDictation() = 0;
        virtual QCoro::Task<> retryDictation() = 0;
        virtual QCoro::Task<> retryCut() = 0;
        virtual QCoro::Task<> cut(QUuid before) = 0;

      protected:
        ~Actions() = default;
    };

    explicit VoicePart(Actions& actions) : actions_(actions) {}

    Dictation dictation() const { return dictation_; }
    std::optional<WallTime> recordingSince() const { return recordingSince_; }
    float level() const { return level_; }
    bool drawHint() const { return drawHint_; }
    const std::optional<std::string>& retryPath() const { return retryPath_; }
    const std::optional<LostCut>& lostCut() const { return lostCut_; }
    bool retryingCut() const { return retryingCut_; }

    QCoro::Task<> toggleDictation();
    QCoro::Task<> retryDictation();
    QCoro::Task<> retryCut();
    // Takes the words so far while the recording goes on, placing them before the row `before`.
    QCoro::Task<> cut(QUuid before);
    // The annotation's first stroke takes the drawing hint away.
    void setDrawHint(bool shown) { assign(drawHint_, shown); }

    // ---- The Composer's ----
    bool putDictation(Dictation dictation) { return assign(dictation_, dictation); }
    void putRecordingSince(std::optional<WallTime> since) { assign(recordingSince_, since); }
    // Announced through `levelChanged` alone.
    void putLevel(float level) {
        if (level == level_) return;
        level_ = level;
        emit levelChanged();
    }
    void putRetryPath(std::optional<std::string> path) { assign(retryPath_, std::move(path)); }
    // Every write announces, equal or not.
    void putLostCut(std::optional<LostCut> cut) {
        lostCut_ = std::move(cut);
        notify();
    }
    void putRetryingCut(bool retrying) { assign(retryingCut_, retrying); }
    // The number of the recording that runs now, or ran last.
    int recording() const { return recording_; }
    // A new recording starts, or the current one is cancelled: what belongs to the number before changes
    // nothing any more. Answers the new number.
    int nextRecording() { return ++recording_; }

  signals:
    void levelChanged();

  private:
    Actions& actions_;
    Dictation dictation_ = Dictation::idle;
    std::optional<WallTime> recordingSince_;
    float level_ = 0;
    bool drawHint_ = false;
    std::optional<std::string> retryPath_;
    std::optional<LostCut> lostCut_;
    bool retryingCut_ = false;
    // Each recording's number: replies and level polls of an older recording change nothing.
    int recording_ = 0;
};

}  // namespace island
