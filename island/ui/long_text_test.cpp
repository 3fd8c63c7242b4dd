// A long text is measured without being shaped and shapes only the lines a drawing reaches: showing the end
// of a text of 200,000 lines shapes what showing the end of one of 20,000 does, and every line is still
// there to scroll to.
#include "island/ui/long_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <future>

#include "island/testing/settle.h"
#include "island/ui/inspect.h"
#include "island/ui/scroll.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

QString numberedLines(int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += "let value" + QString::number(i) + " = compute();\n";
    text.chop(1);
    return text;
}

TextRequest requestFor(const AttributedText& text, double width, Font font = Font::system(13)) {
    TextRequest request;
    request.text = &text;
    request.font = font;
    request.width = width;
    return request;
}

// Whether any pixel of `rect` (image pixels) has ink.
bool inked(const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) return true;
        }
    }
    return false;
}

// The lines shaped to show a code block of `lines` lines at the bottom of a scroll view, as the transcript
// opens on it; and the text's height.
struct EndOfText {
    long shaped = 0;
    double height = 0;
    bool bottomInked = false;
};
EndOfText showEnd(int lines) {
    const long before = shapedLongTextLines();
    Tree tree;
    tree.update(ScrollView({.horizontal = true, .vertical = true, .anchor = ScrollAnchor::bottom},
                           Text(numberedLines(lines)).font(Font::system(11).monospaced()))
                    .frame(480, 240),
                {480, 240});
    // Its lines are broken on a worker; the pass that has them lays it out again.
    settle();
    if (tree.needsRefresh()) tree.refresh();
    const QImage image = tree.render(1);
    EndOfText shown;
    shown.shaped = shapedLongTextLines() - before;
    Inspection inspection(tree);
    const auto texts = inspection.findAll(NodeKind::text);
    if (!texts.empty()) shown.height = texts.front().layoutFrame().height();
    shown.bottomInked = inked(image, QRect(0, image.height() - 20, image.width(), 20));
    return shown;
}

TEST(LongText, ShowingTheEndShapesAsManyLinesHoweverLongTheText) {
    const EndOfText shorter = showEnd(20000);
    const EndOfText longer = showEnd(200000);
    EXPECT_GT(longer.shaped, 0);
    EXPECT_LE(longer.shaped, 4 * pageLines);
    EXPECT_LE(longer.shaped, shorter.shaped + pageLines);
    // Every line is there: the text is as tall as its lines at the pitch of a short text of the same face.
    const AttributedText two("a\nb");
    TextRequest request = requestFor(two, infinity, Font::system(11).monospaced());
    const double pitch = layoutText(request)->size.height() / 2;
    EXPECT_NEAR(longer.height, 200000 * pitch, 1);
    EXPECT_TRUE(longer.bottomInked) << "the last lines are drawn at the bottom";
}

TEST(LongText, LinesBreakAfterSpacesWithinTheWidthAsShaped) {
    QString prose;
    for (int i = 0; i < 3000; ++i)
        prose += (i % 7 == 0 ? "\n" : "") + QString("word%1 and **bold** WWW mmm, ").arg(i);
    AttributedText text;
    text.runs.push_back({.text = prose});
    text.runs.push_back({.text = prose, .weight = Font::Weight::bold});
    text.runs.push_back({.text = QString(5000, QChar('|'))});  // no space to break at: anywhere
    ASSERT_TRUE(isLongText(text));
    const double width = 300;
    const TextPages pages(text, requestFor(text, width));
    ASSERT_GT(pages.lineCount(), 1000);
    const QString all = text.string();
    EXPECT_EQ(pages.lineStart(0), 0);
    for (int i = 0; i < pages.lineCount(); i += 7) {
        const int start = pages.lineStart(i);
        const int end = i + 1 < pages.lineCount() ? pages.lineStart(i + 1) : int(all.size());
        ASSERT_LT(start, end) << "line " << i;
        QString line = all.mid(start, end - start);
        while (!line.isEmpty() && (line.back().isSpace() || line.back() == '\n')) line.chop(1);
        // Shaped on its own in the run's face, the line fits the width it was broken for.
        AttributedText piece(line);
        if (start >= int(prose.size()) && start < 2 * int(prose.size()))
            piece.runs[0].weight = Font::Weight::bold;
        TextRequest request = requestFor(piece, infinity);
        EXPECT_LE(layoutText(request)->size.width(), width + 1) << line.toStdString();
        // A line ends after a space or a line feed, unless it is a run of bars too long for one line.
        if (end < int(all.size()) && !line.endsWith('|'))
            EXPECT_TRUE(all[end - 1].isSpace() || all[end - 1] == '\n') << line.toStdString();
    }
}

