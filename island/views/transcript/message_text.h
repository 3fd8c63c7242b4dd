#pragma once

// An agent's message as the transcript draws it: Markdown cut into blocks, each drawn in its own way, inline
// Markdown inside them, tables in a grid that scrolls sideways and images that open the viewer.

#include <string>
#include <string_view>
#include <vector>

#include "island/protocol/pooled_text.h"
#include "island/transcript/markdown_table.h"
#include "island/ui/view.h"

namespace island::views::transcript {

// The inline Markdown of a block's text as styled runs: strong text bold, emphasis slanted, code in the
// monospaced face, struck text struck, links kept as links.
ui::AttributedText inlineText(std::string_view text);

// A block's inline-rendered text: selectable-free text, with links that open when it has any.
ui::View InlineText(std::string_view text);

// The message, block by block. Each block keeps its identity by position and is drawn again only when its
// own content changed, so a message that grows at its end lays out its last block alone. The text is shared,
// never copied: a message of megabytes costs the same to show again as a short one.
ui::View MessageText(PooledText text);

// How many long messages have been split and rendered on a worker since the program started (tests count
// them).
long preparedLongMessages();

// A Markdown table: a semibold, shaded header row, hairlines between rows and columns and a rounded border,
// its columns sized by `TableLayout` to the width of the scroll view around it, which scrolls sideways when
// the columns cannot fit.
ui::View MarkdownTable(island::transcript::TableRows rows);

}  // namespace island::views::transcript
