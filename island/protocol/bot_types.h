#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/fields.h"
#include "island/protocol/pull_request_types.h"
#include "island/protocol/session_types.h"

namespace island {

// How a bot's face is drawn.
struct BotAvatar {
    std::string shape;
    double hue = 0;

    static constexpr auto fields() {
        return std::tuple{field("shape", &BotAvatar::shape), field("hue", &BotAvatar::hue)};
    }
    friend bool operator==(const BotAvatar& a, const BotAvatar& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const BotAvatar& b) { return fieldsHash(b); }
    static BotAvatar read(const Reader& r) { return readFields<BotAvatar>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// A bot: an agent that lives in a project folder and holds chats.
struct Bot {
    std::string id;
    std::string name;
    std::string path;
    std::optional<BotAvatar> avatar;
    std::optional<std::string> welcome;
    std::optional<std::vector<std::string>> greeting;

    static constexpr auto fields() {
        return std::tuple{field("id", &Bot::id),           field("name", &Bot::name),
                          field("path", &Bot::path),       field("avatar", &Bot::avatar),
                          field("welcome", &Bot::welcome), field("greeting", &Bot::greeting)};
    }
    friend bool operator==(const Bot& a, const Bot& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Bot& b) { return fieldsHash(b); }
    static Bot read(const Reader& r) { return readFields<Bot>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
};

// The preview of one bot chat's last message.
struct BotPreview {
    std::optional<std::string> text;
    std::int64_t replies = 0;
    std::optional<bool> plain;

    static constexpr auto fields() {
        return std::tuple{field("text", &BotPreview::text), field("replies", &BotPreview::replies),
                          field("plain", &BotPreview::plain)};
    }
    friend bool operator==(const BotPreview& a, const BotPreview& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const BotPreview& b) { return fieldsHash(b); }
    static BotPreview read(const Reader& r) { return readFields<BotPreview>(r); }
    void write(Writer& w) const { writeFields(w, *this); }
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

    static constexpr auto fields() {
        using S = StallRow;
        return std::tuple{field("key", &S::key),           field("kind", &S::kind),
                          field("checking", &S::checking), field("since", &S::since),
                          field("need", &S::need),         field("pr", &S::pr),
                          field("item", &S::item),         field("machine", &S::machine),
                          field("offline", &S::offline),   field("repo", &S::repo)};
    }
    friend bool operator==(const StallRow& a, const StallRow& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const StallRow& s) { return fieldsHash(s); }
    static StallRow read(const Reader& r) { return readFields<StallRow>(r); }
};

// The stalled rows of one bot chat. Unlike every other wire value it is read tolerantly: rows that do
// not read are left out, and `tasks` and `judged` fall back to 0 and empty. Its field list still decides
// equality, hash and the written form.
struct BotStalls {
    std::string botId;
    std::string chatId;
    std::vector<StallRow> rows;
    std::int64_t tasks = 0;
    std::vector<std::string> judged;

    static constexpr auto fields() {
        using B = BotStalls;
        return std::tuple{field("botId", &B::botId), field("chatId", &B::chatId), field("rows", &B::rows),
                          field("tasks", &B::tasks), field("judged", &B::judged)};
    }
    friend bool operator==(const BotStalls& a, const BotStalls& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const BotStalls& b) { return fieldsHash(b); }
    static BotStalls read(const Reader& r);
};

}  // namespace island
