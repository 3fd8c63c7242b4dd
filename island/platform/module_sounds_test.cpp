/*
 * Drives ModuleSounds with a manual clock and a loader that counts its calls, to check when
 * loading happens and what the loaded sounds are then asked. The fixture's loader hands out
 * recorders that all write to one list, or nullptr once a test sets `missing`. The last test loads
 * the real module instead.
 */
#include "island/platform/module_sounds.h"

#include <gtest/gtest.h>

#include <vector>

#include "island/support/modules.h"

namespace island {
namespace {

// Sounds that say what they were asked, to a list the test keeps.
struct Asked {
    std::vector<std::string> calls;
    int loads = 0;
};

class RecordingSounds final : public Sounds {
  public:
    explicit RecordingSounds(Asked& asked) : asked_(asked) {}
    void play(Cue cue) override { asked_.calls.push_back("play " + std::to_string(int(cue))); }
    void keepAwake(bool on) override { asked_.calls.push_back(on ? "awake" : "asleep"); }

  private:
    Asked& asked_;
};

struct ModuleSoundsTest : ::testing::Test {
    ManualClock clock;
    // Declared before `sounds`, whose loader and recorders refer to it: members are destroyed in
    // reverse order, so it outlives them.
    Asked asked;
    bool missing = false;
    ModuleSounds sounds{clock, [this]() -> std::unique_ptr<Sounds> {
                            ++asked.loads;
                            if (missing) return nullptr;
                            return std::make_unique<RecordingSounds>(asked);
                        }};
};

TEST_F(ModuleSoundsTest, KeepingAwakeWaitsSoTheShowsFirstFrameDoesNotLoadTheModule) {
    sounds.keepAwake(true);
    // One tick short of the delay nothing may load; the next tick makes the timer due.
    clock.advance(ModuleSounds::awakeDelay - Duration(1));
    EXPECT_EQ(asked.loads, 0);
    clock.advance(Duration(1));
    EXPECT_EQ(asked.loads, 1);
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"awake"}));
    // Loaded, the next wishes go through at once.
    sounds.keepAwake(false);
    sounds.keepAwake(true);
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"awake", "asleep", "awake"}));
    EXPECT_EQ(asked.loads, 1);
}

TEST_F(ModuleSoundsTest, AWishGoneBeforeItsTimeLoadsNothing) {
    sounds.keepAwake(true);
    sounds.keepAwake(false);
    clock.advance(ModuleSounds::awakeDelay * 2);
    EXPECT_EQ(asked.loads, 0);
    // A show and a hide again: one wait, however many wishes.
    sounds.keepAwake(true);
    sounds.keepAwake(false);
    // The timer started by the first of these three wishes still runs. It reads the last value
    // when it fires, so one "awake" is recorded and no "asleep".
    sounds.keepAwake(true);
    clock.advance(ModuleSounds::awakeDelay);
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"awake"}));
}

TEST_F(ModuleSoundsTest, ACueLoadsAtOnceAndTakesAWaitingWishAlong) {
    sounds.keepAwake(true);
    sounds.play(Cue::send);
    EXPECT_EQ(asked.loads, 1);
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"awake", "play 3"}));
    // play() cancelled the timer, so passing its due time adds no third call.
    clock.advance(ModuleSounds::awakeDelay);
    EXPECT_EQ(asked.calls.size(), 2u) << "the wish is not carried out twice";
}

TEST_F(ModuleSoundsTest, WithoutTheModuleNothingPlaysAndItIsTriedOnce) {
    missing = true;
    sounds.play(Cue::start);
    // The failed load has already set `tried_`, so this wish starts no timer.
    sounds.keepAwake(true);
    clock.advance(ModuleSounds::awakeDelay);
    sounds.play(Cue::stop);
    EXPECT_EQ(asked.loads, 1);
    EXPECT_TRUE(asked.calls.empty());
}

TEST(SoundsModule, LoadsFromTheBuildsModuleFolder) {
    // Points the PulseAudio client at a socket that does not exist, so the result does not depend
    // on a running server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
    auto sounds = ModuleSounds::loadSoundsModule();
    ASSERT_NE(sounds, nullptr);
    // Without a sound server nothing fails.
    sounds->keepAwake(true);
    sounds->keepAwake(false);
    EXPECT_EQ(openModule("no-such-module"), nullptr);
}

}  // namespace
}  // namespace island
