#pragma once

// The fixture of the end-to-end command tests: the real `vorn` binary against the fake desktop app, run
// outside any git repository, with no calling session unless a test gives one.

#include <gtest/gtest.h>

#include "cli/commands/vorn_process.h"
#include "cli/testing/fake_app.h"
#include "cli/testing/temp_folder.h"

namespace cli::testing {

class CommandTest : public ::testing::Test {
  protected:
    VornRun vorn(const std::vector<std::string>& args,
                 std::vector<std::pair<std::string, std::string>> env = {}) {
        env.emplace_back("VORN_ENDPOINT", app.endpoint());
        return run_vorn(args, env, {"VORN_SESSION_ID", "VORN_HOME", "NO_COLOR", "CLICOLOR_FORCE"},
                        folder.path());
    }

    // The one request the app received, or "" (and a failure) when there were more or none.
    std::string only_request() {
        const auto requests = app.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.size() == 1 ? requests[0] : "";
    }

    TempFolder folder;
    FakeApp app;
};

// A status the command does not expect, and the failure it must end with.
inline const char* const wrong_status_reply = R"({"status":"listed","sessions":[]})";
inline const char* const wrong_status_error =
    "vorn: the app answered \"listed\" to a different command — versions may disagree\n";

}  // namespace cli::testing
