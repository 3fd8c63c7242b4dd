#include "island/ui/text_bounds.h"

#include <algorithm>
#include <utility>

#include "island/ui/long_text.h"

namespace island::ui {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popIsolate = 0x2069;
const QChar cutMark(0x2026);

bool isBidiControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isIsolateStart(char16_t c) {
    return c >= 0x2066 && c <= 0x2068;
}

// FSI, the run, and as many PDIs as close what the run left open and then the FSI. A PDI of the run's own
// that no isolate of the run opened is left out: it would close the FSI early and let what follows loose.
QString isolated(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QChar(firstStrongIsolate);
    int open = 0;
    for (const QChar c : text) {
        if (isIsolateStart(c.unicode())) {
            ++open;
        } else if (c.unicode() == popIsolate) {
            if (open == 0) continue;
            --open;
        }
        out += c;
    }
    out += QString(open + 1, QChar(popIsolate));
    return out;
}

// Whether any line (across runs) runs past `longestLine`, and whether any run holds bidi controls.
struct Scan {
    bool longLine = false;
    bool controls = false;
};
Scan scan(const AttributedText& text) {
    Scan found;
    qsizetype column = 0;
    for (const auto& run : text.runs) {
        for (const QChar c : run.text) {
            if (c.unicode() == u'\n') {
                column = 0;
            } else if (++column > longestLine) {
                found.longLine = true;
            }
            if (isBidiControl(c.unicode())) found.controls = true;
        }
    }
    return found;
}

// Keeps the first `longestLine` characters of every line, a cut line ending in "…" in the run it was cut in.
void cutLongLines(AttributedText& text) {
    qsizetype column = 0;
    bool cut = false;  // the current line was cut: skip to its end
    for (auto& run : text.runs) {
        QString kept;
        kept.reserve(std::min(run.text.size(), longestLine + 1));
        for (const QChar c : std::as_const(run.text)) {
            if (c.unicode() == u'\n') {
                column = 0;
                cut = false;
                kept += c;
                continue;
            }
            if (cut) continue;
            if (column == longestLine) {
                // Never between the halves of a surrogate pair.
                if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
                kept += cutMark;
                cut = true;
                continue;
            }
            ++column;
            kept += c;
        }
        run.text = std::move(kept);
    }
}

}  // namespace

AttributedText boundedText(AttributedText text) {
    const Scan found = scan(text);
    if (found.longLine) cutLongLines(text);
    if (found.controls) {
        for (auto& run : text.runs) {
            if (std::any_of(run.text.cbegin(), run.text.cend(),
                            [](QChar c) { return isBidiControl(c.unicode()); }))
                run.text = isolated(run.text);
        }
    }
    return text;
}

BoundedText boundText(AttributedText text) {
    BoundedText bounded;
    bounded.text = boundedText(std::move(text));
    bounded.hash = hashText(bounded.text);
    bounded.longText = isLongText(bounded.text);
    return bounded;
}

std::optional<AttributedText> singleLineText(const AttributedText& text) {
    qsizetype length = 0;
    for (const auto& run : text.runs) length += run.text.size();
    if (length <= longestSingleLine) return std::nullopt;
    qsizetype left = longestSingleLine;
    AttributedText cut;
    for (const auto& run : text.runs) {
        TextRun part = run;
        if (part.text.size() > left) {
            qsizetype length = left;
            if (length > 0 && part.text[length - 1].isHighSurrogate()) --length;
            part.text.truncate(length);
            part.text += cutMark;
            cut.runs.push_back(std::move(part));
            return cut;
        }
        left -= part.text.size();
        cut.runs.push_back(std::move(part));
    }
    return cut;
}

}  // namespace island::ui
