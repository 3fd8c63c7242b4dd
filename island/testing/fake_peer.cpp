/*
 * Plays the server's side of one TCP connection, first as HTTP and, if the client asks for it, as
 * a WebSocket. Incoming bytes gather in `buffer_`, and `mode_` says which reader may take them:
 * the head, then either one request body or a run of frames. What is decoded goes to the handlers,
 * which answer through `respond`, `sendFrame` or `sendRaw`. Each way out ends in `finish`, which
 * reports the end of a WebSocket once.
 */
#include "island/testing/fake_peer.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cstring>

#include "island/testing/web_socket_wire.h"

namespace island {

namespace {

constexpr QByteArrayView kHeadEnd = "\r\n\r\n";
// Fixed by the WebSocket standard: clients compute the same hash and refuse the connection if it
// differs.
constexpr QByteArrayView kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

QByteArray statusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Client frames are masked with a 4-byte key; undoing it a word at a time keeps megabyte frames cheap.
void unmask(char* data, qsizetype size, const char key[4]) {
    quint64 wide;
    char pattern[8];
    // The key twice over. Steps of 8 are also multiples of 4, so each word starts at key byte 0.
    // With 11 bytes, one word covers 0 to 7 and the last loop does 8 to 10 with key bytes 0 to 2.
    for (int i = 0; i < 8; ++i) pattern[i] = key[i % 4];
    std::memcpy(&wide, pattern, 8);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        // Copied in and out because the data need not be aligned for a 64-bit read. Byte order
        // does not matter, as key and data are loaded alike.
        std::memcpy(&word, data + i, 8);
        word ^= wide;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < size; ++i) data[i] ^= key[i % 4];
}

}  // namespace

FakePeer::FakePeer(int id, QTcpSocket* socket, Handlers handlers, QObject* parent)
    : QObject(parent), id_(id), socket_(socket), handlers_(std::move(handlers)) {
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &FakePeer::read);
    connect(socket, &QTcpSocket::disconnected, this, [this] { finish(-1); });
    // Bytes that came before the connection above raise no new signal, so they are fetched here. A
    // handler can therefore run before the constructor returns.
    read();
}

FakePeer::~FakePeer() {
    // The socket is a child and dies in QObject's destructor, when `handlers_` is already gone;
    // its signals must not reach this object then.
    if (socket_) socket_->disconnect(this);
}

void FakePeer::read() {
    if (!socket_) return;
    buffer_.append(socket_->readAll());
    // Separate ifs, because one read can bring head and body together and each step may set the
    // mode for the next.
    if (mode_ == Mode::head) readHead();
    if (mode_ == Mode::body) readBody();
    if (mode_ == Mode::webSocket) readFrames();
}

void FakePeer::readHead() {
    const qsizetype end = buffer_.indexOf(kHeadEnd);
    if (end < 0) return;
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    buffer_.remove(0, end + kHeadEnd.size());
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    head_.method = request.value(0);
    head_.target = request.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon splits, so "Host: localhost:8080" keeps its port. Names are stored
        // in lower case for the lookups below.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        head_.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    if (head_.headers.value("upgrade").toLower() == "websocket") {
        upgrade();
        return;
    }
    // Without a length the body counts as empty, and `readBody` passes the request on at once.
    bodyLength_ = head_.headers.value("content-length", "0").toLongLong();
    mode_ = Mode::body;
}

void FakePeer::readBody() {
    if (buffer_.size() < bodyLength_) return;
    const QByteArray body = buffer_.left(bodyLength_);
    buffer_.clear();
    // Set before the handler runs, so the request cannot be handed over twice. A peer takes one
    // request only.
    mode_ = Mode::done;
    if (handlers_.http) handlers_.http(*this, head_, body);
}

void FakePeer::upgrade() {
    const QByteArray accept =
        QCryptographicHash::hash(head_.headers.value("sec-websocket-key") + kWebSocketGuid.toByteArray(),
                                 QCryptographicHash::Sha1)
            .toBase64();
    socket_->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept + "\r\n\r\n");
    mode_ = Mode::webSocket;
}

