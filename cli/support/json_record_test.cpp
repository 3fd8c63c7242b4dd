/*
 * Exercises the record templates through two small field tables, one nested in the other, from
 * JSON text to values, from values to Json, and from values to debug text. Most checks go through
 * read or error_of, which parse a text and decode it into a fresh record. The two tables mix
 * required, optional and omittable fields, so the same records serve for successes, refusals and
 * output.
 */
#include "cli/support/json_record.h"

#include <gtest/gtest.h>

#include "cli/support/json_reader.h"

namespace cli {
namespace {

// Its three fields use the three Absent modes, one each, and `session_id` has a wire key that
// differs from its debug name. That makes it possible to tell which of the two names a message or
// text uses.
struct Task {
    std::string session_id;
    std::optional<std::string> branch;
    bool working = false;

    static constexpr std::string_view record_name = "Task";
    static constexpr std::string_view record_expecting = "struct Task";
    static constexpr auto fields() {
        // The order here is also the order of the array form and of written members, so moving a
        // line changes the expected results below.
        return std::tuple{
            field("sessionId", "session_id", &Task::session_id),
            field("branch", &Task::branch, Absent::none_in_object),
            field("working", &Task::working, Absent::none),
        };
    }
    bool operator==(const Task&) const = default;
};

// `hue` and `role` are both optional and may both be missing on reading, but only `role` and
// `tasks` are left out when written empty.
struct Holder {
    std::string name;
    std::optional<double> hue;
    std::uint16_t port = 0;
    std::vector<Task> tasks;
    std::optional<std::string> role;

    static constexpr std::string_view record_name = "Holder";
    static constexpr std::string_view record_expecting = "struct Holder";
    static constexpr auto fields() {
        return std::tuple{
            field("name", &Holder::name),
            field("hue", &Holder::hue, Absent::none),
            field("port", &Holder::port),
            field("tasks", &Holder::tasks, Absent::none, Written::omitted_when_empty),
            field("role", &Holder::role, Absent::none, Written::omitted_when_empty),
        };
    }
};

template <class T>
T read(std::string_view text) {
    // Value initialization matters: decoding leaves members with missing keys untouched, so their
    // defaults come from here.
    T value{};
    decode(JsonReader(text).read_value(), value);
    return value;
}

template <class T>
std::string error_of(std::string_view text) {
    try {
        // The result is dropped because only the exception counts. Anything other than a
        // DecodeError escapes and fails the test.
        read<T>(text);
    } catch (const DecodeError& error) {
        return error.what();
    }
    // Matches none of the expected messages, so a text that is wrongly accepted shows up as a
    // mismatch.
    return "(no error)";
}

TEST(JsonRecord, ReadsTheObjectFormInAnyOrderSkippingUnknownKeys) {
    // The unknown key "extra" appears twice without being refused, since repeats are tracked only
    // for keys in the table. The integer 210 also has to pass through the optional into a double.
    auto holder = read<Holder>(
        R"({"extra":{"deep":[1,{"x":null}]},"tasks":[{"working":true,"sessionId":"s1","branch":null}],)"
        R"("port":8080,"name":"n","hue":210,"extra":1})");
    EXPECT_EQ(holder.name, "n");
    EXPECT_EQ(holder.hue, 210.0);
    EXPECT_EQ(holder.port, 8080);
    ASSERT_EQ(holder.tasks.size(), 1u);
    EXPECT_EQ(holder.tasks[0], (Task{"s1", std::nullopt, true}));
    EXPECT_EQ(holder.role, std::nullopt);

    EXPECT_EQ(read<Task>(R"({"sessionId":"s"})"), (Task{"s", std::nullopt, false}));
}

TEST(JsonRecord, ReadsTheArrayFormInFieldOrder) {
    EXPECT_EQ(read<Task>(R"(["s","main",true])"), (Task{"s", "main", true}));
    // Two values suffice: index 1 holds the null that `branch` needs in this form, and `working`
    // at index 2 may be absent.
    EXPECT_EQ(read<Task>(R"(["s",null])"), (Task{"s", std::nullopt, false}));
}

TEST(JsonRecord, RefusesWithTheTextsOfEachKindOfFault) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // The lengths follow from decode_elements: ["s"] fails at index 1, where `branch` must have a
    // value, so it reports length 1, and [] fails at index 0. With four values, all three fields
    // decode first and then 4 exceeds 3. A null `branch` followed by "b" is still a duplicate,
    // because a key counts as seen whatever its value.
    const Case cases[] = {
        {R"({"branch":"b"})", "missing field `sessionId`"},
        {R"({"sessionId":"a","sessionId":"b"})", "duplicate field `sessionId`"},
        {R"({"branch":null,"branch":"b","sessionId":"s"})", "duplicate field `branch`"},
        {R"({"sessionId":null})", "invalid type: null, expected a string"},
        {R"({"sessionId":5})", "invalid type: integer `5`, expected a string"},
        {R"({"sessionId":"s","working":null})", "invalid type: null, expected a boolean"},
        {R"({"sessionId":"s","working":"true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"sessionId":"s","branch":[]})", "invalid type: sequence, expected a string"},
        {R"({"sessionId":"s","branch":{}})", "invalid type: map, expected a string"},
        {R"({"sessionId":"s","working":1.5})", "invalid type: floating point `1.5`, expected a boolean"},
        {R"({"sessionId":"s","working":-3})", "invalid type: integer `-3`, expected a boolean"},
        {R"("s")", "invalid type: string \"s\", expected struct Task"},
        {R"(["s"])", "invalid length 1, expected struct Task with 3 elements"},
        {R"([])", "invalid length 0, expected struct Task with 3 elements"},
        {R"(["s",null,true,1])", "invalid length 4, expected 3 elements in sequence"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<Task>(c.text), c.message) << c.text;

