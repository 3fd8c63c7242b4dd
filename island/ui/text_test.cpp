// Text through Qt's layout: sizes in points, truncation, styled runs.
#include <gtest/gtest.h>

#include "island/ui/inspect.h"

namespace island::ui {
namespace {

// Pins the size at 13 points, then checks scaling against the measured width rather than a second
// constant: at 26 points, about 33 becomes about 66.
TEST(Text, MeasuresInPointsWhateverTheDevice) {
    Inspection inspection(Text("Hello").font(Font::system(13)), {300, 100});
    auto text = inspection.findText("Hello");
    // Stops the test here if the text is missing, since the lines below dereference the result.
    ASSERT_TRUE(text);
    // Inter at 13 points: one line of 16 points, "Hello" about 33 points wide.
    EXPECT_EQ(text->frame().height(), 16);
    EXPECT_NEAR(text->frame().width(), 33, 2);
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
    // The flags say which end of the path survives: a tail cut keeps "/home", a head cut keeps
    // ".cpp", and a middle cut keeps both.
    for (auto c : {Case{TruncationMode::tail, true, false}, Case{TruncationMode::middle, true, true},
                   Case{TruncationMode::head, false, true}}) {
        Inspection inspection(Text(path).lineLimit(1).truncationMode(c.mode).frame({.maxWidth = 120}),
                              {400, 100});
        // The lookup takes the full path even though the text is cut, while text() below returns
        // the string as drawn.
        auto text = inspection.findText(path);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->isTruncated());
        EXPECT_LE(text->frame().width(), 120);
        EXPECT_EQ(text->frame().height(), 16);
        // U+2026 is the ellipsis that stands for the removed characters.
        EXPECT_TRUE(text->text().contains(QChar(0x2026)));
        EXPECT_EQ(text->text().startsWith("/home"), c.keepsStart) << text->text().toStdString();
        EXPECT_EQ(text->text().endsWith(".cpp"), c.keepsEnd) << text->text().toStdString();
    }
}

// No line limit is set here. The height alone forces the cut: 20 points hold one 16-point line,
// but two would need 32.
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
    // Three lines of 16 points each make 48.
    EXPECT_EQ(inspection.findText("one\ntwo\nthree")->frame().height(), 48);
}

TEST(Text, StyledRunsChangeTheMeasure) {
    AttributedText plain(QString("wide words"));
    // Starts without runs, because the constructor that takes a string would already add one.
    AttributedText styled;
    styled.runs.push_back({.text = "wide", .weight = Font::Weight::bold});
    // The space belongs to this run so that the joined text is "wide words", the same key that
    // finds the plain text.
    styled.runs.push_back({.text = " words", .monospaced = true});
    Inspection a(Text(plain), {300, 50});
    Inspection b(Text(styled), {300, 50});
    EXPECT_GT(b.findText("wide words")->frame().width(), a.findText("wide words")->frame().width());
}

