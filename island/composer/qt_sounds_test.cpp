// The cues ship inside the program, and without a sound server playing them fails nothing.
#include "island/composer/qt_sounds.h"

#include <gtest/gtest.h>

#include <QFile>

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
    SUCCEED();
}

}  // namespace
}  // namespace island
