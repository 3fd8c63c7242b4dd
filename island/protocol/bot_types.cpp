#include "island/protocol/bot_types.h"

#include <utility>

namespace island {

BotStalls BotStalls::read(const Reader& r) {
    // Only the chat's identity is strict: a row that does not read is dropped, and a malformed "tasks" or
    // "judged" falls back to 0 or empty rather than losing the whole chat.
    std::vector<StallRow> rows;
    if (auto elements = r.tolerant<std::vector<Lenient<StallRow>>>("rows")) {
        for (auto& row : *elements) {
            if (row.value) rows.push_back(std::move(*row.value));
        }
    }
    return {
        .botId = r.required<std::string>("botId"),
        .chatId = r.required<std::string>("chatId"),
        .rows = std::move(rows),
        .tasks = r.tolerant<std::int64_t>("tasks").value_or(0),
        .judged = r.tolerant<std::vector<std::string>>("judged").value_or(std::vector<std::string>()),
    };
}

}  // namespace island
