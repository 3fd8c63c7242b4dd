/*
 * Checks index comparison and its application without any threads: sessions are encoded into a
 * reply frame, `compareIndex` reads it against the entries held, and `applyIndexChanges` puts the
 * differences into the map. Expected results come from tables of cases or from a second, simpler
 * computation: a full decode of the same bytes, or a lookup made afresh for the same reply. The
 * held entries are borrowed by the comparison, so a map is changed only after the comparison has
 * returned. Tests that keep a `HeldTracker` between reads must also tell it of entries put in,
 * taken out or changed before the next `handOut`, since its lookup is brought up to date from
 * those reports.
 */
#include "island/store/index_reply.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "island/protocol/frames.h"
#include "island/protocol/writer.h"
#include "island/store/session_items.h"

namespace island {
namespace {

const QUuid home = QUuid::fromString(QStringLiteral("{1d6c1f7e-3b2a-4c5d-9e8f-7a6b5c4d3e2f}"));
// A second server, whose session shows that work on the home server's entries leaves others alone.
const QUuid other = QUuid::fromString(QStringLiteral("{8a9b0c1d-2e3f-4a5b-8c7d-6e5f4a3b2c1d}"));

// The fields set here are the baseline of the cases: 10:00:00Z is the instant that heard statuses
// are compared with, and "completed" is what remains when a status is not laid. Two calls with the
// same arguments give equal items, so a session held and a session listed this way read as alike.
SessionItem session(const std::string& id, const std::string& title = "T") {
    SessionItem item;
    item.sessionId = id;
    item.title = title;
    item.status = "completed";
    item.modified = "2026-01-01T10:00:00Z";
    return item;
}

// The length is passed explicitly, so a zero byte in the text would not cut the frame short. The
// bytes are copied, which lets callers pass temporary strings.
QByteArray frame(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A `list_session_index_items` reply frame listing these sessions.
QByteArray reply(const std::vector<SessionItem>& items) {
    std::string out = R"({"id":1,"ok":[)";
    // The comma goes before an item, not after it, so an empty list gives `"ok":[]` and the array
    // stays valid JSON.
    for (std::size_t at = 0; at < items.size(); ++at) out += (at > 0 ? "," : "") + encode(items[at]);
    return frame(out + "]}");
}

// The server defaults to `home` because a reply lists bare ids: the server part of a key has to
// come from whoever asked.
SessionKey key(const std::string& id, const QUuid& server = home) {
    return SessionKey{server, id};
}

// For tests where nothing was heard after the comparison: what they see in the index then comes
// from the comparison and the rules for touched sessions alone.
void noAdjustment(const SessionKey&, SessionItem&) {}

// The titles the index holds, by session of the home server; other servers' sessions by "server:id".
std::map<std::string, std::string> titles(const SessionItems& items) {
    std::map<std::string, std::string> out;
    // The prefix keeps an id used on both servers from landing in one slot of the map and hiding
    // the other.
    for (const auto& [k, item] : items) out[(k.server == home ? "" : "other:") + k.id] = item.title;
    return out;
}

TEST(IndexReply, ComparingOnAWorkerAndApplyingKeepsTheIndexAsTheReplyAndTheEventsLeftIt) {
    // `changed` is what `applyIndexChanges` itself must answer, not whether the index differs from
    // `held`. In the rename case the event has altered "a", yet applying does nothing more, so the
    // answer is false.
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
    // An archived session is missing from replies without being gone, so absence alone must not
    // remove it. The same absence removes "gone" in the case before.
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
        // `held` points into `entries`, so it has to be taken after the map is filled and used
        // before `meanwhile` may erase or add anything.
        const auto held = heldSessions(entries, home, {}, c.deleted);
        auto changes = compareIndex(reply(c.replied), held);
        // Runs between comparing and applying, which is where events on the main thread fall while
        // a worker reads. For the rename case the comparison has already put "a" titled "Listed"
        // into `changes.fresh`; only its presence in `touched` keeps "Renamed" from being
        // overwritten.
        if (c.meanwhile) c.meanwhile(entries);
        EXPECT_EQ(applyIndexChanges(entries, changes, c.touched, c.deleted, noAdjustment), c.changed);
        auto expected = c.expected;
        // The other server's session is expected in each case, so an application that reached
        // beyond the home server's map would show up here.
        expected["other:o"] = "Other";
        EXPECT_EQ(titles(items), expected);
        // Titles alone would not show an item moved in under a wrong key.
        for (const auto& [k, item] : items) EXPECT_EQ(k.id, item.sessionId);
    }
}

// What the plain reader makes of the reply, compared with the held sessions: the sessions that are new or
// differ, by id (the later of two listings counting), and those held that it does not list.
std::pair<std::map<std::string, SessionItem>, std::set<std::string>> readInFull(
    const QByteArray& bytes, const SessionMap<SessionItem>& held) {
    std::map<std::string, SessionItem> listed;
    for (auto& item : decode<Reply<std::vector<SessionItem>>>(bytes.toStdString()).ok) {
        // Assigning over an earlier entry makes the later of two listings count. With N1 and then
        // N2 listed for "n", the map ends with N2.
        if (usableSessionId(item.sessionId)) listed.insert_or_assign(item.sessionId, item);
    }
    std::map<std::string, SessionItem> fresh;
    for (const auto& [id, item] : listed) {
        auto was = held.find(key(id));
        // Equality of whole items decides, so how a value was written in the message matters only
        // as far as it decodes to something different.
        if (was == held.end() || !(was->second == item)) fresh.emplace(id, item);
    }
    std::set<std::string> gone;
    for (const auto& [k, item] : held) {
        // Archived sessions are not excepted here, and neither heard statuses nor deletions are
        // considered, so this serves as a yardstick only for held sessions that are not archived
        // and a comparison given neither of those.
        if (!listed.contains(k.id)) gone.insert(k.id);
    }
    return {fresh, gone};
}

TEST(IndexReply, AReplyIsReadAgainstTheHeldSessionsAsTheReaderReadsIt) {
    // Carries the optional members the plain `session` leaves out, so there are held values for a
    // null, a changed flag or a nested object in the message to be compared with.
    SessionItem full = session("full", "Full");
    full.harness = "codex";
    full.effort = "high";
    full.fast = false;
    full.branch = "main";
    full.pinned = true;
    full.need = Need{"Pick one", "2026-01-01T10:00:00Z"};
    full.routineRun = "r1";
    SessionMap<SessionItem> held;
    for (const auto& item : {session("a", "A"), session("b", "B"), full})
        held.emplace(key(item.sessionId), item);
    // The encoded sessions are spliced as text below, because key order, repeated keys, nulls and
    // foreign keys cannot be produced by encoding an item.
    const std::string a = encode(session("a", "A"));
    const std::string a2 = encode(session("a", "A2"));
    const std::string b = encode(session("b", "B"));
    const std::string f = encode(full);
    // Drops the closing brace and appends the member, so it comes after all the item's own. A key
    // repeated this way is the second of the two: adding `"title":"Z"` to "a" leaves the title
    // read as "A".
    auto with = [](std::string item, const std::string& member) {
        item.pop_back();
        return item + "," + member + "}";
    };
    // Builds 80 members, k0 to k79, that no session has, so that an item is mostly keys to be
    // skipped. The first stands outside the loop because it takes no leading comma.
    std::string manyKeys = R"("k0":0)";
    for (int at = 1; at < 80; ++at) manyKeys += ",\"k" + std::to_string(at) + "\":" + std::to_string(at);
    // Replaces the first occurrence only. If the text is not there, `replace` is given `npos` and
    // throws, so a case cannot quietly turn into an unchanged item when the encoding changes.
    auto replaced = [](std::string item, const std::string& was, const std::string& now) {
        return item.replace(item.find(was), was.size(), now);
    };
    auto ok = [](const std::vector<std::string>& items) {
        std::string out = R"({"id":3,"ok":[)";
        for (std::size_t at = 0; at < items.size(); ++at) out += (at > 0 ? "," : "") + items[at];
        return out + "]}";
    };
    // No outcome is written beside a case: what `readInFull` makes of the same text is the
    // expectation. A new case therefore needs only a name and a message, but it must be one the
    // plain reader accepts.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"alike", ok({a, b, f})},
        {"keys of its own and nulls for absent ones", ok({with(a, R"("extra":[1,2],"effort":null)"), b, f})},
        {"a flag false where absent", ok({with(a, R"("pinned":false)"), b, f})},
        {"many keys of its own", ok({with(a, manyKeys), b, with(f, manyKeys)})},
        {"many keys of its own and a changed title", ok({with(a2, manyKeys), b, f})},
        {"the time written in another zone",
         ok({replaced(a, "2026-01-01T10:00:00Z", "2026-01-01T11:00:00+01:00"), b, f})},
        {"a later time", ok({replaced(a, "2026-01-01T10:00:00Z", "2026-01-01T10:00:01Z"), b, f})},
        {"a null where a value is held", ok({a, b, replaced(f, R"("branch":"main")", R"("branch":null)")})},
        {"a flag changed", ok({a, b, replaced(f, R"("pinned":true)", R"("pinned":false)")})},
        {"a nested value that differs", ok({a, b, with(f, R"("need":{"text":"Pick two","at":"x"})")})},
        {"a changed title, then as held: the later counts", ok({a2, b, a, f})},
        {"as held, then changed: the later counts", ok({a, b, a2, f})},
        {"new, listed twice", ok({a, encode(session("n", "N1")), encode(session("n", "N2"))})},
        {"an id holding U+FFFD", ok({a, b, f, encode(session("x\ufffd"))})},
        {"none", ok({})},
        {"keys in another order",
         ok({R"({"modified":"2026-01-01T10:00:00Z","status":"completed","permissionMode":"","model":"",)"
             R"("title":"A","projectPath":"","cwd":"","harness":"","sessionId":"a"})",
             b, f})},
        {"a key repeated: the first counts", ok({with(a, R"("title":"Z")"), b, f})},
        {"a key repeated, the first differing", ok({R"({"title":"Z",)" + a.substr(1), b, f})},
        {"escaped text alike",
         ok({R"({"sessionId":"a","harness":"","cwd":"","projectPath":"","title":"\u0041",)"
             R"("model":"","permissionMode":"","status":"completed",)"
             R"("modified":"2026-01-01T10:00:00Z"})",
             b, f})},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // For "new, listed twice" this gives `fresh` as "n" titled N2 and `gone` as "b" and
        // "full": "a" is listed as held, and the other two are not listed at all.
        const auto [fresh, gone] = readInFull(frame(text), held);
        // The lookup is made anew for each case, so no order or fingerprint carries over from the
        // case before.
        auto changes = compareIndex(frame(text), heldSessions(held, home, {}, {}));
        std::map<std::string, SessionItem> got;
        for (const auto& [k, item] : changes.fresh) {
            // The reply names no server, so the comparison has to have filled this in from the
            // held sessions.
            EXPECT_EQ(k.server, home);
            got.emplace(k.id, item);
        }
        EXPECT_EQ(got, fresh);
        std::set<std::string> gotGone;
        for (const auto& k : changes.gone) gotGone.insert(k.id);
        EXPECT_EQ(gotGone, gone);
    }
}

TEST(IndexReply, AReplyThatDoesNotReadFailsWhateverTheHeldSessionsAre) {
    // Holding "a" sends the broken listing of it through the comparison in place, which must
    // reject a member of the wrong type just as building the item would.
    SessionMap<SessionItem> held;
    held.emplace(key("a"), session("a"));
    const std::string a = encode(session("a"));
    auto broken = a;
    // Inserted before the closing brace. `fast` is a flag, so the number 1 does not read, and
    // since the sound "a" is at index 0 the path reported is `ok[1].fast`.
    broken.insert(broken.size() - 1, R"(,"fast":1)");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"id":1,"ok":[)" + a + "," + broken + "]}", "ok[1].fast"},
        {R"({"id":1,"ok":[{"sessionId":"a"}]})", "ok[0].harness"},
        {R"({"id":1,"ok":null})", "ok"},
        {R"({"id":1})", "ok"},
    };
    for (const auto& [text, path] : cases) {
        SCOPED_TRACE(text);
        try {
            compareIndex(frame(text), heldSessions(held, home, {}, {}));
            // Reached only if nothing was thrown. An exception of another type is not caught below
            // and fails the test too.
            ADD_FAILURE() << "read";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.path(), path);
        }
    }
    // An error answered by the server is told apart from a reply that does not read, by the
    // exception's type.
    EXPECT_THROW(
        compareIndex(frame(R"({"id":1,"err":"Index unavailable"})"), heldSessions(held, home, {}, {})),
        VornError);
}

