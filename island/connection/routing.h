#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>

namespace island {

// What the link needs of a frame after the handshake: its "id" (a reply) and its "event" (a push), read by
// the rules of `Head`. Only these two keys are read and every other value is skipped without being parsed,
// so a 64 MiB transcript page costs the main thread one scan and no copy; `decodeReply` reads the rest on a
// worker. Nothing when the frame is no JSON object or either key holds a value of the wrong type.
struct Routing {
    std::optional<std::int64_t> id;
    std::optional<std::string> event;
};

std::optional<Routing> readRouting(const QByteArray& frame);

}  // namespace island
