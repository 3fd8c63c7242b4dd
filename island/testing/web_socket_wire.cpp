/*
 * Builds unmasked frames and parses masked or unmasked ones from the front of a buffer. The parser
 * changes the buffer only once a whole frame is there, so a caller can append bytes and call
 * again.
 */
#include "island/testing/web_socket_wire.h"

#include <QtEndian>

namespace island {

QByteArray serverFrameHeader(quint8 firstByte, quint64 size) {
    QByteArray frame(1, char(firstByte));
    // The shortest length form that fits is used: 125 is one byte, 300 becomes 126, 0x01, 0x2C,
    // and 65536 takes 127 and eight bytes.
    if (size < 126) {
        frame += char(size);
    } else if (size <= 0xFFFF) {
        frame += char(126);
        char wide[2];
        qToBigEndian(quint16(size), wide);
        frame += QByteArray(wide, 2);
    } else {
        frame += char(127);
        char wide[8];
        qToBigEndian(size, wide);
        frame += QByteArray(wide, 8);
    }
    return frame;
}

QByteArray serverFrame(quint8 firstByte, const QByteArray& payload) {
    return serverFrameHeader(firstByte, quint64(payload.size())) + payload;
}

std::optional<ClientFrame> takeClientFrame(QByteArray& bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto* head = reinterpret_cast<const uchar*>(bytes.constData());
    ClientFrame frame{bool(head[0] & 0x80), bool(head[1] & 0x80), quint8(head[0] & 0x0F), {}};
    quint64 length = head[1] & 0x7F;
    qsizetype offset = 2;
    if (length == 126) {
        if (bytes.size() < 4) return std::nullopt;
        length = qFromBigEndian<quint16>(head + 2);
        offset = 4;
    } else if (length == 127) {
        if (bytes.size() < 10) return std::nullopt;
        length = qFromBigEndian<quint64>(head + 2);
        offset = 10;
    }
    const qsizetype keyAt = offset;
    if (frame.masked) offset += 4;
    // Comparing with what remains, not adding to `offset`, keeps a length near 2^64 from wrapping;
    // passing also means it fits qsizetype below.
    if (bytes.size() < offset || quint64(bytes.size() - offset) < length) return std::nullopt;
    frame.payload = bytes.mid(offset, qsizetype(length));
    if (frame.masked) {
        for (qsizetype i = 0; i < frame.payload.size(); ++i) {
            // The four key bytes repeat: payload byte 5 is XORed with key byte 1.
            frame.payload[i] = char(frame.payload[i] ^ bytes[keyAt + i % 4]);
        }
    }
    bytes.remove(0, offset + qsizetype(length));
    return frame;
}

}  // namespace island
