// Text the island's face has no glyphs for (emoji, CJK, Thai, Devanagari) falls back to the Noto faces the
// setup installs, never to a missing-glyph box.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include "island/ui/text_layout.h"
#include "island/ui/tree.h"

namespace island::ui {
namespace {

struct Sample {
    const char* script;
    const char16_t* text;
};
const Sample samples[] = {
    {"emoji", u"Sent 😀👍🏽"},
    {"Japanese", u"日本語のテキスト"},
    {"Chinese", u"简体中文，繁體中文"},
    {"Korean", u"한국어 텍스트"},
    {"Thai", u"ภาษาไทย"},
    {"Devanagari", u"हिन्दी पाठ"},
    {"Arabic", u"نص عربي"},
    {"Hebrew", u"טקסט בעברית"},
};

// Every glyph a laid-out sample draws is a real one: index 0 is a face's missing-glyph box.
TEST(FallbackFonts, EveryScriptFindsItsGlyphs) {
    for (const Sample& sample : samples) {
        for (auto weight : {Font::Weight::regular, Font::Weight::semibold}) {
            const QString text = QString::fromUtf16(sample.text);
            QTextLayout layout(text, Font::system(13, weight).qfont(), textDevice());
            layout.beginLayout();
            layout.createLine().setLineWidth(1000);
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_FALSE(runs.isEmpty()) << sample.script;
            for (const QGlyphRun& run : runs) {
                for (quint32 glyph : run.glyphIndexes()) {
                    EXPECT_NE(glyph, 0u)
                        << sample.script << " in " << run.rawFont().familyName().toStdString();
                }
            }
        }
    }
}

// A drawn emoji is in colour, and a drawn CJK sample puts ink where its glyphs are.
TEST(FallbackFonts, DrawnSamplesShowTheirGlyphs) {
    QImage emoji = render(Text("😀").font(Font::system(26)), {40, 40}, 2);
    bool coloured = false;
    for (int y = 0; y < emoji.height() && !coloured; ++y) {
        for (int x = 0; x < emoji.width() && !coloured; ++x) {
            QColor c = QColor::fromRgba(emoji.pixel(x, y));
            coloured = c.alpha() == 255 && c.red() > 200 && c.blue() < 100;  // the face's yellow
        }
    }
    EXPECT_TRUE(coloured) << "the emoji is drawn from a colour face";

    QImage cjk = render(Text("日本").font(Font::system(26)).foregroundStyle(Color::white()), {80, 40}, 2);
    int ink = 0;
    for (int y = 0; y < cjk.height(); ++y) {
        for (int x = 0; x < cjk.width(); ++x) ink += qAlpha(cjk.pixel(x, y)) > 128;
    }
    EXPECT_GT(ink, 200);
}

// Which stretches of a text are emoji drawn as pictures.
TEST(FallbackFonts, EmojiSequencesAreFoundWhole) {
    struct Case {
        const char16_t* text;
        std::vector<EmojiStretch> stretches;
    };
    const Case cases[] = {
        {u"a\u2764\uFE0Fb", {{1, 2}}},                    // a heart with the emoji selector
        {u"1\uFE0F\u20E3 #\u20E3", {{0, 3}, {4, 2}}},     // keycaps, with and without the selector
        {u"\U0001F3F3\uFE0F\u200D\U0001F308", {{0, 6}}},  // the rainbow flag
        {u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {{0, 4}, {4, 4}}},  // two flags
        {u"ok \U0001F44D\U0001F3FD", {{3, 4}}},                           // a skin tone
        {u"\u2764\uFE0F\u200D\U0001F525", {{0, 5}}},                      // a heart on fire
        {u"Sent \U0001F600", {{5, 2}}},
        {u"\u00A9 2026, \u263A\uFE0E, plain 1", {}},  // text presentation stays text
        {u"\u00A9\uFE0F", {{0, 2}}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(emojiStretches(text), c.stretches) << text.toStdString();
    }
}

// An emoji sequence is drawn by the colour face as one picture: a heart, not a text heart and a selector;
// a keycap, not a digit beside an empty box; the rainbow flag, not a white flag and a rainbow.
TEST(FallbackFonts, EmojiSequencesDrawAsOnePicture) {
    for (const char16_t* emoji : {u"\u2764\uFE0F", u"1\uFE0F\u20E3", u"\U0001F3F3\uFE0F\u200D\U0001F308",
                                  u"\u2764\uFE0F\u200D\U0001F525"}) {
        const QString text = QString::fromUtf16(emoji);
        SCOPED_TRACE(text.toStdString());
        const AttributedText attributed("I " + text + " it");
        TextRequest request;
        request.text = &attributed;
        request.textHash = hashText(attributed);
        request.font = Font::system(13);
        auto laid = layoutText(request);
        int pictures = 0;
        for (const QGlyphRun& run : laid->layout->glyphRuns(2, int(text.size()))) {
            EXPECT_EQ(run.rawFont().familyName(), emojiFamily());
            for (quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u);
                pictures += run.rawFont().boundingRect(glyph).width() > 0;
            }
        }
        EXPECT_EQ(pictures, 1);
    }
}

}  // namespace
}  // namespace island::ui
