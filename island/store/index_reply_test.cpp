#include "island/store/index_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "island/store/session_items.h"

namespace island {
namespace {

const QUuid home = QUuid::fromString(QStringLiteral("{1d6c1f7e-3b2a-4c5d-9e8f-7a6b5c4d3e2f}"));
const QUuid other = QUuid::fromString(QStringLiteral("{8a9b0c1d-2e3f-4a5b-8c7d-6e5f4a3b2c1d}"));

SessionItem session(const std::string& id, const std::string& title = "T") {
    SessionItem item;
    item.sessionId = id;
    item.title = title;
    item.status = "completed";
    item.modified = "2026-01-01T10:00:00Z";
    return item;
}

SessionIndex reply(const std::vector<SessionItem>& items) {
    SessionIndex index;
    for (const auto& item : items) index.items.insert_or_assign(SessionKey{QUuid(), item.sessionId}, item);
    return index;
}

SessionKey key(const std::string& id, const QUuid& server = home) {
    return SessionKey{server, id};
}

void noAdjustment(const SessionKey&, SessionItem&) {}

// The titles the index holds, by session of the home server; other servers' sessions by "server:id".
std::map<std::string, std::string> titles(const SessionItems& items) {
    std::map<std::string, std::string> out;
    for (const auto& [k, item] : items) out[(k.server == home ? "" : "other:") + k.id] = item.title;
    return out;
}

TEST(IndexReply, ComparingOnAWorkerAndApplyingKeepsTheIndexAsTheReplyAndTheEventsLeftIt) {
    struct Case {
        const char* name;
        std::vector<SessionItem> held;
        std::vector<SessionItem> replied;
        SessionSet touched;  // changed by events after the held sessions were taken...
        std::function<void(SessionMap<SessionItem>&)> meanwhile;  // ...like this (to the home server's)
        SessionSet deleted;
        std::map<std::string, std::string> expected;
        bool changed;
    };
    SessionItem archived = session("old", "Old");
    archived.archived = true;
    const std::vector<Case> cases = {
        {"first index",
         {},
         {session("a", "A"), session("b", "B")},
         {},
         nullptr,
         {},
         {{"a", "A"}, {"b", "B"}},
         true},
        {"alike", {session("a", "A")}, {session("a", "A")}, {}, nullptr, {}, {{"a", "A"}}, false},
        {"changed, new and gone",
         {session("a", "A"), session("gone")},
         {session("a", "A2"), session("new", "N")},
         {},
         nullptr,
         {},
         {{"a", "A2"}, {"new", "N"}},
         true},
        {"archived and not listed: kept", {archived}, {}, {}, nullptr, {}, {{"old", "Old"}}, false},
        {"deleted before: not brought back", {}, {session("x")}, {}, nullptr, {key("x")}, {}, false},
        {"renamed meanwhile: the event wins",
         {session("a", "A")},
         {session("a", "Listed")},
         {key("a")},
         [](auto& items) { items.at(key("a")).title = "Renamed"; },
         {},
         {{"a", "Renamed"}},
         false},
        {"created meanwhile, not listed: kept",
         {},
         {},
         {key("n")},
         [](auto& items) { items.emplace(key("n"), session("n", "Made")); },
         {},
         {{"n", "Made"}},
         false},
        {"created meanwhile and listed: the event's copy stays",
         {},
         {session("n", "Listed")},
         {key("n")},
         [](auto& items) { items.emplace(key("n"), session("n", "Made")); },
         {},
         {{"n", "Made"}},
         false},
        {"deleted meanwhile, listed: stays deleted",
         {session("a", "A")},
         {session("a", "A2")},
         {key("a")},
         [](auto& items) { items.erase(key("a")); },
         {key("a")},
         {},
         false},
        {"not listed but touched meanwhile: kept",
         {session("a", "A")},
         {},
         {key("a")},
         nullptr,
         {},
         {{"a", "A"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionItems items;
        items.make(other).emplace(key("o", other), session("o", "Other"));
        auto& entries = items.make(home);
        for (const auto& item : c.held) entries.emplace(key(item.sessionId), item);
        const auto held = heldSessions(entries, home, {}, c.deleted);
        auto changes = compareIndex(reply(c.replied), held);
        if (c.meanwhile) c.meanwhile(entries);
        EXPECT_EQ(applyIndexChanges(entries, changes, c.touched, c.deleted, noAdjustment), c.changed);
        auto expected = c.expected;
        expected["other:o"] = "Other";
        EXPECT_EQ(titles(items), expected);
        for (const auto& [k, item] : items) EXPECT_EQ(k.id, item.sessionId);
    }
}

TEST(IndexReply, AServersFirstIndexTakesTheWholeMapWhateverOtherServersHold) {
    SessionItems items;
    items.make(other).emplace(key("o", other), session("o"));
    auto& entries = items.make(home);
    auto changes = compareIndex(reply({session("a"), session("b")}), heldSessions(entries, home, {}, {}));
    const auto* entry = &*changes.fresh.find(key("a"));
    EXPECT_TRUE(applyIndexChanges(entries, changes, {}, {}, noAdjustment));
    EXPECT_EQ(&*items.find(key("a")), entry);  // moved over, not copied
    EXPECT_TRUE(changes.fresh.empty());
    EXPECT_EQ(items.size(), 3u);
}

TEST(IndexReply, ReplacedValuesAreLeftToBeFreedElsewhere) {
    SessionMap<SessionItem> items;
    items.emplace(key("a"), session("a", "Before"));
    auto changes = compareIndex(reply({session("a", "After")}), heldSessions(items, home, {}, {}));
    EXPECT_TRUE(applyIndexChanges(items, changes, {}, {}, noAdjustment));
    EXPECT_EQ(items.at(key("a")).title, "After");
    ASSERT_EQ(changes.fresh.size(), 1u);
    EXPECT_EQ(changes.fresh.begin()->second.title, "Before");
}

TEST(IndexReply, HeardStatusesAreLaidOverRepliedSessionsWhenNotOlder) {
    struct Case {
        const char* name;
        std::optional<std::string> heardAt;
        bool held;  // the index held the session already, with the status laid over it
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"newer, new session", "2026-01-01T11:00:00Z", false, "failed"},
        {"same time, new session", "2026-01-01T10:00:00Z", false, "failed"},
        {"older, new session", "2026-01-01T09:00:00Z", false, "completed"},
        {"without a time", std::nullopt, false, "completed"},
        // By the instants, not the texts, which order the other way round in each of these.
        {"newer by a fraction, new session", "2026-01-01T10:00:00.500Z", false, "failed"},
        {"older with an offset, new session", "2026-01-01T10:30:00+01:00", false, "completed"},
        {"newer, held session", "2026-01-01T11:00:00Z", true, "failed"},
        {"older, held session", "2026-01-01T09:00:00Z", true, "completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionMap<StatusEvent> statuses;
        statuses.emplace(key("a"), StatusEvent{"a", "failed", c.heardAt});
        SessionMap<SessionItem> items;
        if (c.held) {
            SessionItem laid = session("a");
            layStatus(statuses, key("a"), laid);
            items.emplace(key("a"), laid);
        }
        auto changes = compareIndex(reply({session("a")}), heldSessions(items, home, statuses, {}));
        applyIndexChanges(items, changes, {}, {}, noAdjustment);
        EXPECT_EQ(items.at(key("a")).status, c.expected);
        // A held session the reply lists as it was, status laid again, is nothing to apply.
        if (c.held) {
            EXPECT_TRUE(changes.fresh.empty());
        }
    }
}

}  // namespace
}  // namespace island
