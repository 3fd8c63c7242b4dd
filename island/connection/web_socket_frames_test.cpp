/*
 * Checks the frame code from both ends of the wire: client frames and upgrade requests are built
 * and then taken apart, and server frames are fed to a FrameReader whose events are compared in
 * full. Bytes reach the reader through an in-memory device that holds only what has been fed, so a
 * test decides where the stream breaks off. One reader has to serve a whole stream, since it keeps
 * half-read headers and messages between calls. Many streams carry a frame after the interesting
 * one, to show that reading either goes on at the right byte or has stopped for good.
 */
#include "island/connection/web_socket_frames.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "island/protocol/reader.h"
#include "island/testing/web_socket_wire.h"

namespace island::websocket {
namespace {

using island::ClientFrame;
using island::serverFrame;
using island::takeClientFrame;

using Kind = FrameReader::Event::Kind;

// A device that hands out what the test has fed it so far, as a socket hands out what has arrived.
class Pipe : public QIODevice {
  public:
    // QIODevice refuses to read from a device that is not open, so the pipe opens itself before
    // anything is fed.
    Pipe() { open(QIODevice::ReadOnly); }
    void feed(const QByteArray& bytes) { pending_ += bytes; }
    qint64 bytesAvailable() const override { return pending_.size() + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 size) override {
        // With nothing pending this copies nothing and returns 0, which means no bytes for now; -1
        // would tell QIODevice that reading failed.
        const qint64 taken = std::min<qint64>(size, pending_.size());
        std::memcpy(data, pending_.constData(), std::size_t(taken));
        // Delivered bytes leave the front, so the next read starts at the first byte not yet
        // handed out, even in the middle of a header.
        pending_.remove(0, taken);
        return taken;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray pending_;
};

// The 0x80 bit is FIN, so text (0x1) gives a first byte of 0x81. Fragments are built with
// `serverFrame` directly, where that bit can be left off.
QByteArray finalFrame(Opcode opcode, const QByteArray& payload) {
    return serverFrame(quint8(0x80 | quint8(opcode)), payload);
}

// The code travels in network byte order: 1000 is 0x03E8 and becomes the bytes 03 E8, with the
// reason straight after them.
QByteArray closePayload(quint16 code, const QByteArray& reason = {}) {
    char wide[2];
    qToBigEndian(code, wide);
    return QByteArray(wide, 2) + reason;
}

// Stops at the first empty answer, which means either that the pipe has run dry inside or between
// frames, or that the reader has ended after a close or a failure.
std::vector<FrameReader::Event> readAll(FrameReader& reader, Pipe& pipe) {
    std::vector<FrameReader::Event> events;
    while (auto event = reader.next(pipe)) events.push_back(std::move(*event));
    return events;
}

TEST(ClientFrameTest, EveryLengthEncodingCarriesTheMaskedPayload) {
    // Sizes at each edge of the three length encodings, and sizes that leave a tail after the wide mask.
    for (const qsizetype size : {0, 1, 7, 125, 126, 127, 65535, 65536, 1000003}) {
        QByteArray payload(size, Qt::Uninitialized);
        // Since 31 is odd, 256 bytes in a row are all different (7, 38, 69 and so on), so a
        // payload that is shifted or masked with the wrong key byte does not compare equal by
        // chance.
        for (qsizetype i = 0; i < size; ++i) payload[i] = char(i * 31 + 7);
        // Bytes already in the buffer must survive, because the frame is appended to them.
        QByteArray out = "kept";
        appendClientFrame(out, Opcode::text, payload, 0x9AB1C2D3);
        ASSERT_TRUE(out.startsWith("kept")) << size;
        QByteArray sent = out.mid(4);
        const std::optional<ClientFrame> frame = takeClientFrame(sent);
        ASSERT_TRUE(frame) << size;
        // Nothing may be left over: a length field larger or smaller than the payload would leave
        // bytes behind or no complete frame.
        EXPECT_TRUE(sent.isEmpty()) << size;
        EXPECT_TRUE(frame->fin) << size;
        EXPECT_TRUE(frame->masked) << size;
        EXPECT_EQ(frame->opcode, 0x1) << size;
        EXPECT_EQ(frame->payload, payload) << size;
        // The last `size` bytes of `out` are the payload as it travels. With an empty payload both
        // sides would be equal, so the comparison needs this guard.
        if (size > 8) {
            EXPECT_NE(out.mid(out.size() - size), payload) << "the payload must not go out in the clear";
        }
    }
}

TEST(FrameReaderTest, MessagesOfEveryLengthEncodingComeWholeWithRoomForTheParser) {
    // 127 is the one 16-bit length that equals the 64-bit marker.
    for (const qsizetype size : {0, 5, 125, 126, 127, 65535, 65536, 300000}) {
        const QByteArray text(size, 'a');
        Pipe pipe;
        // The second frame shows that the first one was consumed to its exact end. Its payload
        // holds a zero byte, so its length is given explicitly, and 0xff, which no UTF-8 text
        // contains.
        pipe.feed(finalFrame(Opcode::text, text) + finalFrame(Opcode::binary, QByteArray("\xff\x00\x01", 3)));
        FrameReader reader(1 << 20);
        const auto events = readAll(reader, pipe);
        ASSERT_EQ(events.size(), 2u) << size;
        EXPECT_EQ(events[0].kind, Kind::message);
        EXPECT_EQ(events[0].bytes, text) << size;
        // The spare capacity past the text is what the JSON parser may read beyond the end. It has
        // to be there for an empty message too.
        EXPECT_GT(events[0].bytes.capacity() - events[0].bytes.size(), qsizetype(jsonPadding)) << size;
        EXPECT_EQ(events[1].bytes, QByteArray("\xff\x00\x01", 3));
    }
}

TEST(FrameReaderTest, BytesArrivingOneAtATimeGiveTheSameEvents) {
    // The 300-byte text needs the 16-bit length, so its header is four bytes long and is itself
    // cut between reads, not just its payload.
    const QByteArray stream = finalFrame(Opcode::ping, "p") + finalFrame(Opcode::text, QByteArray(300, 'x')) +
                              finalFrame(Opcode::text, R"({"id":1})");
    Pipe pipe;
    FrameReader reader(1 << 20);
    std::vector<FrameReader::Event> events;
    for (const char byte : stream) {
        pipe.feed(QByteArray(1, byte));
        while (auto event = reader.next(pipe)) events.push_back(std::move(*event));
    }
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::ping);
    EXPECT_EQ(events[0].bytes, "p");
    EXPECT_EQ(events[1].bytes, QByteArray(300, 'x'));
    EXPECT_EQ(events[2].bytes, R"({"id":1})");
}

TEST(FrameReaderTest, FragmentsJoinAndControlFramesMayCutBetweenThem) {
    Pipe pipe;
    // First byte 0x01 starts a text message without FIN, 0x00 continues it and 0x80 ends it. The
    // ping and the pong arrive while the message is still open and must not disturb what has been
    // gathered.
    pipe.feed(serverFrame(0x01, R"({"event":)") + finalFrame(Opcode::ping, "mid") +
              serverFrame(0x00, QByteArray(70000, ' ')) + finalFrame(Opcode::pong, "") +
              serverFrame(0x80, R"("x"})"));
    FrameReader reader(1 << 20);
    const auto events = readAll(reader, pipe);
    // The control frames come out first because they are complete before the message is, although
    // the message began earlier.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::ping);
    EXPECT_EQ(events[0].bytes, "mid");
    EXPECT_EQ(events[1].kind, Kind::pong);
    EXPECT_EQ(events[2].kind, Kind::message);
    EXPECT_EQ(events[2].bytes, R"({"event":)" + QByteArray(70000, ' ') + R"("x"})");
    // Joining fragments makes the buffer grow, and the room for the parser must still be there
    // afterwards.
    EXPECT_GT(events[2].bytes.capacity() - events[2].bytes.size(), qsizetype(jsonPadding));
}

TEST(FrameReaderTest, CloseCarriesTheServersCodeAndReasonAndEndsReading) {
    struct Case {
        QByteArray payload;
        quint16 code;
        QString reason;
    };
    // An empty payload is reported as 1005, a code that is refused when a server really sends it.
    // 3000 is the lowest code of its range; 2999 is refused further down.
    const Case cases[] = {
        {closePayload(1000, "bye"), 1000, "bye"},
        {closePayload(4001, "gr\xc3\xbc\xc3\x9f"), 4001, QString::fromUtf8("gr\xc3\xbc\xc3\x9f")},
        {{}, 1005, {}},  // no code given
        {closePayload(1012), 1012, {}},
        {closePayload(3000), 3000, {}},
    };
    for (const Case& c : cases) {
        Pipe pipe;
        pipe.feed(finalFrame(Opcode::close, c.payload) + finalFrame(Opcode::text, "after"));
        FrameReader reader(1 << 20);
        const auto events = readAll(reader, pipe);
        // The text frame after the close was already in the pipe, so a second event would mean
        // that the reader went on past the close.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::close);
        EXPECT_EQ(events[0].code, c.code);
        EXPECT_EQ(events[0].reason, c.reason);
    }
}

TEST(FrameReaderTest, BrokenFramesFailWithTheCodeToCloseWith) {
    const QString malformed = "The server sent a malformed WebSocket frame";
    struct Case {
        const char* what;
        QByteArray stream;
        quint16 code;
        QString reason;
    };
    // Turns a good frame into a masked one: four bytes of payload fit the short length, so the
    // header is two bytes, the mask bit is the top bit of the second, and the key belongs at index
    // 2.
    QByteArray masked = finalFrame(Opcode::text, "abcd");
    masked[1] = char(masked[1] | 0x80);
    masked.insert(2, QByteArray(4, '\0'));
    // The first bytes pick the fault: 0xC1 is a final text frame with a reserved bit set, 0x83 and
    // 0x8B use opcodes 3 and 0xB, and 0x09 is a ping without FIN. In the fragmented case 1000 + 25
    // = 1025 bytes pass the limit of 1024 only when added up.
    const Case cases[] = {
        {"masked by the server", masked, protocolError, malformed},
        {"reserved bit", serverFrame(0xC1, "x"), protocolError, malformed},
        {"unknown opcode", serverFrame(0x83, "x"), protocolError, "Unreadable frame"},
        {"unknown control opcode", serverFrame(0x8B, "x"), protocolError, "Unreadable frame"},
        {"continuation out of the blue", serverFrame(0x80, "x"), protocolError, malformed},
        {"new message inside another", serverFrame(0x01, "a") + serverFrame(0x81, "b"), protocolError,
         malformed},
        {"fragmented ping", serverFrame(0x09, "x"), protocolError, malformed},
        {"long ping", finalFrame(Opcode::ping, QByteArray(126, 'p')), protocolError, malformed},
        {"one-byte close", finalFrame(Opcode::close, "x"), protocolError, malformed},
        {"too big at once", finalFrame(Opcode::binary, QByteArray(1025, 'x')), tooBig,
         "The server sent a message larger than 1024 bytes"},
        {"too big in pieces",
         serverFrame(0x02, QByteArray(1000, 'x')) + serverFrame(0x80, QByteArray(25, 'x')), tooBig,
         "The server sent a message larger than 1024 bytes"},
        {"text that is not UTF-8", finalFrame(Opcode::text, "caf\xe9"), notUtf8,
         "The server sent text that is not UTF-8"},
        {"close reason that is not UTF-8", finalFrame(Opcode::close, closePayload(1000, "caf\xe9")), notUtf8,
         "The server sent text that is not UTF-8"},
    };
    for (const Case& c : cases) {
        Pipe pipe;
        pipe.feed(c.stream + finalFrame(Opcode::text, "after"));
        FrameReader reader(1024);
        const auto events = readAll(reader, pipe);
        // Exactly one event: the failure is reported once and the good frame behind it is not
        // read.
        ASSERT_EQ(events.size(), 1u) << c.what;
        EXPECT_EQ(events[0].kind, Kind::failure) << c.what;
        EXPECT_EQ(events[0].code, c.code) << c.what;
        EXPECT_EQ(events[0].reason, c.reason) << c.what;
    }

    // Codes that only describe a closure, and codes nobody may use, never travel in a close frame.
    for (const quint16 code : {999, 1004, 1005, 1006, 1015, 2999, 5000}) {
        Pipe pipe;
        pipe.feed(finalFrame(Opcode::close, closePayload(code)));
        FrameReader reader(1024);
        const auto events = readAll(reader, pipe);
        ASSERT_EQ(events.size(), 1u) << code;
        // These payloads are well formed, two bytes long and without a reason, so the code's value
        // alone makes the frame fail.
        EXPECT_EQ(events[0].kind, Kind::failure) << code;
        EXPECT_EQ(events[0].code, protocolError) << code;
    }

    // The limit is inclusive, and binary messages may hold any bytes.
    Pipe pipe;
    pipe.feed(finalFrame(Opcode::binary, QByteArray(1024, '\xe9')));
    FrameReader reader(1024);
    const auto events = readAll(reader, pipe);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::message);
}

TEST(FrameReaderTest, LimitInMebibytesIsSaidSo) {
    Pipe pipe;
    // Only a header is fed: the final binary byte, the marker 127 for a 64-bit length, and the
    // length 0x04000001, which is 67108865 or 64 MiB plus one. The failure must therefore come
    // from the announced length, before any payload is there.
    pipe.feed(serverFrame(0x82, {}).left(1) + char(127) + QByteArray::fromHex("0000000004000001"));
    FrameReader reader(64 << 20);
    const auto events = readAll(reader, pipe);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].reason, "The server sent a message larger than 64 MiB");
}

