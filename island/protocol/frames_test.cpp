/*
 * Pins down how the frame types turn JSON text into values and `Call` into JSON text, using
 * literal frames and no server or socket. Reads go through `decode`, so each case also covers the
 * reader beneath the frame type. Failures are told apart by exception: VornError carries what the
 * server refused, DecodeError means the frame did not have the expected shape.
 */
#include "island/protocol/frames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "island/protocol/wire_test_support.h"

namespace island {
namespace {

using Misses = std::vector<std::string>;
using testing::fieldsLeftOut;
TEST(FramesTest, CallWritesAllThreeKeys) {
    // The arguments are given as turns, text but expected as text, turns: the written order does
    // not follow the order of insertion.
    EXPECT_EQ(encode(Call{7, "send_msg", {{"turns", 1}, {"text", "hi"}}}),
              R"({"id":7,"cmd":"send_msg","args":{"text":"hi","turns":1}})");
    EXPECT_EQ(encode(Call{1, "list_bots", {}}), R"({"id":1,"cmd":"list_bots","args":{}})");
}

TEST(FramesTest, HeadReadsWhatTheFrameIs) {
    // `Head` fills both keys and passes over "ok", so choosing reply over event is left to its
    // user.
    Head both = decode<Head>(R"({"id":3,"event":"agent_event","ok":{"big":[1,2,3]}})");
    EXPECT_EQ(both.id, 3);
    EXPECT_EQ(both.event, "agent_event");
    EXPECT_FALSE(both.err);

    Head nulls = decode<Head>(R"({"id":null,"event":null,"err":null})");
    EXPECT_FALSE(nulls.id || nulls.event || nulls.err);

    Head refusal = decode<Head>(R"({"err":{"code":5}})");
    ASSERT_TRUE(refusal.err);
    EXPECT_EQ(refusal.err->message(), R"({"code":5})");

    // A key of the wrong type throws rather than counting as absent; the string "3" is not
    // converted to a number.
    EXPECT_THROW(decode<Head>(R"({"id":"3"})"), DecodeError);
    EXPECT_THROW(decode<Head>(R"({"event":1})"), DecodeError);
    EXPECT_THROW(decode<Head>("[]"), DecodeError);
}

TEST(FramesTest, ReplyErrWinsOverOk) {
    struct Case {
        const char* frame;
        const char* message;
    };
    for (auto [frame, message] : {
             Case{R"({"id":7,"err":"Session not found."})", "Session not found."},
             Case{R"({"id":7,"err":"Session not found.","ok":5})", "Session not found."},
             Case{R"({"id":7,"err":{"why":5},"ok":"x"})", R"({"why":5})"},
             Case{R"({"id":7,"err":false})", "false"},
         }) {
        // The unary plus turns each lambda into a plain function pointer, giving the braced list
        // the single element type it needs. With the int64 reader, "ok":"x" would raise
        // DecodeError if "ok" were read before "err".
        for (auto read : {+[](const char* f) { decode<Reply<JSON>>(f); },
                          +[](const char* f) { decode<Reply<std::int64_t>>(f); }}) {
            try {
                read(frame);
                ADD_FAILURE() << frame;
            } catch (const VornError& error) {
                EXPECT_EQ(error.message, message);
                EXPECT_STREQ(error.what(), message);
            }
        }
    }
}

TEST(FramesTest, ReplyOkReadsAsTheExpectedType) {
    EXPECT_EQ(decode<Reply<std::int64_t>>(R"({"id":7,"err":null,"ok":5})").ok, 5);
    EXPECT_EQ(decode<Reply<double>>(R"({"id":7,"ok":0.25})").ok, 0.25);
    EXPECT_EQ(decode<Reply<JSON>>(R"({"id":7,"ok":null})").ok, JSON());
    EXPECT_EQ(decode<Reply<std::optional<std::string>>>(R"({"id":7,"ok":null})").ok, std::nullopt);
    EXPECT_EQ(decode<Reply<std::optional<std::string>>>(R"({"id":7,"ok":"x"})").ok, "x");
    EXPECT_THROW(decode<Reply<std::string>>(R"({"id":7,"ok":null})"), DecodeError);
    EXPECT_THROW(decode<Reply<std::string>>(R"({"id":7,"ok":3})"), DecodeError);
    // Neither "err" nor "ok": a decoding error, not a server error.
    EXPECT_THROW(decode<Reply<JSON>>(R"({"id":7})"), DecodeError);
    // A null "err" is passed over, and the missing "ok" then throws even for an optional result:
    // only a present null reads as nothing.
    EXPECT_THROW(decode<Reply<std::optional<std::string>>>(R"({"id":7,"err":null})"), DecodeError);
}

TEST(FramesTest, EventFrameNeedsItsPayload) {
    EXPECT_EQ(decode<EventFrame<JSON>>(R"({"event":"drafts_changed","payload":{}})").payload,
              JSON(JSON::Object{}));
    EXPECT_EQ(decode<EventFrame<JSON>>(R"({"event":"x","payload":null})").payload, JSON());
    EXPECT_THROW(decode<EventFrame<JSON>>(R"({"event":"drafts_changed"})"), DecodeError);
    try {
        decode<EventFrame<std::vector<std::string>>>(R"({"event":"x","payload":["a",2]})");
        ADD_FAILURE();
    } catch (const DecodeError& error) {
        // The index comes from the failing element, counted from zero, and `readPresent` adds the
        // "payload" key as the error passes through.
        EXPECT_EQ(error.path(), "payload[1]");
    }
}

TEST(FramesTest, WelcomeKeepsWhatTheServerOffers) {
    EXPECT_EQ(decode<Welcome>("{}"), Welcome{});
    EXPECT_EQ(decode<Welcome>(
                  R"({"dictation":true,"version":"1.4","release":null,"dev":false,"identity":"abc","x":1})"),
              (Welcome{true, "1.4", std::nullopt, false, "abc"}));
    EXPECT_THROW(decode<Welcome>(R"({"dictation":"yes"})"), DecodeError);
}

TEST(FramesTest, EveryWelcomeFieldTakesPartInEqualityHashAndWireForm) {
    // Every optional holds a value here; a field appended to Welcome would stay empty in this
    // sample until given one.
    EXPECT_EQ(fieldsLeftOut(Welcome{true, "1.4.0", "stable", false, "9f86d081884c7d65"}), Misses{});
}

}  // namespace
}  // namespace island
