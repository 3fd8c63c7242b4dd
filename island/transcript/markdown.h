#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace island::transcript {

// One item of a list block.
struct ListItem {
    std::string marker;  // "•", or the item's number followed by "."
    std::string text;
    int indent = 0;  // half the item's leading blanks, rounded down

    bool operator==(const ListItem&) const = default;
};

// One block of an agent's message. Texts are UTF-8; the inline Markdown inside them is read by
// `inlineMarkdown` when they are drawn.
struct MarkdownBlock {
    struct Prose {
        std::string text;  // the paragraph's raw lines joined by line feeds
        bool operator==(const Prose&) const = default;
    };
    struct Heading {
        int level = 1;  // 1 to 6
        std::string text;
        bool operator==(const Heading&) const = default;
    };
    struct Quote {
        std::string text;  // the quote lines' contents joined by line feeds
        bool operator==(const Quote&) const = default;
    };
    struct Code {
        std::string code;  // the fence's raw lines joined by line feeds
        std::string lang;  // the word after the opening fence, or empty
        bool operator==(const Code&) const = default;
    };
    struct List {
        std::vector<ListItem> items;
        bool operator==(const List&) const = default;
    };
    struct Table {
        std::vector<std::vector<std::string>> rows;  // header first; rows may differ in length
        bool operator==(const Table&) const = default;
    };
    struct Image {
        std::string alt;
        std::string url;
        bool operator==(const Image&) const = default;
    };
    struct Rule {
        bool operator==(const Rule&) const = default;
    };

    std::variant<Prose, Heading, Quote, Code, List, Table, Image, Rule> kind;

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&kind);
    }
    bool operator==(const MarkdownBlock&) const = default;
};

// The blocks of a message, in the order of its text. Never fails: what it does not recognise is paragraph
// text. One pass over the lines; each line is looked at a bounded number of times, so the time is linear in
// the text's length whatever it holds.
std::vector<MarkdownBlock> markdownBlocks(std::string_view text);

// The cells of one trimmed table line: outer bars optional, "\|" a bar inside a cell, cells trimmed.
std::vector<std::string> tableCells(std::string_view line);

// Whether a line is the delimiter row under a table's header, such as "|---|:-:|" or "---".
bool isTableDelimiter(std::string_view line);

}  // namespace island::transcript