TEST(IndexReply, AServersFirstIndexTakesTheWholeMapWhateverOtherServersHold) {
    SessionItems items;
    items.make(other).emplace(key("o", other), session("o"));
    auto& entries = items.make(home);
    auto changes = compareIndex(reply({session("a"), session("b")}), heldSessions(entries, home, {}, {}));
    // The address is noted before applying. Moving a node or a whole map to another owner leaves
    // its elements where they are, while copying would give a new address, so the later comparison
    // tells the two apart.
    const auto* entry = &*changes.fresh.find(key("a"));
    EXPECT_TRUE(applyIndexChanges(entries, changes, {}, {}, noAdjustment));
    EXPECT_EQ(&*items.find(key("a")), entry);  // moved over, not copied
    EXPECT_TRUE(changes.fresh.empty());
    // One session of the other server and the two just listed: taking over the whole map replaced
    // only the home server's.
    EXPECT_EQ(items.size(), 3u);
}

TEST(IndexReply, TheSessionsAReplyBringsShareTheTextOfEachFolder) {
    auto in = [](const std::string& id, const std::string& project, const std::string& cwd) {
        SessionItem item = session(id, id);
        item.projectPath = project;
        item.cwd = cwd;
        return item;
    };
    SessionMap<SessionItem> items;
    // The one held session supplies the text "/w/p". The reply changes only its `cwd`, which is
    // enough to make it a fresh item with newly read strings.
    items.emplace(key("held"), in("held", "/w/p", "/w/p"));
    auto changes = compareIndex(
        reply({in("held", "/w/p", "/w/p/sub"), in("a", "/w/p", "/w/p"), in("b", "/w/q", "/w/p")}),
        heldSessions(items, home, {}, {}));
    // Copied before applying, since applying puts another value in the entry. The checks below
    // compare shared storage, not just equal characters.
    const SharedText before = items.at(key("held")).projectPath;
    applyIndexChanges(items, changes, {}, {}, noAdjustment);
    const auto& held = items.at(key("held"));
    const auto& a = items.at(key("a"));
    const auto& b = items.at(key("b"));
    EXPECT_EQ(held.title, "held");
    EXPECT_TRUE(held.projectPath.sharesWith(before));  // a changed session keeps the text it held
    EXPECT_TRUE(a.projectPath.sharesWith(before));
    // The held text was a `projectPath` and this is a `cwd`: sharing goes by the folder's text,
    // not by the member it stands in.
    EXPECT_TRUE(a.cwd.sharesWith(before));
    EXPECT_TRUE(b.cwd.sharesWith(before));
    EXPECT_EQ(held.cwd, "/w/p/sub");
    EXPECT_EQ(b.projectPath, "/w/q");
}

