#pragma once

#include <functional>
#include <memory>

#include "island/platform/sounds.h"
#include "island/support/clock.h"

namespace island {

// The cues and the keep-awake output of the sounds module (`QtSounds` with Qt Multimedia and the sound
// server's client), loaded on first use: a cue loads it at once, while a wish to keep the output awake,
// which every show makes, is carried out `awakeDelay` later, so those libraries are not loaded on the way to
// the island's first frame. Without the module nothing plays and nothing fails.
class ModuleSounds final : public Sounds {
  public:
    static constexpr Duration awakeDelay{500};

    // `load` makes the sounds (nullptr when it cannot); by default from the sounds module.
    explicit ModuleSounds(Clock& clock, std::function<std::unique_ptr<Sounds>()> load = loadSoundsModule);
    ~ModuleSounds() override;

    void play(Cue cue) override;
    void keepAwake(bool on) override;

    // The sounds of the module, or nullptr when it is missing or will not load.
    static std::unique_ptr<Sounds> loadSoundsModule();

  private:
    Sounds* loaded();

    Clock& clock_;
    std::function<std::unique_ptr<Sounds>()> load_;
    std::unique_ptr<Sounds> sounds_;
    bool tried_ = false;
    bool awake_ = false;
    bool waiting_ = false;
    Timer waking_;
};

}  // namespace island
