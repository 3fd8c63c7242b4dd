#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QUrl>
#include <optional>

// The client's half of the WebSocket wire format (RFC 6455): the upgrade request and the check of its
// answer, masked frames out, and unmasked server frames in.
//
// Written here rather than taken from QWebSocket because QWebSocket hands text messages over only as
// UTF-16: every JSON frame would be converted to UTF-16 and back on its way in and on its way out, and masked
// a byte at a time, which made a megabyte call cost the main thread half again as much as the transfer.
// Frames here stay UTF-8 from the writer to the parser.
namespace island::websocket {

enum class Opcode : quint8 {
    continuation = 0x0,
    text = 0x1,
    binary = 0x2,
    close = 0x8,
    ping = 0x9,
    pong = 0xA,
};

// Why a connection ended when the server sent a message of a kind the protocol has no name for.
inline constexpr char unreadableFrame[] = "Unreadable frame";

// The close codes this client sends.
enum CloseCode : quint16 {
    goingAway = 1001,
    protocolError = 1002,
    notUtf8 = 1007,
    tooBig = 1009,
};

// A random key for the upgrade request: 16 bytes in base64.
QByteArray newKey();

// The GET request that asks the server at `url` (ws or wss) to upgrade, offering no extensions and no
// subprotocols.
QByteArray upgradeRequest(const QUrl& url, QByteArrayView key);

// Reads the head of the server's answer to the upgrade request (status line and header lines, without the
// empty line that ends them). Nothing when the server switched protocols as asked; otherwise why the
// connection cannot go on, as a user would read it.
std::optional<QString> upgradeRefusal(QByteArrayView head, QByteArrayView key);

// One client frame with FIN set and the payload masked with `key`, appended to `out`.
void appendClientFrame(QByteArray& out, Opcode opcode, QByteArrayView payload, quint32 key);

// Reads server frames from a device as they arrive, a few bytes or many megabytes at a time, and answers
// whole messages and control frames. A message's payload is read straight into the buffer that is handed
// on, with free space past its end for the JSON parser, so a large reply is copied once on its way in.
class FrameReader {
  public:
    struct Event {
        enum class Kind { message, ping, pong, close, failure };
        Kind kind = Kind::message;
        // message: the whole message (text as its UTF-8); ping and pong: the payload.
        QByteArray bytes;
        // close: the server's code (1005 when it gave none); failure: the code to close the connection with.
        quint16 code = 0;
        // close: the server's reason; failure: what was wrong with the server's frames.
        QString reason;
    };

    // `largestMessage`: the most bytes a message may carry, all its frames together.
    explicit FrameReader(qint64 largestMessage) : largestMessage_(largestMessage) {}

    // Reads what `device` has ready and answers the next complete event; nothing when more bytes are needed.
    // After a failure (or a close) it reads nothing more and answers nothing.
    std::optional<Event> next(QIODevice& device);

  private:
    enum class Stage { header, payload, ended };

    std::optional<Event> takeHeader();
    std::optional<Event> finishFrame();
    std::optional<Event> fail(quint16 code, QString reason);

    qint64 largestMessage_;
    Stage stage_ = Stage::header;
    unsigned char header_[14] = {};
    int headerRead_ = 0;
    // The frame being read.
    bool fin_ = false;
    Opcode opcode_ = Opcode::continuation;
    qint64 payloadLeft_ = 0;
    // A text or binary message, possibly over several frames, and a control frame's payload.
    bool inMessage_ = false;
    bool messageIsText_ = false;
    QByteArray message_;
    QByteArray control_;
};

}  // namespace island::websocket
