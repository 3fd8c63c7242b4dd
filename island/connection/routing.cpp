#include "island/connection/routing.h"

#include <simdjson.h>

#include <cmath>
#include <memory>

#include "island/protocol/reader.h"

namespace island {

namespace {

namespace ondemand = simdjson::ondemand;

// A whole number within 64 bits, as `Head` reads an id: 7, 7.0 and 7e0 alike.
std::optional<std::int64_t> readWhole(ondemand::value value) {
    ondemand::number number;
    if (value.get_number().get(number)) return std::nullopt;
    switch (number.get_number_type()) {
        case ondemand::number_type::signed_integer:
            return number.get_int64();
        case ondemand::number_type::floating_point_number: {
            const double whole = number.get_double();
            constexpr double limit = 9223372036854775808.0;  // 2^63
            if (std::trunc(whole) != whole || whole < -limit || whole >= limit) return std::nullopt;
            return std::int64_t(whole);
        }
        default:
            return std::nullopt;  // beyond 64 bits
    }
}

std::optional<Routing> read(ondemand::parser& parser, const simdjson::padded_string_view& text) {
    ondemand::document document;
    ondemand::object object;
    if (parser.iterate(text).get(document) || document.get_object().get(object)) return std::nullopt;
    Routing routing;
    bool seenId = false;
    bool seenEvent = false;
    for (auto field : object) {
        std::string_view key;
        ondemand::value value;
        if (field.unescaped_key().get(key) || field.value().get(value)) return std::nullopt;
        // The first of two equal keys counts, as when the frame is read as a whole.
        bool null = false;
        if (value.is_null().get(null)) return std::nullopt;
        if (key == "id" && !std::exchange(seenId, true)) {
            if (null) continue;
            routing.id = readWhole(value);
            if (!routing.id) return std::nullopt;
        } else if (key == "event" && !std::exchange(seenEvent, true)) {
            if (null) continue;
            std::string_view event;
            if (value.get_string().get(event)) return std::nullopt;
            routing.event = std::string(event);
        }
        // Any other value is skipped unread.
    }
    return routing;
}

}  // namespace

std::optional<Routing> readRouting(const QByteArray& frame) {
    // The main thread reads every frame; one parser serves them all, and its buffers stay for frames of
    // ordinary size. A larger frame (a transcript page of megabytes) gets a parser of its own, whose buffers,
    // several times the frame, go with it: the main thread never idles out to let them go.
    constexpr std::size_t keptCapacity = 1 << 20;
    static ondemand::parser shared;
    std::unique_ptr<ondemand::parser> own;
    ondemand::parser* parser = &shared;
    if (std::size_t(frame.size()) > keptCapacity) parser = (own = std::make_unique<ondemand::parser>()).get();

    if (detail::hasPadding(frame)) {
        return read(*parser, simdjson::padded_string_view(frame.constData(), std::size_t(frame.size()),
                                                          std::size_t(frame.size()) + jsonPadding));
    }
    const simdjson::padded_string copy(frame.constData(), std::size_t(frame.size()));
    return read(*parser, copy);
}

}  // namespace island
