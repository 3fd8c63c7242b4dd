/*
 * Checks `readRouting`, which takes the id and event out of a raw frame, against decoding the
 * whole frame as a `Head`. One test runs a table of small frames through both readers; the other
 * gives the fast path a frame of some 3 MiB.
 */
#include "island/connection/routing.h"

#include <gtest/gtest.h>

#include "island/protocol/frames.h"

namespace island {
namespace {

// The routing of a frame agrees with reading the whole frame as a Head, for every frame both can read, and
// both refuse the same frames.
TEST(RoutingTest, AgreesWithTheWholeHead) {
    // Among the cases: an id and event nested in `ok`, which are not the frame's own; keys in
    // different orders; `id` spelled with a JSON escape; a repeated key; and an integer one past
    // the largest signed 64-bit value.
    const char* frames[] = {
        R"({"id":7,"ok":{"id":99,"event":"inner"}})",
        R"({"ok":[{"id":1}],"id":3})",
        R"({"event":"session_changed","payload":{"id":"s1","event":5}})",
        R"({"id":4,"event":"both","ok":1})",
        R"({"id":null,"event":null,"err":"x"})",
        R"({"id":7.0,"ok":1})",
        R"({"id":1e2,"ok":1})",
        R"({"id":-3,"ok":1})",
        R"({"\u0069d":5,"ok":1})",
        R"({"id":5,"id":6})",
        R"({"payload":{}})",
        R"({})",
        R"({"id":7.5,"ok":1})",
        R"({"id":"7","ok":1})",
        R"({"id":9223372036854775808,"ok":1})",
        R"({"event":5,"payload":{}})",
        R"({"event":["x"]})",
        R"([1,2])",
        R"("text")",
        "not json",
        "",
    };
    for (const char* frame : frames) {
        std::optional<Head> head;
        try {
            head = decode<Head>(frame);
        } catch (const DecodeError&) {
        }
        const std::optional<Routing> routing = readRouting(QByteArray(frame));
        // Must stop here on a mismatch, since `routing` is dereferenced below.
        ASSERT_EQ(routing.has_value(), head.has_value()) << frame;
        if (!head) continue;
        EXPECT_EQ(routing->id, head->id) << frame;
        EXPECT_EQ(routing->event, head->event) << frame;
    }
}

TEST(RoutingTest, ReadsLargeFramesWithOrWithoutSpareBytes) {
    QByteArray frame = R"({"ok":")" + QByteArray(3 << 20, 'x') + R"(","event":"big","id":12})";
    const auto plain = readRouting(frame);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->id, 12);
    EXPECT_EQ(plain->event, "big");

    // The same bytes again, now with capacity for 128 more past their end.
    QByteArray spacious;
    spacious.reserve(frame.size() + 128);
    spacious.append(frame);
    const auto padded = readRouting(spacious);
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->id, 12);
}

}  // namespace
}  // namespace island
