// Feeds arbitrary bytes through the Markdown reader: the blocks of a message, the inline runs of every text
// a block holds, and the table cells and delimiter test of every line. Anything but a clean return, or text
// that the readers invent, is a bug. Slow inputs show up as libFuzzer time-outs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "island/transcript/markdown.h"
#include "island/transcript/markdown_inline.h"

namespace island::transcript {
namespace {

// Inline reading only drops or keeps characters (an autolink's address is its own text). One object takes
// the runs of every text, as in a view, so that what a text leaves behind meets the next.
void checkInline(std::string_view text) {
    static InlineRuns runs;
    inlineMarkdown(text, runs);
    std::size_t length = 0;
    for (const InlineRun& run : runs) {
        if (run.text.empty()) std::abort();
        length += run.text.size();
    }
    if (length > text.size()) std::abort();
}

}  // namespace
}  // namespace island::transcript

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace island::transcript;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t length = 0;
    for (const MarkdownBlock& block : markdownBlocks(text)) {
        if (auto* b = block.as<MarkdownBlock::Prose>()) checkInline(b->text), length += b->text.size();
        if (auto* b = block.as<MarkdownBlock::Heading>()) {
            if (b->level < 1 || b->level > 6 || b->text.empty()) std::abort();
            checkInline(b->text);
        }
        if (auto* b = block.as<MarkdownBlock::Quote>()) checkInline(b->text), length += b->text.size();
        if (auto* b = block.as<MarkdownBlock::Code>()) length += b->code.size();
        if (auto* b = block.as<MarkdownBlock::List>()) {
            if (b->items.empty()) std::abort();
            for (const ListItem& item : b->items) checkInline(item.text);
        }
        if (auto* b = block.as<MarkdownBlock::Table>()) {
            if (b->rows.empty()) std::abort();
            for (const auto& row : b->rows)
                for (const std::string& cell : row) checkInline(cell);
        }
    }
    // Paragraphs, quotes and code hold pieces of the text and the line feeds between them, nothing more.
    if (length > size) std::abort();

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        (void)isTableDelimiter(line);
        std::size_t cells = 0;
        for (const std::string& cell : tableCells(line)) cells += cell.size();
        if (cells > line.size()) std::abort();
        start = end + 1;
    }
    return 0;
}
