#pragma once

#include <QObject>
#include <chrono>
#include <map>
#include <memory>

#include "island/composer/sounds.h"

class QAudioSink;
class QIODevice;
class QSoundEffect;
class QTimer;

namespace island {

// The island's cues as short WAVs of its own (Qt resources under ":/sounds"), played by QSoundEffect, and a
// silent QAudioSink held open while the island is shown so the audio device is awake when a cue plays.
// Qt plays on its own audio thread, so nothing here blocks the main thread. Without a sound server Qt finds
// no device: the cues play nothing and the sink does not start, and nothing fails.
class QtSounds final : public QObject, public Sounds {
    Q_OBJECT
  public:
    explicit QtSounds(QObject* parent = nullptr);
    ~QtSounds() override;

    void play(Cue cue) override;
    void keepAwake(bool on) override;

    // The keep-awake output holds this much silence and is topped up at this interval.
    static constexpr std::chrono::milliseconds silenceBuffer{1000};
    static constexpr std::chrono::milliseconds silenceRefill{250};

  private:
    QSoundEffect* effect(Cue cue);
    void refillSilence();
    void stopSilence();

    std::map<Cue, QSoundEffect*> effects_;
    QAudioSink* silence_ = nullptr;
    QTimer* refill_ = nullptr;
    QIODevice* pushed_ = nullptr;
};

}  // namespace island
