/*
 * Builds the ask records from a JSON object key by key, starting at the two requests and going
 * down through their lists to the single options. A required key must be present with the right
 * type, an optional one may be absent or null, and a failure in a list element fails the whole
 * request.
 */
#include "island/protocol/ask_types.h"

namespace island {

PermissionOption PermissionOption::read(const Reader& r) {
    // Designated initializers have to follow the order in which the struct declares its members.
    return {
        .id = r.required<std::string>("id"),
        .label = r.required<std::string>("label"),
        .behavior = r.required<std::string>("behavior"),
        .kind = r.optional<std::string>("kind"),
    };
}

PermissionRequest PermissionRequest::read(const Reader& r) {
    return {
        .requestId = r.required<std::string>("requestId"),
        .toolName = r.required<std::string>("toolName"),
        .displayName = r.optional<std::string>("displayName"),
        .title = r.optional<std::string>("title"),
        .description = r.optional<std::string>("description"),
        .input = r.optional<JSON>("input"),
        .options = r.required<std::vector<PermissionOption>>("options"),
    };
}

QuestionOption QuestionOption::read(const Reader& r) {
    return {
        .label = r.required<std::string>("label"),
        .description = r.optional<std::string>("description"),
    };
}

// "multiSelect" is required although the member has a default, and an absent "freeText" stays
// absent instead of turning into false.
Question Question::read(const Reader& r) {
    return {
        .question = r.required<std::string>("question"),
        .header = r.optional<std::string>("header"),
        .multiSelect = r.required<bool>("multiSelect"),
        .options = r.required<std::vector<QuestionOption>>("options"),
        .freeText = r.optional<bool>("freeText"),
    };
}

QuestionsRequest QuestionsRequest::read(const Reader& r) {
    return {
        .requestId = r.required<std::string>("requestId"),
        .questions = r.required<std::vector<Question>>("questions"),
    };
}

}  // namespace island
