/*
 * Checks the Markdown parser by its visible result: `check` parses each text and compares the
 * blocks, turned into one line by `written`, with the expected string. Texts outside the syntax of
 * a block are expected to come back as prose rather than be dropped. `tableCells` and
 * `isTableDelimiter` are also called directly on single lines. The last test feeds lines of a
 * mebibyte, where finishing in time matters as much as the result.
 */
#include "island/transcript/markdown.h"

#include <gtest/gtest.h>

namespace island::transcript {
namespace {

// The blocks in a short written form, so that each case reads as one line: kind[values], separated by
// blanks; line feeds inside texts show as "/".
std::string written(const std::vector<MarkdownBlock>& blocks) {
    // Works on a copy, so the block keeps its line feeds. Carriage returns are left alone, which
    // lets a case show that one stayed in the text.
    auto flat = [](std::string text) {
        for (char& c : text)
            if (c == '\n') c = '/';
        return text;
    };
    std::string out;
    for (const MarkdownBlock& block : blocks) {
        if (!out.empty()) out += ' ';
        // A kind of block without a branch here would add no more than a separating blank, so a
        // new kind needs its own branch for the cases to see it.
        if (auto* b = block.as<MarkdownBlock::Prose>()) out += "prose[" + flat(b->text) + "]";
        if (auto* b = block.as<MarkdownBlock::Heading>())
            out += "h" + std::to_string(b->level) + "[" + b->text + "]";
        if (auto* b = block.as<MarkdownBlock::Quote>()) out += "quote[" + flat(b->text) + "]";
        if (auto* b = block.as<MarkdownBlock::Code>()) out += "code:" + b->lang + "[" + flat(b->code) + "]";
        if (auto* b = block.as<MarkdownBlock::List>()) {
            out += "list[";
            for (std::size_t i = 0; i < b->items.size(); ++i) {
                const ListItem& item = b->items[i];
                // The marker stands directly before the text, and an indent is written only when
                // it is not zero: an item "deep" at level 2 reads `•deep@2`.
                out += (i ? "," : "") + item.marker + item.text +
                       (item.indent ? "@" + std::to_string(item.indent) : "");
            }
            out += "]";
        }
        if (auto* b = block.as<MarkdownBlock::Table>()) {
            out += "table[";
            for (std::size_t r = 0; r < b->rows.size(); ++r) {
                out += r ? "/" : "";
                // No padding is added, so a row with fewer or more cells than the header shows as
                // such.
                for (std::size_t c = 0; c < b->rows[r].size(); ++c) out += (c ? "|" : "") + b->rows[r][c];
            }
            out += "]";
        }
        if (auto* b = block.as<MarkdownBlock::Image>()) out += "image[" + b->alt + "," + b->url + "]";
        if (block.as<MarkdownBlock::Rule>()) out += "rule";
    }
    return out;
}

struct Case {
    const char* text;
    const char* blocks;
};

void check(std::initializer_list<Case> cases) {
    // EXPECT lets the remaining cases run after a mismatch. A failure is reported at this line
    // whichever test called, so the text is printed to tell the cases apart.
    for (const Case& c : cases) EXPECT_EQ(written(markdownBlocks(c.text)), c.blocks) << "text: " << c.text;
}

TEST(Markdown, ParagraphsAndBlankLines) {
    // A line of nothing but white space ends a paragraph and makes no block itself, while a single
    // line feed stays inside the prose. Blanks at the ends of a prose line are kept.
    check({
        {"", ""},
        {"\n  \n\t\n", ""},
        {"one\ntwo", "prose[one/two]"},
        {"one\n\ntwo", "prose[one] prose[two]"},
        {"  indented raw\nline  ", "prose[  indented raw/line  ]"},
        {"text\n", "prose[text]"},
        // One carriage return before each line feed is part of the line end; any other stays in the text.
        {"one\r\ntwo\r\n\r\nthree", "prose[one/two] prose[three]"},
        {"```js\r\nx = 1\r\n```\r\n", "code:js[x = 1]"},
        {"| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n", "table[a|b/1|2]"},
        {"one\r\r\ntwo\r", "prose[one\r/two\r]"},
    });
    // A default string view has a null pointer and length zero, so the parser must look at the
    // length before it reads a character.
    EXPECT_TRUE(markdownBlocks(std::string_view()).empty());  // no characters at all, not even a zero
}

TEST(Markdown, Headings) {
    // A heading needs one to six marks, then a blank or a tab, then text; with seven marks, none
    // of the white space or no text, the line is prose. A heading also ends a paragraph without a
    // blank line between them.
    check({
        {"# Title", "h1[Title]"},
        {"###### Six", "h6[Six]"},
        {"####### Seven", "prose[####### Seven]"},
        {"#glued", "prose[#glued]"},
        {"   ## Indented  ", "h2[Indented]"},
        {"##\tTabbed words", "h2[Tabbed words]"},
        {"#", "prose[#]"},
        {"para\n# Head\nmore", "prose[para] h1[Head] prose[more]"},
        // `.` stops at a line end, and `$` may stand before one that closes the line.
        {"# Title\r", "h1[Title]"},
        {"# Ti\rtle", "prose[# Ti\rtle]"},
        // The same past the first eight bytes, where lines are scanned a word at a time.
        {"# A title long enough\r", "h1[A title long enough]"},
        {"# A title long enough\rto break", "prose[# A title long enough\rto break]"},
        {"# A title\x0b long enough", "prose[# A title\x0b long enough]"},
        {"- an item long enough\xe2\x80\xa8", "list[•an item long enough]"},
        {"- an item\xe2\x80\xa8 long enough", "prose[- an item\xe2\x80\xa8 long enough]"},
        {"# café au lait, a long title", "h1[café au lait, a long title]"},
    });
}

TEST(Markdown, Lists) {
    // Bullets are all written as `•`, and `2)` comes out as `2.`. Two spaces make one level,
    // rounded down: 4 give 2 and 3 give 1, while a tab gives none. After an unindented item, a
    // line with two or more leading spaces continues it, joined by one blank; one space is too
    // few, and a blank line ends the list.
    check({
        {"- one\n* two\n+ three", "list[•one,•two,•three]"},
        {"1. one\n2) two\n10. ten", "list[1.one,2.two,10.ten]"},
        {"    - deep\n   - odd", "list[•deep@2,•odd@1]"},
        {"- item\n  continues here\n   and here", "list[•item continues here and here]"},
        {"- item\n ends the list", "list[•item] prose[ ends the list]"},
        {"para\n- item\n  more\npara", "prose[para] list[•item more] prose[para]"},
        {"- item\n\n  after a blank", "list[•item] prose[  after a blank]"},
        {"- - -", "list[•- -]"},
        {"-item", "prose[-item]"},
        {"1.item", "prose[1.item]"},
        {"\t- tab is no indent", "list[•tab is no indent]"},
    });
}

TEST(Markdown, QuotesAndRules) {
    // One blank after `>` belongs to the marker and a second is text; a bare `>` keeps an empty
    // line in the quote. A rule takes three or more of one character, so `-*-` is prose. Dashes
    // under a paragraph make a rule and do not turn it into a heading.
    check({
        {"> quoted\n>glued\n>\n>  two blanks", "quote[quoted/glued// two blanks]"},
        {"para\n> quote\n- item", "prose[para] quote[quote] list[•item]"},
        {"---\n***\n___\n----------", "rule rule rule rule"},
        {"--", "prose[--]"},
        {"-*-", "prose[-*-]"},
        {"para\n---\npara", "prose[para] rule prose[para]"},
    });
}

TEST(Markdown, Fences) {
    // Only the first word after the opening fence is the language. Until the closing fence no
    // other syntax applies, and without one the code runs to the end of the text, blank lines
    // included. A closed empty fence gives an empty block, but an opening line with nothing after
    // it gives none. Text after a closing fence is dropped.
    check({
        {"```swift\nlet a = 1\nlet b = 2\n```", "code:swift[let a = 1/let b = 2]"},
        {"```\n```", "code:[]"},
        {"``` python extra words\nx\n```", "code:python[x]"},
        {"para\n```\n# not a heading\n| not | a table |\n|---|---|\n  kept blanks\n```",
         "prose[para] code:[# not a heading/| not | a table |/|---|---|/  kept blanks]"},
        {"```\nnever closed\n\nstill code", "code:[never closed//still code]"},
        {"```lang", ""},
        {"```\nx\n```trailing text\nafter", "code:[x] prose[after]"},
    });
}

TEST(Markdown, Tables) {
    // A table needs a header that starts with a bar and a delimiter line under it. Only the first
    // delimiter line is left out of the rows; a second one is data. A delimiter without a bar is
    // enough to make the table, yet it also yields a rule, as in the case of `| h |`. Rows keep
    // their own number of cells, whatever the header has.
    check({
        {"| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 | 4 |", "table[a|b/1|2/3|4]"},
        {"a | b\n| 1 | 2", "prose[a | b/| 1 | 2]"},
        {"| a | b |\nnot a delimiter", "prose[| a | b |/not a delimiter]"},
        {"| a |\n| --- |\n| --- |\n| x |", "table[a/---/x]"},
        {"| h |\n---", "table[h] rule"},
        {"para\n| a |\n|:--|\ntext", "prose[para] table[a] prose[text]"},
        {"| a | b | c |\n|-|-|-|\n| 1 |\n| 1 | 2 | 3 | 4 |", "table[a|b|c/1/1|2|3|4]"},
        {"| a \\| b | c |\n|---|---|", "table[a | b|c]"},
        {"a | b\n---|---", "prose[a | b/---|---]"},
    });
}

TEST(Markdown, ImageLines) {
    // The image must be the whole line apart from blanks around it, or all of it stays prose. A
    // title and angle brackets are dropped from the result. An empty address or one with a blank
    // inside is refused, even in brackets, while a lone `<` counts as an address.
    check({
        {"![A cat](https://x.y/cat.png)", "image[A cat,https://x.y/cat.png]"},
        {"![](<https://x.y/a b.png>)", "prose[![](<https://x.y/a b.png>)]"},
        {"![alt](<https://x.y/cat.png>)", "image[alt,https://x.y/cat.png]"},
        {"![alt](https://x.y/cat.png \"A title\")", "image[alt,https://x.y/cat.png]"},
        {"  ![alt](a.png)  ", "image[alt,a.png]"},
        {"See ![alt](a.png) here", "prose[See ![alt](a.png) here]"},
        {"![alt](a.png) trailing", "prose[![alt](a.png) trailing]"},
        {"![alt](a.png \"A title\") trailing", "prose[![alt](a.png \"A title\") trailing]"},
        {"![alt]()", "prose[![alt]()]"},
        {"![alt](<)", "image[alt,<]"},
        {"para\n![a](b)\npara", "prose[para] image[a,b] prose[para]"},
    });
}

TEST(Markdown, Cells) {
    struct CellCase {
        const char* line;
        std::vector<std::string> cells;
    };
    // One bar at each end only frames the line, but an empty cell between two bars is kept, and a
    // line of bars alone still gives one cell. An escaped bar is text and does not close the line
    // even at its end; a backslash before anything else stays.
    const CellCase cases[] = {
        {"| a | b | c |", {"a", "b", "c"}},
        {"a | b", {"a", "b"}},
        {"| a || c", {"a", "", "c"}},
        {"| x \\| y |", {"x | y"}},
        {"| ends with \\|", {"ends with |"}},
        {"|", {""}},
        {"||", {""}},
        // Cells lose every kind of white space at their ends, with or without an escape in the line.
        {"|\t\xc2\xa0 a \t| b\xe2\x80\xa8 | \xc3\xa9 |", {"a", "b", "\xc3\xa9"}},
        {"| \xc2\xa0x \\| y\t\xe2\x80\x83 | a \\ b |", {"x | y", "a \\ b"}},
    };
    for (const CellCase& c : cases) EXPECT_EQ(tableCells(c.line), c.cells) << c.line;
}

TEST(Markdown, Delimiters) {
    // Each cell needs at least one dash and may have one colon at either end, with blanks around
    // it. Outer bars are optional, but an empty cell between two bars spoils the line.
    for (const char* yes : {"|---|---|", "---", " | :-- | --: | :-: | ", "|-", "-|-", "- | -"})
        EXPECT_TRUE(isTableDelimiter(yes)) << yes;
    for (const char* no : {"", "|", "| a |", "|:|", "--- x", "|---||---|", "::--"})
        EXPECT_FALSE(isTableDelimiter(no)) << no;
}

TEST(Markdown, LongLinesTakeLinearTime) {
    // Each of these once took a regular-expression engine quadratic time or its stack; here each is one
    // pass. The test only has to finish (CTest's time-out); the benchmark measures the rate.
    for (char c : {'*', '[', '#', '-', '|', '>', ' ', '!'}) {
        std::string line(1 << 20, c);
        auto blocks = markdownBlocks(line);
        // An upper bound, because the line of spaces makes no block at all.
        EXPECT_LE(blocks.size(), 1u);
    }
    std::string cells = "|";
    while (cells.size() < (1 << 20)) cells += " a |";
    // The header has 262,144 cells and the delimiter line a single one of 1,048,576 dashes, so
    // both splitting a line and checking a delimiter meet a long input. Together they must come
    // out as one block.
    EXPECT_EQ(markdownBlocks(cells + "\n|" + std::string(1 << 20, '-')).size(), 1u);
    // Spaces up to a closing line end: the heading's text is the last space, as a backtracking match gives.
    std::string spaced = "# " + std::string(1 << 20, ' ') + "\r";
    EXPECT_EQ(written(markdownBlocks(spaced)), "h1[ ]");
}

}  // namespace
}  // namespace island::transcript
