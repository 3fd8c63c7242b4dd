#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "island/platform/qt_sounds_silence.h"
#include "island/platform/sounds.h"

class QSoundEffect;

namespace island {

// The island's cues as short WAVs of its own (Qt resources under ":/sounds"), played by QSoundEffect, and a
// silent stream held open while the island is shown so the audio device is awake when a cue plays (see
// `SilentStream`: it costs the process no wake-ups). Qt plays on its own audio thread, so nothing here
// blocks the main thread. Without a sound server Qt finds no device: the cues play nothing, the stream does
// not start, and nothing fails.
class QtSounds final : public QObject, public Sounds {
    Q_OBJECT
  public:
    explicit QtSounds(QObject* parent = nullptr);
    ~QtSounds() override;

    void play(Cue cue) override;
    void keepAwake(bool on) override;

  private:
    QSoundEffect* effect(Cue cue);

    std::map<Cue, QSoundEffect*> effects_;
    SilentStream silence_;
};

}  // namespace island
