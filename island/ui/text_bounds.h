#pragma once

#include <optional>

#include "island/ui/text_layout.h"

namespace island::ui {

// The most characters a line of a text node keeps: the rest of a longer line is cut, with "…", before it is
// ever shaped, so a line of megabytes costs what a long paragraph does. Lines are what line feeds divide;
// wrapping still happens within what is kept.
inline constexpr qsizetype longestLine = 10000;
// The most characters a one-line text is shaped with: more than any line of the island can show.
inline constexpr qsizetype longestSingleLine = 400;

// The text as a text node holds it: every line at most `longestLine` characters, and each run that holds
// explicit bidi controls (embeddings, overrides, isolates) drawn as an isolated run (FSI ... PDI), so that
// a server's controls end with its text and never turn what follows. A text within bounds and without
// controls comes back as it is.
AttributedText boundedText(AttributedText text);

// A text bounded as a text node holds it, with its hash and whether it is laid out as pages: made where the
// text is made (a worker, for megabytes), so that a text node takes it as it is.
struct BoundedText {
    AttributedText text;
    size_t hash = 0;
    bool longText = false;
    friend bool operator==(const BoundedText& a, const BoundedText& b) {
        return a.hash == b.hash && a.longText == b.longText && a.text == b.text;
    }
};
BoundedText boundText(AttributedText text);

// The first `longestSingleLine` characters of the text and "…"; nothing when the text is no longer.
std::optional<AttributedText> singleLineText(const AttributedText& text);

}  // namespace island::ui
