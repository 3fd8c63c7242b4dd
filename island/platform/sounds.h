#pragma once

namespace island {

// The island's short cues: recording started, dictated words landed, something needs the user, a message
// went out, a picture of the screen was taken.
enum class Cue { start, stop, done, send, shutter };

// Plays the cues and keeps the audio output awake while the island is shown. Callers never wait: a cue asked
// for again while it still plays starts over rather than overlapping itself. Without a sound output nothing
// plays and nothing fails.
class Sounds {
  public:
    virtual ~Sounds() = default;
    virtual void play(Cue cue) = 0;
    // Runs (true) or stops (false) the silent output that keeps the audio device awake.
    virtual void keepAwake(bool on) = 0;
};

// Plays nothing: for a machine without sound, and the Composer's default.
class SilentSounds final : public Sounds {
  public:
    void play(Cue) override {}
    void keepAwake(bool) override {}
};

}  // namespace island
