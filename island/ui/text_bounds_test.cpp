// Texts from servers are bounded before they are shaped: lines cut at a fixed length, one-line texts at what
// a line can show, bidi controls kept inside their own run; and the layout cache is bounded by bytes.
#include "island/ui/text_bounds.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"
#include "island/ui/long_text.h"

namespace island::ui {
namespace {

const QChar cutMark(0x2026);
const QChar fsi(0x2068), pdi(0x2069), rlo(0x202E);

TEST(TextBounds, LinesLongerThanTheBoundAreCutWithAnEllipsisAndTheRestStays) {
    const QString huge(3 * longestLine, QChar('|'));
    AttributedText text;
    text.runs.push_back({.text = "short\n" + huge.left(longestLine - 3)});
    text.runs.push_back({.text = huge + "\nnext line", .weight = Font::Weight::bold});
    const AttributedText bounded = boundedText(text);
    const QStringList lines = bounded.string().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "short");
    EXPECT_EQ(lines[1].size(), longestLine + 1);  // the line crosses the runs, and is cut in the second
    EXPECT_TRUE(lines[1].endsWith(cutMark));
    EXPECT_EQ(lines[2], "next line");
    ASSERT_EQ(bounded.runs.size(), 2u);
    EXPECT_EQ(bounded.runs[1].weight, Font::Weight::bold);

    // Never between the halves of a surrogate pair.
    QString faces;
    while (faces.size() < longestLine + 10) faces += QString::fromUtf8("😀");
    const QString cut = boundedText(AttributedText("x" + faces)).string();
    EXPECT_TRUE(cut.endsWith(cutMark));
    EXPECT_FALSE(cut.chopped(1).back().isHighSurrogate());

    // Within bounds and without controls: as it was.
    const AttributedText plain("a line\nand another");
    EXPECT_EQ(boundedText(plain), plain);
}

TEST(TextBounds, ARunWithBidiControlsIsIsolatedSoTheyEndWithIt) {
    struct Case {
        QString run;
        QString shown;
    };
    const Case cases[] = {
        // An override left open is closed by the isolate's end.
        {QString("title") + rlo + "desrever", fsi + QString("title") + rlo + "desrever" + pdi},
        // A PDI of the run's own that closes nothing of the run would end the isolate early: it goes.
        {pdi + QString("x") + rlo, fsi + QString("x") + rlo + pdi},
        // An isolate the run opens and leaves open is closed before the run's own.
        {QString(QChar(0x2067)) + "y", fsi + QString(QChar(0x2067)) + "y" + pdi + pdi},
    };
    for (const Case& c : cases) {
        AttributedText text;
        text.runs.push_back({.text = c.run});
        text.runs.push_back({.text = " mine"});
        const AttributedText bounded = boundedText(text);
        EXPECT_EQ(bounded.runs[0].text, c.shown);
        EXPECT_EQ(bounded.runs[1].text, " mine");  // a run without controls stays as it is
    }
}

TEST(TextBounds, AOneLineTextShapesOnlyItsFirstCharacters) {
    EXPECT_FALSE(singleLineText(AttributedText(QString(longestSingleLine, 'a'))));
    const QString title(1 << 20, QChar('T'));
    // Laid out without a width first, as a stack measures its children, then in a narrow row.
    for (const double width : {100000.0, 200.0}) {
        Inspection inspection(Text(title).lineLimit(1), {width, 50});
        const auto text = inspection.findText(boundedText(AttributedText(title)).string());
        ASSERT_TRUE(text);
        ASSERT_TRUE(text->element().text);
        EXPECT_LE(text->element().text->layout->text().size(), longestSingleLine + 1) << width;
        EXPECT_TRUE(text->text().endsWith(cutMark)) << width;
    }
}

TEST(TextBounds, TheLayoutCacheStaysWithinItsBytes) {
    clearTextLayouts();
    // Each a line of the longest kind laid out whole (longer ones are laid out as pages), different every
    // time: a title that changes once a second.
    for (int i = 0; i < 200; ++i) {
        Inspection inspection(Text(QString::number(i) + QString(longTextCharacters - 8, QChar('w'))),
                              {1e6, 50});
    }
    EXPECT_LE(cachedTextLayoutBytes(), textLayoutCacheBytes);
    EXPECT_LT(cachedTextLayouts(), 200u);
    EXPECT_GT(cachedTextLayouts(), 0u);
}

}  // namespace
}  // namespace island::ui
