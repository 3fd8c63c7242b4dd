/*
 * Decodes short JSON texts into wire types declared here and compares the typed result, or the
 * path and text of the DecodeError, with what the reading rules promise. `SampleNeed` and `Item`
 * carry both `read` and `write`, so the same two types serve the reading, writing and hashing
 * tests. Other tests declare a local type whose static `read` looks at the message while it is
 * still parsed and hands back only owned results, since the views end with the read. The thread
 * test runs the same decoding on a pool, where each result is checked against the bytes it came
 * from.
 */
#include "island/protocol/reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QThreadPool>
#include <array>
#include <atomic>
#include <cstring>
#include <tuple>
#include <unordered_set>

#include "island/protocol/writer.h"

namespace island {
namespace {

using ::testing::HasSubstr;

// Small wire types written the way the island's own are, to exercise every rule through real use.
struct SampleNeed {
    std::string text;
    std::string at;

    bool operator==(const SampleNeed&) const = default;
    // Takes in the same fields as `==`, so equal values hash alike; a field compared but left out
    // here would still be correct, while one hashed but not compared would break hashed
    // containers.
    friend std::size_t hashValue(const SampleNeed& n) { return hashOf(n.text, n.at); }

    static SampleNeed read(const Reader& r) {
        // Filled by position, so the order must follow the member declarations. Braces evaluate
        // left to right: for `{}` the missing `text` is reported and `at` is never looked up.
        return {r.required<std::string>("text"), r.required<std::string>("at")};
    }
    void write(Writer& w) const {
        w.field("text", text);
        w.field("at", at);
    }
};

struct Item {
    std::string id;
    std::int64_t count = 0;
    std::optional<std::string> effort;
    std::optional<bool> fast;
    std::optional<SampleNeed> need;
    std::vector<std::string> tags;

    bool operator==(const Item&) const = default;
    friend std::size_t hashValue(const Item& i) {
        return hashOf(i.id, i.count, i.effort, i.fast, i.need, i.tags);
    }

    // Fields are read in declaration order, so when several are bad the error names the first of
    // them. `tags` is required: an empty list must be sent as `[]`, and leaving the key out fails
    // the item.
    static Item read(const Reader& r) {
        return {
            .id = r.required<std::string>("id"),
            .count = r.required<std::int64_t>("count"),
            .effort = r.optional<std::string>("effort"),
            .fast = r.optional<bool>("fast"),
            .need = r.optional<SampleNeed>("need"),
            .tags = r.required<std::vector<std::string>>("tags"),
        };
    }
    // Absent optionals are passed to the writer like any other field, and the key is expected to
    // vanish from the output. `tags` is a plain list and is written even when empty, which `read`
    // needs.
    void write(Writer& w) const {
        w.field("id", id);
        w.field("count", count);
        w.field("effort", effort);
        w.field("fast", fast);
        w.field("need", need);
        w.field("tags", tags);
    }
};

TEST(ReaderTest, ReadsRequiredAndOptionalFields) {
    // `"fast":false` must come back as a present optional holding false, not as an absent one.
    Item item = decode<Item>(R"({"id":"s1","count":3,"effort":"high","fast":false,
                                 "need":{"text":"approve","at":"2026-12-15T10:09:06Z"},"tags":["a","b"],
                                 "unknown":{"ignored":[1,2]}})");
    EXPECT_EQ(item,
              (Item{"s1", 3, "high", false, SampleNeed{"approve", "2026-12-15T10:09:06Z"}, {"a", "b"}}));

