// Text the island's face has no glyphs for (emoji, CJK, Thai, Devanagari) falls back to the Noto faces the
// setup installs, never to a missing-glyph box.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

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

}  // namespace
}  // namespace island::ui
