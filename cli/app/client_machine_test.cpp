// In a program of its own: MACHINE, once set, stays set for the whole process.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/app/client.h"
#include "cli/testing/fake_app.h"

namespace cli {
namespace {

TEST(Machine, OnceSetEveryRequestIsWrappedForThatMachine) {
    testing::FakeApp app;
    app.reply(R"({"status":"bots","bots":[]})");
    app.reply(R"({"status":"error","message":"machine studio is offline"})");
    ::setenv("VORN_ENDPOINT", app.endpoint().c_str(), 1);

    EXPECT_TRUE(MACHINE.set("studio"));
    EXPECT_FALSE(MACHINE.set("laptop"));
    EXPECT_EQ(call_app(request::ListBots{}), Response(response::Bots{}));
    EXPECT_EQ(call_app(request::CreateSession{.prompt = "p", .base = "main"}),
              Response(response::Error{.message = "machine studio is offline"}));

    auto requests = app.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"list_bots"}})"
                           "\n");
    // The version is the wrapper's; the inner request carries none, whatever its own would be.
    EXPECT_EQ(
        requests[1],
        R"({"v":12,"cmd":"on_machine","machine":"studio","request":{"cmd":"create_session","prompt":"p",)"
        R"("projectPath":null,"model":null,"effort":null,"harness":null,"parentSessionId":null,"base":"main",)"
        R"("title":null,"issues":[],"fast":null,"hidden":false,"noWorktree":false}})"
        "\n");
}

}  // namespace
}  // namespace cli
