/*
 * Puts a front before a `Sounds` that is made on first need, and forwards to it. Both a cue and
 * the expired timer go through loaded(), which calls the loader at most once. Until then
 * keepAwake() just records the latest wish in `awake_` and keeps a single timer running.
 */
#include "island/platform/module_sounds.h"

#include "island/support/modules.h"

namespace island {

ModuleSounds::ModuleSounds(Clock& clock, std::function<std::unique_ptr<Sounds>()> load)
    : clock_(clock), load_(std::move(load)) {}

ModuleSounds::~ModuleSounds() {
    // The timer's callback captures `this`, so it must not fire after the object is gone.
    waking_.cancel();
}

std::unique_ptr<Sounds> ModuleSounds::loadSoundsModule() {
    using Make = Sounds* (*)();
    auto make = reinterpret_cast<Make>(moduleSymbol(openModule("sounds"), "vorn_island_make_sounds"));
    return std::unique_ptr<Sounds>(make ? make() : nullptr);
}

Sounds* ModuleSounds::loaded() {
    if (!tried_) {
        // Set whatever the loader returns, so a nullptr is remembered and not asked for again.
        tried_ = true;
        sounds_ = load_();
    }
    return sounds_.get();
}

void ModuleSounds::play(Cue cue) {
    if (Sounds* sounds = loaded()) {
        // A keep-awake wish that waited is carried out with the module.
        if (waiting_) {
            waiting_ = false;
            waking_.cancel();
            sounds->keepAwake(awake_);
        }
        sounds->play(cue);
    }
}

void ModuleSounds::keepAwake(bool on) {
    awake_ = on;
    if (sounds_) {
        sounds_->keepAwake(on);
        return;
    }
    // After a failed load no timer starts; while one runs, it will read the new wish from
    // `awake_`.
    if (tried_ || waiting_) return;
    waiting_ = true;
    waking_ = clock_.after(awakeDelay, [this] {
        waiting_ = false;
        // Not loaded for a wish that went again in the meantime.
        if (!awake_) return;
        if (Sounds* sounds = loaded()) sounds->keepAwake(true);
    });
}

}  // namespace island