    // Missing and null optionals are both absent; whole-valued numbers are integers.
    EXPECT_EQ(decode<Item>(R"({"id":"s1","count":3.0,"effort":null,"need":null,"tags":[]})"),
              (Item{"s1", 3, std::nullopt, std::nullopt, std::nullopt, {}}));
    // An integer is judged by its value, not its spelling: `1e3` is whole and gives 1000, where
    // 1.5 would be refused.
    EXPECT_EQ(decode<Item>(R"({"id":"s1","count":1e3,"tags":[]})").count, 1000);
}

TEST(ReaderTest, EveryBadFieldFailsTheWholeValueAndSaysWhere) {
    struct Case {
        const char* json;
        const char* where;
    };
    // Each text has a single fault, so the expected fragment can only come from that field.
    // Fragments that begin with `data:` are failures at the root, where no enclosing key or index
    // has added to the path. 1e19 is a whole number but lies above the 64-bit maximum of about
    // 9.22e18, hence the different message.
    for (auto [json, where] : {
             Case{R"({"count":1,"tags":[]})", "at id: missing"},
             Case{R"({"id":null,"count":1,"tags":[]})", "at id: null"},
             Case{R"({"id":7,"count":1,"tags":[]})", "at id: expected a string, found a number"},
             Case{R"({"id":"s","count":1.5,"tags":[]})", "at count: expected a whole number"},
             Case{R"({"id":"s","count":"1","tags":[]})", "at count: expected a whole number, found a string"},
             Case{R"({"id":"s","count":1e19,"tags":[]})", "at count: the number is out of range"},
             Case{R"({"id":"s","count":1,"effort":5,"tags":[]})", "at effort: expected a string"},
             Case{R"({"id":"s","count":1,"fast":1,"tags":[]})", "at fast: expected a flag, found a number"},
             Case{R"({"id":"s","count":1,"fast":"true","tags":[]})", "at fast: expected a flag"},
             Case{R"({"id":"s","count":1,"need":{"text":"x"},"tags":[]})", "at need.at: missing"},
             Case{R"({"id":"s","count":1,"need":[],"tags":[]})", "at need: expected an object, found a list"},
             Case{R"({"id":"s","count":1,"tags":["a",1]})", "at tags[1]: expected a string"},
             Case{R"({"id":"s","count":1,"tags":{}})", "at tags: expected a list, found an object"},
             Case{R"({"id":"s","count":1})", "at tags: missing"},
             Case{R"(["id"])", "data: expected an object, found a list"},
             Case{R"({"id":"s",)", "data: not valid JSON"},
         }) {
        try {
            decode<Item>(json);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << json << " decoded";
        } catch (const DecodeError& error) {
            EXPECT_THAT(error.what(), HasSubstr(where)) << json;
        }
    }
}

TEST(ReaderTest, PathsReachThroughListsOfObjects) {
    try {
        // The path is built from the inside out: `text` is missing in the inner object, `Item`
        // adds `need` around it, and the vector adds `[1]`, because one element had already been
        // stored when the second failed.
        decode<std::vector<Item>>(
            R"([{"id":"a","count":1,"tags":[]},{"id":"b","count":1,"tags":[],"need":{}}])");
        ADD_FAILURE();
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.path(), "[1].need.text");
        EXPECT_STREQ(error.what(), "Unreadable data at [1].need.text: missing");
    }
}

TEST(ReaderTest, LenientElementsNeverSpoilTheirList) {
    // The three middle elements fail for different reasons: a missing `at`, a number, and a null,
    // which is not an object. Each is caught inside its own `Lenient`, so all five positions
    // survive. A root that is not a list fails before any `Lenient` is entered, so nothing catches
    // that error.
    auto needs = decode<std::vector<Lenient<SampleNeed>>>(
        R"([{"text":"a","at":"t"}, {"text":"b"}, 3, null, {"text":"c","at":"u"}])");
    ASSERT_EQ(needs.size(), 5u);
    EXPECT_EQ(needs[0].value, (SampleNeed{"a", "t"}));
    EXPECT_FALSE(needs[1].value);
    EXPECT_FALSE(needs[2].value);
    EXPECT_FALSE(needs[3].value);
    EXPECT_EQ(needs[4].value, (SampleNeed{"c", "u"}));
    // The list itself must still be a list.
    EXPECT_THROW(decode<std::vector<Lenient<SampleNeed>>>("{}"), DecodeError);
}