// A worker breaks a text's lines where the main thread would.
TEST(LongText, AWorkerBreaksTheLinesAsTheMainThreadDoes) {
    QString prose;
    for (int i = 0; i < 2000; ++i) prose += (i % 5 == 0 ? "\n" : "") + QString("word%1 😀 and more, ").arg(i);
    AttributedText text;
    text.runs.push_back({.text = prose});
    text.runs.push_back({.text = prose, .weight = Font::Weight::bold, .italic = true});
    text.runs.push_back({.text = QString(3000, QChar('|')), .monospaced = true});
    std::vector<QFont> faces;
    for (const TextRun& run : text.runs) faces.push_back(TextPages::faceOf(Font::system(13), run));
    for (const double width : {120.0, 300.0, infinity}) {
        const TextPages here(text, requestFor(text, width));
        const TextPages::Lines there =
            std::async(std::launch::async, [&] { return TextPages::breakLines(text, faces, width); }).get();
        ASSERT_EQ(int(there.starts.size()), here.lineCount() + 1) << width;
        for (int i = 0; i < here.lineCount(); ++i) ASSERT_EQ(there.starts[size_t(i)], here.lineStart(i)) << i;
        EXPECT_EQ(std::ceil(there.width), std::ceil(here.width())) << width;
    }
}

// A text of megabytes is laid out in passes that break no more of it on the main thread than the start that
// stands in for it; once its lines are back from the worker it is as tall as all of them, and laying it
// out at widths its lines do not reach (a code block's frame) breaks nothing again.
TEST(LongText, AHugeTextsLinesAreBrokenOnAWorkerWhileItsStartStandsIn) {
    clearLongTextLayouts();
    const int lines = 200000;
    const View view = ScrollView({.anchor = ScrollAnchor::bottom},
                                 Text(numberedLines(lines)).font(Font::system(11).monospaced()));
    auto height = [](Tree& tree) {
        const auto texts = Inspection(tree).findAll(NodeKind::text);
        return texts.empty() ? 0.0 : texts.front().layoutFrame().height();
    };
    const AttributedText two("a\nb");
    const double pitch =
        layoutText(requestFor(two, infinity, Font::system(11).monospaced()))->size.height() / 2;

    const long broken = brokenLongTextCharacters();
    Tree tree;
    tree.update(view.frame(480, 240), {480, 240});
    EXPECT_FALSE(tree.render(1).isNull());
    EXPECT_LE(brokenLongTextCharacters() - broken, 4 * standInCharacters);
    EXPECT_GT(height(tree), 240) << "the start stands in";
    EXPECT_LT(height(tree), standInCharacters * pitch);

    settle();
    ASSERT_TRUE(tree.needsRefresh()) << "the lines' arrival lays the text out again";
    tree.refresh();
    EXPECT_NEAR(height(tree), lines * pitch, 1);
    // Other widths beyond its widest line, as a frame around it proposes, and back: the same lines serve.
    for (int round = 0; round < 2; ++round) {
        for (const double width : {700.0, 600.0, 520.0, 480.0}) {
            tree.update(view.frame(width, 240), {width, 240});
            EXPECT_FALSE(tree.needsRefresh());
            EXPECT_NEAR(height(tree), lines * pitch, 1) << width;
        }
    }
    EXPECT_LE(brokenLongTextCharacters() - broken, 4 * standInCharacters) << "none broken on the main thread";
}

TEST(LongText, OrdinaryTextsAreLaidOutWhole) {
    EXPECT_FALSE(isLongText(AttributedText(QString("line\n").repeated(longTextLines - 1))));
    EXPECT_TRUE(isLongText(AttributedText(QString("line\n").repeated(longTextLines + 1))));
    EXPECT_FALSE(isLongText(AttributedText(QString(longTextCharacters, QChar('a')))));
    EXPECT_TRUE(isLongText(AttributedText(QString(longTextCharacters + 1, QChar('a')))));
    // A line limit keeps the ordinary layout, which cuts what the lines cannot hold.
    Inspection inspection(Text(numberedLines(1000)).lineLimit(2), {300, 200});
    const auto texts = inspection.findAll(NodeKind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts.front().isTruncated());
}

}  // namespace
}  // namespace island::ui