TEST(IndexReply, ReplacedValuesAreLeftToBeFreedElsewhere) {
    SessionMap<SessionItem> items;
    items.emplace(key("a"), session("a", "Before"));
    auto changes = compareIndex(reply({session("a", "After")}), heldSessions(items, home, {}, {}));
    EXPECT_TRUE(applyIndexChanges(items, changes, {}, {}, noAdjustment));
    EXPECT_EQ(items.at(key("a")).title, "After");
    // A replaced value changes places with the new one instead of being destroyed, so `fresh`
    // still has one entry, now the old item. This is asserted because the next line dereferences
    // `begin()`, which is not allowed on an empty map.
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
    // The fraction case: "10:00:00.500Z" is half a second later than "10:00:00Z", yet sorts before
    // it as text because '.' comes before 'Z'. The offset case: 10:30 at +01:00 is 09:30Z, half an
    // hour earlier than 10:00Z, yet sorts after it.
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
            // Prepares the entry as an earlier read would have left it: failed when the status is
            // newer, untouched when it is older.
            layStatus(statuses, key("a"), laid);
            items.emplace(key("a"), laid);
        }
        // The reply says "completed" in each case, so a "failed" in the index can only come from
        // the status laid over it here.
        auto changes = compareIndex(reply({session("a")}), heldSessions(items, home, statuses, {}));
        applyIndexChanges(items, changes, {}, {}, noAdjustment);
        EXPECT_EQ(items.at(key("a")).status, c.expected);
        // A held session the reply lists as it was, status laid again, is nothing to apply.
        if (c.held) {
            // With the 11:00 status, the listed item becomes "failed" before it is compared and so
            // equals the held one. Comparing first would report the session as changed on each
            // read.
            EXPECT_TRUE(changes.fresh.empty());
        }
    }
}

