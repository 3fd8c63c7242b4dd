/*
 * The client's side of the WebSocket protocol, without a socket of its own: it writes the upgrade
 * request, judges the answer, and turns payloads into masked frames and incoming bytes into
 * events. The key made for a request must be kept, because the answer is checked against it.
 * `FrameReader` pulls from a device in turns of header and payload, keeping its place between
 * calls, so a frame may arrive in pieces of any size. After a close or a failure it reads no more.
 */
#include "island/connection/web_socket_frames.h"

#include <simdjson.h>

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "island/protocol/reader.h"

namespace island::websocket {

namespace {

// Fixed by the WebSocket protocol; client and server must append the very same text to the key.
constexpr QByteArrayView kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
const QString kMalformed = QStringLiteral("The server sent a malformed WebSocket frame");
const QString kNotUtf8 = QStringLiteral("The server sent text that is not UTF-8");

// Control opcodes have the top bit of their four set: 0x8 and up.
bool isControl(Opcode opcode) {
    return quint8(opcode) >= 0x8;
}

// The codes a close frame may carry: the protocol's own that an endpoint may send (1005, 1006 and 1015 only
// describe a closure and never travel), and those left to libraries and applications.
bool isSendableCloseCode(quint16 code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// What the server must send back for `key`: the SHA-1 of key and GUID, in Base64. A matching
// answer shows that it understood the upgrade.
QByteArray acceptFor(QByteArrayView key) {
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(key);
    sha1.addData(kAcceptGuid);
    return sha1.result().toBase64();
}

// Copies `size` bytes and masks them on the way; eight bytes at a time, so a megabyte costs about as much
// as a plain copy.
void copyMasked(char* to, const char* from, qsizetype size, quint32 key) {
    char keyBytes[4];
    qToBigEndian(key, keyBytes);
    char pattern[8];
    // The four key bytes twice over, in wire order, so that one XOR of a word masks eight bytes
    // whatever the machine's byte order.
    for (int i = 0; i < 8; ++i) pattern[i] = keyBytes[i % 4];
    quint64 wide;
    std::memcpy(&wide, pattern, 8);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, from + i, 8);
        word ^= wide;
        std::memcpy(to + i, &word, 8);
    }
    // The words end at a multiple of 8, so `i % 4` is still in step with the key: of 11 bytes, the
    // last three use key bytes 0, 1 and 2.
    for (; i < size; ++i) to[i] = char(from[i] ^ keyBytes[i % 4]);
}

// A limit of 16777216 reads as "16 MiB"; one that is not a whole number of MiB is given in bytes.
QString tooBigText(qint64 largestMessage) {
    constexpr qint64 mebibyte = 1 << 20;
    if (largestMessage % mebibyte == 0) {
        return QStringLiteral("The server sent a message larger than %1 MiB").arg(largestMessage / mebibyte);
    }
    return QStringLiteral("The server sent a message larger than %1 bytes").arg(largestMessage);
}

}  // namespace

// Sixteen random bytes, which the protocol asks for, as 24 Base64 characters.
QByteArray newKey() {
    quint32 bytes[4];
    QRandomGenerator::system()->fillRange(bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toBase64();
}

QByteArray upgradeRequest(const QUrl& url, QByteArrayView key) {
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) host = '[' + host + ']';  // an IPv6 address
    // `port()` is -1 when the address names none; the scheme's default is then left out of Host.
    if (url.port() != -1) host += ':' + QByteArray::number(url.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key.toByteArray() +
           "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// Returns why the answer cannot be accepted, or nothing when it can. `head` is the status line and
// the headers without the blank line that ends them; `key` is the one sent in the request.
std::optional<QString> upgradeRefusal(QByteArrayView head, QByteArrayView key) {
    QList<QByteArray> lines = head.toByteArray().split('\n');
    for (QByteArray& line : lines) line = line.trimmed();
    const QByteArray& status = lines.value(0);
    const QList<QByteArray> parts = status.split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.")) {
        return QStringLiteral("The server did not answer as a WebSocket server");
    }
    if (parts[1] != "101") {
        // Shows the status without the protocol version: "HTTP/1.1 403 Forbidden" gives "403
        // Forbidden".
        return QStringLiteral("The server refused the WebSocket connection (%1)")
            .arg(QString::fromUtf8(status.mid(parts[0].size() + 1)));
    }
    QByteArray upgrade, connection, accept;
    bool extras = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "upgrade") upgrade = value.toLower();
        // Connection is a list and may come in several headers, so all values are joined with
        // commas: "keep-alive, Upgrade" yields the token "upgrade" below. The empty token after
        // the last comma matches nothing.
        if (name == "connection") connection += value.toLower() + ',';
        if (name == "sec-websocket-accept") accept = value;
        // Neither was offered, so the server may not pick one.
        if ((name == "sec-websocket-extensions" || name == "sec-websocket-protocol") && !value.isEmpty()) {
            extras = true;
        }
    }
    const auto tokens = connection.split(',');
    const bool upgrades = std::any_of(tokens.begin(), tokens.end(),
                                      [](const QByteArray& token) { return token.trimmed() == "upgrade"; });
    if (upgrade != "websocket" || !upgrades || accept != acceptFor(key) || extras) {
        return QStringLiteral("The server's answer to the WebSocket upgrade is not valid");
    }
    return std::nullopt;
}