void FakePeer::readFrames() {
    // Checked again for each frame, since a handler may have called `abort`.
    while (mode_ == Mode::webSocket && socket_) {
        if (buffer_.size() < 2) return;
        const auto* bytes = reinterpret_cast<const uchar*>(buffer_.constData());
        const bool fin = bytes[0] & 0x80;
        const auto opcode = static_cast<Opcode>(bytes[0] & 0x0F);
        const bool masked = bytes[1] & 0x80;
        quint64 length = bytes[1] & 0x7F;
        qsizetype offset = 2;
        // Lengths up to 125 fit in the second byte; 126 means the next 2 bytes hold it, 127 the
        // next 8. A masked frame of 300 bytes has 01 2C there, its key at offset 4 and its payload
        // at 8.
        if (length == 126) {
            if (buffer_.size() < 4) return;
            length = qFromBigEndian<quint16>(bytes + 2);
            offset = 4;
        } else if (length == 127) {
            if (buffer_.size() < 10) return;
            length = qFromBigEndian<quint64>(bytes + 2);
            offset = 10;
        }
        const qsizetype keyOffset = offset;
        if (masked) offset += 4;
        // An incomplete frame stays whole in `buffer_`, and its header is parsed anew on the next
        // read.
        if (buffer_.size() < offset + static_cast<qsizetype>(length)) return;

        QByteArray payload = buffer_.mid(offset, static_cast<qsizetype>(length));
        // Must come before the removal below, as the key is still read from `buffer_`.
        if (masked) unmask(payload.data(), payload.size(), buffer_.constData() + keyOffset);
        buffer_.remove(0, offset + static_cast<qsizetype>(length));

        switch (opcode) {
            case ping:
                if (handlers_.ping) handlers_.ping(*this);
                break;
            case pong:
                if (handlers_.pong) handlers_.pong(*this, payload);
                break;
            case close: {
                // The first two bytes are the code: 03 E8 is 1000. 1005 is the standard's value
                // for a close frame without one.
                const int code = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
                sendFrame(close, payload.left(2));
                socket_->disconnectFromHost();
                finish(code);
                return;
            }
            case continuation:
                fragments_.append(payload);
                if (fin && handlers_.message) {
                    handlers_.message(*this, fragmentOpcode_, std::exchange(fragments_, {}));
                }
                break;
            default:
                if (fin) {
                    if (handlers_.message) handlers_.message(*this, opcode, payload);
                } else {
                    // Starts a split message: "Hel" without `fin`, then a continuation "lo" with
                    // it, arrives as one "Hello" under the first frame's opcode. A ping in between
                    // leaves the fragments alone.
                    fragmentOpcode_ = opcode;
                    fragments_ = std::move(payload);
                }
        }
    }
}

void FakePeer::sendFrame(Opcode opcode, const QByteArray& payload) {
    if (!isOpen()) return;
    // Header and payload go out as two writes, so a large payload is not copied into a new frame first.
    socket_->write(serverFrameHeader(quint8(0x80 | opcode), quint64(payload.size())));
    socket_->write(payload);
}

void FakePeer::sendRaw(const QByteArray& bytes) {
    if (isOpen()) socket_->write(bytes);
}

void FakePeer::respond(int status, const QByteArray& body, const QByteArray& contentType) {
    if (!isOpen()) return;
    socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) +
                   "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Bytes still waiting are written out before the connection closes.
    socket_->disconnectFromHost();
}

void FakePeer::abort() {
    if (socket_) socket_->abort();
    finish(-1);
}

void FakePeer::finish(int closeCode) {
    // The first code wins: the socket's own disconnect after a close frame would otherwise report
    // -1 as well.
    if (finished_) return;
    finished_ = true;
    const bool wasWebSocket = mode_ == Mode::webSocket;
    mode_ = Mode::done;
    if (wasWebSocket && handlers_.closed) handlers_.closed(*this, closeCode);
}

}  // namespace island
