#include "cli/app/response.h"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "cli/support/json_reader.h"

namespace cli {
namespace {

constexpr std::size_t kind_count = std::variant_size_v<ResponseKinds>;

template <std::size_t... I>
constexpr std::array<std::string_view, kind_count> statuses(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, ResponseKinds>::status...};
}
constexpr auto all_statuses = statuses(std::make_index_sequence<kind_count>{});

// Reads the kind at `index` from its buffered members (an object) or values (an array).
template <std::size_t I>
Response decode_kind(const Json& members) {
    std::variant_alternative_t<I, ResponseKinds> kind{};
    decode(members, kind);
    return kind;
}

template <std::size_t... I>
constexpr std::array<Response (*)(const Json&), kind_count> decoders(std::index_sequence<I...>) {
    return {&decode_kind<I>...};
}
constexpr auto kind_decoders = decoders(std::make_index_sequence<kind_count>{});

// Reads the value of "status" at the reader's position and returns which kind it names.
std::size_t read_status(JsonReader& reader) {
    auto value = reader.read_value();
    const auto* text = value.get_if<std::string>();
    if (text == nullptr) {
        reader.fail(fmt::format("invalid type: {}, expected variant identifier", unexpected_text(value)),
                    reader.offset());
    }
    for (std::size_t i = 0; i < kind_count; ++i) {
        if (all_statuses[i] == *text) return i;
    }
    reader.fail(
        fmt::format("unknown variant `{}`, expected one of `{}`", *text, fmt::join(all_statuses, "`, `")),
        reader.offset());
}

}  // namespace

// The status may stand anywhere in the object, so the object is read in two passes, as a tagged reply
// is everywhere: first every member is taken in, the status read at once and the others kept as they
// were written; then the kind's members are read from what was kept. Errors of the second pass are
// reported at the end of the object, where reading stood when they were found.
Response read_response(std::string_view text) {
    JsonReader reader(text);
    std::optional<std::size_t> kind;
    Json kept;
    char first = reader.peek();
    if (first == '{') {
        Json::Object members;
        reader.begin_object();
        while (auto key = reader.next_key()) {
            if (*key != "status") {
                members.emplace_back(std::move(*key), reader.read_value());
            } else if (kind) {
                reader.fail(duplicate_field_text("status"), reader.offset());
            } else {
                kind = read_status(reader);
            }
        }
        if (!kind) reader.fail(missing_field_text("status"), reader.offset());
        kept = std::move(members);
    } else if (first == '[') {
        Json::Array values;
        reader.begin_array();
        if (!reader.next_element()) reader.fail(missing_field_text("status"), reader.offset());
        kind = read_status(reader);
        while (reader.next_element()) values.push_back(reader.read_value());
        kept = std::move(values);
    } else {
        auto value = reader.read_value();
        reader.fail(
            fmt::format("invalid type: {}, expected internally tagged enum Response", unexpected_text(value)),
            reader.offset());
    }
    auto end = reader.offset();
    std::optional<Response> response;
    try {
        response = kind_decoders[*kind](kept);
    } catch (const DecodeError& error) {
        reader.fail(error.what(), end);
    }
    reader.expect_end();
    return std::move(*response);
}

std::string_view response_status(const Response& response) {
    return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::status; }, response);
}

Json response_to_json(const Response& response) {
    return std::visit(
        [](const auto& kind) {
            Json::Object members{{"status", std::string(std::decay_t<decltype(kind)>::status)}};
            for (auto& member : to_json_members(kind)) members.push_back(std::move(member));
            return Json(std::move(members));
        },
        response);
}

std::string fmt_response(const Response& response) {
    return std::visit([](const auto& kind) { return debug_text(kind); }, response);
}

}  // namespace cli
