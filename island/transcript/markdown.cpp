#include "island/transcript/markdown.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "island/transcript/text.h"

// The line patterns are matched by hand rather than with regular expressions: agent text is untrusted and
// can be huge, and a backtracking engine may take quadratic time or overflow its stack on it. Each matcher
// keeps the exact meaning of its pattern, including where `.` stops (at line ends) and where `$` matches
// (at the end, or before one line end that closes the line).
namespace island::transcript {
namespace {

constexpr std::size_t none = std::string_view::npos;

// Where `(.*)$` or `(.+)$` may end in `line` after `from`: `end` is the end of the line, or the start of one
// line end that closes it; `lastBreak` is the start of the last line end before that (none without one).
// A group [g, end) matches when g > lastBreak (or there is none) and g <= end.
struct Tail {
    std::size_t end = 0;
    std::size_t lastBreak = none;

    bool allows(std::size_t g) const { return (lastBreak == none || g > lastBreak) && g <= end; }
};

// Whether any of the eight bytes at `at` is a control character or not ASCII: a line end can start only at
// such a byte.
bool mayEndLine(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    constexpr std::uint64_t blanks = 0x2020202020202020, highs = 0x8080808080808080;
    // A byte below 0x20 borrows into its high bit; a byte from 0x80 has it set already.
    return (((word - blanks) & ~word) | word) & highs;
}

Tail tailOf(std::string_view line, std::size_t from) {
    Tail tail{line.size(), none};
    for (std::size_t i = from; i < line.size();) {
        if (i + 8 <= line.size() && !mayEndLine(line.data() + i)) {
            i += 8;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(line[i]);
        // Printable ASCII and the blank end no line; only the rest is decoded.
        std::size_t n = (c >= 0x20 && c < 0x80) ? 0 : text::lineEndLength(line, i);
        if (!n) {
            ++i;
            continue;
        }
        if (i + n == line.size())
            tail.end = i;
        else
            tail.lastBreak = i;
        i += n;
    }
    return tail;
}

// `\s+(.+)$` at `from`: the group, or none. Backtracks as a regular expression would: when the spaces
// leave nothing for the group, the group may start at one of the last spaces.
std::optional<std::string_view> spacedRest(std::string_view line, std::size_t from) {
    // The positions after each of the last three spaces of the run (earlier ones can never be chosen).
    std::size_t after[3] = {none, none, none};
    std::size_t count = 0;
    std::size_t at = from;
    while (std::size_t n = text::patternSpaceLength(line, at)) {
        at += n;
        after[0] = after[1], after[1] = after[2], after[2] = at;
        ++count;
    }
    if (!count) return std::nullopt;
    Tail tail = tailOf(line, from);
    // Largest start first: the run as a whole, then giving back one space at a time, keeping one.
    for (int k = 2; k >= 0 && count >= std::size_t(3 - k); --k) {
        std::size_t g = after[k];
        if (g < tail.end && tail.allows(g)) return line.substr(g, tail.end - g);
    }
    return std::nullopt;
}

struct Matched {
    std::string_view first;
    std::string_view second;
};

// ^(#{1,6})\s+(.+)$
std::optional<Matched> heading(std::string_view t) {
    std::size_t hashes = 0;
    while (hashes < t.size() && t[hashes] == '#') ++hashes;
    if (hashes < 1 || hashes > 6) return std::nullopt;
    auto rest = spacedRest(t, hashes);
    if (!rest) return std::nullopt;
    return Matched{t.substr(0, hashes), *rest};
}

// ^[-*+]\s+(.+)$
std::optional<std::string_view> unorderedItem(std::string_view t) {
    if (t.empty() || (t[0] != '-' && t[0] != '*' && t[0] != '+')) return std::nullopt;
    return spacedRest(t, 1);
}

// ^(\d+)[.)]\s+(.+)$
std::optional<Matched> orderedItem(std::string_view t) {
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
    if (!digits || digits >= t.size() || (t[digits] != '.' && t[digits] != ')')) return std::nullopt;
    auto rest = spacedRest(t, digits + 1);
    if (!rest) return std::nullopt;
    return Matched{t.substr(0, digits), *rest};
}

// ^>\s?(.*)$
std::optional<std::string_view> quote(std::string_view t) {
    if (t.empty() || t[0] != '>') return std::nullopt;
    Tail tail = tailOf(t, 1);
    if (std::size_t n = text::patternSpaceLength(t, 1); n && tail.allows(1 + n))
        return t.substr(1 + n, tail.end - 1 - n);
    if (tail.allows(1)) return t.substr(1, tail.end - 1);
    return std::nullopt;
}

// (-{3,}|\*{3,}|_{3,}) as the whole line.
bool isRule(std::string_view t) {
    if (t.size() < 3 || (t[0] != '-' && t[0] != '*' && t[0] != '_')) return false;
    return t.find_first_not_of(t[0]) == none;
}

// \|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|? as the whole line. Each part's characters differ from the next
// part's, so one left-to-right pass decides.
bool isDelimiterLine(std::string_view t) {
    std::size_t at = 0;
    auto spaces = [&] {
        while (std::size_t n = text::patternSpaceLength(t, at)) at += n;
    };
    auto cell = [&] {
        spaces();
        if (at < t.size() && t[at] == ':') ++at;
        std::size_t dashes = at;
        while (at < t.size() && t[at] == '-') ++at;
        if (at == dashes) return false;
        if (at < t.size() && t[at] == ':') ++at;
        spaces();
        return true;
    };
    if (at < t.size() && t[at] == '|') ++at;
    if (!cell()) return false;
    while (at < t.size()) {
        if (t[at] != '|') return false;
        ++at;
        if (at == t.size()) return true;
        if (!cell()) return false;
    }
    return true;
}

// !\[([^\]]*)\]\(<?([^)\s>]+)>?(?:\s+"[^"]*")?\) as the whole line.
std::optional<Matched> imageLine(std::string_view t) {
    if (!t.starts_with("![")) return std::nullopt;
    std::size_t close = t.find(']', 2);
    if (close == none || close + 1 >= t.size() || t[close + 1] != '(') return std::nullopt;
    std::string_view alt = t.substr(2, close - 2);
    // From the address on, with or without taking an opening "<" as the bracket.
    auto from = [&](std::size_t at) -> std::optional<Matched> {
        std::size_t start = at;
        while (at < t.size() && t[at] != ')' && t[at] != '>' && !text::patternSpaceLength(t, at)) ++at;
        if (at == start) return std::nullopt;
        std::string_view url = t.substr(start, at - start);
        if (at < t.size() && t[at] == '>') ++at;
        // An optional title: spaces, then a quoted text.
        std::size_t title = at;
        bool spaced = false;
        while (std::size_t n = text::patternSpaceLength(t, title)) title += n, spaced = true;
        if (spaced && title < t.size() && t[title] == '"') {
            std::size_t end = t.find('"', title + 1);
            if (end != none && end + 2 == t.size() && t[end + 1] == ')') return Matched{alt, url};
        }
        if (at + 1 == t.size() && t[at] == ')') return Matched{alt, url};
        return std::nullopt;
    };
    std::size_t address = close + 2;
    if (address < t.size() && t[address] == '<')
        if (auto matched = from(address + 1)) return matched;
    return from(address);
}

std::string joined(const std::vector<std::string_view>& lines) {
    std::size_t size = 0;
    for (std::string_view line : lines) size += line.size() + 1;
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::vector<MarkdownBlock> read() {
        std::size_t start = 0;
        while (true) {
            std::size_t end = lineEnd(start);
            readLine(lineAt(start, end), end);
            if (end == text_.size()) break;
            start = end + 1;
        }
        if (fenceOpen_ && !fence_.empty()) emit(MarkdownBlock::Code{joined(fence_), std::string(lang_)});
        flush();
        return std::move(blocks_);
    }

  private:
    std::size_t lineEnd(std::size_t start) const {
        if (start >= text_.size()) return text_.size();  // an empty view may have no characters at all
        const void* found = std::memchr(text_.data() + start, '\n', text_.size() - start);
        return found ? std::size_t(static_cast<const char*>(found) - text_.data()) : text_.size();
    }

    // The line from `start` to its line feed at `end`, without one carriage return before the line feed:
    // text written with CR LF line ends reads as the same lines.
    std::string_view lineAt(std::size_t start, std::size_t end) const {
        std::string_view line = text_.substr(start, end - start);
        if (end < text_.size() && line.ends_with('\r')) line.remove_suffix(1);
        return line;
    }

    template <typename Block>
    void emit(Block block) {
        blocks_.push_back(MarkdownBlock{std::move(block)});
    }

    void flush() {
        if (!paragraph_.empty()) {
            // Paragraph lines hold no line feeds and none is blank, so the joined text needs no trimming.
            emit(MarkdownBlock::Prose{joined(paragraph_)});
            paragraph_.clear();
        }
        if (!items_.empty()) emit(MarkdownBlock::List{std::move(items_)});
        items_.clear();
        if (!quotes_.empty()) emit(MarkdownBlock::Quote{joined(quotes_)});
        quotes_.clear();
        if (!rows_.empty()) emit(MarkdownBlock::Table{std::move(rows_)});
        rows_.clear();
        delimiterSeen_ = false;
    }

    // `end` is where the line stops in the text: a line feed, or the end of the text.
    void readLine(std::string_view raw, std::size_t end) {
        std::string_view t = text::trimBlanks(raw);
        if (t.starts_with("```")) {
            if (fenceOpen_) {
                emit(MarkdownBlock::Code{joined(fence_), std::string(lang_)});
                fenceOpen_ = false;
            } else {
                flush();
                std::string_view after = t.substr(3);
                std::size_t word = after.find_first_not_of(' ');
                lang_ = word == none ? std::string_view() : after.substr(word, after.find(' ', word) - word);
                fenceOpen_ = true;
            }
            fence_.clear();
            return;
        }
        if (fenceOpen_) {
            fence_.push_back(raw);
            return;
        }
        if (t.starts_with('|') && (!rows_.empty() || nextIsDelimiter(end))) {
            if (rows_.empty()) flush();
            if (rows_.size() == 1 && !delimiterSeen_ && isDelimiterLine(t))
                delimiterSeen_ = true;
            else
                rows_.push_back(tableCells(t));
            return;
        }
        if (!rows_.empty()) flush();

        int indent = 0;
        while (std::size_t(indent) < raw.size() && raw[std::size_t(indent)] == ' ') ++indent;

        if (auto image = imageLine(t)) {
            flush();
            emit(MarkdownBlock::Image{std::string(image->first), std::string(image->second)});
        } else if (auto head = heading(t)) {
            flush();
            emit(MarkdownBlock::Heading{int(head->first.size()), std::string(head->second)});
        } else if (auto item = unorderedItem(t)) {
            if (!paragraph_.empty() || !quotes_.empty()) flush();
            items_.push_back(ListItem{"•", std::string(*item), indent / 2});
        } else if (auto numbered = orderedItem(t)) {
            if (!paragraph_.empty() || !quotes_.empty()) flush();
            items_.push_back(
                ListItem{std::string(numbered->first) + ".", std::string(numbered->second), indent / 2});
        } else if (auto quoted = quote(t)) {
            if (!paragraph_.empty() || !items_.empty()) flush();
            quotes_.push_back(*quoted);
        } else if (isRule(t)) {
            flush();
            emit(MarkdownBlock::Rule{});
        } else if (!t.empty()) {
            if (!items_.empty() && indent >= 2) {
                items_.back().text += ' ';
                items_.back().text += t;
                return;
            }
            if (!items_.empty() || !quotes_.empty()) flush();
            paragraph_.push_back(raw);
        } else {
            flush();
        }
    }

    bool nextIsDelimiter(std::size_t end) const {
        if (end == text_.size()) return false;
        std::size_t next = end + 1;
        return isTableDelimiter(lineAt(next, lineEnd(next)));
    }

    std::string_view text_;
    std::vector<MarkdownBlock> blocks_;
    std::vector<std::string_view> paragraph_;
    std::vector<ListItem> items_;
    std::vector<std::string_view> quotes_;
    std::vector<std::vector<std::string>> rows_;
    bool delimiterSeen_ = false;
    bool fenceOpen_ = false;
    std::vector<std::string_view> fence_;
    std::string_view lang_;
};

// A cell without white space at its ends. Cells are mostly padded with blanks, which are dropped here
// before the full test of the ends decodes what is left.
std::string_view trimmedCell(std::string_view cell) {
    std::size_t start = 0, end = cell.size();
    while (start < end && (cell[start] == ' ' || cell[start] == '\t')) ++start;
    while (end > start && (cell[end - 1] == ' ' || cell[end - 1] == '\t')) --end;
    return text::trimWhiteSpace(cell.substr(start, end - start));
}

}  // namespace

std::vector<MarkdownBlock> markdownBlocks(std::string_view text) {
    return Reader(text).read();
}

std::vector<std::string> tableCells(std::string_view line) {
    if (line.starts_with('|')) line.remove_prefix(1);
    // A trailing bar is an outer bar unless a backslash makes it part of the last cell.
    if (line.ends_with('|') && !line.ends_with("\\|")) line.remove_suffix(1);
    std::vector<std::string> cells;
    cells.reserve(std::size_t(std::count(line.begin(), line.end(), '|')) + 1);
    if (line.find('\\') == none) {
        // No escapes: every cell is the stretch between two bars.
        for (std::size_t i = 0;;) {
            std::size_t stop = std::min(line.find('|', i), line.size());
            cells.emplace_back(trimmedCell(line.substr(i, stop - i)));
            if (stop == line.size()) break;
            i = stop + 1;
        }
        return cells;
    }
    // A cell without escapes is a stretch of the line; only one with "\|" is gathered in `cell`.
    std::string cell;
    bool gathering = false;
    for (std::size_t i = 0;;) {
        std::size_t stop = i;
        while (stop < line.size() && line[stop] != '|' && line[stop] != '\\') ++stop;
        std::string_view piece = line.substr(i, stop - i);
        if (stop == line.size() || line[stop] == '|') {
            if (gathering) {
                cell.append(piece);
                cells.emplace_back(trimmedCell(cell));
                cell.clear();
                gathering = false;
            } else {
                cells.emplace_back(trimmedCell(piece));
            }
            if (stop == line.size()) break;
            i = stop + 1;
            continue;
        }
        cell.append(piece);
        gathering = true;
        if (stop + 1 < line.size() && line[stop + 1] == '|') {
            cell += '|';
            i = stop + 2;
        } else {
            cell += '\\';
            i = stop + 1;
        }
    }
    return cells;
}

bool isTableDelimiter(std::string_view line) {
    return isDelimiterLine(text::trimBlanks(line));
}

}  // namespace island::transcript
