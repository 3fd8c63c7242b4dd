/*
 * Feeds literal reply frames through the real decode and checks which of three outcomes comes
 * back: a value, a server error or a decode error. A helper turns the awaited call into a plain
 * one by pumping the event loop until the coroutine has ended, and flattens exceptions into text
 * so that one comparison covers type and message. The last test leaves frames aside and watches
 * which thread the work and the continuation run on.
 */
#include "island/connection/decode_reply.h"

#include <gtest/gtest.h>

#include <QThread>

#include "island/support/spawn.h"
#include "island/testing/pump.h"

namespace island {
namespace {

// Runs decodeReply<T> on `frame` to its end and answers the value or the error's type and text.
template <typename T>
struct Decoded {
    std::optional<T> value;
    std::string error;  // "VornError: <message>" or "DecodeError"
};

template <typename T>
Decoded<T> decodeNow(const char* frame) {
    Decoded<T> result;
    bool done = false;
    // The coroutine writes to this function's locals by reference, so the pumping below has to see
    // it end before they are returned. Both handlers fall through to the flag, which ends the wait
    // after an error too.
    spawn([&]() -> QCoro::Task<> {
        try {
            result.value = co_await decodeReply<T>(QByteArray(frame));
        } catch (const VornError& error) {
            result.error = "VornError: " + error.message;
        } catch (const DecodeError&) {
            result.error = "DecodeError";
        }
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    return result;
}

TEST(DecodeReplyTest, ServerErrorsWinOverAnyResult) {
    // The second frame also carries an "ok" that reads as int, so the first check shows that "err"
    // is looked at before the result.
    for (const char* frame :
         {R"({"id":7,"err":"Session not found."})", R"({"id":7,"err":"Session not found.","ok":5})"}) {
        EXPECT_EQ(decodeNow<int>(frame).error, "VornError: Session not found.");
        EXPECT_EQ(decodeNow<JSON>(frame).error, "VornError: Session not found.");
        EXPECT_EQ(decodeNow<std::optional<std::string>>(frame).error, "VornError: Session not found.");
    }
    // An "err" that is not a string is reported as its JSON text.
    EXPECT_EQ(decodeNow<JSON>(R"({"id":1,"err":{"code":5}})").error, R"(VornError: {"code":5})");
}

TEST(DecodeReplyTest, NullResultDependsOnTheExpectedType) {
    const char* null = R"({"id":1,"ok":null})";
    const auto asJson = decodeNow<JSON>(null);
    ASSERT_TRUE(asJson.value);
    EXPECT_TRUE(asJson.value->isNull());
    const auto asOptional = decodeNow<std::optional<std::string>>(null);
    ASSERT_TRUE(asOptional.value);
    EXPECT_FALSE(*asOptional.value);
    EXPECT_EQ(decodeNow<std::string>(null).error, "DecodeError");
}

TEST(DecodeReplyTest, ReadsTheResultOrFailsToDecode) {
    // A null "err" counts as no error, so 5 is still read.
    EXPECT_EQ(decodeNow<int>(R"({"id":1,"err":null,"ok":5})").value, 5);
    EXPECT_EQ(decodeNow<float>(R"({"id":1,"ok":0.25})").value, 0.25f);
    EXPECT_EQ(decodeNow<std::vector<std::string>>(R"({"id":1,"ok":["a","b"]})").value,
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(decodeNow<int>(R"({"id":1})").error, "DecodeError");           // no "ok" at all
    EXPECT_EQ(decodeNow<int>(R"({"id":1,"ok":"5"})").error, "DecodeError");  // a wrong type
    EXPECT_EQ(decodeNow<int>("not json").error, "DecodeError");
}

TEST(DecodeReplyTest, DecodesOnAWorkerAndResumesOnTheMainThread) {
    QThread* worker = nullptr;
    QThread* resumed = nullptr;
    spawn([&]() -> QCoro::Task<> {
        Deferred<int> work = onWorkerThread([&] {
            worker = QThread::currentThread();
            return 0;
        });
        co_await work;
        resumed = QThread::currentThread();
    });
    // The second pointer is set only after the work was awaited, so once it is non-null the
    // worker's pointer has been written too.
    ASSERT_TRUE(pumpUntil([&] { return resumed != nullptr; }));
    EXPECT_NE(worker, QCoreApplication::instance()->thread());
    EXPECT_EQ(resumed, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace island
