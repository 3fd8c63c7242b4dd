#pragma once

#include <QCoro/QCoroTask>
#include <QUuid>
#include <optional>
#include <string>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"
#include "island/orbs/dictation.h"
#include "island/support/clock.h"

namespace island {

// Dictation: its state, the recording's start, what a failed transcription or cut left to retry, the
// drawing hint while recording, and the microphone level. The level moves many times a second while
// recording, so it has a signal of its own, `levelChanged`, and does not emit `changed`: only the orb that
// draws it listens there.
class VoicePart : public ComposerPart {
    Q_OBJECT
  public:
    using ComposerPart::ComposerPart;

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
    void setDrawHint(bool shown);

  signals:
    void levelChanged();

  private:
    friend class Composer;
    void putLevel(float level) {
        if (level == level_) return;
        level_ = level;
        emit levelChanged();
    }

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
