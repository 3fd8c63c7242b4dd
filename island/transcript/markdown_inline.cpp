#include "island/transcript/markdown_inline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "island/transcript/text.h"

// A small inline reader in the manner of CommonMark: one scan makes text nodes, delimiter runs and
// brackets; emphasis is matched with the delimiter stack and its "openers bottom" bounds; links close at
// "]" against the nearest open bracket. Every step is bounded so that no input makes it quadratic: code
// spans find their closing run through a table of runs by length, link addresses through tables of
// parenthesis levels built once per text, and styles are laid over nodes by difference counts.
//
// Nodes, runs and addresses are stretches of the text wherever it holds them as they are. What reading
// rewrites (code whose line feeds became blanks, unescaped addresses, runs joined from pieces that are not
// side by side) goes to one scratch buffer, referred to by offsets while it grows, and is copied once into
// the buffer of the runs' object at the end.
namespace island::transcript {

// Fills the runs' object from inside the reader.
class InlineRunsWriter {
  public:
    static std::vector<InlineRun>& runs(InlineRuns& into) { return into.runs_; }
    static std::vector<char>& own(InlineRuns& into) { return into.own_; }
};

namespace {

constexpr std::size_t notFound = std::string_view::npos;

constexpr auto asciiPunctuation = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 128; ++c)
        table[std::size_t(c)] = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
                                (c >= '{' && c <= '~');
    return table;
}();

bool isAsciiPunctuation(unsigned char c) {
    return asciiPunctuation[c];
}

// The characters that end a bare link address or change its nesting.
constexpr auto addressSyntax = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c <= 0x20; ++c) table[std::size_t(c)] = true;
    for (unsigned char c : std::string_view("\x7f\\()")) table[c] = true;
    return table;
}();

// The characters that may start inline syntax; a table, because the scan over plain text asks for every byte.
constexpr auto specials = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("\\`*_~[]!<")) table[c] = true;
    return table;
}();

bool isSpecial(char c) {
    return specials[static_cast<unsigned char>(c)];
}