// Appends one complete, masked frame to `out` and leaves what is already there. Clients must mask
// each frame they send, so `key` should be fresh for each.
void appendClientFrame(QByteArray& out, Opcode opcode, QByteArrayView payload, quint32 key) {
    const auto size = quint64(payload.size());
    // The longest header: 2 bytes, 8 of extended length and 4 of masking key.
    char header[14];
    int headerSize = 2;
    // 0x80 marks the final frame of a message; in the second byte the same bit says that the
    // payload is masked.
    header[0] = char(0x80 | quint8(opcode));
    if (size < 126) {
        header[1] = char(0x80 | size);
    } else if (size <= 0xFFFF) {
        // A length code of 126 means 16 bits of length follow, and 127 means 64. A payload of 300
        // bytes gets 126, then 0x01 0x2C, then the key: 8 header bytes.
        header[1] = char(0x80 | 126);
        qToBigEndian(quint16(size), header + 2);
        headerSize = 4;
    } else {
        header[1] = char(0x80 | 127);
        qToBigEndian(size, header + 2);
        headerSize = 10;
    }
    qToBigEndian(key, header + headerSize);
    headerSize += 4;

    const qsizetype start = out.size();
    out.resize(start + headerSize + payload.size());
    std::memcpy(out.data() + start, header, std::size_t(headerSize));
    copyMasked(out.data() + start + headerSize, payload.data(), payload.size(), key);
}

// Returns the next event, or nothing when the device has no more bytes for now or the reader has
// ended. One call may pass over several fragments; callers repeat it until it returns nothing, as
// buffered bytes can hold further frames.
std::optional<FrameReader::Event> FrameReader::next(QIODevice& device) {
    while (stage_ != Stage::ended) {
        if (stage_ == Stage::header) {
            // The first two bytes tell how long the header is: 2, 4 or 10 bytes. No more than that
            // is read, so the payload stays in the device and goes straight into its own buffer.
            int wanted = 2;
            if (headerRead_ >= 2) {
                const int lengthCode = header_[1] & 0x7F;
                wanted += lengthCode == 126 ? 2 : lengthCode == 127 ? 8 : 0;
            }
            if (headerRead_ < wanted) {
                const qint64 got =
                    device.read(reinterpret_cast<char*>(header_) + headerRead_, wanted - headerRead_);
                if (got <= 0) return std::nullopt;
                headerRead_ += int(got);
                continue;
            }
            if (std::optional<Event> failure = takeHeader()) return failure;
            continue;
        }
        if (payloadLeft_ > 0) {
            QByteArray& target = isControl(opcode_) ? control_ : message_;
            // `takeHeader` has already sized the buffer for the whole payload, so the next byte
            // belongs `payloadLeft_` before its end: with size 100 and 40 left, at offset 60.
            const qint64 got = device.read(target.data() + target.size() - payloadLeft_, payloadLeft_);
            if (got <= 0) return std::nullopt;
            payloadLeft_ -= got;
            continue;
        }
        // Reached at once for an empty payload, which needs no read.
        if (std::optional<Event> event = finishFrame()) return event;
    }
    return std::nullopt;
}

