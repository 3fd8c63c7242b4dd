#pragma once

#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

#include "island/ui/color.h"
#include "island/ui/font.h"

class QPainter;

namespace island::ui {

class TextPages;

// One run of styled text; unset fields inherit from the text's font and foreground.
struct TextRun {
    QString text;
    std::optional<Font::Weight> weight{};
    bool italic = false;
    bool monospaced = false;
    bool strikethrough = false;
    bool underline = false;
    std::optional<Color> color{};
    QString link{};

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Text made of styled runs, as inline Markdown renders it.
struct AttributedText {
    std::vector<TextRun> runs;

    AttributedText() = default;
    explicit AttributedText(QString plain) {
        TextRun run;
        run.text = std::move(plain);
        runs.push_back(std::move(run));
    }
    QString string() const;
    bool isPlain() const;
    friend bool operator==(const AttributedText&, const AttributedText&) = default;
};

enum class TruncationMode { head, middle, tail };
enum class TextAlignment { leading, center, trailing };

struct TextRequest {
    const AttributedText* text = nullptr;
    size_t textHash = 0;
    Font font;
    double width = infinity;  // the width to wrap at; infinity keeps each paragraph on one line
    int maxLines = 0;         // 0: as many as the text needs
    TruncationMode truncation = TruncationMode::tail;
    TextAlignment alignment = TextAlignment::leading;
    ColorScheme scheme = ColorScheme::dark;
};

// Text wrapped, limited and truncated for one width, ready to draw. Laid out in points against textDevice().
class TextLayout {
  public:
    QSizeF size;
    double firstBaseline = 0;
    double lastBaseline = 0;
    QString shown;  // the text as drawn, after truncation
    bool truncated = false;

    void draw(QPainter& painter, QPointF origin) const;
    // What drawing it at (0, 0) may touch: its lines and the ink of every glyph, which can overhang them (an
    // italic's last letter, marks above a capital). Worked out on first use.
    QRectF inkBounds() const;

    std::unique_ptr<QTextLayout> layout;
    // A long text's lines, shaped only where they are drawn (`layout` is then empty).
    std::shared_ptr<const TextPages> pages;

  private:
    mutable std::optional<QRectF> ink_;
};

size_t hashText(const AttributedText& text);
// The character format of a run's own style (weight, slant, face, lines, colour); its link is the caller's.
QTextCharFormat runFormat(const TextRun& run, ColorScheme scheme);
// The format ranges of the runs' own styles over the text's characters.
QList<QTextLayout::FormatRange> textFormats(const AttributedText& text, const Font& base, ColorScheme scheme);
// A layout of `text` in the request's font with `ranges`, its emoji sequences in the colour face, not yet
// broken into lines.
std::unique_ptr<QTextLayout> shapedLayout(const QString& text, const TextRequest& request,
                                          QList<QTextLayout::FormatRange> ranges);
// The ranges over the `length` characters from `from`, shifted to start there.
QList<QTextLayout::FormatRange> clipFormats(const QList<QTextLayout::FormatRange>& ranges, int from,
                                            int length);
// Lays the text out, reusing a recent layout of the same request.
std::shared_ptr<const TextLayout> layoutText(const TextRequest& request);
// Forgets every cached layout (after the font families change).
void clearTextLayouts();
// How many layouts the cache holds (at most 4,096 and about `textLayoutCacheBytes` in all, the least recently used
// leaving first).
size_t cachedTextLayouts();
// What the cached layouts hold, roughly, in bytes.
size_t cachedTextLayoutBytes();
inline constexpr size_t textLayoutCacheBytes = 32 * 1024 * 1024;

}  // namespace island::ui
