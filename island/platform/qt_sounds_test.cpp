// The cues ship inside the program, and without a sound server playing them fails nothing.
#include "island/platform/qt_sounds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSoundEffect>
#include <algorithm>

#include "island/testing/pump.h"

// Qt 6.4's sound-effect sample cache leaves what its loader thread made when the program ends, more or less
// of it by how far that thread got: LeakSanitizer would blame these tests for Qt's leak at random. A build
// with AddressSanitizer reads these defaults; memory errors are still checked here, and leaks everywhere else.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace island {
namespace {

TEST(QtSounds, EveryCueShipsAsAWavResource) {
    for (const char* name : {"dictate-start", "dictate-stop", "notification", "send"}) {
        QFile cue(QString(":/sounds/%1.wav").arg(name));
        ASSERT_TRUE(cue.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(cue.read(4), "RIFF") << name;
    }
}

TEST(QtSounds, WithoutASoundServerNothingPlaysAndNothingFails) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
    QtSounds sounds;
    sounds.keepAwake(true);
    for (Cue cue : {Cue::start, Cue::stop, Cue::done, Cue::send, Cue::send}) sounds.play(cue);
    sounds.keepAwake(false);
    sounds.keepAwake(false);
    // Each cue still decodes.
    const auto effects = sounds.findChildren<QSoundEffect*>();
    EXPECT_EQ(effects.size(), 4);
    EXPECT_TRUE(pumpUntil([&] {
        return std::all_of(effects.begin(), effects.end(), [](const QSoundEffect* effect) {
            return effect->status() != QSoundEffect::Loading && effect->status() != QSoundEffect::Null;
        });
    }));
    for (const auto* effect : effects)
        EXPECT_EQ(effect->status(), QSoundEffect::Ready) << effect->source().toString().toStdString();
}

}  // namespace
}  // namespace island