// The lookup of held sessions kept between reads answers as one made afresh for each read, while entries
// come into the index and go out of it between the reads (as events and sends put them).
TEST(IndexReply, TheLookupKeptBetweenReadsAnswersAsAFreshOne) {
    SessionMap<SessionItem> items;
    HeldTracker tracker;
    // Takes both results of a comparison: `gone` is a list of keys, while `fresh` is a map whose
    // elements carry the key as `first`.
    auto keys = [](const auto& list) {
        std::set<std::string> out;
        for (const auto& entry : list) {
            if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, SessionKey>) {
                out.insert(entry.id);
            } else {
                out.insert(entry.first.id);
            }
        }
        return out;
    };
    auto read = [&](const std::vector<SessionItem>& replied) {
        // Both comparisons must see the same map, so they run before anything is applied. The
        // first one has no memory of earlier reads and sets the expectation for the second.
        const auto afresh = compareIndex(reply(replied), heldSessions(items, home, {}, {}));
        auto changes = compareIndex(reply(replied), tracker.handOut(items, home, {}, {}));
        EXPECT_EQ(keys(changes.fresh), keys(afresh.fresh));
        EXPECT_EQ(keys(changes.gone), keys(afresh.gone));
        // Passing the tracker lets the entries this puts in and takes out reach the kept lookup,
        // which would otherwise still point at entries that have left the map.
        applyIndexChanges(items, changes, {}, {}, noAdjustment, &tracker);
    };
    auto heldTitles = [&] {
        std::map<std::string, std::string> out;
        for (const auto& [k, item] : items) out[k.id] = item.title;
        return out;
    };
    auto put = [&](const std::string& id, const std::string& title) {
        // The old node goes first because `emplace` does nothing when the key is present. It is
        // handed to the tracker rather than freed, since the kept lookup still points at it until
        // the next comparison has let go of it.
        if (auto held = items.find(key(id)); held != items.end()) tracker.removed(items.extract(held));
        tracker.added(*items.emplace(key(id), session(id, title)).first);
    };
    read({session("a"), session("b"), session("c")});  // the first index: the map changes hands
    read({session("a"), session("b"), session("c")});  // the lookup is made
    put("d", "D");
    // Between these two reads "d" comes in, "b" goes and "c" is replaced. The index then holds
    // "a", "c" and "d" as listed, so only "e" is fresh and nothing is gone.
    tracker.removed(items.extract(items.find(key("b"))));
    put("c", "C2");
    read({session("a"), session("c", "C2"), session("d", "D"), session("e")});
    EXPECT_EQ(heldTitles(),
              (std::map<std::string, std::string>{{"a", "T"}, {"c", "C2"}, {"d", "D"}, {"e", "T"}}));
    put("a", "A2");
    // "a" goes back to the listed title, "d" is alike, and "c" and "e" are gone because the reply
    // leaves them out.
    read({session("a"), session("d", "D")});
    EXPECT_EQ(heldTitles(), (std::map<std::string, std::string>{{"a", "T"}, {"d", "D"}}));
}

