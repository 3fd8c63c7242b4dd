#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/reader.h"
#include "island/protocol/session_types.h"
#include "island/protocol/writer.h"

namespace island {

// How a bot's face is drawn.
struct BotAvatar {
    std::string shape;
    double hue = 0;

    bool operator==(const BotAvatar&) const = default;
    friend std::size_t hashValue(const BotAvatar& b) { return hashOf(b.shape, b.hue); }
    static BotAvatar read(const Reader& r);
    void write(Writer& w) const;
};

// A bot: an agent that lives in a project folder and holds chats.
struct Bot {
    std::string id;
    std::string name;
    std::string path;
    std::optional<BotAvatar> avatar;
    std::optional<std::string> welcome;
    std::optional<std::vector<std::string>> greeting;

    bool operator==(const Bot&) const = default;
    friend std::size_t hashValue(const Bot& b) {
        return hashOf(b.id, b.name, b.path, b.avatar, b.welcome, b.greeting);
    }
    static Bot read(const Reader& r);
    void write(Writer& w) const;
};

// The preview of one bot chat's last message.
struct BotPreview {
    std::optional<std::string> text;
    std::int64_t replies = 0;
    std::optional<bool> plain;

    bool operator==(const BotPreview&) const = default;
    friend std::size_t hashValue(const BotPreview& b) { return hashOf(b.text, b.replies, b.plain); }
    static BotPreview read(const Reader& r);
    void write(Writer& w) const;
};

// One stalled row of a bot chat.
struct StallRow {
    std::string key;
    std::string kind;
    bool checking = false;
    double since = 0;
    std::optional<std::string> need;
    std::optional<PrMark> pr;
    SessionItem item;
    std::optional<std::string> machine;
    bool offline = false;
    std::optional<std::string> repo;

    bool operator==(const StallRow&) const = default;
    friend std::size_t hashValue(const StallRow& s) {
        return hashOf(s.key, s.kind, s.checking, s.since, s.need, s.pr, s.item, s.machine, s.offline, s.repo);
    }
    static StallRow read(const Reader& r);
};

// The stalled rows of one bot chat. Unlike every other wire value it is read tolerantly: rows that do
// not read are left out, and `tasks` and `judged` fall back to 0 and empty.
struct BotStalls {
    std::string botId;
    std::string chatId;
    std::vector<StallRow> rows;
    std::int64_t tasks = 0;
    std::vector<std::string> judged;

    bool operator==(const BotStalls&) const = default;
    friend std::size_t hashValue(const BotStalls& b) {
        return hashOf(b.botId, b.chatId, b.rows, b.tasks, b.judged);
    }
    static BotStalls read(const Reader& r);
};

}  // namespace island
