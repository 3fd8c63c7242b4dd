#include "island/store/session_items.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

namespace island {
namespace {

const QUuid first = QUuid::fromString(QStringLiteral("{0c1e7a52-6f3d-4b8e-9a21-5d4c3b2a1f00}"));
const QUuid second = QUuid::fromString(QStringLiteral("{7e2d9b14-1a5c-4f6e-8d3b-2c1b0a9f8e7d}"));
const QUuid third = QUuid::fromString(QStringLiteral("{a4b3c2d1-e5f6-4a7b-8c9d-0e1f2a3b4c5d}"));

SessionItem titled(const std::string& id, const std::string& title) {
    SessionItem item;
    item.sessionId = id;
    item.title = title;
    return item;
}

void put(SessionItems& items, const QUuid& server, const std::string& id, const std::string& title) {
    items.make(server).emplace(SessionKey{server, id}, titled(id, title));
}

// The walk, as a map from server and id to title: each entry once, however the servers' maps lie.
std::map<std::pair<QString, std::string>, std::string> walk(const SessionItems& items) {
    std::map<std::pair<QString, std::string>, std::string> seen;
    for (const auto& [key, item] : items) {
        const bool added = seen.emplace(std::pair{key.server.toString(), key.id}, item.title).second;
        EXPECT_TRUE(added) << key.id << " walked twice";
    }
    return seen;
}

TEST(SessionItems, WalksEveryServersEntriesOnceSkippingServersThatHoldNone) {
    SessionItems items;
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(items.begin(), items.end());

    items.make(first);  // a server whose map is empty: nothing to walk
    EXPECT_EQ(items.begin(), items.end());
    put(items, second, "a", "A");
    put(items, second, "b", "B");
    items.make(third);
    put(items, first, "c", "C");

    const std::map<std::pair<QString, std::string>, std::string> expected = {
        {{second.toString(), "a"}, "A"},
        {{second.toString(), "b"}, "B"},
        {{first.toString(), "c"}, "C"},
    };
    EXPECT_EQ(walk(items), expected);
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(std::distance(items.begin(), items.end()), 3);

    items.eraseServer(second);
    EXPECT_EQ(walk(items),
              (std::map<std::pair<QString, std::string>, std::string>{{{first.toString(), "c"}, "C"}}));
}

TEST(SessionItems, LooksSessionsUpByServerAndId) {
    SessionItems items;
    put(items, first, "same", "First's");
    put(items, second, "same", "Second's");

    EXPECT_EQ(items.at(SessionKey{first, "same"}).title, "First's");
    EXPECT_EQ(items.find(SessionKey{second, "same"})->second.title, "Second's");
    EXPECT_TRUE(items.contains(SessionKey{second, "same"}));

    // Another id, or a server that holds nothing (which the lookup does not make).
    EXPECT_EQ(items.find(SessionKey{first, "other"}), items.end());
    EXPECT_FALSE(items.contains(SessionKey{third, "same"}));
    EXPECT_EQ(items.entries(third), nullptr);
    EXPECT_TRUE(items.of(third).empty());
    EXPECT_THROW((void)items.at(SessionKey{third, "same"}), std::out_of_range);

    // A found entry walks on from where it lies, like any other.
    int after = 0;
    for (auto at = items.find(SessionKey{first, "same"}); at != items.end(); ++at) ++after;
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 2);
}

}  // namespace
}  // namespace island
