/*
 * Pins down the server record, the ids derived from it and the keys built on it. The digest tests
 * compare against fixed answers, because the servers compute the same values on their own and a
 * change on this side alone would stop the ids from matching. The other tests check equality,
 * hashing and the JSON form, including input that must be refused. Nearly all of them share the
 * constant `parent`, and a second server id is made from it with `relayedId`.
 */
#include "island/protocol/server.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "island/protocol/keys.h"
#include "island/protocol/waiting_task.h"
#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
// Given in lower case and braces, which QUuid accepts, so that the tests can show the wire form
// differs: upper case when written, and no braces when read.
const QUuid parent("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}");

// `relayedId` hashes this text, so a change of letter case or added braces would change every
// derived id.
TEST(ServerTest, UuidTextIsCanonicalUpperCase) {
    EXPECT_EQ(uuidText(parent), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
}

// Known answers: SHA-256 of the parent's upper-case text, "/" and the machine, first 16 bytes as they come
// (no version or variant bits set).
TEST(ServerTest, RelayedIdMatchesTheServersDerivation) {
    struct Case {
        std::string machine;
        std::string expected;
    };
    const Case cases[] = {
        {"mac-mini", "1B81A819-2A94-FFE3-ECDE-F0F86E88D211"},
        {"Mac-Mini", "511DACD1-AA17-4521-57D9-805796F0DEF1"},  // letter case matters
        {"", "6A863DCC-981F-F6F0-7130-8368D71EE643"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uuidText(relayedId(parent, c.machine)), c.expected) << c.machine;
        // Two calls with the same input must agree, since the id has to stay the same from run to
        // run.
        EXPECT_EQ(relayedId(parent, c.machine), relayedId(parent, c.machine));
    }
}

TEST(ServerTest, ServerIdPrefixIsElevenPrintableCharactersAndAZero) {
    static_assert(sizeof serverIdPrefix == 12);
    // Checks indexes 0 to 10; index 11 is the literal's terminating zero. The comparison excludes
    // spaces and control characters.
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_TRUE(serverIdPrefix[i] > ' ' && serverIdPrefix[i] < 0x7f) << i;
    }
}

// Known answers for the prefix in use: SHA-256 of the 12 prefix bytes and the token's UTF-8, first 8
// bytes in lower-case hexadecimal.
TEST(ServerTest, ServerIdHashesPrefixZeroAndToken) {
    struct Case {
        std::string token;
        std::string expected;
    };
    // Each answer has 16 characters, two for each of the 8 digest bytes kept.
    const Case cases[] = {
        {"", "90dc7caaecdb2df2"},  // the prefix bytes alone
        {"secret-token", "d3036b5b1c7802ef"},
        {"tökén", "1784078a9b6cb904"},  // hashed as UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serverId(c.token), c.expected) << c.token;
    }
}

