// Truncation of long texts: only what the lines can show is laid out, and the cut is the one the whole text
// would get.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "island/ui/text_layout.h"

namespace island::ui {
namespace {

const QChar ellipsis(0x2026);

QString prose(qsizetype length) {
    const QString sentence =
        "The agent read session_store.cpp, found the cache folder and wrote 3 tests; all of them pass. ";
    QString text;
    text.reserve(length + sentence.size());
    while (text.size() < length) text += sentence;
    text.truncate(length);
    return text;
}

std::shared_ptr<const TextLayout> lay(const AttributedText& text, double width, int maxLines,
                                      TruncationMode mode = TruncationMode::tail) {
    TextRequest request;
    request.text = &text;
    request.textHash = hashText(text);
    request.font = Font::system(13);
    request.width = width;
    request.maxLines = maxLines;
    request.truncation = mode;
    return layoutText(request);
}

// The whole text's cut depends only on its start: a megabyte and its first few thousand characters show
// the same, with plain and styled runs (a bold start is wider, so the cut moves).
TEST(TextTruncation, ALongTextShowsWhatItsStartShows) {
    struct Case {
        double width;
        int lines;
        bool boldStart;
    };
    const Case cases[] = {{200, 1, false}, {200, 2, false}, {317, 3, false},
                          {90, 6, false},  {200, 2, true},  {517, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " points, " << c.lines << " lines" << (c.boldStart ? ", bold start" : ""));
        auto make = [&](qsizetype length) {
            AttributedText text;
            if (c.boldStart) text.runs.push_back({.text = prose(60), .weight = Font::Weight::bold});
            text.runs.push_back({.text = prose(length)});
            return text;
        };
        AttributedText whole = make(1 << 20);
        AttributedText start = make(4000);
        auto long_ = lay(whole, c.width, c.lines);
        auto short_ = lay(start, c.width, c.lines);
        EXPECT_TRUE(long_->truncated);
        EXPECT_EQ(long_->shown, short_->shown);
        EXPECT_EQ(long_->size, short_->size);
        EXPECT_LE(long_->layout->lineCount(), c.lines);
        EXPECT_LE(long_->size.width(), c.width);
    }
}

// The shown text is the longest start of the text that fits with an ellipsis: one more word's worth of
// characters would take another line or run past the width.
TEST(TextTruncation, TheCutIsTheLongestThatFits) {
    const QString text = prose(200000);
    for (double width : {120.0, 200.0, 333.0}) {
        for (int lines : {1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << width << " points, " << lines << " lines");
            AttributedText attributed(text);
            auto laid = lay(attributed, width, lines);
            ASSERT_TRUE(laid->shown.endsWith(ellipsis));
            const QString kept = laid->shown.chopped(1);
            ASSERT_TRUE(text.startsWith(kept));
            EXPECT_LE(laid->layout->lineCount(), lines);

            qsizetype more = kept.size();
            while (more < text.size() && text[more].isSpace()) ++more;
            ++more;
            QTextLayout longer(text.left(more) + ellipsis, Font::system(13).qfont(), textDevice());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setUseDesignMetrics(true);
            longer.setTextOption(option);
            longer.beginLayout();
            int count = 0;
            double widest = 0;
            for (QTextLine line = longer.createLine(); line.isValid(); line = longer.createLine()) {
                line.setLineWidth(width);
                widest = std::max(widest, line.naturalTextWidth());
                ++count;
            }
            longer.endLayout();
            EXPECT_TRUE(count > lines || widest > width + 0.01)
                << "\"" << text.mid(kept.size(), more - kept.size()).toStdString() << "\" would still fit";
        }
    }
}

// Head and middle truncation of one line keep the ends Qt's own elision of the whole text keeps.
TEST(TextTruncation, HeadAndMiddleKeepTheEndsOfALongText) {
    QString text = prose(300000) + " and the last words of the run";
    text[150] = QChar('\n');
    QString flat = text;
    flat.replace(QChar('\n'), QChar(' '));
    const QFontMetricsF metrics(Font::system(13).qfont(), textDevice());
    AttributedText attributed(text);
    for (auto [mode, qt] : {std::pair{TruncationMode::head, Qt::ElideLeft},
                            std::pair{TruncationMode::middle, Qt::ElideMiddle}}) {
        for (double width : {150.0, 400.0}) {
            auto laid = lay(attributed, width, 1, mode);
            EXPECT_TRUE(laid->truncated);
            EXPECT_EQ(laid->shown, metrics.elidedText(flat, qt, width)) << width;
        }
    }
}

// A text that fits stays whole, however its limit is set.
TEST(TextTruncation, ATextThatFitsIsNotCut) {
    AttributedText text(prose(300));
    auto laid = lay(text, 5000, 1);
    EXPECT_FALSE(laid->truncated);
    EXPECT_EQ(laid->shown, text.string());
    auto wrapped = lay(text, 200, 50);
    EXPECT_FALSE(wrapped->truncated);
    EXPECT_EQ(wrapped->shown, text.string());
    EXPECT_GT(wrapped->layout->lineCount(), 3);
}

}  // namespace
}  // namespace island::ui