// A server lists its sessions in much the same order each time, and the kept lookup looks for each where the
// last read listed it; a read in another order, or with sessions new, missing or listed twice, answers as a
// lookup made afresh.
TEST(IndexReply, TheKeptLookupAnswersAsAFreshOneWhateverTheOrderOfTheReplies) {
    SessionMap<SessionItem> items;
    for (const char* id : {"a", "b", "c", "d", "e"}) items.emplace(key(id), session(id));
    HeldTracker tracker;
    // Puts both results in one map, with a marker in place of a title for a session that is gone,
    // so one comparison covers them.
    auto summary = [](const IndexChanges& changes) {
        std::map<std::string, std::string> out;
        for (const auto& [k, item] : changes.fresh) out[k.id] = item.title;
        for (const auto& k : changes.gone) out[k.id] = "(gone)";
        return out;
    };
    auto s = [](const char* id, const char* title = "T") { return session(id, title); };
    // The order of the cases matters: each reply is looked up by the order the one before it left.
    // "Reversed" meets the forward order, and the reply after "none" meets an order that lists
    // nothing.
    const std::vector<std::pair<const char*, std::vector<SessionItem>>> replies = {
        {"as held", {s("a"), s("b"), s("c"), s("d"), s("e")}},
        {"again", {s("a"), s("b"), s("c"), s("d"), s("e")}},
        {"reversed", {s("e"), s("d"), s("c"), s("b"), s("a")}},
        {"one moved to the top, changed", {s("c", "C"), s("e"), s("d"), s("b"), s("a")}},
        {"a new one among them", {s("c"), s("e"), s("n", "N"), s("d"), s("b"), s("a")}},
        {"one missing", {s("c"), s("e"), s("b"), s("a")}},
        {"listed twice, the later changed", {s("a"), s("b"), s("a", "A"), s("c"), s("d"), s("e")}},
        {"listed twice, the later as held", {s("a", "A"), s("b"), s("a"), s("c"), s("d"), s("e")}},
        {"none", {}},
        {"as held once more", {s("a"), s("b"), s("c"), s("d"), s("e")}},
        {"the last first", {s("e"), s("a"), s("b"), s("c"), s("d")}},
    };
    for (const auto& [name, replied] : replies) {
        SCOPED_TRACE(name);
        const auto afresh = compareIndex(reply(replied), heldSessions(items, home, {}, {}));
        // Nothing is applied, so the map stays at "a" to "e", titled "T", and what builds up from
        // one reply to the next is the lookup's own memory. A difference from `afresh` therefore
        // points at that memory.
        const auto kept = compareIndex(reply(replied), tracker.handOut(items, home, {}, {}));
        EXPECT_EQ(summary(kept), summary(afresh));
    }
    EXPECT_EQ(
        summary(compareIndex(reply({s("a"), s("b", "B")}), tracker.handOut(items, home, {}, {}))),
        (std::map<std::string, std::string>{{"b", "B"}, {"c", "(gone)"}, {"d", "(gone)"}, {"e", "(gone)"}}));
}