// Reads a whole frame header and readies the buffer its payload goes to.
std::optional<FrameReader::Event> FrameReader::takeHeader() {
    headerRead_ = 0;
    const bool fin = header_[0] & 0x80;
    const auto opcode = Opcode(header_[0] & 0x0F);
    // No extension was negotiated, so the reserved bits must be clear; and servers never mask.
    if ((header_[0] & 0x70) || (header_[1] & 0x80)) return fail(protocolError, kMalformed);
    const int lengthCode = header_[1] & 0x7F;
    quint64 length = quint64(lengthCode);
    if (lengthCode == 126) length = qFromBigEndian<quint16>(header_ + 2);
    // Kept unsigned, so a length with the top bit set stays huge and fails the size check instead
    // of turning negative.
    if (lengthCode == 127) length = qFromBigEndian<quint64>(header_ + 2);

    switch (opcode) {
        // A continuation needs a message begun earlier, and a new text or binary frame may not
        // start before the last message is finished.
        case Opcode::continuation:
            if (!inMessage_) return fail(protocolError, kMalformed);
            break;
        case Opcode::text:
        case Opcode::binary:
            if (inMessage_) return fail(protocolError, kMalformed);
            break;
        case Opcode::close:
        case Opcode::ping:
        case Opcode::pong:
            // Control frames may not be split and carry at most 125 bytes, so a peer cannot make
            // their buffer grow.
            if (!fin || length > 125) return fail(protocolError, kMalformed);
            break;
        default:
            // A kind of message the protocol has no name for.
            return fail(protocolError, QString::fromLatin1(unreadableFrame));
    }

    // Control frames may come between the fragments of a message, so they have their own buffer
    // and leave `message_` and `inMessage_` alone.
    if (isControl(opcode)) {
        control_ = QByteArray(qsizetype(length), Qt::Uninitialized);
    } else {
        const qint64 already = inMessage_ ? message_.size() : 0;
        // Checked before any memory is reserved. Earlier fragments passed the same check, so
        // `already` is at most the limit and the difference is not negative.
        if (length > quint64(largestMessage_ - already)) return fail(tooBig, tooBigText(largestMessage_));
        const qint64 total = already + qint64(length);
        // Room for the parser's padding past the end; a message in many frames grows by doubling.
        const qint64 wanted = total + qint64(jsonPadding) + 1;
        if (!inMessage_) {
            inMessage_ = true;
            // Remembered from the first frame, because continuations do not repeat the type.
            messageIsText_ = opcode == Opcode::text;
            message_ = QByteArray();
            message_.reserve(wanted);
        } else if (message_.capacity() < wanted) {
            // At least what is wanted now, otherwise double the old capacity, but no more than the
            // largest message with its padding. Reserving only the exact size would copy the
            // message again for each small fragment.
            message_.reserve(
                std::max(wanted, std::min(2 * message_.capacity(), largestMessage_ + wanted - total)));
        }
        message_.resize(total);
    }
    fin_ = fin;
    opcode_ = opcode;
    payloadLeft_ = qint64(length);
    stage_ = Stage::payload;
    return std::nullopt;
}

std::optional<FrameReader::Event> FrameReader::finishFrame() {
    // The next bytes begin a new header, unless a close or a failure below ends the reader.
    stage_ = Stage::header;
    switch (opcode_) {
        case Opcode::ping:
            return Event{Event::Kind::ping, std::exchange(control_, {}), 0, {}};
        case Opcode::pong:
            return Event{Event::Kind::pong, std::exchange(control_, {}), 0, {}};
        case Opcode::close: {
            // A close frame may be empty; 1005 stands for "no code given" and is reported to the
            // caller, not read from the wire.
            if (control_.isEmpty()) {
                stage_ = Stage::ended;
                return Event{Event::Kind::close, {}, 1005, {}};
            }
            // The code takes two bytes, so a payload of one byte cannot hold it.
            if (control_.size() == 1) return fail(protocolError, kMalformed);
            const quint16 code = qFromBigEndian<quint16>(control_.constData());
            if (!isSendableCloseCode(code)) return fail(protocolError, kMalformed);
            const QByteArray reason = control_.mid(2);
            if (!simdjson::validate_utf8(reason.constData(), std::size_t(reason.size()))) {
                return fail(notUtf8, kNotUtf8);
            }
            stage_ = Stage::ended;
            return Event{Event::Kind::close, {}, code, QString::fromUtf8(reason)};
        }
        default:
            // More fragments follow; `next` carries on with the following header and the message
            // keeps growing.
            if (!fin_) return std::nullopt;
            inMessage_ = false;
            // Checked on the whole message, since a character of several bytes may be split
            // between two fragments.
            if (messageIsText_ &&
                !simdjson::validate_utf8(message_.constData(), std::size_t(message_.size()))) {
                return fail(notUtf8, kNotUtf8);
            }
            return Event{Event::Kind::message, std::exchange(message_, {}), 0, {}};
    }
}

// Ends the reader for good, because after a broken frame there is no telling where the next one
// starts. The half-read buffers are dropped, and `code` is what the caller puts in its close
// frame.
std::optional<FrameReader::Event> FrameReader::fail(quint16 code, QString reason) {
    stage_ = Stage::ended;
    message_ = QByteArray();
    control_ = QByteArray();
    return Event{Event::Kind::failure, {}, code, std::move(reason)};
}

}  // namespace island::websocket