TEST(UpgradeRequestTest, AsksForTheAddressPathAndQueryWithTheKey) {
    struct Case {
        const char* url;
        const char* firstLines;
    };
    // An address without a path asks for "/", percent-escapes go out as they were written, a port
    // named in the address stays in Host even when it is the scheme's default, and an IPv6 host
    // keeps its brackets.
    const Case cases[] = {
        {"ws://example.org", "GET / HTTP/1.1\r\nHost: example.org\r\n"},
        {"ws://127.0.0.1:8123/", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n"},
        {"wss://host.example:443/serve/ws?via=m%201&x=%26",
         "GET /serve/ws?via=m%201&x=%26 HTTP/1.1\r\nHost: host.example:443\r\n"},
        {"ws://[::1]:9000/a%20b", "GET /a%20b HTTP/1.1\r\nHost: [::1]:9000\r\n"},
    };
    for (const Case& c : cases) {
        const QByteArray request = upgradeRequest(QUrl(c.url), "dGhlIHNhbXBsZSBub25jZQ==");
        EXPECT_TRUE(request.startsWith(c.firstLines)) << c.url << "\n" << request.constData();
        // The empty line at the end is part of the check, as the server waits for it before it
        // answers.
        EXPECT_TRUE(request.endsWith(
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n"))
            << request.constData();
    }
    EXPECT_EQ(QByteArray::fromBase64(newKey()).size(), 16);
    // Two calls must differ, since each connection needs a fresh key.
    EXPECT_NE(newKey(), newKey());
}

TEST(UpgradeRefusalTest, OnlyASwitchWithTheRightAcceptGoesOn) {
    // The key and accept pair from the protocol's own example.
    const QByteArray key = "dGhlIHNhbXBsZSBub25jZQ==";
    const QByteArray switched = "HTTP/1.1 101 Switching Protocols\r\n";
    const QByteArray accept = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
    const QString invalid = "The server's answer to the WebSocket upgrade is not valid";
    struct Case {
        QByteArray head;
        std::optional<QString> refusal;
    };
    // Header names and the values `websocket` and `upgrade` match in any case, and Connection may
    // list several words. An empty extensions header offers nothing and passes, while a named
    // extension or subprotocol is invalid because the request asked for none.
    const Case cases[] = {
        {switched + "Upgrade: websocket\r\nConnection: Upgrade\r\n" + accept, std::nullopt},
        {switched + "upgrade: WebSocket\r\nCONNECTION: keep-alive, upgrade\r\n" + accept, std::nullopt},
        {switched + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Extensions:\r\n" + accept,
         std::nullopt},
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n",
         "The server refused the WebSocket connection (401 Unauthorized)"},
        {"HTTP/1.0 404 Not Found\r\n", "The server refused the WebSocket connection (404 Not Found)"},
        {switched + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: AAAA\r\n", invalid},
        {switched + "Connection: Upgrade\r\n" + accept, invalid},
        {switched + "Upgrade: websocket\r\n" + accept, invalid},
        {switched + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Extensions: deflate\r\n" +
             accept,
         invalid},
        {switched + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Protocol: chat\r\n" + accept,
         invalid},
        {"SSH-2.0-OpenSSH\r\n", "The server did not answer as a WebSocket server"},
        {"", "The server did not answer as a WebSocket server"},
    };
    for (const Case& c : cases) EXPECT_EQ(upgradeRefusal(c.head, key), c.refusal) << c.head.constData();
}

}  // namespace
}  // namespace island::websocket