TEST(ServerTest, SamePath) {
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // The last two cases trim to nothing on both sides, so an empty path and the root compare as
    // the same folder.
    const Case cases[] = {
        {"/Users/me/app/", "Users/me/app", true},
        {"//Users/me/app", "Users/me/app", true},
        {"/Users/me/app", "/Users/me/api", false},
        {"/Users//me/app", "/Users/me/app", false},  // inner slashes count
        {"", "/", true},
        {"///", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
    }
}

TEST(ServerTest, EqualityAndHashCoverEveryField) {
    const QUuid other = relayedId(parent, "mini");
    // The first value changed in one field at a time.
    const Server variants[] = {
        {parent, "Studio", "ws://studio:7000", true, std::nullopt},
        {other, "Studio", "ws://studio:7000", true, std::nullopt},
        {parent, "Studio 2", "ws://studio:7000", true, std::nullopt},
        {parent, "Studio", "wss://studio:7000", true, std::nullopt},
        {parent, "Studio", "ws://studio:7000", false, std::nullopt},
        {parent, "Studio", "ws://studio:7000", true, Via{parent, "mini"}},
        {parent, "Studio", "ws://studio:7000", true, Via{other, "mini"}},
        {parent, "Studio", "ws://studio:7000", true, Via{parent, "mini-2"}},
    };
    std::unordered_set<std::size_t> hashes;
    for (const Server& a : variants) {
        // Compares all 64 ordered pairs: a value may equal only itself, so a field left out of the
        // comparison would make two different variants equal and fail here.
        for (const Server& b : variants) EXPECT_EQ(a == b, &a == &b) << a.name << " " << b.name;
        // The copy lives at another address, so this shows that equality looks at values and not
        // at identity.
        EXPECT_EQ(a, Server(a));
        hashes.insert(std::hash<Server>{}(a));
    }
    // Eight different values must give eight hashes. A field missing from the hash would make two
    // variants collide and leave fewer.
    EXPECT_EQ(hashes.size(), std::size(variants)) << "every field feeds the hash";
    // Uses the hash and equality together, as a real container does; no variant may be dropped as
    // a duplicate.
    const std::unordered_set<Server> servers(std::begin(variants), std::end(variants));
    EXPECT_EQ(servers.size(), std::size(variants));
}

TEST(ServerTest, KeysOfTheSameIdOnDifferentServersDiffer) {
    const QUuid other = relayedId(parent, "mini");
    EXPECT_NE((SessionKey{parent, "s1"}), (SessionKey{other, "s1"}));
    EXPECT_EQ((SessionKey{parent, "s1"}), (SessionKey{parent, "s1"}));
    // Three entries with one repeated leave two: the same session id on another server is another
    // key.
    EXPECT_EQ((std::unordered_set<SessionKey>{{parent, "s1"}, {other, "s1"}, {parent, "s1"}}.size()), 2u);
    // Unlike `samePath`, which ignores the slash at the end, a key treats "/p" and "/p/" as two
    // projects.
    EXPECT_NE((ProjectKey{parent, "/p"}), (ProjectKey{parent, "/p/"})) << "paths compare as exact text";
    EXPECT_EQ((std::unordered_set<ProjectKey>{{parent, "/p"}, {other, "/p"}, {parent, "/p/"}, {parent, "/p"}}
                   .size()),
              3u);
}

TEST(ServerTest, JsonForm) {
    using testing::tryDecode;
    // The id is in lower case here and in upper case in the next input; both must read as the same
    // UUID.
    const auto bare =
        tryDecode<Server>(R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","name":"Studio","url":"wss://s"})");
    // An assertion rather than an expectation, since the lines below dereference the result.
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (Server{parent, "Studio", "wss://s", true, std::nullopt})) << "on defaults to true";

    const auto relayed = tryDecode<Server>(R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"Mini",
        "url":"ws://p","on":false,"via":{"parent":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","machine":"m"}})");
    ASSERT_TRUE(relayed);
    EXPECT_FALSE(relayed->on);
    EXPECT_EQ(relayed->via, std::nullopt) << "via is never read back";

    // Refused in turn: text that is no UUID, a UUID in braces, a missing name, and an "on" of the
    // wrong type. The last shows that the default of true stands in for an absent value, not for a
    // malformed one.
    for (const char* bad :
         {R"({"id":"not-a-uuid","name":"S","url":"u"})",
          R"({"id":"{3f2504e0-4f89-11d3-9a0c-0305e82c3301}","name":"S","url":"u"})",
          R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","url":"u"})",
          R"({"id":"3f2504e0-4f89-11d3-9a0c-0305e82c3301","name":"S","url":"u","on":"yes"})"}) {
        EXPECT_FALSE(tryDecode<Server>(bad)) << bad;
    }

    // The id comes out in upper case although it was read in lower case, "on" is written even at
    // its default, and an unset `via` leaves no key behind.
    EXPECT_EQ(encode(*bare),
              R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"Studio","url":"wss://s","on":true})");
    const Server withVia{parent, "Mini", "ws://p", true, Via{parent, "m"}};
    // Decodes to plain JSON because reading a `Server` would discard `via`, and the test must see
    // that it was written.
    EXPECT_EQ(decode<JSON>(encode(withVia)).ifObject()->at("via"),
              JSON(JSON::Object{{"parent", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}, {"machine", "m"}}));
    // On its own a `Via` does survive the round trip, and it needs both of its keys.
    EXPECT_EQ(tryDecode<Via>(encode(Via{parent, "m"})), (Via{parent, "m"}));
    EXPECT_FALSE(tryDecode<Via>(R"({"parent":"3F2504E0-4F89-11D3-9A0C-0305E82C3301"})"));
}

TEST(ServerTest, ProjectKeyJsonForm) {
    const ProjectKey key{parent, "/w/app"};
    EXPECT_EQ(encode(key), R"({"server":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","path":"/w/app"})");
    // Writing and reading back gives an equal key; without a path the input is refused.
    EXPECT_EQ(testing::tryDecode<ProjectKey>(encode(key)), key);
    EXPECT_FALSE(testing::tryDecode<ProjectKey>(R"({"server":"3F2504E0-4F89-11D3-9A0C-0305E82C3301"})"));
}

TEST(ServerTest, EveryFieldTakesPartInEqualityHashAndWireForm) {
    // An empty list means that no field was missed; otherwise each entry names the field and the
    // check that it failed.
    EXPECT_EQ(fieldsLeftOut(Via{parent, "mini"}), Misses{});
    EXPECT_EQ(fieldsLeftOut(ProjectKey{parent, "/w/app"}), Misses{});
    EXPECT_EQ(
        fieldsLeftOut(WaitingTask{"s1", "Fix build", "vorn://m1/w/app", "2026-12-15T10:09:06Z", "Merge", true,
                                  PrMark{42, "fix", false, "OPEN", "PASSING", "u", "MERGEABLE", "CLEAN",
                                         "APPROVED", std::nullopt}}),
        Misses{});
    // A server is read back as one reached directly, so its via, though written, is the one field that does
    // not come back (its own changes are covered above and by Via's list).
    EXPECT_EQ(fieldsLeftOut(Server{parent, "Studio", "ws://studio:7000", false, std::nullopt}),
              (Misses{"via changed: wire form", "via present or absent: wire form"}));
}

}  // namespace
}  // namespace island