TEST(ReaderTest, TolerantReadsFallBackOnAnyProblem) {
    // The initialisers in `read` are matched to the members by position, so `wrongType` is filled
    // from the key `number`. A map of optionals accepts null as an entry's value, but a number in
    // it makes the whole map fail.
    struct Probe {
        std::optional<std::string> missing, null, wrongType, text;
        std::optional<SampleNeed> brokenNeed;
        std::optional<std::map<std::string, std::optional<std::string>>> from, badFrom;
        static Probe read(const Reader& r) {
            return {r.tolerant<std::string>("missing"),
                    r.tolerant<std::string>("null"),
                    r.tolerant<std::string>("number"),
                    r.tolerant<std::string>("text"),
                    r.tolerant<SampleNeed>("need"),
                    r.tolerant<std::map<std::string, std::optional<std::string>>>("from"),
                    r.tolerant<std::map<std::string, std::optional<std::string>>>("badFrom")};
        }
    };
    Probe probe = decode<Probe>(R"({"null":null,"number":4,"text":"t","need":{"text":"only"},
                                    "from":{"title":"T","sessionId":null},"badFrom":{"title":"T","n":1}})");
    EXPECT_FALSE(probe.missing);
    EXPECT_FALSE(probe.null);
    EXPECT_FALSE(probe.wrongType);
    EXPECT_EQ(probe.text, "t");
    EXPECT_FALSE(probe.brokenNeed);
    ASSERT_TRUE(probe.from);
    EXPECT_EQ(probe.from->at("title"), "T");
    // `at` throws for a key that is not there, so this also proves that a null entry stays in the
    // map with an empty value.
    EXPECT_EQ(probe.from->at("sessionId"), std::nullopt);
    // The good `title` is lost along with the bad `n`: `tolerant` gives up the whole value it was
    // asked for, not only the part that failed.
    EXPECT_FALSE(probe.badFrom);
}

TEST(ReaderTest, NestedObjectsCanBeInspectedWithoutCopying) {
    auto cut = [](const char* json) {
        struct Result {
            bool cut;
            static Result read(const Reader& r) {
                // A `Reader` is itself readable as a value, so the nested object is looked into
                // where it lies. It is a view, so the answer has to be worked out here and only
                // the flag may leave. A list under `structured` or a number under `_cut` both end
                // as false.
                auto structured = r.tolerant<Reader>("structured");
                return {structured && structured->tolerant<bool>("_cut").value_or(false)};
            }
        };
        return decode<Result>(json).cut;
    };
    EXPECT_TRUE(cut(R"({"structured":{"_cut":true}})"));
    EXPECT_FALSE(cut(R"({"structured":{"_cut":1}})"));
    EXPECT_FALSE(cut(R"({"structured":[{"_cut":true}]})"));
    EXPECT_FALSE(cut(R"({})"));
}

TEST(ReaderTest, AnObjectsEntriesComeOutInOrderAsFarAsThereIsRoom) {
    using Entry = std::tuple<std::string, JSON::Kind, std::string, bool>;
    struct Entries {
        std::size_t count = 0;
        std::vector<Entry> entries;
        // Taking a `Value` instead of a `Reader` lets this type receive a root of any kind, so it
        // is `members` that refuses the list at the end of the test.
        static Entries read(const Value& value) {
            // The slots start out unset, and `members` fills only as many as there are entries.
            // For `{}` none is filled, so no slot at or past the count may be looked at.
            std::array<ValueMember, 3> room;
            Entries out{value.members(room.data(), room.size()), {}};
            // The count is that of the whole object, which may exceed the room: here it is 5 with
            // 3 slots, so the loop must stop at the smaller of the two.
            for (std::size_t at = 0; at < std::min(out.count, room.size()); ++at) {
                const ValueMember& member = room[at];
                out.entries.emplace_back(member.key(), member.kind, member.text(), member.flag);
                // The value stays at hand for whatever is not a text or a flag.
                EXPECT_EQ(member.value.kind(), member.kind);
            }
            return out;
        }
    };
    const auto read = decode<Entries>(R"({"a\u0062":"x\"y","b":true,"c":null,"d":[1],"e":false})");
    EXPECT_EQ(read.count, 5u);
    EXPECT_EQ(read.entries, (std::vector<Entry>{{"ab", JSON::Kind::string, "x\"y", false},
                                                {"b", JSON::Kind::boolean, "", true},
                                                {"c", JSON::Kind::null, "", false}}));
    EXPECT_EQ(decode<Entries>("{}").count, 0u);
    EXPECT_THROW(decode<Entries>(R"(["a"])"), DecodeError);
}

