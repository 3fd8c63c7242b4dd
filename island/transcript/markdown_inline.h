#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace island::transcript {

// A stretch of text with one set of inline styles. Consecutive runs differ in at least one style.
struct InlineRun {
    std::string_view text{};
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    std::string_view
        link{};  // the address the text links to (an image's address for an image); empty for none

    bool operator==(const InlineRun&) const = default;
};

// The runs of one text. They view the text they were read from wherever it holds them as they are, which is
// nearly always, and this object's own buffer where reading changed them (escapes dropped, line feeds of
// code made blanks, pieces joined). So they stay valid while that text is neither changed nor freed, and
// while this object lives and is not read into again; moving it keeps them valid, and it cannot be copied.
class InlineRuns {
  public:
    InlineRuns() = default;
    InlineRuns(InlineRuns&&) = default;
    InlineRuns& operator=(InlineRuns&&) = default;
    InlineRuns(const InlineRuns&) = delete;
    InlineRuns& operator=(const InlineRuns&) = delete;

    std::vector<InlineRun>::const_iterator begin() const { return runs_.begin(); }
    std::vector<InlineRun>::const_iterator end() const { return runs_.end(); }
    std::size_t size() const { return runs_.size(); }
    bool empty() const { return runs_.empty(); }
    const InlineRun& operator[](std::size_t i) const { return runs_[i]; }
    const InlineRun* data() const { return runs_.data(); }

  private:
    friend class InlineRunsWriter;
    std::vector<InlineRun> runs_;
    std::vector<char> own_;  // never stored inside the object, so that moving it moves no character
};

// Reads inline Markdown in the text of a block: *emphasis*, **strong**, `code`, ~~strikethrough~~,
// [links](address "title"), images (their description, linked to their address), <autolinks> and backslash
// escapes. White space and line feeds are kept as they are; block syntax means nothing here. Never fails:
// what is not Markdown is text. Linear in the length of the text, whatever it holds.
//
// The runs replace what `into` held, in its memory: a view that reads the texts of many blocks in turn
// into one `InlineRuns` allocates only while that grows. `text` must not be held by `into` itself.
void inlineMarkdown(std::string_view text, InlineRuns& into);

// The same into a new object.
InlineRuns inlineMarkdown(std::string_view text);

}  // namespace island::transcript
