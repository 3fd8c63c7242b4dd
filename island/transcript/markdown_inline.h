#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace island::transcript {

// A stretch of text with one set of inline styles. Consecutive runs differ in at least one style.
struct InlineRun {
    std::string text{};
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    std::string link{};  // the address the text links to (an image's address for an image); empty for none

    bool operator==(const InlineRun&) const = default;
};

// Reads inline Markdown in the text of a block: *emphasis*, **strong**, `code`, ~~strikethrough~~,
// [links](address "title"), images (their description, linked to their address), <autolinks> and backslash
// escapes. White space and line feeds are kept as they are; block syntax means nothing here. Never fails:
// what is not Markdown is text. Linear in the length of the text, whatever it holds.
std::vector<InlineRun> inlineMarkdown(std::string_view text);

}  // namespace island::transcript
