#pragma once

#include <optional>
#include <string>
#include <vector>

#include "island/protocol/hashing.h"
#include "island/protocol/json.h"
#include "island/protocol/reader.h"

namespace island {

// One choice of a permission request; `id` goes back to the server as "optionId".
struct PermissionOption {
    std::string id;
    std::string label;
    std::string behavior;  // "deny" marks a refusal
    std::optional<std::string> kind;

    bool operator==(const PermissionOption&) const = default;
    friend std::size_t hashValue(const PermissionOption& p) {
        return hashOf(p.id, p.label, p.behavior, p.kind);
    }
    static PermissionOption read(const Reader& r);
};

// An agent asking before it uses a tool.
struct PermissionRequest {
    std::string requestId;
    std::string toolName;
    std::optional<std::string> displayName;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<JSON> input;  // a JSON null reads as absent
    std::vector<PermissionOption> options;

    bool operator==(const PermissionRequest&) const = default;
    friend std::size_t hashValue(const PermissionRequest& p) {
        return hashOf(p.requestId, p.toolName, p.displayName, p.title, p.description, p.input, p.options);
    }
    static PermissionRequest read(const Reader& r);
};

struct QuestionOption {
    std::string label;
    std::optional<std::string> description;

    bool operator==(const QuestionOption&) const = default;
    friend std::size_t hashValue(const QuestionOption& q) { return hashOf(q.label, q.description); }
    static QuestionOption read(const Reader& r);
};

struct Question {
    std::string question;
    std::optional<std::string> header;
    bool multiSelect = false;
    std::vector<QuestionOption> options;
    std::optional<bool> freeText;  // absent counts as true for the ask card

    bool operator==(const Question&) const = default;
    friend std::size_t hashValue(const Question& q) {
        return hashOf(q.question, q.header, q.multiSelect, q.options, q.freeText);
    }
    static Question read(const Reader& r);
};

// An agent asking one or more questions.
struct QuestionsRequest {
    std::string requestId;
    std::vector<Question> questions;

    bool operator==(const QuestionsRequest&) const = default;
    friend std::size_t hashValue(const QuestionsRequest& q) { return hashOf(q.requestId, q.questions); }
    static QuestionsRequest read(const Reader& r);
};

}  // namespace island
