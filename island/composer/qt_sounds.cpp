#include "island/composer/qt_sounds.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cstring>

namespace island {

namespace {

// An endless source of silence for the keep-awake sink.
class Zeros final : public QIODevice {
  public:
    using QIODevice::QIODevice;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 size) override {
        std::memset(data, 0, std::size_t(size));
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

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
    if (silence_) silence_->stop();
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
        if (silence_) silence_->stop();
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
        zeros_ = new Zeros(this);
        zeros_->open(QIODevice::ReadOnly);
    }
    if (silence_->state() != QAudio::ActiveState) silence_->start(zeros_);
}

}  // namespace island
