// Feeds arbitrary bytes, as a server might send them, through the WebSocket frame reader: once whole and
// once cut into pieces of a size the input picks, as a socket may deliver them. Both must give the same
// events, no message may pass the size limit, and a crash or a sanitizer report is a bug.
#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "island/connection/web_socket_frames.h"

namespace island::websocket {
namespace {

// Small enough that the fuzzer reaches the limit often.
constexpr qint64 largestMessage = 4096;

std::vector<FrameReader::Event> readInPieces(const QByteArray& stream, qsizetype piece) {
    FrameReader reader(largestMessage);
    std::vector<FrameReader::Event> events;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        QByteArray part = stream.mid(at, piece);
        QBuffer device(&part);
        device.open(QIODevice::ReadOnly);
        while (auto event = reader.next(device)) events.push_back(std::move(*event));
    }
    return events;
}

bool same(const FrameReader::Event& a, const FrameReader::Event& b) {
    return a.kind == b.kind && a.bytes == b.bytes && a.code == b.code && a.reason == b.reason;
}

}  // namespace
}  // namespace island::websocket

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace island::websocket;
    if (size < 1) return 0;
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const auto whole = readInPieces(stream, std::max<qsizetype>(stream.size(), 1));
    const auto pieces = readInPieces(stream, data[0] % 16 + 1);
    if (whole.size() != pieces.size()) std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (!same(whole[i], pieces[i])) std::abort();
        if (whole[i].kind == FrameReader::Event::Kind::message && whole[i].bytes.size() > largestMessage) {
            std::abort();
        }
    }
    return 0;
}
