/*
 * Checks the three display decisions with tables of made-up environments, so no real display or
 * environment variable is touched. Each row lists DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM in
 * that order, followed by the expected result. For the two functions that return a message, the
 * tables fix only whether there is one; its form is checked separately, as a single line with the
 * program's prefix.
 */
#include "island/shell/display.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(DisplayTest, WindowsNeedAnX11Display) {
    struct Case {
        DisplayEnvironment environment;
        bool missing;
    };
    // Apart from the off-screen platforms, DISPLAY alone decides: "wayland;xcb" with an empty
    // DISPLAY is still missing one, although xcb is in its list.
    const Case cases[] = {
        {{":0", "", ""}, false},
        {{":0", "wayland-0", ""}, false},  // XWayland
        {{"", "", ""}, true},
        {{"", "wayland-0", ""}, true},  // Wayland without XWayland
        {{"", "", "xcb"}, true},
        {{"", "", "offscreen"}, false},  // tests draw off screen
        {{"", "", "minimal"}, false},
        {{"", "wayland-0", "wayland"}, true},
        {{"", "wayland-0", "wayland;xcb"}, true},
        {{"", "", "eglfs"}, true},
    };
    for (const auto& c : cases) {
        auto message = missingDisplay(c.environment);
        // The three values are printed because the loop's line number alone does not tell which
        // row failed.
        EXPECT_EQ(message.has_value(), c.missing)
            << c.environment.display.constData() << "|" << c.environment.waylandDisplay.constData() << "|"
            << c.environment.platform.constData();
        if (message) {
            EXPECT_TRUE(message->startsWith("vorn-island: "));
            EXPECT_FALSE(message->contains('\n')) << "one line";
        }
    }
}

TEST(DisplayTest, AnX11DisplayThatDoesNotAnswerIsSaidInOneLine) {
    // Stands in for a connection attempt: ":0" answers and any other display does not, so the test
    // needs no X server.
    auto answers = [](const QByteArray& display) { return display == ":0"; };
    struct Case {
        DisplayEnvironment environment;
        bool unreachable;
    };
    // The row with an empty DISPLAY expects no message, since there is no display to try. The
    // off-screen row expects none even though ":987" would not answer.
    const Case cases[] = {
        {{":0", "", ""}, false},
        {{":987", "", ""}, true},
        {{":987", "", "xcb"}, true},
        {{":987", "wayland-0", ""}, true},
        {{":987", "", "offscreen"}, false},
        {{"", "", ""}, false},
        {{":987", "wayland-0", "wayland"}, true},  // it would be used all the same
    };
    for (const auto& c : cases) {
        auto message = unreachableDisplay(c.environment, answers);
        EXPECT_EQ(message.has_value(), c.unreachable)
            << c.environment.display.constData() << "|" << c.environment.platform.constData();
        if (message) {
            EXPECT_TRUE(message->startsWith("vorn-island: ")) << message->constData();
            // Every row that expects a message has ":987" as its display, so this cannot pass
            // merely by looking for an empty text.
            EXPECT_TRUE(message->contains(c.environment.display)) << message->constData();
            EXPECT_FALSE(message->contains('\n'));
        }
    }
}

TEST(DisplayTest, X11IsChosenWhateverPlatformTheEnvironmentAsksFor) {
    struct Case {
        DisplayEnvironment environment;
        // The expected answer, not the platform asked for; nothing means that the environment's
        // own choice stands.
        std::optional<QByteArray> platform;
    };
    // The row with an empty DISPLAY shows that the choice of platform does not depend on there
    // being a display.
    const Case cases[] = {
        {{":0", "", ""}, "xcb"},
        {{":0", "wayland-0", ""}, "xcb"},
        // A Wayland session's own wish: Wayland lets no window place itself.
        {{":0", "wayland-0", "wayland"}, "xcb"},
        {{":0", "wayland-0", "wayland;xcb"}, "xcb"},
        {{":0", "wayland-0", "wayland-egl"}, "xcb"},
        {{":0", "", "xcb"}, "xcb"},
        // Drawing off screen, as tests and tools do, stays as asked.
        {{":0", "", "offscreen"}, std::nullopt},
        {{"", "", "minimal"}, std::nullopt},
        {{":0", "", "offscreen;xcb"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platformToUse(c.environment), c.platform)
            << c.environment.waylandDisplay.constData() << "|" << c.environment.platform.constData();
    }
}

}  // namespace
}  // namespace island
