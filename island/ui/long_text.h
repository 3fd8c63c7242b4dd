#pragma once

// Texts too long to shape whole on the way to the screen (a message of thousands of lines, a code block of
// megabytes): their lines are broken from the faces' advances alone and set at one pitch, so their size is
// known without shaping a glyph, and only the lines a drawing reaches are shaped, a page at a time.

#include <QTextLayout>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "island/ui/text_layout.h"

namespace island::ui {

// A text with more characters or more lines than these is laid out as pages.
inline constexpr qsizetype longTextCharacters = 4096;
inline constexpr qsizetype longTextLines = 256;
// The most lines and characters one page shapes at once (a page holds at least one line).
inline constexpr int pageLines = 64;
inline constexpr int pageCharacters = 16384;

// A long text with more characters than this has its lines broken on a worker: until they are back, a layout
// of its first `standInCharacters` stands in for it, and whoever asked for it hears when they are.
inline constexpr qsizetype preparedTextCharacters = 1 << 16;
inline constexpr qsizetype standInCharacters = pageCharacters;

bool isLongText(const AttributedText& text);
bool isPreparedText(const AttributedText& text);

// The lines of a long text for one width, and the pages of them shaped so far.
class TextPages {
  public:
    // Breaks `text` for `request` (its width: infinity keeps each line of the text whole). The lines break
    // after spaces, else anywhere, where the advances of the runs' faces reach the width.
    TextPages(const AttributedText& text, const TextRequest& request);

    // Where the lines of a text break for a width, and how wide each is by the advances.
    struct Lines {
        std::vector<int> starts;  // line starts, and the text's length last
        std::vector<float> widths;
        double width = 0;      // the widest
        bool wrapped = false;  // some line broke where the width ended it, not at a line feed
    };
    // The pitch and ascent of a line of the request's font.
    struct Pitch {
        double pitch = 0;
        double ascent = 0;
    };
    static Pitch pitchOf(const TextRequest& request);
    // The text's lines, broken as `TextPages` breaks them, on any thread: `faces` holds each run's face (the
    // text's font with the run's weight, slant and design, made by `faceOf` on the main thread).
    static Lines breakLines(const AttributedText& text, const std::vector<QFont>& faces, double width);
    static QFont faceOf(const Font& base, const TextRun& run);
    // Pages of lines broken elsewhere (`breakLines`) for `request`.
    TextPages(QString text, QList<QTextLayout::FormatRange> ranges, const TextRequest& request, Pitch pitch,
              Lines lines);

    int lineCount() const { return int(starts_.size()) - 1; }
    double pitch() const { return pitch_; }
    double ascent() const { return ascent_; }
    // The widest line, by the faces' advances.
    double width() const { return width_; }
    // Whether the width broke any line: if not, any width its widest line fits in breaks it the same.
    bool wrapped() const { return wrapped_; }
    // Where line `index` starts in the text (line feeds included in the line they end).
    int lineStart(int index) const { return starts_[size_t(index)]; }

    // Draws the lines that fall inside what the painter can change, shaping the pages they are on.
    void draw(QPainter& painter, QPointF origin) const;

  private:
    void paginate();
    const QTextLayout& page(int index) const;

    QString text_;
    QList<QTextLayout::FormatRange> ranges_;
    TextRequest request_;  // its text pointer is not kept
    double pitch_ = 0;
    double ascent_ = 0;
    double width_ = 0;
    double alignWidth_ = 0;
    bool wrapped_ = false;
    std::vector<int> starts_;      // line starts, and the text's length last
    std::vector<float> widths_;    // each line's width by the advances, for alignment
    std::vector<int> pageStarts_;  // the first line of each page, and the line count last
    // The pages shaped most recently, newest first.
    mutable std::list<std::pair<int, std::unique_ptr<QTextLayout>>> shaped_;
};

// A text layout whose drawing shapes only what it reaches; no line limit, no truncation. The request's
// hash is the text's. The most recent few are kept. With `onReady`, a text over `preparedTextCharacters`
// has its lines broken on a worker: until they are back the answer is a layout of its first characters,
// and `onReady` runs on the main thread once they are (ask again then).
std::shared_ptr<const TextLayout> layoutLongText(const AttributedText& text, const TextRequest& request,
                                                 const std::function<void()>& onReady = {});
void clearLongTextLayouts();

// A text's lines and widest line as a long text's are broken at `width` (infinity: at line feeds alone), by
// the faces' advances alone: what a view of many texts (a table's cells) is sized by before any is shaped.
struct TextExtent {
    int lines = 0;
    double width = 0;
};
TextExtent extentByAdvances(const AttributedText& text, const Font& font, double width);

// How many lines of long texts have been shaped since the program started, and how many of their characters
// were broken into lines where they were asked for rather than on a worker (tests count them).
long shapedLongTextLines();
long brokenLongTextCharacters();

}  // namespace island::ui
