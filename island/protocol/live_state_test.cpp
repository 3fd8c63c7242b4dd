/*
 * Checks how strictly LiveState and Sharing are read: which fields may be missing, and whether a
 * bad entry costs only itself or the whole message. The JSON texts are decoded through tryDecode,
 * whose result is empty when decoding fails. The last test checks that no member of Sharing is
 * left out of its field list.
 */
#include "island/protocol/live_state.h"

#include <gtest/gtest.h>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
using testing::tryDecode;

TEST(LiveStateTest, OptionalListsMayBeMissing) {
    const auto state = tryDecode<LiveState>(R"({"asks":[],"tasks":[
        {"id":"e1","sessionId":"s1","payload":{"type":"background_tasks_changed","tasks":[{"taskId":"t"}]}}]})");
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->asks.empty());
    ASSERT_EQ(state->tasks.size(), 1u);
    EXPECT_TRUE(state->tasks[0].payload.as<Payload::BackgroundTasks>());
    EXPECT_EQ(state->queued, std::nullopt);
    EXPECT_EQ(state->serving, std::nullopt);
    EXPECT_EQ(state->boat, std::nullopt);
    EXPECT_EQ(state->stalls, std::nullopt);

    EXPECT_FALSE(tryDecode<LiveState>(R"({"asks":[]})")) << "tasks are required";
    EXPECT_FALSE(tryDecode<LiveState>(R"({"asks":[{"id":"e"}],"tasks":[]})"))
        << "one bad ask fails the state";
    // A list that may be missing must still be right when it is sent: this alert has no name, so
    // the whole state fails.
    EXPECT_FALSE(tryDecode<LiveState>(R"({"asks":[],"tasks":[],"boat":[{"server":"m"}]})"));
}

TEST(LiveStateTest, StallsAreReadOneByOne) {
    const auto state = tryDecode<LiveState>(R"({"asks":[],"tasks":[],
        "queued":[{"sessionId":"s1","queued":[]}],"serving":[{"sessionId":"s1","ports":[8080]}],
        "boat":[{"server":"m","name":"Builder"}],
        "stalls":[{},{"botId":"b","chatId":"c"}]})");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->queued->at(0).sessionId, "s1");
    EXPECT_EQ(state->serving->at(0).ports, std::vector<std::int64_t>{8080});
    EXPECT_EQ(state->boat->at(0).name, "Builder");
    ASSERT_EQ(state->stalls->size(), 2u);
    // The empty object is not a valid stall, yet it keeps its position, so the good one stays at
    // index 1.
    EXPECT_EQ(state->stalls->at(0).value, std::nullopt);
    ASSERT_TRUE(state->stalls->at(1).value);
    EXPECT_EQ(state->stalls->at(1).value->chatId, "c");
}

TEST(SharingTest, OnIsRequired) {
    const auto none = tryDecode<Sharing>(R"({"on":false,"machines":[]})");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->on);
    EXPECT_TRUE(none->machines.empty());

    const auto two =
        tryDecode<Sharing>(R"({"on":true,"machines":[{"id":"a1","name":"Mini"},{"id":"b2","name":"Pro"}]})");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->machines[1].id, "b2");
    EXPECT_EQ(two->machines[1].name, "Pro");

    EXPECT_FALSE(tryDecode<Sharing>(R"({"machines":[]})"));
    // Machines are not read leniently: one without a name fails the whole message.
    EXPECT_FALSE(tryDecode<Sharing>(R"({"on":true,"machines":[{"id":"a1"}]})"));
}

TEST(SharingTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    const Sharing::Machine machine{"m1", "Mini"};
    // The machine is checked by itself as well as inside Sharing, because each has its own field
    // list.
    EXPECT_EQ(fieldsLeftOut(machine), Misses{});
    EXPECT_EQ(fieldsLeftOut(Sharing{true, {machine}}), Misses{});
}

}  // namespace
}  // namespace island
