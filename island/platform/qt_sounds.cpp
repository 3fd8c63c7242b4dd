/*
 * Plays cues from WAV resources and switches a silent stream on and off. play() gets its
 * QSoundEffect from effect(), which makes one per cue on first use and keeps it in `effects_` for
 * later plays. keepAwake() works on `silence_` alone and leaves the cues untouched.
 */
#include "island/platform/qt_sounds.h"

#include <QSoundEffect>
#include <QUrl>

namespace island {

namespace {

const char* resource(Cue cue) {
    switch (cue) {
        case Cue::start:
            return "qrc:/sounds/dictate-start.wav";
        case Cue::stop:
            return "qrc:/sounds/dictate-stop.wav";
        case Cue::done:
            return "qrc:/sounds/notification.wav";
        case Cue::send:
            return "qrc:/sounds/send.wav";
        case Cue::shutter:
            return "qrc:/sounds/shutter.wav";
    }
    return "";
}

}  // namespace

QtSounds::QtSounds(QObject* parent) : QObject(parent) {}

QtSounds::~QtSounds() = default;

QSoundEffect* QtSounds::effect(Cue cue) {
    // A reference into the map: a new cue gets a null entry, which the assignment below fills.
    auto& slot = effects_[cue];
    if (!slot) {
        // The parent deletes the effect; the map holds plain pointers.
        slot = new QSoundEffect(this);
        slot->setSource(QUrl(resource(cue)));
    }
    return slot;
}

void QtSounds::play(Cue cue) {
    // Asked again while it plays, a cue starts over instead of sounding twice on top of itself.
    auto* sound = effect(cue);
    sound->stop();
    sound->play();
}

void QtSounds::keepAwake(bool on) {
    if (on) {
        silence_.start();
    } else {
        silence_.stop();
    }
}

}  // namespace island