// Each of a pair is the last element of a list that holds other values before it, so the two lie at
// different places of their parses.
TEST(ReaderTest, AFingerprintIsTheSameForValuesAlikeAndDiffersForAnyDifference) {
    struct Print {
        std::uint64_t print;
        static Print read(const Value& list) {
            std::vector<std::uint64_t> prints;
            list.forEachElement([&](const Value& element) { prints.push_back(element.fingerprint()); });
            // `back` needs at least one element; `print` puts the value after a non-empty
            // `before`, so the last fingerprint is that of the value under test.
            return {prints.back()};
        }
    };
    auto print = [](const std::string& before, const std::string& value) {
        return decode<Print>("[" + before + "," + value + "]").print;
    };
    // Past the words hashed at once: a difference in the last of 300 entries.
    auto many = [](const char* last) {
        std::string out = "{";
        // Gives `k0` to `k298`, 299 entries, and `last` makes the 300th.
        for (int at = 0; at < 299; ++at) out += "\"k" + std::to_string(at) + "\":" + std::to_string(at) + ",";
        return out + "\"last\":" + last + "}";
    };
    struct Case {
        const char* name;
        std::string one;
        std::string other;
        bool alike;
    };
    // "Texts cut elsewhere" has the same letters in the same order, `a`+`bc` against `ab`+`c`, so
    // the fingerprint must also depend on where each text ends. 1 and 1.0 must differ here
    // although both read as the integer 1.
    const std::vector<Case> cases = {
        {"an object as such", R"({"a":"x","b":true,"c":1,"d":null})", R"({"a":"x","b":true,"c":1,"d":null})",
         true},
        {"spacing and escapes", R"({"a":"xy","b":[1,2]})", R"( { "\u0061" : "x\u0079" , "b" : [ 1 , 2 ] } )",
         true},
        {"a text", R"({"a":"x"})", R"({"a":"y"})", false},
        {"a key", R"({"a":"x"})", R"({"b":"x"})", false},
        {"keys in another order", R"({"a":"x","b":"y"})", R"({"b":"y","a":"x"})", false},
        {"texts cut elsewhere", R"({"a":"bc"})", R"({"ab":"c"})", false},
        {"a flag", R"({"a":true})", R"({"a":false})", false},
        {"false and null", R"({"a":false})", R"({"a":null})", false},
        {"a number", R"({"a":1})", R"({"a":2})", false},
        {"a whole number and a fraction", R"({"a":1})", R"({"a":1.0})", false},
        {"a number and a text", R"({"a":1})", R"({"a":"1"})", false},
        {"nested in another way", R"({"a":[{"b":1}]})", R"({"a":{"b":[1]}})", false},
        {"an entry more", R"({"a":1})", R"({"a":1,"b":2})", false},
        {"an empty text and none", R"({"a":""})", R"({"a":{}})", false},
        {"many entries", many("1"), many("1"), true},
        {"many entries, the last differs", many("1"), many("2"), false},
        {"texts alone", R"("x")", R"("x")", true},
        {"texts alone, differing", R"("x")", R"("y")", false},
    };
    for (const auto& [name, one, other, alike] : cases) {
        SCOPED_TRACE(name);
        const std::uint64_t first = print(R"({"before":"x"})", one);
        const std::uint64_t second = print(R"("a longer text before it", [1, 2, 3], {"k": "v"})", other);
        EXPECT_NE(first, 0u);
        EXPECT_EQ(first == second, alike);
    }
}

