#include "island/protocol/pooled_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/reader.h"

namespace island {
namespace {

// Texts read from a message outlive the message, the decode and the other values read with them, in
// whatever order those go and on whichever thread (run under the sanitizers, a text read after its block
// went is a fault).
TEST(PooledTextTest, TextsOfOneMessageOutliveItAndEachOther) {
    std::string message = R"({"events":[)";
    for (int i = 0; i < 300; ++i) {
        if (i) message += ',';
        message += R"({"id":"ev-)" + std::to_string(i) +
                   R"(","sessionId":"s","payload":{"type":"assistant_text",)" + R"("text":")" +
                   std::string(std::size_t(i * 7 % 900), 'a' + char(i % 26)) + R"("}})";
    }
    message += "]}";
    std::optional<Snapshot> page = decode<Snapshot>(message);
    message.assign(message.size(), ' ');

    // Every fifth event kept, the page let go, then the kept ones read on another thread.
    std::vector<AgentEvent> kept;
    for (std::size_t i = 0; i < page->events.size(); i += 5) kept.push_back(page->events[i]);
    page.reset();
    std::thread([&] {
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const int i = int(k * 5);
            EXPECT_EQ(kept[k].id, "ev-" + std::to_string(i));
            EXPECT_EQ(std::get<Payload::AssistantText>(kept[k].payload.kind).text,
                      std::string(std::size_t(i * 7 % 900), 'a' + char(i % 26)));
        }
        kept.erase(kept.begin(), kept.begin() + long(kept.size() / 2));
    }).join();
    EXPECT_EQ(kept.back().id, "ev-295");
}

// A read that fails half way lets go of the texts it made; the texts read before and after it, from the
// same block, stay.
TEST(PooledTextTest, TextsOfAFailedReadGoWhileTheirNeighboursStay) {
    struct Pair {
        PooledText first;
        PooledText second;
        static Pair read(const Reader& r) {
            return {r.required<PooledText>("first"), r.required<PooledText>("second")};
        }
    };
    const auto pairs = decode<std::vector<Lenient<Pair>>>(
        R"([{"first":"kept one","second":"kept two"},{"first":"dropped","second":7},{"first":"after","second":"it"}])");
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].value->first, "kept one");
    EXPECT_EQ(pairs[0].value->second, "kept two");
    EXPECT_FALSE(pairs[1].value);
    EXPECT_EQ(pairs[2].value->first, "after");
    EXPECT_EQ(pairs[2].value->second, "it");
}

// A message read while another is read (a payload held as text) gets blocks of its own; the outer read
// goes on into its own blocks afterwards.
TEST(PooledTextTest, ANestedDecodeKeepsItsTextsApartFromTheOuterOne) {
    struct Outer {
        PooledText before;
        PooledText inner;
        PooledText after;
        static Outer read(const Reader& r) {
            PooledText before = r.required<PooledText>("before");
            PooledText inner = decode<PooledText>(r.required<std::string>("inner"));
            return {std::move(before), std::move(inner), r.required<PooledText>("after")};
        }
    };
    const Outer outer = decode<Outer>(R"({"before":"one","inner":"\"two\"","after":"three"})");
    EXPECT_EQ(outer.before, "one");
    EXPECT_EQ(outer.inner, "two");
    EXPECT_EQ(outer.after, "three");
}

TEST(PooledTextTest, ReadsAndComparesLikeAString) {
    const PooledText made("/home/ana/src");
    const PooledText read = decode<PooledText>(R"("/home/ana/src")");
    EXPECT_EQ(made, read);
    EXPECT_EQ(hashValue(made), hashValue(read));
    EXPECT_EQ(read, std::string("/home/ana/src"));
    EXPECT_EQ(read.view().substr(6), "ana/src");
    EXPECT_LT(PooledText("a"), PooledText("b"));
    EXPECT_TRUE(PooledText().empty());
    EXPECT_TRUE(decode<PooledText>(R"("")").empty());
    PooledText copy = read;
    EXPECT_TRUE(copy.sharesWith(read));
    EXPECT_FALSE(made.sharesWith(read));  // equal apart, not the one text
    PooledText moved = std::move(copy);
    EXPECT_EQ(moved, made);
    EXPECT_TRUE(moved.sharesWith(read));
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
}

}  // namespace
}  // namespace island