// The system face's digits are proportional ("1" is narrow); monospaced digits stay in the face and put
// every digit on the widest digit's pitch, in plain and styled runs, leaving other characters alone.
TEST(Text, MonospacedDigitsAdvanceByOnePitch) {
    QString digits = "0123456789";
    auto advances = [&](View text, const QString& string) {
        Inspection inspection(text, {400, 50});
        const QTextLine line = inspection.findText(string)->element().text->layout->lineAt(0);
        std::vector<double> result;
        for (int i = 0; i < string.size(); ++i) result.push_back(line.cursorToX(i + 1) - line.cursorToX(i));
        return result;
    };
    std::vector<double> proportional = advances(Text(digits).font(Font::system(11)), digits);
    double widest = *std::ranges::max_element(proportional);
    // Proves that the digits really differ in width by default; otherwise the equal-pitch checks
    // below could pass without monospacedDigit() doing anything.
    EXPECT_GT(widest - *std::ranges::min_element(proportional), 0.5);

    AttributedText styled;
    styled.runs.push_back({.text = "01234"});
    styled.runs.push_back({.text = "56789", .weight = Font::Weight::bold});
    struct Case {
        const char* name;
        View text;
        // A half-open range, from included and to excluded. The bold half, 5 to 10, is compared
        // only with its own first digit, so its pitch may differ from the regular half's.
        int from, to;  // the digits that share one pitch
    };
    const Case cases[] = {
        {"regular", Text(digits).font(Font::system(11).monospacedDigit()), 0, 10},
        {"semibold", Text(digits).font(Font::system(17, Font::Weight::semibold).monospacedDigit()), 0, 10},
        {"plain part of a styled text", Text(styled).font(Font::system(11).monospacedDigit()), 0, 5},
        {"bold part of a styled text", Text(styled).font(Font::system(11).monospacedDigit()), 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance of 0.016 is just over 1/64 (0.015625), so advances may differ by one
        // rounding step.
        std::vector<double> fixed = advances(c.text, digits);
        // Glyph advances are whole 64ths of a point.
        for (int i = c.from; i < c.to; ++i) EXPECT_NEAR(fixed[size_t(i)], fixed[size_t(c.from)], 0.016) << i;
    }
    EXPECT_NEAR(advances(Text(digits).font(Font::system(11).monospacedDigit()), digits).front(), widest,
                0.016);

    // QFontInfo reports the font that was actually matched, not the one requested, so a fallback
    // to another family would show here.
    QFontInfo info(Font::system(11).monospacedDigit().qfont());
    EXPECT_EQ(info.family(), "Inter") << "the digits stay in the system face";
    QString words = "Sent at 1:05 PM";
    std::vector<double> plain = advances(Text(words).font(Font::system(11)), words);
    std::vector<double> pitched = advances(Text(words).font(Font::system(11).monospacedDigit()), words);
    for (int i = 0; i < words.size(); ++i) {
        // Skips 1, 0 and 5; the letters, spaces and colon must keep the advances they have without
        // monospaced digits.
        if (!words[i].isDigit()) {
            EXPECT_NEAR(pitched[size_t(i)], plain[size_t(i)], 0.01) << "at " << i;
        }
    }
    Font font = Font::system(11).monospacedDigit();
    Inspection ones(Text("111").font(font), {300, 50});
    Inspection eights(Text("888").font(font), {300, 50});
    EXPECT_EQ(ones.findText("111")->frame().width(), eights.findText("888")->frame().width());
}

// Each weight resolves to a face of its own: semibold is neither regular nor bold.
TEST(Text, TheSystemFaceHasDistinctWeights) {
    auto width = [](Font::Weight weight) {
        Inspection inspection(Text("Waiting for approval").font(Font::system(13, weight)), {400, 50});
        return inspection.findText("Waiting for approval")->element().text->size.width();
    };
    QFontInfo info(Font::system(13).qfont());
    EXPECT_EQ(info.family(), "Inter");
    // The strict chain fails if two neighbouring weights resolve to the same face, as their widths
    // would then be equal.
    EXPECT_LT(width(Font::Weight::regular), width(Font::Weight::medium));
    EXPECT_LT(width(Font::Weight::medium), width(Font::Weight::semibold));
    EXPECT_LT(width(Font::Weight::semibold), width(Font::Weight::bold));
}

TEST(Text, TheLayoutCacheDropsTheLeastRecentlyUsed) {
    // The cache outlives a single test, so it is emptied to make the count below depend on this
    // test alone.
    clearTextLayouts();
    Inspection kept(Text("kept"), {300, 50});
    // With "kept", this asks for 5001 different texts, more than the 4096 the cache holds. The
    // last reuse of "kept" is at 4000, after which only 1000 newer layouts follow, too few to push
    // it out.
    for (int i = 0; i < 5000; ++i) {
        if (i % 1000 == 0) Inspection again(Text("kept"), {300, 50});  // used again: stays recent
        Inspection other(Text(QString::number(i)), {300, 50});
    }
    // Reaching the full count also means the byte limit did not act first: 32 MiB over 4096
    // layouts leaves 8 KiB for each on average.
    EXPECT_EQ(cachedTextLayouts(), 4096u);
    size_t before = cachedTextLayouts();
    Inspection again(Text("kept"), {300, 50});
    EXPECT_EQ(cachedTextLayouts(), before) << "still cached: no new entry";
}

TEST(Text, MultilineAlignmentCentresShorterLines) {
    View view = Text("a long first line\nshort").multilineTextAlignment(TextAlignment::center);
    Inspection inspection(view, {300, 100});
    auto text = inspection.findText("a long first line\nshort");
    ASSERT_TRUE(text && text->element().text);
    // The layout is owned through the inspection's element, so this reference is valid only while
    // the inspection lives.
    const QTextLayout& layout = *text->element().text->layout;
    QTextLine second = layout.lineAt(1);
    // Half of the space left over goes before the short line, measured against the text's own
    // frame and not the 300 points offered. In a frame 100 wide, a line of 30 would start at 35.
    EXPECT_NEAR(second.position().x(), (text->frame().width() - second.naturalTextWidth()) / 2, 0.5);
}

}  // namespace
}  // namespace island::ui
