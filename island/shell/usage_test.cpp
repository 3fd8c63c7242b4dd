/*
 * Checks the command line's answers by calling leavingFor directly, with no process or display.
 * One table-driven test covers starting, printing and refusing, including status, stream and line
 * endings; the other looks for key parts of the help text.
 */
#include "island/shell/usage.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(UsageTest, OnlyHelpAndVersionAreTakenAndTheyLeaveWithoutStarting) {
    struct Case {
        std::vector<std::string_view> arguments;
        int status;  // -1: the island starts
        bool error;
        const char* says;
    };
    // "--help --bogus" expects status 0 because the first argument alone decides; "-platform
    // wayland" is refused for its first word, so its message never mentions "wayland".
    const Case cases[] = {
        {{}, -1, false, ""},
        {{"--help"}, 0, false, "Usage: vorn-island"},
        {{"-h"}, 0, false, "Usage: vorn-island"},
        {{"--help", "--bogus"}, 0, false, "Usage: vorn-island"},
        {{"--version"}, 0, false, "vorn-island 1.2.3\n"},
        {{"-V"}, 0, false, "vorn-island 1.2.3\n"},
        {{"--bogus"}, 2, true, "vorn-island: unknown option '--bogus'"},
        // Qt's own options would choose another platform than the island's.
        {{"-platform", "wayland"}, 2, true, "vorn-island: unknown option '-platform'"},
        {{"show"}, 2, true, "vorn-island: unexpected argument 'show'"},
    };
    for (const auto& c : cases) {
        const auto leaving = leavingFor(c.arguments, "1.2.3");
        const std::string name = c.arguments.empty() ? "(none)" : std::string(c.arguments.front());
        // A starting case has no Leaving to inspect, so the loop moves on before the checks that
        // dereference it.
        if (c.status < 0) {
            EXPECT_FALSE(leaving) << name;
            continue;
        }
        ASSERT_TRUE(leaving) << name;
        EXPECT_EQ(leaving->status, c.status) << name;
        EXPECT_EQ(leaving->error, c.error) << name;
        EXPECT_TRUE(leaving->text.startsWith(c.says)) << leaving->text.constData();
        EXPECT_TRUE(leaving->text.endsWith('\n')) << name;
        // A refusal must hold exactly one line feed; with the endsWith check above, that one is at
        // the end.
        if (c.error) EXPECT_EQ(leaving->text.count('\n'), 1) << "one line: " << leaving->text.constData();
    }
}

TEST(UsageTest, TheHelpNamesTheSettingsFolderAndHowToTryTheIsland) {
    const QByteArray help = leavingFor({"--help"}, "1.2.3")->text;
    for (const char* part :
         {"$XDG_CONFIG_HOME/vorn-island/", "scripts/desktop", "scripts/stand-in", "--version"})
        EXPECT_TRUE(help.contains(part)) << part;
}

}  // namespace
}  // namespace island
