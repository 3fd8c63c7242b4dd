#include "island/store/transcript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAreArray;

namespace island {
namespace {

AgentEvent said(const std::string& id, const std::string& words = "") {
    AgentEvent event;
    event.id = id;
    event.sessionId = "s";
    event.payload.kind = Payload::AssistantText{words.empty() ? id : words};
    return event;
}

Snapshot page(std::initializer_list<const char*> ids,
              std::optional<std::int64_t> olderBefore = std::nullopt) {
    Snapshot result;
    for (const char* id : ids) result.events.push_back(said(id, std::string("page ") + id));
    result.olderBefore = olderBefore;
    return result;
}

std::vector<std::string> itemIds(const Transcript& transcript) {
    std::vector<std::string> ids;
    for (const auto& event : transcript.events) ids.push_back(event.id.str());
    return ids;
}

void expectConsistent(const Transcript& transcript) {
    std::unordered_set<std::string> ids;
    for (const auto& event : transcript.events) ids.insert(event.id.str());
    EXPECT_EQ(ids, transcript.ids);
    EXPECT_EQ(ids.size(), transcript.events.size());
}

TEST(Transcript, AppendKeepsEachIdOnce) {
    Transcript transcript;
    transcript.append(said("a"));
    transcript.append(said("a", "other payload"));
    transcript.append(said("b"));
    EXPECT_THAT(itemIds(transcript), ElementsAreArray({"a", "b"}));
    EXPECT_EQ(std::get<Payload::AssistantText>(transcript.events[0].payload.kind).text, "a");
    expectConsistent(transcript);
}

TEST(Transcript, OlderPagesGoInFrontAndMoveTheCursor) {
    auto transcript = Transcript::fromPage(page({"c", "d"}, 20));
    transcript.prepend(page({"a", "b", "c"}, 10));
    EXPECT_THAT(itemIds(transcript), ElementsAreArray({"a", "b", "c", "d"}));
    EXPECT_EQ(transcript.olderBefore, 10);

    // A page of events already held changes nothing but the cursor.
    transcript.prepend(page({"a", "b"}));
    EXPECT_THAT(itemIds(transcript), ElementsAreArray({"a", "b", "c", "d"}));
    EXPECT_EQ(transcript.olderBefore, std::nullopt);
    expectConsistent(transcript);
}

TEST(Transcript, FreshReadMergesWithEarlierPagesAndLiveEvents) {
    struct Case {
        const char* name;
        std::vector<const char*> held;
        std::vector<const char*> before;  // ids held when the read was asked for
        std::vector<const char*> fresh;
        std::vector<const char*> expected;
        std::optional<std::int64_t> cursor;
    };
    const std::vector<Case> cases = {
        // The page starts at the fourth held event: the first three stay in front with our cursor, and the
        // live event that arrived during the read follows the page.
        {"joins",
         {"a", "b", "c", "d", "e", "live"},
         {"a", "b", "c", "d", "e"},
         {"d", "e", "f"},
         {"a", "b", "c", "d", "e", "f", "live"},
         5},
        // The page shares no first event: it replaces what was held and brings its own cursor.
        {"replaces", {"a", "b"}, {"a", "b"}, {"x", "y"}, {"x", "y"}, 99},
        // An event that arrived live and is also in the page sits once, at the page's place.
        {"live also in page", {"a", "live"}, {"a"}, {"a", "live", "b"}, {"a", "live", "b"}, 5},
        {"empty page keeps live events", {"a", "live"}, {"a"}, {}, {"live"}, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript held;
        for (const char* id : c.held) held.append(said(id));
        held.olderBefore = 5;
        std::unordered_set<std::string> before(c.before.begin(), c.before.end());
        Snapshot fresh;
        for (const char* id : c.fresh) fresh.events.push_back(said(id, std::string("page ") + id));
        fresh.olderBefore = 99;

        auto merged = held.merged(fresh, before);
        EXPECT_THAT(itemIds(merged), ElementsAreArray(c.expected));
        EXPECT_EQ(merged.olderBefore, c.cursor);
        expectConsistent(merged);
    }
}

TEST(Transcript, HeldCopyWinsOverThePagesCopy) {
    Transcript held;
    held.append(said("a", "held"));
    auto merged = held.merged(page({"a", "b"}), {"a"});
    EXPECT_EQ(std::get<Payload::AssistantText>(merged.events[0].payload.kind).text, "held");
    EXPECT_EQ(std::get<Payload::AssistantText>(merged.events[1].payload.kind).text, "page b");
}

// The Store hands its pages (and, on a fresh read, the held transcript) over to be moved from. An event
// moved once must not be taken again where its id repeats, nor leave an empty shell behind in the result.
TEST(Transcript, PagesHandedOverGiveTheSameTranscriptAsPagesCopied) {
    auto texts = [](const Transcript& transcript) {
        std::vector<std::string> result;
        for (const auto& event : transcript.events) {
            result.push_back(event.id.str() + ": " +
                             std::get<Payload::AssistantText>(event.payload.kind).text.str());
        }
        return result;
    };
    Snapshot repeated = page({"a", "b"}, 7);
    repeated.events.push_back(said("a", "page a again"));

    auto fromCopy = Transcript::fromPage(repeated);
    auto fromMove = Transcript::fromPage(Snapshot(repeated));
    EXPECT_THAT(texts(fromMove), ElementsAreArray({"a: page a", "b: page b"}));
    EXPECT_EQ(texts(fromMove), texts(fromCopy));
    EXPECT_EQ(fromMove.olderBefore, 7);
    expectConsistent(fromMove);

    Transcript older = Transcript::fromPage(page({"c"}));
    older.prepend(Snapshot(repeated));
    EXPECT_THAT(texts(older), ElementsAreArray({"a: page a", "b: page b", "c: page c"}));
    expectConsistent(older);

    // Two live events came during the read, and the page starts at the second: the first stays in front of
    // it and must not be taken a second time as a live event the page lacks.
    Transcript held;
    for (const char* id : {"a", "live 1", "live 2"}) held.append(said(id, std::string("held ") + id));
    Snapshot fresh = page({"live 2", "x"});
    fresh.events.push_back(said("x", "page x again"));
    auto mergedCopy = held.merged(fresh, {"a"});
    auto mergedMove = Transcript(held).merged(Snapshot(fresh), {"a"});
    EXPECT_THAT(texts(mergedMove),
                ElementsAreArray({"a: held a", "live 1: held live 1", "live 2: held live 2", "x: page x"}));
    EXPECT_EQ(texts(mergedMove), texts(mergedCopy));
    expectConsistent(mergedMove);
}

}  // namespace
}  // namespace island
