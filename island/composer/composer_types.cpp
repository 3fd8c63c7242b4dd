/*
 * Turns the composer's small value types into stored or readable forms and back, and answers
 * questions about them. Text that names no enum value, and optional data that is absent or of
 * another shape, yields nothing instead of an error, so the caller picks the fallback. The
 * functions share no state and can be called in any order.
 */
#include "island/composer/composer_types.h"

#include "island/protocol/ask_types.h"
#include "island/protocol/dates.h"

namespace island {

std::optional<InputMode> inputMode(const std::string& raw) {
    if (raw == "compact") return InputMode::compact;
    if (raw == "expanded") return InputMode::expanded;
    return std::nullopt;
}

const char* rawValue(InputMode mode) {
    return mode == InputMode::compact ? "compact" : "expanded";
}

std::optional<Placement> placement(const std::string& raw) {
    if (raw == "notch") return Placement::notch;
    if (raw == "bottom") return Placement::bottom;
    return std::nullopt;
}

const char* rawValue(Placement placement) {
    // Anything but bottom comes out as "notch", so a third placement would need a branch both here
    // and in the parser above.
    return placement == Placement::bottom ? "bottom" : "notch";
}

std::string Checkout::id() const {
    return server.toString(QUuid::WithoutBraces).toUpper().toStdString() + " " + project.path;
}

LinkRecord LinkRecord::read(const Reader& r) {
    // The values fill the fields by position, and all four are strings, so a swapped pair would
    // still compile.
    return {r.required<std::string>("id"), r.required<std::string>("name"), r.required<std::string>("url"),
            r.required<std::string>("token")};
}

Refusal Refusal::read(const Reader& r) {
    return {r.required<std::string>("kind")};
}

Outcome Outcome::read(const Reader& r) {
    return {r.required<std::string>("kind"), r.optional<JSON>("value")};
}

std::optional<std::string> Outcome::text(const std::string& key) const {
    if (!value) return std::nullopt;
    const auto* object = value->ifObject();
    if (!object) return std::nullopt;
    const auto found = object->find(key);
    if (found == object->end()) return std::nullopt;
    if (const auto* text = found->second.ifString()) return text->str();
    return std::nullopt;
}

const std::string* requestId(const AgentEvent& event) {
    // Hands out an address instead of a copy, so the result must not outlive the event.
    if (const auto* permission = event.payload.as<PermissionRequest>()) return &permission->requestId;
    if (const auto* questions = event.payload.as<QuestionsRequest>()) return &questions->requestId;
    return nullptr;
}

bool sameAlert(const BoatAlert& a, const BoatAlert& b) {
    if (a.server != b.server || a.name != b.name) return false;
    // Two alerts without a stop time match; one with and one without do not.
    if (!a.stopsAt || !b.stopsAt) return !a.stopsAt && !b.stopsAt;
    const auto first = parseDate(*a.stopsAt);
    const auto second = parseDate(*b.stopsAt);
    if (first && second) return *first == *second;
    return *a.stopsAt == *b.stopsAt;  // unreadable times match only as the same text
}

}  // namespace island
