#include "island/protocol/bot_types.h"

#include <utility>

namespace island {

BotAvatar BotAvatar::read(const Reader& r) {
    return {
        .shape = r.required<std::string>("shape"),
        .hue = r.required<double>("hue"),
    };
}

void BotAvatar::write(Writer& w) const {
    w.field("shape", shape);
    w.field("hue", hue);
}

Bot Bot::read(const Reader& r) {
    return {
        .id = r.required<std::string>("id"),
        .name = r.required<std::string>("name"),
        .path = r.required<std::string>("path"),
        .avatar = r.optional<BotAvatar>("avatar"),
        .welcome = r.optional<std::string>("welcome"),
        .greeting = r.optional<std::vector<std::string>>("greeting"),
    };
}

void Bot::write(Writer& w) const {
    w.field("id", id);
    w.field("name", name);
    w.field("path", path);
    w.field("avatar", avatar);
    w.field("welcome", welcome);
    w.field("greeting", greeting);
}

BotPreview BotPreview::read(const Reader& r) {
    return {
        .text = r.optional<std::string>("text"),
        .replies = r.required<std::int64_t>("replies"),
        .plain = r.optional<bool>("plain"),
    };
}

void BotPreview::write(Writer& w) const {
    w.field("text", text);
    w.field("replies", replies);
    w.field("plain", plain);
}

StallRow StallRow::read(const Reader& r) {
    return {
        .key = r.required<std::string>("key"),
        .kind = r.required<std::string>("kind"),
        .checking = r.required<bool>("checking"),
        .since = r.required<double>("since"),
        .need = r.optional<std::string>("need"),
        .pr = r.optional<PrMark>("pr"),
        .item = r.required<SessionItem>("item"),
        .machine = r.optional<std::string>("machine"),
        .offline = r.required<bool>("offline"),
        .repo = r.optional<std::string>("repo"),
    };
}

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
