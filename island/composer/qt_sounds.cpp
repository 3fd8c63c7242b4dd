#include "island/composer/qt_sounds.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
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
    }
    return "";
}

}  // namespace

QtSounds::QtSounds(QObject* parent) : QObject(parent) {}

QtSounds::~QtSounds() {
    stopSilence();
}

void QtSounds::stopSilence() {
    if (refill_) refill_->stop();
    if (silence_) silence_->stop();
    pushed_ = nullptr;
}

void QtSounds::refillSilence() {
    if (!pushed_ || !silence_) return;
    const qsizetype room = silence_->bytesFree();
    if (room > 0) pushed_->write(QByteArray(room, 0));
}

QSoundEffect* QtSounds::effect(Cue cue) {
    auto& slot = effects_[cue];
    if (!slot) {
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
    if (!on) {
        stopSilence();
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return;  // no sound server: nothing to keep awake
    if (!silence_) {
        QAudioFormat format;
        format.setSampleRate(8000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        silence_ = new QAudioSink(device, format, this);
        silence_->setBufferSize(format.bytesForDuration(std::chrono::microseconds(silenceBuffer).count()));
        refill_ = new QTimer(this);
        connect(refill_, &QTimer::timeout, this, [this] { refillSilence(); });
    }
    // Silence is pushed a second's worth at a time: a sink that pulls its data wakes the island fifty
    // times a second, which is most of what the shown, idle island would cost.
    if (silence_->state() != QAudio::ActiveState || !pushed_) {
        pushed_ = silence_->start();
        refillSilence();
        refill_->start(silenceRefill);
    }
}

}  // namespace island
