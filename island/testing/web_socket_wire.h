#pragma once

#include <QByteArray>
#include <optional>

namespace island {

// Both ends of the WebSocket wire as a test server sees them, written apart from the island's own framing
// so that a fault in one is not mirrored in the other.

// The header of a frame as a server writes it (never masked) for a payload of `size` bytes; `firstByte`
// holds FIN, the reserved bits and the opcode.
QByteArray serverFrameHeader(quint8 firstByte, quint64 size);

// A whole frame as a server writes it.
QByteArray serverFrame(quint8 firstByte, const QByteArray& payload);

// A client frame as a server reads it, unmasked.
struct ClientFrame {
    bool fin = false;
    bool masked = false;
    quint8 opcode = 0;
    QByteArray payload;
};

// Takes the first whole client frame off the front of `bytes`; nothing while it is incomplete.
std::optional<ClientFrame> takeClientFrame(QByteArray& bytes);

}  // namespace island