TEST(ReaderTest, ScalarsAndContainersAtTheRoot) {
    EXPECT_EQ(decode<double>("0.25"), 0.25);
    EXPECT_EQ(decode<int>("8080"), 8080);
    // 1e10 fits in 64 bits, so `toInteger` accepts it and the range check for the narrower `int`
    // refuses it. The next line goes past 64 bits, and the one after is the lowest value that
    // still fits.
    EXPECT_THROW(decode<int>("1e10"), DecodeError);
    EXPECT_THROW(decode<std::int64_t>("18446744073709551615"), DecodeError);
    EXPECT_EQ(decode<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // The optional reader checks for null before it tries the inner type. Without that wrapper a
    // null goes straight to `Reader`, which accepts only objects.
    EXPECT_EQ(decode<std::optional<SampleNeed>>("null"), std::nullopt);
    EXPECT_THROW(decode<SampleNeed>("null"), DecodeError);
    auto previews = decode<std::map<std::string, SampleNeed>>(R"({"b1":{"text":"hi","at":"t"}})");
    EXPECT_EQ(previews.at("b1"), (SampleNeed{"hi", "t"}));
}

TEST(ReaderTest, DecodingInsideADecodeLeavesTheOuterMessageIntact) {
    // A field that itself holds JSON text: the inner parse must not disturb the message being read.
    struct Outer {
        JSON inner;
        std::string after;
        static Outer read(const Reader& r) {
            // The order matters: the inner decode runs to its end while the outer message is still
            // being read, and only then is `after` looked up. Were the inner parse to reuse the
            // outer one's storage, that second lookup would show it.
            JSON inner = decode<JSON>(r.required<std::string>("text"));
            return {inner, r.required<std::string>("after")};
        }
    };
    Outer outer = decode<Outer>(R"({"text":"[1,{\"x\":\"y\"}]","after":"still here"})");
    EXPECT_EQ(outer.inner, JSON(JSON::Array{1, JSON::Object{{"x", "y"}}}));
    EXPECT_EQ(outer.after, "still here");
}

TEST(ReaderTest, HalfASurrogatePairReadsAsAReplacementCharacterNotAsAnUnreadableMessage) {
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {R"(["cut \ud83d"])", "cut \xEF\xBF\xBD"},
        {R"(["\ud83d\ud83d\ude80"])", "\xEF\xBF\xBD\xF0\x9F\x9A\x80"},  // a lone half, then a whole pair
        {R"(["\ude80 alone"])", "\xEF\xBF\xBD alone"},
        {R"(["\\ud83d"])", "\\ud83d"},  // an escaped backslash, then plain text
        {R"(["\ud83d\n"])", "\xEF\xBF\xBD\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode<std::vector<std::string>>(c.json), std::vector<std::string>{c.text}) << c.json;
    }
    // One cut title costs nothing else in the list.
    const auto items = decode<std::vector<Item>>(
        R"([{"id":"a","count":1,"tags":["\ud83d"]},{"id":"b","count":2,"tags":["ok"]}])");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].tags, std::vector<std::string>{"ok"});
    // Text that is broken in another way still fails.
    EXPECT_THROW(decode<std::vector<std::string>>(R"(["\ud83d", "\x"])"), DecodeError);
}

TEST(ReaderTest, BytesWithAndWithoutSpareCapacityReadAlike) {
    const char* json = R"({"id":"s","count":2,"tags":["x"]})";
    QByteArray padded;
    // Reserving before the append leaves far more than `jsonPadding` bytes free past the end.
    // `fromRawData` below only points at the literal and brings no spare capacity, so the two
    // arrays take different ways through the parser's padding rule.
    padded.reserve(1024);
    padded.append(json);
    QByteArray exact = QByteArray::fromRawData(json, qsizetype(std::strlen(json)));
    EXPECT_EQ(decode<Item>(padded), decode<Item>(exact));
    EXPECT_EQ(decode<Item>(std::string(json)).tags, std::vector<std::string>{"x"});
}

