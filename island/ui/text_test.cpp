// Text through Qt's layout: sizes in points, truncation, styled runs.
#include <gtest/gtest.h>

#include "island/ui/inspect.h"

namespace island::ui {
namespace {

TEST(Text, MeasuresInPointsWhateverTheDevice) {
    Inspection inspection(Text("Hello").font(Font::system(13)), {300, 100});
    auto text = inspection.findText("Hello");
    ASSERT_TRUE(text);
    // DejaVu Sans at 13 points: one line of 16 points, "Hello" about 34 points wide.
    EXPECT_EQ(text->frame().height(), 16);
    EXPECT_NEAR(text->frame().width(), 34, 2);
    Inspection bigger(Text("Hello").font(Font::system(26)), {300, 100});
    EXPECT_NEAR(bigger.findText("Hello")->frame().width(), 2 * text->frame().width(), 2);
}

TEST(Text, TruncatesAtTheTailOrInTheMiddle) {
    QString path = "/home/someone/projects/island/sources/views/card.cpp";
    struct Case {
        TruncationMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    for (auto c : {Case{TruncationMode::tail, true, false}, Case{TruncationMode::middle, true, true},
                   Case{TruncationMode::head, false, true}}) {
        Inspection inspection(Text(path).lineLimit(1).truncationMode(c.mode).frame({.maxWidth = 120}),
                              {400, 100});
        auto text = inspection.findText(path);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->isTruncated());
        EXPECT_LE(text->frame().width(), 120);
        EXPECT_EQ(text->frame().height(), 16);
        EXPECT_TRUE(text->text().contains(QChar(0x2026)));
        EXPECT_EQ(text->text().startsWith("/home"), c.keepsStart) << text->text().toStdString();
        EXPECT_EQ(text->text().endsWith(".cpp"), c.keepsEnd) << text->text().toStdString();
    }
}

TEST(Text, AHeightForOneLineKeepsOneLine) {
    QString words = "alpha beta gamma delta epsilon zeta eta theta";
    Inspection inspection(Text(words).frame(60, 20), {100, 100});
    auto text = inspection.findText(words);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->frame().height(), 16);
    EXPECT_TRUE(text->isTruncated());
}

TEST(Text, LineFeedsBreakLines) {
    Inspection inspection(Text("one\ntwo\nthree"), {300, 100});
    EXPECT_EQ(inspection.findText("one\ntwo\nthree")->frame().height(), 48);
}

TEST(Text, StyledRunsChangeTheMeasure) {
    AttributedText plain(QString("wide words"));
    AttributedText styled;
    styled.runs.push_back({.text = "wide", .weight = Font::Weight::bold});
    styled.runs.push_back({.text = " words", .monospaced = true});
    Inspection a(Text(plain), {300, 50});
    Inspection b(Text(styled), {300, 50});
    EXPECT_GT(b.findText("wide words")->frame().width(), a.findText("wide words")->frame().width());
}

TEST(Text, DigitsHaveEqualWidths) {
    Font font = Font::system(11).monospacedDigit();
    Inspection ones(Text("111").font(font), {300, 50});
    Inspection eights(Text("888").font(font), {300, 50});
    EXPECT_EQ(ones.findText("111")->frame().width(), eights.findText("888")->frame().width());
    EXPECT_TRUE(ones.findText("111")->font().hasMonospacedDigits());
}

TEST(Text, MultilineAlignmentCentresShorterLines) {
    View view = Text("a long first line\nshort").multilineTextAlignment(TextAlignment::center);
    Inspection inspection(view, {300, 100});
    auto text = inspection.findText("a long first line\nshort");
    ASSERT_TRUE(text && text->element().text);
    const QTextLayout& layout = *text->element().text->layout;
    QTextLine second = layout.lineAt(1);
    EXPECT_NEAR(second.position().x(), (text->frame().width() - second.naturalTextWidth()) / 2, 0.5);
}

}  // namespace
}  // namespace island::ui
