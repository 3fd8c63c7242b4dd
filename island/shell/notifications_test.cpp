/*
 * Checks which reactions each signal name leads to, and in what order, by running appSignalNamed
 * and dispatch together. The actions only append their names to a string, so one comparison
 * catches a missing, extra or misplaced step.
 */
#include "island/shell/notifications.h"

#include <gtest/gtest.h>

#include <string>

namespace island {
namespace {

// The actions keep a reference to `log`, so it must outlive them. Without a Composer, reloadPrefs
// and followApp are left empty, which exercises the skipping in dispatch.
AppSignalActions recording(std::string& log, bool withComposer) {
    auto note = [&log](const char* what) {
        // The first entry gets no leading space: "place" followed by "show" gives "place show".
        return [&log, what] { log += log.empty() ? what : std::string(" ") + what; };
    };
    AppSignalActions actions{
        .reloadPrefs = withComposer ? std::function<void()>(note("reloadPrefs")) : nullptr,
        .registerCapture = note("registerCapture"),
        .place = note("place"),
        .show = note("show"),
        .sessionsDone = note("sessionsDone"),
        .updateIfReplaced = note("updateIfReplaced"),
        .followApp = withComposer ? std::function<void()>(note("followApp")) : nullptr,
        .pressed = note("pressed"),
    };
    return actions;
}

TEST(NotificationsTest, EachSignalRunsItsStepsInOrder) {
    const std::tuple<const char*, bool, std::string> cases[] = {
        {"prefs", true, "reloadPrefs registerCapture place"},
        {"show", true, "reloadPrefs registerCapture place show"},
        {"prefs", false, "registerCapture place"},
        {"show", false, "registerCapture place show"},
        {"done", true, "sessionsDone"},
        {"update", true, "updateIfReplaced"},
        {"links", true, "followApp"},
        {"links", false, ""},
        {"tap", false, "pressed"},
    };
    for (const auto& [member, withComposer, expected] : cases) {
        std::string log;
        auto signal = appSignalNamed(member);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(signal) << member;
        dispatch(*signal, recording(log, withComposer));
        EXPECT_EQ(log, expected) << member << (withComposer ? " with" : " without") << " a Composer";
    }
}

TEST(NotificationsTest, UnknownMembersAreNoSignal) {
    // Names must match whole: neither different case nor a dotted prefix before "show" is
    // accepted.
    for (const char* member : {"", "Show", "quit", "com.tessik.vorn.island.show"}) {
        EXPECT_EQ(appSignalNamed(member), std::nullopt) << member;
    }
}

}  // namespace
}  // namespace island
