#pragma once

namespace island {

// The state of dictation: the Composer holds it, the orbs draw it, the shell, the views and the
// annotation overlay read it.
enum class Dictation {
    idle,          // nothing in progress
    starting,      // asked the server to record, waiting for its answer
    recording,     // the server records; the Composer's level carries the microphone level
    transcribing,  // recording stopped, the server is turning it into words
};

}  // namespace island