    EXPECT_EQ(error_of<Holder>(R"({"name":"n","port":70000})"),
              "invalid value: integer `70000`, expected u16");
    EXPECT_EQ(error_of<Holder>(R"({"name":"n","port":-1})"), "invalid value: integer `-1`, expected u16");
    EXPECT_EQ(error_of<Holder>(R"({"name":"n","port":8080.0})"),
              "invalid type: floating point `8080.0`, expected u16");
    EXPECT_EQ(error_of<Holder>(R"({"name":"n","port":1,"hue":"red"})"),
              "invalid type: string \"red\", expected f64");
    // Absent::none covers a missing key only; an explicit null still reaches the vector decoder
    // and is refused.
    EXPECT_EQ(error_of<Holder>(R"({"name":"n","port":1,"tasks":null})"),
              "invalid type: null, expected a sequence");
    // The error from the nested record arrives unchanged, with no path to the element that caused
    // it.
    EXPECT_EQ(error_of<Holder>(R"({"name":"n","port":1,"tasks":[{}]})"), "missing field `sessionId`");
}

TEST(JsonRecord, WritesFieldsInTableOrderLeavingOutWhatMayBeOmitted) {
    Holder holder{.name = "n", .hue = std::nullopt, .port = 3000, .tasks = {}, .role = std::nullopt};
    // `hue` is written as null because its table entry keeps the default Written::always, while
    // the empty `tasks` and `role` vanish.
    EXPECT_EQ(to_json(holder), Json(Json::Object{{"name", "n"}, {"hue", nullptr}, {"port", 3000}}));
    holder.hue = 210.0;
    holder.role = "r";
    holder.tasks = {Task{"s", std::nullopt, false}};
    // The nested record follows its own table: `branch` stays as null and `working` as false,
    // since neither is marked as omittable.
    EXPECT_EQ(
        to_json(holder),
        Json(Json::Object{
            {"name", "n"},
            {"hue", 210.0},
            {"port", 3000},
            {"tasks", Json::Array{Json::Object{{"sessionId", "s"}, {"branch", nullptr}, {"working", false}}}},
            {"role", "r"}}));
}

TEST(JsonRecord, DebugTextUsesInternalNames) {
    Holder holder{
        .name = "a\"b\n", .hue = 1e16, .port = 80, .tasks = {Task{"s", "main", true}}, .role = std::nullopt};
    // `session_id` appears here instead of the wire key, and the empty `role` prints as None:
    // omission applies to writing JSON, not to debug text.
    EXPECT_EQ(debug_text(holder),
              R"(Holder { name: "a\"b\n", hue: Some(1e16), port: 80, tasks: [Task { session_id: "s", )"
              R"(branch: Some("main"), working: true }], role: None })");
    // The input lists "b" before "a", but the expected text has them in sorted order. 2.0 keeps
    // its fraction, which shows that it stayed a floating point number.
    EXPECT_EQ(debug_text(parse_json(R"({"b":[1,-2,2.0,"x\u0001"],"a":null,"c":{"d":true}})")),
              R"(Object {"a": Null, "b": Array [Number(1), Number(-2), Number(2.0), String("x\u{1}")], )"
              R"("c": Object {"d": Bool(true)}})");
}

}  // namespace
}  // namespace cli
