/*
 * Defines the two asks an agent can put to the user, a permission request and a set of questions,
 * with the options they hold by value. A record names its members once, in fields(), and equality,
 * hash and reading all work from that list. A request therefore takes in its nested options too: a
 * change deep in one option makes the whole request unequal.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "island/protocol/fields.h"
#include "island/protocol/json.h"

namespace island {

// One choice of a permission request; `id` goes back to the server as "optionId".
struct PermissionOption {
    // Members are also filled by position in braces, so reordering these texts changes the meaning
    // of such values without a compile error.
    std::string id;
    std::string label;
    std::string behavior;  // "deny" marks a refusal
    std::optional<std::string> kind;

    // A member left out of this list would be neither read nor compared nor hashed. Its type
    // decides how strict the read is: "kind" may be absent, while the three plain strings must be
    // there.
    static constexpr auto fields() {
        using P = PermissionOption;
        return std::tuple{field("id", &P::id), field("label", &P::label), field("behavior", &P::behavior),
                          field("kind", &P::kind)};
    }
    friend bool operator==(const PermissionOption& a, const PermissionOption& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const PermissionOption& p) { return fieldsHash(p); }
    static PermissionOption read(const Reader& r) { return readFields<PermissionOption>(r); }
};

// An agent asking before it uses a tool.
struct PermissionRequest {
    std::string requestId;
    std::string toolName;
    std::optional<std::string> displayName;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<JSON> input;  // a JSON null reads as absent
    // The key must be present, but the list may be empty. Order counts: the same options in
    // another order make an unequal request.
    std::vector<PermissionOption> options;

    static constexpr auto fields() {
        using P = PermissionRequest;
        return std::tuple{field("requestId", &P::requestId),     field("toolName", &P::toolName),
                          field("displayName", &P::displayName), field("title", &P::title),
                          field("description", &P::description), field("input", &P::input),
                          field("options", &P::options)};
    }
    friend bool operator==(const PermissionRequest& a, const PermissionRequest& b) {
        return fieldsEqual(a, b);
    }
    friend std::size_t hashValue(const PermissionRequest& p) { return fieldsHash(p); }
    static PermissionRequest read(const Reader& r) { return readFields<PermissionRequest>(r); }
};

// An answer offered for a question. It has no id, unlike a permission option, and the label is its
// one required text.
struct QuestionOption {
    std::string label;
    std::optional<std::string> description;

    static constexpr auto fields() {
        return std::tuple{field("label", &QuestionOption::label),
                          field("description", &QuestionOption::description)};
    }
    friend bool operator==(const QuestionOption& a, const QuestionOption& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const QuestionOption& q) { return fieldsHash(q); }
    static QuestionOption read(const Reader& r) { return readFields<QuestionOption>(r); }
};

struct Question {
    std::string question;
    std::optional<std::string> header;
    // The default serves only questions built in code; JSON without this key does not read.
    bool multiSelect = false;
    std::vector<QuestionOption> options;
    // Kept as three states, so a question with the key absent and one with true are unequal even
    // though the card treats them alike.
    std::optional<bool> freeText;  // absent counts as true for the ask card

    static constexpr auto fields() {
        using Q = Question;
        return std::tuple{field("question", &Q::question), field("header", &Q::header),
                          field("multiSelect", &Q::multiSelect), field("options", &Q::options),
                          field("freeText", &Q::freeText)};
    }
    friend bool operator==(const Question& a, const Question& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const Question& q) { return fieldsHash(q); }
    static Question read(const Reader& r) { return readFields<Question>(r); }
};

// An agent asking one or more questions.
struct QuestionsRequest {
    std::string requestId;
    // May be empty, but one question that does not read fails the whole request.
    std::vector<Question> questions;

    static constexpr auto fields() {
        return std::tuple{field("requestId", &QuestionsRequest::requestId),
                          field("questions", &QuestionsRequest::questions)};
    }
    friend bool operator==(const QuestionsRequest& a, const QuestionsRequest& b) { return fieldsEqual(a, b); }
    friend std::size_t hashValue(const QuestionsRequest& q) { return fieldsHash(q); }
    static QuestionsRequest read(const Reader& r) { return readFields<QuestionsRequest>(r); }
};

}  // namespace island