// The first character of `text` from `from` on that may start inline syntax, or the text's length. Plain
// text is most of what is read, so it is crossed sixteen bytes at a time where the processor allows.
std::size_t nextSpecial(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\'), backtick = _mm_set1_epi8('`'), star = _mm_set1_epi8('*'),
                  underscore = _mm_set1_epi8('_'), tilde = _mm_set1_epi8('~'), open = _mm_set1_epi8('['),
                  close = _mm_set1_epi8(']'), bang = _mm_set1_epi8('!'), less = _mm_set1_epi8('<');
    auto marks = [&](std::size_t at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, backtick)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, star), _mm_cmpeq_epi8(bytes, underscore))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tilde), _mm_cmpeq_epi8(bytes, open)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, close), _mm_cmpeq_epi8(bytes, bang)),
                                      _mm_cmpeq_epi8(bytes, less))));
        return unsigned(_mm_movemask_epi8(hit));
    };
    for (; i + 16 <= text.size(); i += 16)
        if (unsigned mask = marks(i)) return i + std::size_t(__builtin_ctz(mask));
    // The last few bytes: the sixteen that end the text, without those already crossed.
    if (i < text.size() && text.size() >= 16) {
        std::size_t at = text.size() - 16;
        unsigned mask = marks(at) >> (i - at);
        return mask ? i + std::size_t(__builtin_ctz(mask)) : text.size();
    }
#endif
    while (i < text.size() && !isSpecial(text[i])) ++i;
    return i;
}

enum Style { strongStyle, emphasisStyle, strikeStyle };

// A stretch of the text, or with `rewritten` of the scratch buffer.
struct Piece {
    std::size_t start = 0;
    std::size_t length = 0;
    bool rewritten = false;
};

// A piece of the output.
struct Node {
    std::size_t start = 0;
    std::size_t length = 0;
    bool code = false;

    Piece piece() const { return Piece{start, length}; }
};

struct Delimiter {
    char ch = 0;
    int count = 0;
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
    int node = 0;
    int prev = -1;
    int next = -1;
};

struct Bracket {
    int node = 0;
    bool image = false;
    int serial = 0;
    int firstDelimiter = 0;  // delimiters from this index on were opened inside the brackets
};

struct Span {
    int from = 0;  // first node inside
    int to = 0;    // first node after
    int style = 0;
};

struct LinkSpan {
    int from = 0;
    int to = 0;
    Piece url;
};

// The styles of a run as bits.
constexpr unsigned strongBit = 1, emphasisBit = 2, codeBit = 4, strikeBit = 8;

// What one reading needs besides its text, kept between readings on each thread: reading a text then
// allocates little more than its runs.
struct Scratch {
    std::vector<Node> nodes;
    std::vector<Delimiter> delimiters;
    std::vector<Bracket> brackets;
    std::vector<Span> spans;
    std::vector<LinkSpan> links;
    std::unordered_map<std::size_t, std::vector<std::size_t>> runs;
    std::unordered_map<std::size_t, std::size_t> runCursor;
    std::vector<std::int32_t> levels;
    std::vector<std::int32_t> stops;
    std::vector<std::int32_t> closes;
    std::vector<std::array<int, 3>> counts;  // per style
    std::vector<int> linkOf;
    std::vector<std::uint32_t> skip;

    void clear() {
        nodes.clear();
        delimiters.clear();
        brackets.clear();
        spans.clear();
        links.clear();
        runs.clear();
        runCursor.clear();
    }

    // After a huge text, gives its memory back rather than keeping it for the life of the thread.
    void release() {
        if (nodes.capacity() + levels.capacity() + linkOf.capacity() + counts.capacity() > (1u << 16))
            *this = Scratch{};
    }
};

class InlineReader {
  public:
    InlineReader(std::string_view text, Scratch& scratch, InlineRuns& into)
        : s_(text),
          into_(into),
          nodes_(scratch.nodes),
          delimiters_(scratch.delimiters),
          brackets_(scratch.brackets),
          spans_(scratch.spans),
          links_(scratch.links),
          runs_(scratch.runs),
          runCursor_(scratch.runCursor),
          levels_(scratch.levels),
          stops_(scratch.stops),
          closes_(scratch.closes),
          counts_(scratch.counts),
          linkOf_(scratch.linkOf),
          skip_(scratch.skip),
          rewritten_(InlineRunsWriter::own(into)) {
        scratch.clear();
        rewritten_.clear();
    }

    void read() {
        std::size_t i = 0;
        while (i < s_.size()) i = step(i);
        processEmphasis(0);
        runs();
    }

  private:
    std::size_t step(std::size_t i) {
        char c = s_[i];
        switch (c) {
            case '\\':
                if (i + 1 < s_.size() && isAsciiPunctuation(static_cast<unsigned char>(s_[i + 1]))) {
                    addText(i + 1, 1);
                    return i + 2;
                }
                addText(i, 1);
                return i + 1;
            case '`':
                return codeSpan(i);
            case '*':
            case '_':
            case '~':
                return delimiterRun(i);
            case '[':
                openBracket(i, false);
                return i + 1;
            case '!':
                if (i + 1 < s_.size() && s_[i + 1] == '[') {
                    openBracket(i, true);
                    return i + 2;
                }
                addText(i, 1);
                return i + 1;
            case ']':
                return closeBracket(i);
            case '<':
                return autolink(i);
            default: {
                std::size_t end = nextSpecial(s_, i + 1);
                addText(i, end - i);
                return end;
            }
        }
    }

    // Text joins the last node when it follows it in the text, unless that node is a delimiter run, a
    // bracket or code, whose text may still change or carries its own style.
    void addText(std::size_t start, std::size_t length) {
        if (!nodes_.empty() && lastOpen_ && nodes_.back().start + nodes_.back().length == start) {
            nodes_.back().length += length;
            return;
        }
        nodes_.push_back(Node{start, length});
        lastOpen_ = true;
    }

    // Valid until the scratch buffer grows.
    std::string_view view(const Piece& piece) const {
        return std::string_view((piece.rewritten ? rewritten_.data() : s_.data()) + piece.start,
                                piece.length);
    }

    // Writes text that reading changed to the scratch buffer.
    // `text` may lie in the buffer itself only while the buffer has room for it.
    Piece rewrite(std::string_view text) {
        Piece piece{rewritten_.size(), text.size(), true};
        rewritten_.resize(rewritten_.size() + text.size());
        std::memmove(rewritten_.data() + piece.start, text.data(), text.size());
        return piece;
    }

    int addFixedNode(Node node) {
        nodes_.push_back(node);
        lastOpen_ = false;
        return int(nodes_.size() - 1);
    }

    // How many times the character at `i` repeats from there: sixteen at a time, for the long runs of
    // hostile text.
    std::size_t runLength(std::size_t i) const {
        std::size_t end = i + 1;
        // Runs of agent text are short.
        while (end < s_.size() && end - i < 8 && s_[end] == s_[i]) ++end;
        if (end == s_.size() || s_[end] != s_[i]) return end - i;
#if defined(__SSE2__)
        const __m128i same = _mm_set1_epi8(s_[i]);
        for (; end + 16 <= s_.size(); end += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_.data() + end));
            if (unsigned other = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, same))) & 0xFFFF)
                return end + std::size_t(__builtin_ctz(other)) - i;
        }
