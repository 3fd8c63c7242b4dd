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

// A title too long for its line keeps its start in its own reading order and fills the line, whichever
// way its script runs: a right-to-left title keeps its first words (drawn at the right), not its last, and
// its ellipsis ends it at the left.
TEST(TextTruncation, EveryScriptKeepsItsStartAndFillsTheLine) {
    struct Title {
        const char* script;
        QString text;
        bool rightToLeft;
        bool isolated = false;
    };
    const Title titles[] = {
        {"English", "Move the session index into its own part and keep the marks beside it, with tests",
         false},
        {"Chinese",
         QString::fromUtf8(
             "把会话索引移到单独的部分，并把标记放在它旁边，同时为每一个改动补上测试用例和说明文档"),
         false},
        {"Arabic",
         QString::fromUtf8(
             "انقل فهرس الجلسات إلى جزء مستقل واحتفظ بالعلامات بجانبه مع اختبارات لكل تغيير في الشيفرة"),
         true},
        {"Hebrew",
         QString::fromUtf8("העבר את אינדקס השיחות לחלק נפרד ושמור את הסימנים לידו עם בדיקות לכל שינוי בקוד"),
         true},
        // Server text set apart from the line around it (its first strong letter isolated), as a title may be.
        {"Arabic isolated", QString::fromUtf8("انقل فهرس الجلسات إلى جزء مستقل واحتفظ بالعلامات بجانبه"),
         true, true},
        {"Arabic with a file name",
         QString::fromUtf8("أصلح الحلقة في session_store.cpp بعد انتهاء الجلسة ثم أضف اختبارًا"), false},
    };
    const QChar rightToLeftMark(0x200F);
    for (const Title& title : titles) {
        for (auto [width, lines] : {std::pair{600.0, 1}, std::pair{600.0, 0}, std::pair{infinity, 0}}) {
            SCOPED_TRACE(testing::Message()
                         << title.script << " whole, " << width << " points, " << lines << " lines");
            AttributedText whole(title.text.left(12));
            auto laid = lay(whole, width, lines);
            EXPECT_FALSE(laid->truncated);
            const QRectF ink = laid->layout->lineAt(0).naturalTextRect();
            EXPECT_GE(ink.left(), -0.5);
            EXPECT_LE(ink.right(), laid->size.width() + 0.5);
        }
        QString text = title.text + " " + title.text;
        if (title.isolated) text = QChar(0x2068) + text + QChar(0x2069);
        for (double width : {240.0, 560.0}) {
            SCOPED_TRACE(testing::Message() << title.script << ", " << width << " points");
            AttributedText attributed(text);
            auto laid = lay(attributed, width, 1);
            ASSERT_TRUE(laid->truncated);
            QString shown = laid->shown;
            // An ellipsis after right-to-left letters carries a mark that keeps it with them.
            if (title.rightToLeft) EXPECT_TRUE(shown.endsWith(rightToLeftMark));
            if (shown.endsWith(rightToLeftMark)) shown.chop(1);
            ASSERT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
            EXPECT_TRUE(text.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_LE(laid->size.width(), width);
            // Full but for less than the widest word's worth of room.
            const QTextLine line = laid->layout->lineAt(0);
            EXPECT_GT(line.naturalTextWidth(), width - 80);
            // Drawn inside its own frame, the ellipsis at the end the title reads towards.
            const QRectF ink = line.naturalTextRect();
            EXPECT_GE(ink.left(), -0.5);
            EXPECT_LE(ink.right(), laid->size.width() + 0.5);
            // The first letter's far edge (its leading one may sit on the boundary of the runs).
            const int first = title.isolated ? 1 : 0;
            const double startX = line.cursorToX(first + 1),
                         ellipsisX = line.cursorToX(int(shown.size()) - 1);
            if (title.rightToLeft) {
                EXPECT_LT(ellipsisX, startX);
                EXPECT_LT(ellipsisX, ink.left() + 20);
            } else if (text[0].direction() == QChar::DirL) {
                EXPECT_GT(ellipsisX, startX);
            }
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

// A server's override cut by the line ends before the ellipsis: the ellipsis stands at the end the line
// reads towards (the right of a left-to-right title), not where the overridden letters run to, and the line
// still holds as much of the title as fits.
TEST(TextTruncation, AnOverrideEndsBeforeTheEllipsis) {
    const QChar rlo(0x202E), lro(0x202D), pdf(0x202C), fsi(0x2068), pdi(0x2069);
    const QString titles[] = {
        QString("Invoice ") + rlo + "fdp.exe and then a long description of what the agent changed in it",
        QString("Invoice ") + rlo + "fdp.exe" + pdf +
            " and then a long description of what the agent changed",
        fsi + QString("Invoice ") + rlo + "fdp.exe and then a long description of what the agent did" + pdi,
        QString("Invoice ") + lro + rlo + "nested overrides and then a long description of the change",
    };
    for (const QString& title : titles) {
        for (double width : {140.0, 260.0}) {
            SCOPED_TRACE(testing::Message() << title.toStdString() << ", " << width << " points");
            const AttributedText text(title);
            auto laid = lay(text, width, 1);
            ASSERT_TRUE(laid->truncated);
            const QString& shown = laid->shown;
            ASSERT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
            EXPECT_GT(shown.size(), 8) << "more than the ellipsis";
            const QTextLine line = laid->layout->lineAt(0);
            EXPECT_GT(line.naturalTextWidth(), width - 60);
            // The ellipsis is the rightmost glyph of the line.
            const double ellipsisX = line.cursorToX(int(shown.size()) - 1);
            for (int i = 0; i + 1 < shown.size(); ++i) EXPECT_LE(line.cursorToX(i), ellipsisX + 0.5) << i;
        }
    }
}

}  // namespace
}  // namespace island::ui
