// The cues as a listener hears them: scripts/test runs this inside its private desktop, whose PulseAudio
// server plays into a null sink. The test records that sink's monitor with parec while the island's sounds
// play each cue, and asks the recording for silence before the cue and sound while it plays. The sounds come
// as the program has them, from the sounds module loaded on first use.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "island/platform/module_sounds.h"
#include "island/support/modules.h"
#include "island/testing/pump.h"

namespace island {
namespace {

constexpr int sampleRate = 44100;

QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start("pactl", arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Records what the default sink plays, as mono 16-bit samples, from the moment it starts.
class Recorder {
  public:
    bool start() {
        QString sink = pactl({"get-default-sink"});
        if (sink.isEmpty()) return false;
        QObject::connect(&parec_, &QProcess::readyReadStandardOutput,
                         [this] { bytes_.append(parec_.readAllStandardOutput()); });
        parec_.start("parec", {"--device=" + sink + ".monitor", "--format=s16le", "--channels=1",
                               "--rate=" + QString::number(sampleRate), "--latency-msec=20"});
        if (!parec_.waitForStarted(5000)) return false;
        // Sound played before the server attaches the recorder would be missed.
        return pumpUntil(
            [] {
                return !pactl({"list", "short", "source-outputs"}).isEmpty();
            },
            std::chrono::seconds(5));
    }
    ~Recorder() {
        parec_.kill();
        parec_.waitForFinished(5000);
    }

    qsizetype samples() const { return bytes_.size() / 2; }
    // Waits until `seconds` more of recording have arrived.
    bool record(double seconds) {
        qsizetype until = samples() + qsizetype(seconds * sampleRate);
        return pumpUntil([&] { return samples() >= until; }, std::chrono::seconds(10));
    }
    // The loudest 20 ms of the samples from `from` on, as an RMS level of full scale.
    double loudest(qsizetype from) const {
        constexpr qsizetype window = sampleRate / 50;
        double best = 0;
        for (qsizetype start = from; start + window <= samples(); start += window) {
            double sum = 0;
            for (qsizetype i = start; i < start + window; ++i) {
                double sample = sampleAt(i) / 32768.0;
                sum += sample * sample;
            }
            best = std::max(best, std::sqrt(sum / double(window)));
        }
        return best;
    }

  private:
    std::int16_t sampleAt(qsizetype index) const {
        std::int16_t sample;
        std::memcpy(&sample, bytes_.constData() + index * 2, sizeof sample);
        return sample;
    }

    QProcess parec_;
    QByteArray bytes_;
};

// Silence reads about 0; the quietest cue peaks far above 0.02.
constexpr double silent = 0.002;
constexpr double audible = 0.02;

TEST(QtSoundsHeard, EachCueSoundsWhenPlayedAndNothingSoundsBefore) {
    Recorder recorder;
    ASSERT_TRUE(recorder.start()) << "parec could not record the default sink's monitor";
    ModuleSounds sounds(systemClock());
    struct Case {
        Cue cue;
        const char* name;
    };
    // Each cue is played for the first time here: a cue asked for before its file has loaded still plays.
    for (auto [cue, name] : {Case{Cue::start, "start"}, Case{Cue::stop, "stop"}, Case{Cue::done, "done"},
                             Case{Cue::send, "send"}, Case{Cue::shutter, "shutter"}}) {
        qsizetype before = recorder.samples();
        ASSERT_TRUE(recorder.record(0.2)) << name;
        EXPECT_LT(recorder.loudest(before), silent) << name << ": sound before the cue was played";

        qsizetype played = recorder.samples();
        sounds.play(cue);
        // The cues last at most a quarter of a second; the rest covers the server's latency.
        ASSERT_TRUE(recorder.record(0.6)) << name;
        EXPECT_GT(recorder.loudest(played), audible) << name << ": the cue was not heard";
        // Let the tail die away before the next quiet window.
        ASSERT_TRUE(recorder.record(0.2)) << name;
    }
}

// The server's playback streams that are playing, not paused.
int playingStreams() {
    QString listing = pactl({"list", "sink-inputs"});
    return int(listing.count("Corked: no"));
}

// How often the threads of this process have been switched in so far: each wake-up counts one.
long long wakeUps() {
    long long total = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status("/proc/self/task/" + task + "/status");
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:")) {
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
    }
    return total;
}

TEST(QtSoundsHeard, KeepingTheOutputAwakeCostsThisProcessNoWakeUps) {
    ModuleSounds sounds(systemClock());
    sounds.keepAwake(true);
    ASSERT_TRUE(pumpUntil([] { return playingStreams() == 1; }, std::chrono::seconds(5)));
    // Nothing else runs here: no recorder, no pactl while counting.
    pumpUntil([] { return false; }, std::chrono::milliseconds(500));
    const long long before = wakeUps();
    pumpUntil([] { return false; }, std::chrono::seconds(2));
    const long long woken = wakeUps() - before;
    // A sink fed from here wakes the process about fifty times a second.
    EXPECT_LT(woken, 10) << "wake-ups in 2 s while holding the output awake";
    EXPECT_EQ(playingStreams(), 1);
    sounds.keepAwake(false);
}

TEST(QtSoundsHeard, KeepAwakeHoldsAPlayingStreamOfSilenceUntilLetGo) {
    Recorder recorder;
    ASSERT_TRUE(recorder.start());
    ModuleSounds sounds(systemClock());
    qsizetype from = recorder.samples();
    sounds.keepAwake(true);
    // Longer than the stream's one-second buffer.
    ASSERT_TRUE(recorder.record(2.0));
    EXPECT_EQ(playingStreams(), 1);
    EXPECT_LT(recorder.loudest(from), silent);
    sounds.keepAwake(false);
    EXPECT_TRUE(pumpUntil([] { return playingStreams() == 0; }, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    island::setModuleFolder(QStringLiteral(VORN_ISLAND_MODULE_FOLDER));
    if (island::pactl({"info"}).isEmpty()) {
        // On CI a missing sound server is a broken test step, never a reason to skip.
        bool ci = qgetenv("CI") == "true";
        std::fprintf(stderr, "sound tests: no PulseAudio server (scripts/desktop starts one)%s\n",
                     ci ? "" : "; skipped");
        return ci ? 1 : 0;
    }
    int result = RUN_ALL_TESTS();
    // Qt 6.4's PulseAudio backend can trip libpulse's reference-count assertion while its global engine is torn
    // down at exit, after every test has passed; the results are in, so leave without running that teardown.
    std::fflush(nullptr);
    std::_Exit(result);
}