#endif
        while (end < s_.size() && s_[end] == s_[i]) ++end;
        return end - i;
    }

    // Code: a run of backticks up to the next run of exactly as many.
    std::size_t codeSpan(std::size_t i) {
        std::size_t length = runLength(i);
        std::size_t close = closingRun(i + length, length);
        if (close == notFound) {
            addText(i, length);
            return i + length;
        }
        // Code keeps its line feeds; one blank or line feed at each end is padding when both are there.
        Node node{i + length, close - i - length, true};
        std::string_view code = s_.substr(node.start, node.length);
        auto isBlank = [](char c) { return c == ' ' || c == '\n'; };
        if (code.size() >= 2 && isBlank(code.front()) && isBlank(code.back()) &&
            code.find_first_not_of(" \n") != notFound)
            ++node.start, node.length -= 2;
        addFixedNode(node);
        return close + length;
    }

    // Direct scans forward share a budget of a few times the text's length; past it, the lookups go
    // through tables built once. Ordinary text never needs the tables; hostile text cannot make the scans
    // quadratic.
    bool spend(std::size_t bytes) {
        if (scanned_ + bytes > 4 * s_.size() + 1024) return false;
        scanned_ += bytes;
        return true;
    }

    // The first run of exactly `length` backticks that starts at or after `from`.
    std::size_t closingRun(std::size_t from, std::size_t length) {
        if (!runsIndexed_) {
            std::size_t at = from;
            while (at < s_.size()) {
                at = s_.find('`', at);
                if (at == notFound) break;
                std::size_t n = runLength(at);
                if (n == length) break;
                at += n;
            }
            if (at >= s_.size()) at = notFound;
            std::size_t end = at == notFound ? s_.size() : at;
            if (spend(end - std::min(from, end))) return at;
        }
        if (!runsIndexed_) {
            runsIndexed_ = true;
            for (std::size_t i = 0; i < s_.size();) {
                if (s_[i] != '`') {
                    ++i;
                    continue;
                }
                std::size_t n = runLength(i);
                runs_[n].push_back(i);
                i += n;
            }
        }
        auto found = runs_.find(length);
        if (found == runs_.end()) return notFound;
        std::size_t& cursor = runCursor_[length];
        while (cursor < found->second.size() && found->second[cursor] < from) ++cursor;
        return cursor < found->second.size() ? found->second[cursor] : notFound;
    }

    // The kind of the character before `at` and of the one at `at`: white space (also the text's ends) or
    // punctuation. Characters beyond ASCII count as neither unless they are Unicode spaces.
    bool spaceAt(std::size_t at) const {
        if (at >= s_.size() || s_[at] == ' ' || s_[at] == '\n') return true;
        return text::patternSpaceLength(s_, at) || text::lineEndLength(s_, at);
    }
    std::size_t charBefore(std::size_t at) const {
        std::size_t start = at - 1;
        while (start > 0 && at - start < 4 && (static_cast<unsigned char>(s_[start]) & 0xC0) == 0x80) --start;
        return start;
    }
    bool punctuationAt(std::size_t at) const {
        return at < s_.size() && isAsciiPunctuation(static_cast<unsigned char>(s_[at]));
    }

    std::size_t delimiterRun(std::size_t i) {
        char ch = s_[i];
        std::size_t length = runLength(i);
        if (ch == '~' && length > 2) {
            addText(i, length);
            return i + length;
        }
        bool spaceBefore = i == 0 || spaceAt(charBefore(i));
        bool punctBefore = i > 0 && punctuationAt(i - 1);
        bool spaceAfter = spaceAt(i + length);
        bool punctAfter = punctuationAt(i + length);
        bool left = !spaceAfter && (!punctAfter || spaceBefore || punctBefore);
        bool right = !spaceBefore && (!punctBefore || spaceAfter || punctAfter);
        Delimiter d;
        d.ch = ch;
        d.count = d.original = int(length);
        d.canOpen = ch == '_' ? left && (!right || punctBefore) : left;
        d.canClose = ch == '_' ? right && (!left || punctAfter) : right;
        d.node = addFixedNode(Node{i, length});
        d.prev = last_;
        delimiters_.push_back(d);
        int index = int(delimiters_.size() - 1);
        if (last_ >= 0) delimiters_[std::size_t(last_)].next = index;
        last_ = index;
        return i + length;
    }

    void unlink(int index) {
        Delimiter& d = delimiters_[std::size_t(index)];
        if (d.prev >= 0) delimiters_[std::size_t(d.prev)].next = d.next;
        if (d.next >= 0)
            delimiters_[std::size_t(d.next)].prev = d.prev;
        else
            last_ = d.prev;
    }

    // Links close in the order of the text unless one holds another.
    void addLink(const LinkSpan& link) {
        if (!links_.empty() && link.from < links_.back().to) linksNested_ = true;
        links_.push_back(link);
    }

    void openBracket(std::size_t i, bool image) {
        int node = addFixedNode(Node{i, std::size_t(image ? 2 : 1)});
        brackets_.push_back(Bracket{node, image, serial_++, int(delimiters_.size())});
    }

    std::size_t closeBracket(std::size_t i) {
        if (brackets_.empty()) {
            addText(i, 1);
            return i + 1;
        }
        Bracket b = brackets_.back();
        brackets_.pop_back();
        // A link may not hold another link: once one forms, the brackets opened before it are text.
        bool active = b.image || b.serial >= linkedBelow_;
        std::optional<std::pair<Piece, std::size_t>> link;
        if (active && i + 1 < s_.size() && s_[i + 1] == '(') link = linkTail(i + 2);
        if (!link) {
            addText(i, 1);
            return i + 1;
        }
        processEmphasis(b.firstDelimiter);
        // Delimiters inside the brackets can no longer match anything outside them.
        while (last_ >= b.firstDelimiter) unlink(last_);
        nodes_[std::size_t(b.node)].length = 0;
        addLink(LinkSpan{b.node + 1, int(nodes_.size()), link->first});
        lastOpen_ = false;
        if (!b.image) linkedBelow_ = b.serial;
        return link->second;
    }

    // <scheme:address>
    std::size_t autolink(std::size_t i) {
        std::size_t at = i + 1;
        std::size_t scheme = at;
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        auto schemeChar = [&](char c) {
            return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
        };
        if (at < s_.size() && letter(s_[at])) {
            while (at < s_.size() && schemeChar(s_[at]) && at - scheme < 32) ++at;
            if (at - scheme >= 2 && at < s_.size() && s_[at] == ':') {
                std::size_t end = at + 1;
                while (end < s_.size() && s_[end] != '>' && s_[end] != '<' &&
                       static_cast<unsigned char>(s_[end]) > 0x20 && s_[end] != 0x7F)
                    ++end;
                if (end < s_.size() && s_[end] == '>') {
                    int node = addFixedNode(Node{i + 1, end - i - 1});
                    addLink(LinkSpan{node, node + 1, Piece{i + 1, end - i - 1}});
                    return end + 1;
                }
            }
        }
        addText(i, 1);
        return i + 1;
    }

    bool blankAt(std::size_t at) const {
        return at < s_.size() && (s_[at] == ' ' || s_[at] == '\t' || s_[at] == '\n' || s_[at] == '\r');
    }

    // What follows "](" of a link: an address, an optional title, ")". The address and where the link
    // ends, or none when this is no link.
    std::optional<std::pair<Piece, std::size_t>> linkTail(std::size_t at) {
        while (blankAt(at)) ++at;
        Piece url;
        if (at < s_.size() && s_[at] == '<') {
            std::size_t end = at + 1;
            while (end < s_.size() && s_[end] != '>' && s_[end] != '<' && s_[end] != '\n')
                end += (s_[end] == '\\' && end + 1 < s_.size()) ? 2 : 1;
            if (end >= s_.size() || s_[end] != '>') return std::nullopt;
            url = unescaped(at + 1, end - at - 1);
            at = end + 1;
        } else if (at < s_.size() && s_[at] != ')') {
            std::size_t end = addressEnd(at);
            if (end == notFound || end == at) return std::nullopt;
            url = unescaped(at, end - at);
            at = end;
        }
        std::size_t spaced = at;
        while (blankAt(at)) ++at;
        if (at > spaced && at < s_.size() && (s_[at] == '"' || s_[at] == '\'' || s_[at] == '(')) {
            char close = s_[at] == '(' ? ')' : s_[at];
            std::size_t end = at + 1;
            while (end < s_.size() && s_[end] != close && !(s_[at] == '(' && s_[end] == '('))
                end += (s_[end] == '\\' && end + 1 < s_.size()) ? 2 : 1;
            if (end >= s_.size() || s_[end] != close) return std::nullopt;
            at = end + 1;
            while (blankAt(at)) ++at;
        }
        if (at >= s_.size() || s_[at] != ')') return std::nullopt;
        return std::pair{url, at + 1};
    }

    // The address without the backslashes of its escapes: the stretch of the text itself when it has none.
    Piece unescaped(std::size_t start, std::size_t length) {
        std::string_view text = s_.substr(start, length);
        if (text.find('\\') == notFound) return Piece{start, length};
        Piece piece{rewritten_.size(), 0, true};
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() &&
                isAsciiPunctuation(static_cast<unsigned char>(text[i + 1])))
                ++i;
            rewritten_.push_back(text[i]);
        }
        piece.length = rewritten_.size() - piece.start;
        return piece;
    }

    // The end of a bare address starting at `at`: before the first blank or control character, with its
    // unescaped parentheses balanced, or before the ")" that closes the link. None when unbalanced.
    std::size_t addressEnd(std::size_t at) {
        if (!tablesBuilt_) {
            int depth = 0;
            std::size_t i = at;
            for (; i < s_.size(); ++i) {
                // Most of an address is characters that end nothing and nest nothing.
                while (i < s_.size() && !addressSyntax[static_cast<unsigned char>(s_[i])]) ++i;
                if (i == s_.size()) break;
                auto c = static_cast<unsigned char>(s_[i]);
                if (c <= 0x20 || c == 0x7F) break;
                if (c == '\\' && i + 1 < s_.size() &&
                    isAsciiPunctuation(static_cast<unsigned char>(s_[i + 1]))) {
                    ++i;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')') {
                    if (depth == 0) break;
                    --depth;
                }
            }
            if (spend(i - at)) return depth == 0 ? i : notFound;
            indexParentheses();
        }
        std::size_t stop = std::size_t(stops_[at]);
        std::size_t close = std::size_t(closes_[at]);
        if (close < stop) return close;
        return levels_[stop] == levels_[at] ? stop : notFound;
    }

    // Once per text: for each position, the level of unescaped parentheses before it, the next blank or
    // control character, and the next ")" that falls back to the position's level.
    void indexParentheses() {
        tablesBuilt_ = true;
        std::size_t n = s_.size();
        levels_.assign(n + 1, 0);
        std::vector<std::int8_t> kind(n, 0);
        std::size_t backslashes = 0;
        for (std::size_t i = 0; i < n; ++i) {
            char c = s_[i];
            bool escaped = backslashes % 2 == 1;
            if (!escaped && c == '(') kind[i] = 1;
            if (!escaped && c == ')') kind[i] = -1;
            backslashes = c == '\\' ? backslashes + 1 : 0;
            levels_[i + 1] = levels_[i] + kind[i];
        }
        stops_.assign(n + 1, std::int32_t(n));
        closes_.assign(n + 1, std::int32_t(n + 1));
        // The nearest ")" to the right at each level; levels lie within [-n, n].
        std::vector<std::int32_t> nearest(2 * n + 3, std::int32_t(n + 1));
        for (std::size_t i = n; i-- > 0;) {
            auto c = static_cast<unsigned char>(s_[i]);
            stops_[i] = (c <= 0x20 || c == 0x7F) ? std::int32_t(i) : stops_[i + 1];
            if (kind[i] == -1) nearest[std::size_t(levels_[i] + std::int32_t(n) + 1)] = std::int32_t(i);
            closes_[i] = nearest[std::size_t(levels_[i] + std::int32_t(n) + 1)];
        }
    }

    int bottomKey(const Delimiter& d) const {
        int ch = d.ch == '*' ? 0 : d.ch == '_' ? 1 : 2;
        int size = d.ch == '~' ? d.count : d.original % 3;
        return (ch * 3 + size) * 2 + (d.ch == '~' ? 0 : int(d.canOpen));
    }

    // Matches the delimiters from index `bottom` on, as CommonMark's "process emphasis" does.
    void processEmphasis(int bottom) {
        int current = last_;
        if (current < bottom) return;
        while (delimiters_[std::size_t(current)].prev >= bottom)
            current = delimiters_[std::size_t(current)].prev;
        int openersBottom[18];
        for (int& b : openersBottom) b = bottom - 1;
        while (current >= 0) {
            Delimiter& closer = delimiters_[std::size_t(current)];
            if (!closer.canClose) {
                current = closer.next;
                continue;
            }
            int key = bottomKey(closer);
            int opener = closer.prev;
            while (opener >= bottom && opener > openersBottom[key]) {
                const Delimiter& o = delimiters_[std::size_t(opener)];
                if (o.ch == closer.ch && o.canOpen) {
                    bool fits = closer.ch == '~' ? o.count == closer.count
                                                 : !((o.canClose || closer.canOpen) &&
                                                     (o.original + closer.original) % 3 == 0 &&
                                                     !(o.original % 3 == 0 && closer.original % 3 == 0));
                    if (fits) break;
                }
                opener = o.prev;
            }
            if (opener < bottom || opener <= openersBottom[key]) {
                openersBottom[key] = closer.prev;
                int next = closer.next;
                if (!closer.canOpen) unlink(current);
                current = next;
                continue;
            }
            Delimiter& o = delimiters_[std::size_t(opener)];
            int use = closer.ch == '~' ? closer.count : (o.count >= 2 && closer.count >= 2 ? 2 : 1);
            int style = closer.ch == '~' ? strikeStyle : use == 2 ? strongStyle : emphasisStyle;
            spans_.push_back(Span{o.node + 1, closer.node, style});
            o.count -= use;
            closer.count -= use;
            nodes_[std::size_t(o.node)].length = std::size_t(o.count);
            // The closer gives up its first characters, so what is left of it is still its own stretch.
            nodes_[std::size_t(closer.node)].start += std::size_t(use);
            nodes_[std::size_t(closer.node)].length = std::size_t(closer.count);
            for (int between = o.next; between != current;) {
                int next = delimiters_[std::size_t(between)].next;
                unlink(between);
                between = next;
            }
            if (o.count == 0) unlink(opener);
            if (closer.count == 0) {
                int next = closer.next;
                unlink(current);
                current = next;
            }
        }
    }

    void runs() {
        std::size_t n = nodes_.size();
        // Styles are laid over the nodes as difference counts, summed while the nodes are walked; without
        // styles there is no table.
        bool styled = !spans_.empty();
        if (styled) {
            counts_.assign(n + 1, {0, 0, 0});
            for (const Span& span : spans_) {
                if (span.from >= span.to) continue;
                ++counts_[std::size_t(span.from)][std::size_t(span.style)];
                --counts_[std::size_t(span.to)][std::size_t(span.style)];
            }
        }
        // Links that follow one another are walked with the nodes. Nested ones (a link inside an image's
        // description) are laid out first: the innermost wins, and nodes already given a link are skipped
        // through `skip` so that nesting costs nothing extra.
        bool nested = linksNested_;
        if (nested) {
            std::vector<int>& linkOf = linkOf_;
            std::vector<std::uint32_t>& skip = skip_;
            linkOf.assign(n, -1);
            skip.resize(n + 1);
            for (std::size_t i = 0; i < skip.size(); ++i) skip[i] = std::uint32_t(i);
            auto nextFree = [&](std::uint32_t i) {
                std::uint32_t root = i;
                while (skip[root] != root) root = skip[root];
                while (skip[i] != root) {
                    std::uint32_t next = skip[i];
                    skip[i] = root;
                    i = next;
                }
                return root;
            };
            for (std::size_t l = 0; l < links_.size(); ++l) {
                for (std::uint32_t i = nextFree(std::uint32_t(links_[l].from));
                     i < std::uint32_t(links_[l].to); i = nextFree(i + 1)) {
                    linkOf[i] = int(l);
                    skip[i] = i + 1;
                }
            }
        }
        // Runs with equal styles and equal addresses join: side by side in the text they stay one stretch
        // of it, else their text is joined in the buffer of the runs' object.
        // (An empty address reads as no link.)
        auto address = [&](int link) {
            return link < 0 ? std::string_view() : view(links_[std::size_t(link)].url);
        };
        auto sameLink = [&](int a, int b) { return a == b || address(a) == address(b); };
        // The runs view the buffer from here on, so it must not move: it gets room at once for all that
        // joining may add when it holds text already, else when joining first writes to it.
        if (!rewritten_.empty()) makeRoomForJoins();
        std::vector<InlineRun>& out = InlineRunsWriter::runs(into_);
        out.clear();
        Piece lastText;  // the last run's text, which joining may extend
        int lastLink = -1;
        unsigned lastStyles = 0;
        int level[3] = {0, 0, 0};
        std::size_t nextLink = 0;  // the first link that ends after the node, when none is nested
        const Node* nodes = nodes_.data();
        const std::array<int, 3>* counts = counts_.data();
        const LinkSpan* links = links_.data();
        std::size_t linkCount = links_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (styled)
                for (std::size_t k = 0; k < 3; ++k) level[k] += counts[i][k];
            const Node& node = nodes[i];
            if (node.length == 0) continue;
            int link = -1;
            if (nested) {
                link = linkOf_[i];
            } else if (nextLink < linkCount) {
                while (nextLink < linkCount && std::size_t(links[nextLink].to) <= i) ++nextLink;
                if (nextLink < linkCount && std::size_t(links[nextLink].from) <= i) link = int(nextLink);
            }
            unsigned styles = (level[strongStyle] > 0 ? strongBit : 0) |
                              (level[emphasisStyle] > 0 ? emphasisBit : 0) | (node.code ? codeBit : 0) |
                              (level[strikeStyle] > 0 ? strikeBit : 0);
            if (!out.empty() && lastStyles == styles && sameLink(lastLink, link)) {
                join(lastText, node.piece());
                out.back().text = view(lastText);
                continue;
            }
            lastText = node.piece();
            lastLink = link;
            lastStyles = styles;
            out.push_back(InlineRun{view(lastText), (styles & strongBit) != 0, (styles & emphasisBit) != 0,
                                    (styles & codeBit) != 0, (styles & strikeBit) != 0, address(link)});
        }
    }

    // Joining appends each node's text at most once, and copies each run at most once: never more than
    // twice the text's length.
    void makeRoomForJoins() {
        if (roomForJoins_) return;
        roomForJoins_ = true;
        rewritten_.reserve(rewritten_.size() + 2 * s_.size());
    }

    // Adds `next` to the end of `run`.
    void join(Piece& run, const Piece& next) {
        if (!run.rewritten && !next.rewritten && run.start + run.length == next.start) {
            run.length += next.length;
            return;
        }
        makeRoomForJoins();
        if (!run.rewritten || run.start + run.length != rewritten_.size()) run = rewrite(view(run));
        rewrite(view(next));
        run.length += next.length;
    }

    std::string_view s_;
    InlineRuns& into_;
    std::vector<Node>& nodes_;
    bool lastOpen_ = false;
    std::vector<Delimiter>& delimiters_;
    int last_ = -1;
    std::vector<Bracket>& brackets_;
    int serial_ = 0;
    int linkedBelow_ = 0;
    std::vector<Span>& spans_;
    std::vector<LinkSpan>& links_;
    bool linksNested_ = false;

    std::size_t scanned_ = 0;
    bool runsIndexed_ = false;
    std::unordered_map<std::size_t, std::vector<std::size_t>>& runs_;
    std::unordered_map<std::size_t, std::size_t>& runCursor_;

    bool tablesBuilt_ = false;
    std::vector<std::int32_t>& levels_;
    std::vector<std::int32_t>& stops_;
    std::vector<std::int32_t>& closes_;

    std::vector<std::array<int, 3>>& counts_;
    std::vector<int>& linkOf_;
    std::vector<std::uint32_t>& skip_;
    std::vector<char>& rewritten_;  // the runs' own buffer
    bool roomForJoins_ = false;
};

}  // namespace

void inlineMarkdown(std::string_view text, InlineRuns& into) {
    // Most texts of table cells, headings and list items hold no inline syntax at all.
    if (nextSpecial(text, 0) == text.size()) {
        std::vector<InlineRun>& runs = InlineRunsWriter::runs(into);
        runs.clear();
        if (!text.empty()) runs.push_back(InlineRun{text});
        return;
    }
    thread_local Scratch scratch;
    InlineReader(text, scratch, into).read();
    scratch.release();
}

InlineRuns inlineMarkdown(std::string_view text) {
    InlineRuns runs;
    inlineMarkdown(text, runs);
    return runs;
}

}  // namespace island::transcript