// A read knows a listed item for unchanged, without reading it or its entry, when it is written as the one
// the last read listed at the same place and found alike. Whatever changed the entry since must undo that:
// each case changes session "a" one way after a read that found every session alike, and the next read
// lists it as before, which must then bring the listed item back.
TEST(IndexReply, AnEntryChangedSinceTheLastReadIsReadAgainWhateverChangedIt) {
    // Keeps the map, its tracker and the heard statuses together, and is made anew for each case
    // so that no fingerprint outlives it.
    struct Index {
        SessionMap<SessionItem> items;
        HeldTracker tracker;
        SessionMap<StatusEvent> statuses;

        // What the read found new or changed (title and status, by session), then applied.
        std::map<std::string, std::string> read(const std::vector<SessionItem>& replied) {
            auto changes = compareIndex(reply(replied), tracker.handOut(items, home, statuses, {}));
            std::map<std::string, std::string> fresh;
            // Noted before applying, which moves new items out of `fresh` and leaves replaced
            // values in it. Sessions found gone are not reported, so a case where one disappears
            // can still expect an empty result.
            for (const auto& [k, item] : changes.fresh) fresh[k.id] = item.title + " " + item.status;
            applyIndexChanges(items, changes, {}, {}, noAdjustment, &tracker);
            return fresh;
        }
        // As the Store changes a held session in place (an event or a send), telling the tracker.
        void change(const std::string& id, const std::string& title) {
            auto at = items.find(key(id));
            at->second.title = title;
            // The entry keeps its address, so nothing in the lookup shows the change. Without this
            // call, the fingerprint of the unchanged listing would match and the new title would
            // stay.
            tracker.changed(*at);
        }
        // As the Store changes a held session while a read runs: a new entry in the old one's place.
        void put(const std::string& id, const std::string& title) {
            tracker.removed(items.extract(items.find(key(id))));
            tracker.added(*items.emplace(key(id), session(id, title)).first);
        }
    };
    const std::vector<SessionItem> asListed = {session("a"), session("b"), session("c")};
    auto withStatus = [](SessionItem item, const std::string& status, const std::string& at) {
        item.status = status;
        item.modified = at;
        return item;
    };
    struct Case {
        const char* name;
        std::function<void(Index&)> between;
        std::map<std::string, std::string> fresh;  // of the read after: title and status, by session
        // By default "a" ends as listed, whatever was done to it in between. Only the newer status
        // leaves something else.
        SessionItem after = session("a");          // what the index holds of "a" then
    };
    const std::vector<Case> cases = {
        {"nothing", [](Index&) {}, {}},
        {"changed in place", [](Index& index) { index.change("a", "Renamed"); }, {{"a", "T completed"}}},
        {"changed in place, then more changes than are kept one by one",
         [](Index& index) {
             // The one change that counts is told first, then 5000 about "b" that set the title it
             // already has. Once the tracker stops keeping changes one by one, it must not lose
             // the one about "a".
             index.change("a", "Renamed");
             for (int at = 0; at < 5000; ++at) index.change("b", "T");
         },
         {{"a", "T completed"}}},
        {"a read that failed half way, then changed in place",
         [&](Index& index) {
             // It marked the entries with the places it listed them at, in an order it never kept.
             std::string text = R"({"id":1,"ok":[)" + encode(session("c")) + "," + encode(session("b")) +
                                "," + encode(session("a")) + R"(,{"sessionId":"d"}]})";
             // The kept order is a, b, c, while this read marks c, b, a at places 0, 1 and 2
             // before "d" fails for its missing members. The mark of "a" then says 2, where the
             // kept order has "c", so forgetting a fingerprint by that place would hit the wrong
             // session.
             EXPECT_THROW(compareIndex(frame(text), index.tracker.handOut(index.items, home, {}, {})),
                          DecodeError);
             index.change("a", "Renamed");
         },
         {{"a", "T completed"}}},
        {"listed twice by a read, the later changed",
         [&](Index& index) {
             index.read({session("a"), session("b"), session("c"), session("a", "Twice")});
             EXPECT_EQ(index.items.at(key("a")).title, "Twice");
         },
         {{"a", "T completed"}}},
        {"put in its place", [](Index& index) { index.put("a", "Put"); }, {{"a", "T completed"}}},
        {"listed twice by a read, then put in its place",
         [&](Index& index) {
             // "a" is listed at place 0 and again at place 3, both times as held. Replacing the
             // entry afterwards must leave no fingerprint at either place that vouches for the new
             // one.
             index.read({session("a"), session("b"), session("c"), session("a")});
             index.put("a", "Put");
         },
         {{"a", "T completed"}}},
        {"taken out",
         [](Index& index) { index.tracker.removed(index.items.extract(index.items.find(key("a")))); },
         {{"a", "T completed"}}},
        {"another session came in",
         [](Index& index) { index.tracker.added(*index.items.emplace(key("d"), session("d")).first); },
         {}},
        {"changed by a read",
         [&](Index& index) {
             // Here the change comes from applying a reply. The listing that follows is the same
             // as two reads earlier, but must be judged against what the entry holds now.
             index.read({session("a", "Changed"), session("b"), session("c")});
             EXPECT_EQ(index.items.at(key("a")).title, "Changed");
         },
         {{"a", "T completed"}}},
        {"a status heard since, newer than the entry",
         [](Index& index) {
             // The entry and its listing are both unchanged; only the status is new. A matching
             // fingerprint is therefore not enough to call the session alike when a newer status
             // is waiting to be laid.
             index.statuses.emplace(key("a"), StatusEvent{"a", "failed", "2026-01-01T11:00:00Z"});
         },
         {{"a", "T failed"}},
         withStatus(session("a"), "failed", "2026-01-01T11:00:00Z")},
        {"a status heard since, older than the entry",
         [](Index& index) {
             index.statuses.emplace(key("a"), StatusEvent{"a", "failed", "2026-01-01T09:00:00Z"});
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Index index;
        index.read(asListed);  // the first index: the map changes hands
        index.read(asListed);  // the lookup is made, and finds every session alike
        c.between(index);
        // This third read is the one under test: its listing matches the second exactly, so the
        // fingerprints recorded there apply to whatever `between` left alone.
        EXPECT_EQ(index.read(asListed), c.fresh);
        // `at` throws if "a" is absent, so the cases that took it out or replaced it also prove
        // that it is back in the map.
        EXPECT_EQ(index.items.at(key("a")), c.after);
    }
}

}  // namespace
}  // namespace island
