/*
 * Turns macOS modifier glyphs into Linux key names in one left-to-right pass, looking each
 * character up in modifierSigns and copying the others through. The signs for a lone tap and for a
 * keysym with a modifier mask are built apart, without that table. No function keeps state, so
 * they can be called in any order.
 */
#include "island/views/key_signs.h"

namespace island::views {
namespace {

const ModifierSign* modifierSign(QChar c) {
    for (const ModifierSign& sign : modifierSigns) {
        if (c.unicode() == sign.glyph) return &sign;
    }
    return nullptr;
}

// A modifier word after a blank in a chord spelt with blanks ("⌘ Shift 2").
bool startsWithModifierWord(QStringView text) {
    for (const ModifierSign& sign : modifierSigns) {
        const QLatin1StringView name(sign.name);
        // The size is tested before the index is read, and a blank must follow the name, so
        // neither "Shift" at the end of the text nor "Shifted" counts.
        if (text.startsWith(name) && text.size() > name.size() && text[name.size()] == QChar(' '))
            return true;
    }
    return false;
}

}  // namespace

QString linuxKeySigns(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ModifierSign* sign = modifierSign(text[i]);
        if (!sign) {
            out += text[i];
            continue;
        }
        out += QLatin1StringView(sign->name);
        const QStringView rest = text.mid(i + 1);
        if (!rest.isEmpty() && !rest.front().isSpace() && rest.front() != QChar('-')) {
            out += QChar('+');  // "⌘N": the key follows at once
        } else if (rest.size() > 1 && rest.front() == QChar(' ') && startsWithModifierWord(rest.mid(1))) {
            // "⌘ Shift 2": the whole chord joins with "+".
            const QStringView word = rest.mid(1);
            const qsizetype blank = word.indexOf(QChar(' '));
            out += QChar('+');
            out += word.left(blank);
            out += QChar('+');
            // Skips the blank, the word and the blank after it: in "⌘ Shift 2" that is 1 + 5 + 1 =
            // 7, and the loop's own step then lands on "2".
            i += 1 + blank + 1;
        }
    }
    return out;
}

QString tapKeySign(QStringView setting) {
    if (setting == u"command") return QStringLiteral("Super");
    if (setting == u"option") return QStringLiteral("Alt");
    return QStringLiteral("Ctrl");
}

}  // namespace island::views

namespace island::views {

QString hotKeySign(std::uint32_t keysym, std::uint32_t mods) {
    QString text;
    if (mods & 256) text += QStringLiteral("Ctrl+");
    if (mods & 2048) text += QStringLiteral("Alt+");
    if (mods & 4096) text += QStringLiteral("Super+");
    if (mods & 512) text += QStringLiteral("Shift+");
    // In this range a keysym equals its ASCII code, so 0x61 reads "A". The space, 0x20, would be
    // invisible and gets a word below.
    if (keysym >= 0x21 && keysym <= 0x7e) {
        text += QChar(char16_t(keysym)).toUpper();
    } else if (keysym == 0x20) {
        text += QStringLiteral("Space");
    } else if (keysym >= 0xffbe && keysym <= 0xffd5) {
        // The range runs from F1 to F24: 0xffd5 - 0xffbe + 1 = 24.
        text += QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    } else {
        text += QStringLiteral("0x%1").arg(keysym, 0, 16);
    }
    return text;
}

}  // namespace island::views