TEST(ReaderTest, AnOwnedMessageIsLetGoOnceParsedAndReadsAsABorrowedOne) {
    // The read sees whether the caller's bytes are still shared with the decode: they must not be, so a
    // large reply's text is freed before its typed values are made.
    static const QByteArray* watched = nullptr;
    // `read` is static and is given only the message, so it reaches the caller's array through
    // `watched`, which must be set before each decode. A local class may use the function's static
    // variables but not its ordinary ones.
    struct Probe {
        std::string text;
        bool messageStillShared = false;
        static Probe read(const Reader& r) { return {r.required<std::string>("t"), !watched->isDetached()}; }
    };
    // The second text holds a lone surrogate, so letting go of the message is also checked where
    // the text needs a replacement before it can be read.
    const char* cases[] = {R"({"t":"plain"})", R"({"t":"cut \ud83d"})"};
    for (const char* json : cases) {
        for (const bool padded : {true, false}) {
            QByteArray message;
            if (padded) message.reserve(1024);
            message.append(json);
            watched = &message;
            // Passing `message` by value shares its bytes, so it is not detached at first. It
            // becomes the sole holder again once the decode empties its own copy, and the probe
            // must already see that while the typed value is being made.
            const Probe owned = decodeOwned<Probe>(message);
            EXPECT_FALSE(owned.messageStillShared) << json;
            EXPECT_EQ(owned.text, decode<Probe>(message).text) << json;
        }
    }
}

TEST(ReaderTest, ThreadsDecodeIndependently) {
    // Pool threads decode at once, small and large messages on each thread's reused parser; every result
    // must match what its own bytes say.
    std::string big = R"({"id":"big","count":1,"tags":[)";
    // 40000 tags of 30 letters, about 1.3 MB with quotes and commas, so big and small parses
    // alternate on a thread.
    for (int i = 0; i < 40000; ++i) big += (i ? ",\"" : "\"") + std::string(30, char('a' + i % 26)) + "\"";
    big += "]}";
    std::atomic<int> wrong = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(6);
    for (int task = 0; task < 24; ++task) {
        pool.start([&, task] {
            for (int i = 0; i < 50; ++i) {
                // Ids differ across all tasks, since `i` stays below 1000: task 3 uses 3000 to
                // 3049. A result mixed up with another thread's message would therefore not match.
                std::string id = std::to_string(task * 1000 + i);
                Item item =
                    decode<Item>(R"({"id":")" + id + R"(","count":)" + std::to_string(i) + R"(,"tags":[]})");
                if (item.id != id || item.count != i) ++wrong;
                // Only every tenth round decodes the large text, five times a task. The tasks
                // share `big` by reference, which works because nothing changes it once they
                // start.
                if (i % 10 == 0 && decode<Item>(big).tags.size() != 40000) ++wrong;
            }
        });
    }
    // The tasks use this function's locals and count into `wrong`, so the total is final only
    // after the pool has drained.
    pool.waitForDone();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(WriterTest, WritesRequiredFieldsAndLeavesAbsentOptionalsOut) {
    Item minimal{"s1", 2, std::nullopt, std::nullopt, std::nullopt, {}};
    EXPECT_EQ(encode(minimal), R"({"id":"s1","count":2,"tags":[]})");
    Item full{"s1", 2, "low", false, SampleNeed{"a", "b"}, {"x"}};
    EXPECT_EQ(
        encode(full),
        R"({"id":"s1","count":2,"effort":"low","fast":false,"need":{"text":"a","at":"b"},"tags":["x"]})");
    // What is written reads back equal, and equal values hash alike.
    for (const Item& item : {minimal, full}) {
        // Full circle for both shapes: absent optionals are left out by the writer and read back
        // as absent, and a present false stays present.
        Item back = decode<Item>(encode(item));
        EXPECT_EQ(back, item);
        EXPECT_EQ(hashValue(back), hashValue(item));
    }
}

TEST(HashTest, AbsentAndFalseDiffer) {
    Item absent{"s1", 2, std::nullopt, std::nullopt, std::nullopt, {}};
    Item withFalse = absent;
    withFalse.fast = false;
    EXPECT_NE(absent, withFalse);
    std::unordered_set<Item, Hash> set{absent, withFalse, absent};
    // The third element equals the first and is dropped. The size would be 2 even if both hashes
    // collided, since the set then decides by `==`; the next line checks the hash itself, which
    // must depend on the order of its parts.
    EXPECT_EQ(set.size(), 2u);
    EXPECT_NE(hashOf(std::string("a"), std::string("b")), hashOf(std::string("b"), std::string("a")));
}

}  // namespace
}  // namespace island
