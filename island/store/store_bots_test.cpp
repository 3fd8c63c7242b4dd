/*
 * Checks which sessions count as a bot's chats, which of them gets a preview, and when the bots
 * are read again. Each test scripts the server's answers first, then connects the store, and later
 * changes an answer or delivers an event to see what the store keeps or asks for. Because the
 * store works in the background, the tests wait for a condition or settle before they compare its
 * state and the calls the server recorded.
 */
#include "island/store/store_fixture.h"

using namespace std::chrono_literals;
using namespace island::testing_store;

namespace island {
namespace {

using StoreBots = StoreTest;

// The working folder has a trailing slash and the project path has none; the project path is what
// makes the session a bot chat.
QJsonObject chat(const QString& id, const QString& modified, std::optional<QString> created = std::nullopt) {
    auto result = item(id, "completed", modified, "/bots/b");
    result.insert("cwd", "/bots/b/");
    if (created) result.insert("created", *created);
    return result;
}

TEST_F(StoreBots, PreviewsAskForTheNewestChatOfEachBot) {
    // The second bot's folder holds no session, so it adds no id to the preview request.
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "b"}, {"name", "B"}, {"path", "/bots/b"}},
                                    QJsonObject{{"id", "lonely"}, {"name", "L"}, {"path", "/nowhere"}}}));
    // Creation and modification times disagree on purpose: "old" was modified last, on 5 January,
    // but created first, so sorting by modification would wrongly make it the newest. "middle"
    // falls between at 2 January. The archived and routine sessions are later than all three and
    // would win if they were not left out.
    server.on("list_session_index_items",
              Answer::ok(QJsonArray{
                  chat("old", "2026-01-05T00:00:00Z", "2026-01-01T00:00:00Z"),
                  chat("newest", "2026-01-02T00:00:00Z", "2026-01-03T00:00:00Z"),
                  chat("middle", "2026-01-02T00:00:00Z"),  // no "created": placed by "modified"
                  with(chat("archived", "2026-02-01T00:00:00Z", "2026-02-01T00:00:00Z"), "archived", true),
                  with(chat("routine", "2026-02-01T00:00:00Z", "2026-02-01T00:00:00Z"), "routineRun", "r")}));
    server.on("bot_previews", Answer::ok(QJsonObject{{"newest", QJsonObject{{"text", "hi"}, {"replies", 2}}},
                                                     {"stranger", QJsonObject{{"replies", 0}}}}));
    startConnected();
    ASSERT_TRUE(until([&] { return store->previews().contains(key("newest")); }));
    settle();

    auto chats = store->botChat(homeId, store->bots().at(homeId)[0]);
    ASSERT_EQ(chats.size(), 3u);
    EXPECT_EQ(chats[0], key("old"));
    EXPECT_EQ(chats[1], key("middle"));
    EXPECT_EQ(chats[2], key("newest"));
    const auto asked = server.calls("bot_previews").last().args.value("sessionIds").toArray();
    // One request carries the newest chat of each bot that has one, here a single id.
    EXPECT_EQ(asked, QJsonArray{"newest"});
    EXPECT_EQ(store->previews().at(key("newest")).replies, 2);
    EXPECT_TRUE(store->previews().contains(key("stranger")));  // a pair not asked for is kept all the same
    EXPECT_TRUE(store->botsRead().contains(homeId));
}

TEST_F(StoreBots, EmptyNullAndFailedListsAndChatsOfAnotherServer) {
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "b"}, {"name", "B"}, {"path", "/bots/b"}}}));
    startConnected();
    ASSERT_EQ(store->bots().at(homeId).size(), 1u);

    // Null is no list: the store stops before writing, so the one known bot stays.
    server.on("list_bots", Answer::null());
    deliver("bots_changed", QJsonValue::Null);
    settle();
    EXPECT_EQ(store->bots().at(homeId).size(), 1u);

    // An error reaches loadBots as an exception, which it swallows; the outcome is the same as for
    // null.
    server.on("list_bots", Answer::err("no bots here"));
    deliver("bots_changed", QJsonValue::Null);
    settle();
    EXPECT_EQ(store->bots().at(homeId).size(), 1u);

    // Counted before the empty list arrives. That list does replace the bots, and with no chats
    // left to ask about, loadPreviews returns without a request.
    const auto previews = server.calls("bot_previews").size();
    server.on("list_bots", Answer::ok(QJsonArray{}));
    deliver("bots_changed", QJsonValue::Null);
    settle();
    EXPECT_TRUE(store->bots().at(homeId).empty());
    EXPECT_EQ(server.calls("bot_previews").size(), previews);

    Bot bot;
    bot.path = "/bots/b";
    // The id is freshly made, so no session belongs to it, whatever the bot's path.
    EXPECT_TRUE(store->botChat(QUuid::createUuid(), bot).empty());
}

// One rule tells a bot chat from other sessions, wherever it is asked: the session's project is the bot's
// folder, wherever in it the session works.
TEST_F(StoreBots, ABotChatIsASessionWhoseProjectIsTheBotsFolder) {
    const QString at = "2026-01-01T10:00:00Z";
    // The bot's path ends in a slash and the session's project does not, yet the two must match.
    server.on("list_bots",
              Answer::ok(QJsonArray{QJsonObject{{"id", "b"}, {"name", "B"}, {"path", "/bots/b/"}}}));
    // The two sessions are opposites: "chat" belongs to the bot's project but works in a worktree
    // below it, while "visitor" works in the bot's folder for another project.
    server.on(
        "list_session_index_items",
        Answer::ok(QJsonArray{with(item("chat", "completed", at, "/bots/b"), "cwd", "/bots/b/.worktrees/x"),
                              with(item("visitor", "completed", at, "/work/app"), "cwd", "/bots/b")}));
    startConnected();
    ASSERT_TRUE(store->bots().contains(homeId));
    ASSERT_TRUE(store->items().contains(key("visitor")));

    EXPECT_EQ(store->bot(key("chat"))->id, "b");
    EXPECT_FALSE(store->bot(key("visitor")));
    EXPECT_EQ(store->botChat(homeId, store->bots().at(homeId)[0]), std::vector<SessionKey>{key("chat")});

    // A new chat of a known bot does not read the bots again; a new session of another project does, even
    // when it runs in the bot's folder.
    const auto reads = server.calls("list_bots").size();
    deliver("session_created",
            with(item("chat2", "in_progress", at, "/bots/b"), "cwd", "/bots/b/.worktrees/y"));
    settle();
    // Settling first gives an unwanted read time to show up in the count.
    EXPECT_EQ(server.calls("list_bots").size(), reads);
    deliver("session_created", with(item("visitor2", "in_progress", at, "/work/app"), "cwd", "/bots/b"));
    ASSERT_TRUE(until([&] { return server.calls("list_bots").size() == reads + 1; }));
}

}  // namespace
}  // namespace island
