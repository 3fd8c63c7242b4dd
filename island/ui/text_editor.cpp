/*
 * Holds one QTextDocument and one cursor, and turns key, input-method and pointer events into
 * operations on them. User edits end in edited(), which reports the text through onEdit_ and then
 * onChange_; text set by the owner and caret moves end in changed(), which reports through
 * onChange_ alone. layout() fixes the wrapping width, and scroll_ shifts the result: incoming
 * points have scroll_ added, outgoing rectangles have it subtracted. Text being composed sits in a
 * block's layout, not in the document, so text() leaves it out until it is committed.
 */
#include "island/ui/text_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace island::ui {

namespace {

using Key = QKeySequence::StandardKey;

// One row of the table that keyPress() walks. The first row whose binding matches wins, so order
// decides if a platform gives two rows the same keys.
struct Movement {
    Key key;
    QTextCursor::MoveOperation operation;
    QTextCursor::MoveMode mode;
    bool acrossLines;  // moves between lines: single-line fields leave these keys alone
};

// The platform's key bindings (QKeySequence's standard keys) for caret movement and selection.
constexpr Movement movements[] = {
    {Key::MoveToNextChar, QTextCursor::Right, QTextCursor::MoveAnchor, false},
    {Key::MoveToPreviousChar, QTextCursor::Left, QTextCursor::MoveAnchor, false},
    {Key::SelectNextChar, QTextCursor::Right, QTextCursor::KeepAnchor, false},
    {Key::SelectPreviousChar, QTextCursor::Left, QTextCursor::KeepAnchor, false},
    {Key::MoveToNextWord, QTextCursor::WordRight, QTextCursor::MoveAnchor, false},
    {Key::MoveToPreviousWord, QTextCursor::WordLeft, QTextCursor::MoveAnchor, false},
    {Key::SelectNextWord, QTextCursor::WordRight, QTextCursor::KeepAnchor, false},
    {Key::SelectPreviousWord, QTextCursor::WordLeft, QTextCursor::KeepAnchor, false},
    {Key::MoveToStartOfLine, QTextCursor::StartOfLine, QTextCursor::MoveAnchor, false},
    {Key::MoveToEndOfLine, QTextCursor::EndOfLine, QTextCursor::MoveAnchor, false},
    {Key::SelectStartOfLine, QTextCursor::StartOfLine, QTextCursor::KeepAnchor, false},
    {Key::SelectEndOfLine, QTextCursor::EndOfLine, QTextCursor::KeepAnchor, false},
    {Key::MoveToStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::MoveAnchor, false},
    {Key::MoveToEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::MoveAnchor, false},
    {Key::SelectStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::KeepAnchor, false},
    {Key::SelectEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::KeepAnchor, false},
    {Key::MoveToStartOfDocument, QTextCursor::Start, QTextCursor::MoveAnchor, false},
    {Key::MoveToEndOfDocument, QTextCursor::End, QTextCursor::MoveAnchor, false},
    {Key::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor, false},
    {Key::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor, false},
    {Key::MoveToNextLine, QTextCursor::Down, QTextCursor::MoveAnchor, true},
    {Key::MoveToPreviousLine, QTextCursor::Up, QTextCursor::MoveAnchor, true},
    {Key::SelectNextLine, QTextCursor::Down, QTextCursor::KeepAnchor, true},
    {Key::SelectPreviousLine, QTextCursor::Up, QTextCursor::KeepAnchor, true},
};

// One deleting key. With a selection the operation goes unused: the selection is what is removed,
// whichever of these keys was pressed.
struct Deletion {
    Key key;
    QTextCursor::MoveOperation operation;  // how far the deletion reaches when nothing is selected
};

constexpr Deletion deletions[] = {
    {Key::Backspace, QTextCursor::PreviousCharacter},    {Key::Delete, QTextCursor::NextCharacter},
    {Key::DeleteStartOfWord, QTextCursor::PreviousWord}, {Key::DeleteEndOfWord, QTextCursor::NextWord},
    {Key::DeleteEndOfLine, QTextCursor::EndOfLine},
};

// Qt reports the keypad's Enter as a key of its own, so both codes have to be tested.
bool isReturn(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Text the key types: printable characters with no command modifier held (AltGr combinations on some
// layouts arrive with Control and Alt both held, and do type).
bool typesText(const QKeyEvent& event) {
    // Tab and Escape carry text too, but it is a control character, which does not count as
    // printable.
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint()) return false;
    // Shift and the keypad flag are masked out, so capitals and keypad digits still count as
    // typing.
    Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Alt alone is let through, since some layouts type characters with it; Control alone, or Meta
    // in any combination, is a command.
    return mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier) ||
           mods == Qt::AltModifier;
}

}  // namespace

TextEditor::TextEditor(Mode mode) : mode_(mode), document_(std::make_unique<QTextDocument>()) {
    // No margin, so document coordinates start at the text itself and the rectangles handed out
    // need no correction for one.
    document_->setDocumentMargin(0);
    // The same device serves the fallback metrics in lineHeight(), so an estimated line and a laid
    // out one are measured alike.
    document_->documentLayout()->setPaintDevice(textDevice());
    QTextOption option;
    option.setWrapMode(mode == Mode::singleLine ? QTextOption::NoWrap
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    document_->setDefaultTextOption(option);
    document_->setDefaultFont(font_.qfont());
    // A read-only document records no history, so undo() and redo() find nothing available there
    // and return early.
    document_->setUndoRedoEnabled(mode != Mode::readOnly);
    // Widens the pending range until takeChange() collects it: 3 characters inserted at 10 give
    // {10, 13}, and 2 more at 20 then give {10, 22}. A pure deletion at 5 gives the empty range
    // {5, 5}, which still counts as a change. The lambda captures `this`, so the editor must stay
    // at one address while the document lives.
    QObject::connect(document_.get(), &QTextDocument::contentsChange, [this](int at, int, int added) {
        int from = change_ ? std::min(change_->first, at) : at;
        int to = change_ ? std::max(change_->second, at + added) : at + added;
        change_ = {from, to};
    });
    cursor_ = QTextCursor(document_.get());
}

TextEditor::~TextEditor() = default;

QString TextEditor::text() const {
    return document_->toPlainText();
}

// Setting the text already held returns early and so keeps the caret, the selection and the undo
// history. After setRuns() that shortcut is off, because equal plain text would leave the runs'
// formats in place. A real change resets the history, puts the caret at the end and does not call
// onEdit_.
void TextEditor::setText(const QString& text) {
    QString wanted = cleaned(text);
    if (!runs_ && wanted == this->text()) return;
    runs_.reset();
    clearPreedit();
    document_->setPlainText(wanted);
    cursor_ = QTextCursor(document_.get());
    cursor_.movePosition(QTextCursor::End);
    changed();
}

// Rebuilds the document from formatted runs, unless the same hash and scheme were set last. The
// scheme is part of the key because colors are resolved into the formats here, so a switch between
// schemes needs a rebuild even when the text is unchanged.
void TextEditor::setRuns(const AttributedText& text, ColorScheme scheme) {
    std::pair<size_t, ColorScheme> key{hashText(text), scheme};
    if (runs_ == key) return;
    runs_ = key;
    clearPreedit();
    document_->clear();
    QTextCursor cursor(document_.get());
    for (const TextRun& run : text.runs) {
        QTextCharFormat format = runFormat(run, scheme);
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            // A link without a color of its own is blue; one with a color keeps the format it came
            // with.
            if (!run.color) format.setForeground(Color::blue().resolve(scheme));
        }
        cursor.insertText(run.text, format);
    }
    // A new cursor stands at position 0, so unlike setText() this leaves the caret at the start.
    cursor_ = QTextCursor(document_.get());
    changed();
}

QString TextEditor::linkAt(QPointF point) const {
    // Asking for the size finishes the layout, which the hit test needs to see the whole text.
    // Where no link is hit the result is an empty string.
    document_->size();
    return document_->documentLayout()->anchorAt(point + scroll_);
}

// Collects the links in document order as positions from (included) to (excluded). A link "click
// here" at 0 with "here" in bold is two fragments, 0 to 6 and 6 to 10, and comes out as one link
// from 0 to 10. One that goes on in the next paragraph stays two entries, because the paragraph
// separator leaves a gap of one position.
std::vector<TextEditor::Link> TextEditor::links() const {
    std::vector<Link> found;
    for (QTextBlock block = document_->firstBlock(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor()) continue;
            const QString href = fragment.charFormat().anchorHref();
            const int from = fragment.position();
            const int to = from + fragment.length();
            // Runs of one link in other weights or styles are fragments of their own.
            if (!found.empty() && found.back().href == href && found.back().to == from)
                found.back().to = to;
            else
                found.push_back({from, to, href});
        }
    }
    return found;
}

void TextEditor::setFont(const Font& font) {
    if (font == font_) return;
    font_ = font;
    document_->setDefaultFont(font.qfont());
    changed();
}

// To be called after each user change to the contents. The full text is built only when onEdit_ is
// set, as that copies the whole document.
void TextEditor::edited() {
    if (onEdit_) onEdit_(text());
    changed();
}

void TextEditor::changed() {
    if (onChange_) onChange_();
}

QString TextEditor::cleaned(QString text) const {
    if (mode_ != Mode::singleLine) return text;
    // One line holds no line breaks: they read as the spaces between what they separated.
    for (QChar& c : text) {
        // Each break is replaced one for one, so the length stays the same: "a\r\nb" becomes "a",
        // two spaces and "b".
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    }
    return text;
}

// ---- Layout --------------------------------------------------------------------------------------------

QSizeF TextEditor::layout(double width) {
    // QTextDocument reads a negative width as no width at all, which is what single-line and
    // unbounded layouts want. Other widths are therefore raised to at least 0, or a slightly
    // negative one would turn wrapping off.
    double wanted = mode_ == Mode::singleLine || std::isinf(width) ? -1 : std::max(0.0, width);
    // Setting the width lays the text out again, so asking repeatedly for the same width skips it.
    if (wanted != width_) {
        width_ = wanted;
        document_->setTextWidth(wanted);
    }
    return document_->size();
}

// Height of the first line as laid out, which larger runs can raise; before there is a line, the
// default font's ascent plus descent stands in.
double TextEditor::lineHeight() const {
    QTextBlock first = document_->firstBlock();
    if (first.layout() && first.layout()->lineCount() > 0) return first.layout()->lineAt(0).height();
    QFontMetricsF metrics(font_.qfont(), textDevice());
    return metrics.ascent() + metrics.descent();
}

// Counts lines as wrapped, not paragraphs: three paragraphs of which one wraps into two lines give
// 4. A paragraph without lines counts as one, so an empty text is one line high.
int TextEditor::lineCount() const {
    document_->size();  // finishes the layout
    int lines = 0;
    for (QTextBlock block = document_->firstBlock(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(1, block.layout()->lineCount()) : 1;
    return std::max(1, lines);
}

double TextEditor::idealWidth() const {
    return document_->idealWidth();
}

// Covers whole paragraphs at full width, from the one holding `from` to the one holding `to`, even
// if the range is a single character; textRect() gives the tight box. Positions past the end fall
// back to the last paragraph.
QRectF TextEditor::rangeRect(int from, int to) const {
    auto* layout = document_->documentLayout();
    QTextBlock first = document_->findBlock(from);
    QTextBlock last = document_->findBlock(to);
    if (!first.isValid()) first = document_->lastBlock();
    if (!last.isValid()) last = document_->lastBlock();
    QRectF top = layout->blockBoundingRect(first);
    QRectF bottom = layout->blockBoundingRect(last);
    // width_ is -1 when nothing wraps, and then the document's own width wins.
    double width = std::max(document_->size().width(), width_);
    return QRectF(0, top.top(), width, std::max(top.bottom(), bottom.bottom()) - top.top())
        .translated(-scroll_);
}

// Joins the boxes of the parts of each line that lie in the range. With wrapped lines at 0 to 8
// and 8 to 15, the range 3 to 12 takes 3 to 8 from the first and 8 to 12 from the second.
QRectF TextEditor::textRect(int from, int to) const {
    auto* layout = document_->documentLayout();
    QRectF around;
    for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        QTextLayout* lines = block.layout();
        if (!lines) continue;
        const QRectF blockRect = layout->blockBoundingRect(block);
        const int start = std::max(from - block.position(), 0);
        // A block's length includes its paragraph separator, which has no place on a line, hence
        // the 1 taken off.
        const int end = std::min(to - block.position(), block.length() - 1);
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineEnd = line.textStart() + line.textLength();
            // Lines that merely touch the range at one end add nothing, or the box would grow by a
            // line the range has no character on.
            if (lineEnd <= start || line.textStart() >= end) continue;
            const double left = line.cursorToX(std::max(start, line.textStart()));
            const double right = line.cursorToX(std::min(end, lineEnd));
            // In right-to-left text the start of a range lies to the right of its end, so the left
            // edge is the smaller of the two and the width their distance.
            around |= QRectF(blockRect.left() + std::min(left, right), blockRect.top() + line.y(),
                             std::abs(right - left), line.height());
        }
    }
    return around.translated(-scroll_);
}

// Hands the pending range over once: a second call without a change in between returns nothing.
std::optional<std::pair<int, int>> TextEditor::takeChange() {
    return std::exchange(change_, std::nullopt);
}

QRectF TextEditor::caretRect() const {
    QTextBlock block = cursor_.block();
    QTextLayout* layout = block.layout();
    QRectF blockRect = document_->documentLayout()->blockBoundingRect(block);
    int inBlock = cursor_.position() - block.position();
    // Positions in the layout count the composed text, so the caret is offset into it: composed
    // text at 5 with its caret after 2 characters gives 7.
    if (composing() && layout) inBlock = layout->preeditAreaPosition() + preeditCursor_;
    if (!layout || layout->lineCount() == 0) return {blockRect.topLeft() - scroll_, QSizeF(1, lineHeight())};
    QTextLine line = layout->lineForTextPosition(inBlock);
    // A position that no line claims is shown on the last line.
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    double x = line.cursorToX(inBlock);
    return QRectF(blockRect.left() + x, blockRect.top() + line.y(), 1, line.height()).translated(-scroll_);
}

void TextEditor::scrollToCaret(QSizeF viewport) {
    QSizeF content = document_->size();
    // caretRect() is relative to the viewport; adding scroll_ back gives document coordinates,
    // which the new offset is worked out in.
    QRectF caret = caretRect().translated(scroll_);
    QPointF scroll = scroll_;
    if (mode_ == Mode::singleLine) {
        // Some room past the caret so the next letters show as they are typed.
        double room = std::min(viewport.width() / 4, lineHeight());
        // With a viewport 100 wide, room 20 and the caret's right edge at 150, the offset becomes
        // 150 + 20 - 100 = 70.
        if (caret.right() > scroll.x() + viewport.width())
            scroll.setX(caret.right() + room - viewport.width());
        if (caret.left() < scroll.x()) scroll.setX(std::max(0.0, caret.left() - room));
        // Stops the offset at the end of the text, with 1 more for the caret's own width: a text
        // 155 wide in a viewport of 100 scrolls at most 56. It also pulls the view back when text
        // is deleted, and to 0 when everything fits.
        scroll.setX(std::clamp(scroll.x(), 0.0, std::max(0.0, content.width() + 1 - viewport.width())));
        scroll.setY(0);
    } else {
        // The bottom is handled before the top, so in a viewport lower than the caret the top of
        // the line is favored.
        if (caret.bottom() > scroll.y() + viewport.height()) scroll.setY(caret.bottom() - viewport.height());
        if (caret.top() < scroll.y()) scroll.setY(caret.top());
        scroll.setY(std::clamp(scroll.y(), 0.0, std::max(0.0, content.height() - viewport.height())));
        scroll.setX(0);
    }
    scroll_ = scroll;
}

int TextEditor::positionAt(QPointF point) const {
    document_->size();
    int position = document_->documentLayout()->hitTest(point + scroll_, Qt::FuzzyHit);
    // With no hit, the end of the text, which is the last position a cursor can take.
    return position < 0 ? int(text().size()) : position;
}

// ---- Editing -------------------------------------------------------------------------------------------

void TextEditor::setCursor(const QTextCursor& cursor) {
    // The cursor has to be one on document_, because edits go through it and its positions are
    // measured against that document's blocks.
    cursor_ = cursor;
    changed();
}

// QTextCursor separates paragraphs and lines with Unicode separators of its own; the clipboard and
// input methods get plain line feeds.
QString TextEditor::selectedText() const {
    QString text = cursor_.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Moves without reporting, so the caller has to call changed(). With 3 to 8 selected, Left goes to
// 3 and Right to 8. The result is true even at the edge of the text, where the caret cannot move.
bool TextEditor::move(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    if (mode == QTextCursor::MoveAnchor && cursor_.hasSelection() &&
        (operation == QTextCursor::Left || operation == QTextCursor::Right)) {
        // An arrow collapses a selection to its side rather than moving past it.
        int to = operation == QTextCursor::Left ? cursor_.selectionStart() : cursor_.selectionEnd();
        cursor_.setPosition(to);
        return true;
    }
    cursor_.movePosition(operation, mode);
    return true;
}

// Returns whether the key was used; false leaves it to the owner. Selecting all and copying come
// before the read-only check because they change nothing in the text, and typed text comes last so
// that a key with a binding is not inserted as a character.
bool TextEditor::keyPress(const QKeyEvent& event) {
    if (event.matches(Key::SelectAll)) {
        selectAll();
        selectedByKeys();
        return true;
    }
    if (event.matches(Key::Copy)) {
        copy();
        return true;
    }
    if (mode_ == Mode::readOnly) return false;
    if (event.matches(Key::Undo)) {
        undo();
        return true;
    }
    if (event.matches(Key::Redo)) {
        redo();
        return true;
    }
    if (event.matches(Key::Cut)) {
        cut();
        return true;
    }
    if (event.matches(Key::Paste)) {
        paste();
        return true;
    }
    for (const Movement& movement : movements) {
        if (!event.matches(movement.key)) continue;
        // Left to the owner, since a single line has no line above or below.
        if (movement.acrossLines && mode_ == Mode::singleLine) return false;
        move(movement.operation, movement.mode);
        changed();
        if (movement.mode == QTextCursor::KeepAnchor) selectedByKeys();
        return true;
    }
    for (const Deletion& deletion : deletions) {
        // Plain Backspace (Shift allowed) is no standard binding on every platform, but deletes everywhere.
        bool backspace = deletion.key == Key::Backspace && event.key() == Qt::Key_Backspace &&
                         !(event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (!backspace && !event.matches(deletion.key)) continue;
        // Without a selection the key selects what it reaches, so both cases share the removal
        // below.
        if (!cursor_.hasSelection()) cursor_.movePosition(deletion.operation, QTextCursor::KeepAnchor);
        // At the edge of the text there is nothing to remove: the key counts as used, but no edit
        // is reported.
        if (!cursor_.hasSelection()) return true;
        cursor_.removeSelectedText();
        edited();
        return true;
    }
    if (isReturn(event)) {
        // Return alone submits (the owner's business); with Shift or Alt it breaks the line where lines exist.
        if (mode_ != Mode::multiLine || !(event.modifiers() & (Qt::ShiftModifier | Qt::AltModifier)))
            return false;
        insert(QStringLiteral("\n"));
        return true;
    }
    if (typesText(event)) {
        insert(event.text());
        return true;
    }
    return false;
}

// Reports selections made with the keyboard; press() and dragTo() do not come through here.
void TextEditor::selectedByKeys() {
    if (cursor_.hasSelection() && onSelect_) onSelect_();
}

// Replaces the selection, if there is one, and puts the caret after the new text. Typed and pasted
// text both pass through here, so line breaks become spaces in a single-line field.
void TextEditor::insert(const QString& text) {
    if (mode_ == Mode::readOnly) return;
    cursor_.insertText(cleaned(text));
    edited();
}

void TextEditor::selectAll() {
    cursor_.select(QTextCursor::Document);
    changed();
}

void TextEditor::copy() const {
    // Without a selection the clipboard keeps what it has, rather than being emptied.
    if (!cursor_.hasSelection()) return;
    QGuiApplication::clipboard()->setText(selectedText());
}

void TextEditor::cut() {
    if (!cursor_.hasSelection() || mode_ == Mode::readOnly) return;
    // Copying must come first, as the removal leaves nothing selected.
    copy();
    cursor_.removeSelectedText();
    edited();
}

void TextEditor::paste() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText() || mode_ == Mode::readOnly) return;
    QString text = data->text();
    if (text.isEmpty()) return;
    insert(text);
}

void TextEditor::undo() {
    // Returning here keeps onEdit_ from being called for an undo that changes nothing.
    if (!document_->isUndoAvailable()) return;
    // Passing the cursor moves the caret to where the undone edit was.
    document_->undo(&cursor_);
    edited();
}

void TextEditor::redo() {
    if (!document_->isRedoAvailable()) return;
    document_->redo(&cursor_);
    edited();
}

// ---- Input methods -------------------------------------------------------------------------------------

void TextEditor::inputMethod(const QInputMethodEvent& event) {
    if (mode_ == Mode::readOnly) return;
    QTextLayout* layout = cursor_.block().layout();
    QString previous = layout ? layout->preeditAreaText() : QString();
    bool committing = !event.commitString().isEmpty() || event.replacementLength() > 0;
    // An event that only carries attributes, such as a caret move inside the composed text, is not
    // input and must not delete the selection.
    bool input = committing || event.preeditString() != previous;
    // The edit block makes removing the selection and inserting the commit a single undo step.
    cursor_.beginEditBlock();
    if (input && cursor_.hasSelection()) cursor_.removeSelectedText();
    if (committing) {
        // The replaced range is relative to the caret: at 10, a start of -3 and a length of 3
        // select 7 to 10. A copy does the work, and cursor_ is carried along by the document,
        // ending after the inserted text.
        QTextCursor replaced = cursor_;
        replaced.setPosition(cursor_.position() + event.replacementStart());
        replaced.setPosition(replaced.position() + event.replacementLength(), QTextCursor::KeepAnchor);
        replaced.insertText(cleaned(event.commitString()));
    }
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type != QInputMethodEvent::Selection) continue;
        cursor_.setPosition(attribute.start);
        cursor_.setPosition(attribute.start + attribute.length, QTextCursor::KeepAnchor);
    }
    cursor_.endEditBlock();
    // Comes after the commit, so that the text still being composed is placed at the caret's final
    // position.
    applyPreedit(event);
    if (committing)
        edited();
    else
        changed();
}

void TextEditor::applyPreedit(const QInputMethodEvent& event) {
    // The old composition goes first, since the caret may now be in another block and an event
    // with empty composed text simply ends it.
    clearPreedit();
    preedit_ = event.preeditString();
    if (preedit_.isEmpty()) return;
    QTextBlock block = cursor_.block();
    QTextLayout* layout = block.layout();
    int at = cursor_.position() - block.position();
    layout->setPreeditArea(at, preedit_);
    // The caret goes after the composed text unless a Cursor attribute below places it inside.
    preeditCursor_ = int(preedit_.size());
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) preeditCursor_ = attribute.start;
        if (attribute.type != QInputMethodEvent::TextFormat) continue;
        QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
        // Attributes count from the start of the composed text, formats from the start of the
        // block: with the text at 5, an attribute covering 0 to 2 becomes 5 to 7.
        if (format.isValid()) formats.push_back({at + attribute.start, attribute.length, format});
    }
    if (formats.isEmpty()) {
        // Input methods that send no look of their own still get the usual underline.
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        formats.push_back({at, int(preedit_.size()), underline});
    }
    layout->setFormats(formats);
    // The layout was changed behind the document's back; marking the block dirty has it laid out
    // and drawn again.
    document_->markContentsDirty(block.position(), block.length());
}

void TextEditor::clearPreedit() {
    if (preedit_.isEmpty()) return;
    preedit_.clear();
    preeditCursor_ = 0;
    // Each block is checked instead of the caret's alone, because the caret may have left the
    // block that holds the composed text.
    for (QTextBlock block = document_->firstBlock(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout || layout->preeditAreaText().isEmpty()) continue;
        layout->setPreeditArea(-1, {});
        layout->clearFormats();
        document_->markContentsDirty(block.position(), block.length());
    }
}

// Drops the composed text without committing it, so onEdit_ is not called.
void TextEditor::cancelComposition() {
    if (!composing()) return;
    clearPreedit();
    changed();
}

// Caret and anchor are relative to the caret's block, matching the surrounding text, which is that
// block alone. In a block that starts at 20, a caret at 25 is reported as 5, and as 25 for the
// absolute position.
QVariant TextEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    QTextBlock block = cursor_.block();
    switch (query) {
        case Qt::ImEnabled:
            return editable();
        case Qt::ImCursorRectangle:
            return caretRect();
        case Qt::ImFont:
            return font_.qfont();
        case Qt::ImCursorPosition:
            return cursor_.position() - block.position();
        case Qt::ImAnchorPosition:
            return cursor_.anchor() - block.position();
        case Qt::ImSurroundingText:
            return block.text();
        case Qt::ImCurrentSelection:
            return selectedText();
        case Qt::ImAbsolutePosition:
            return cursor_.position();
        case Qt::ImHints:
            return int(mode_ == Mode::multiLine ? Qt::ImhMultiLine : Qt::ImhNone);
        case Qt::ImTextBeforeCursor:
            return block.text().left(cursor_.position() - block.position());
        case Qt::ImTextAfterCursor:
            return block.text().mid(cursor_.position() - block.position());
        default:
            return {};
    }
}

// ---- Pointer -------------------------------------------------------------------------------------------

void TextEditor::press(QPointF point, int clicks, bool extend) {
    // Composed text takes up room in its line, so it is removed before the point is turned into a
    // position.
    cancelComposition();
    int position = positionAt(point);
    // A plain press starts from the character, word or paragraph under the point. An extending
    // press goes on from the last one, by the same unit, only if the selection and the document's
    // revision are still as extendTo() left them; otherwise the stored positions may be stale.
    if (!extend) {
        Unit unit = clicks >= 3 ? Unit::paragraph : clicks == 2 ? Unit::word : Unit::character;
        auto [from, to] = unitAround(position, unit);
        press_ = Press{unit, from, to};
    } else if (!press_ || press_->anchor != cursor_.anchor() || press_->position != cursor_.position() ||
               press_->revision != document_->revision()) {
        // Starts afresh by characters from the selection's fixed end.
        press_ = Press{Unit::character, cursor_.anchor(), cursor_.anchor()};
    }
    extendTo(position);
    changed();
}

void TextEditor::dragTo(QPointF point) {
    if (!press_) press_ = Press{Unit::character, cursor_.anchor(), cursor_.anchor()};
    int anchor = cursor_.anchor();
    int position = cursor_.position();
    extendTo(positionAt(point));
    // Small movements within one position leave the selection as it was and report nothing.
    if (cursor_.anchor() != anchor || cursor_.position() != position) changed();
}

// The range a press or drag snaps to. A character is an empty range, as is a word where the point
// is on none, which leaves a bare caret.
std::pair<int, int> TextEditor::unitAround(int position, Unit unit) const {
    switch (unit) {
        case Unit::character:
            break;
        case Unit::word: {
            QTextCursor word(document_.get());
            word.setPosition(position);
            word.select(QTextCursor::WordUnderCursor);
            if (word.hasSelection()) return {word.selectionStart(), word.selectionEnd()};
            break;
        }
        case Unit::paragraph: {
            QTextBlock block = document_->findBlock(position);
            // Leaves out the paragraph separator, so a triple click does not reach into the next
            // paragraph.
            if (block.isValid()) return {block.position(), block.position() + block.length() - 1};
            break;
        }
    }
    return {position, position};
}

// Keeps the unit first pressed selected whichever way the drag goes, by switching the fixed end.
// With the word 4 to 9 pressed, dragging into a word 0 to 3 fixes 9 and moves the caret to 0;
// dragging into a word 10 to 15 fixes 4 and moves it to 15. press_ must be set.
void TextEditor::extendTo(int position) {
    auto [from, to] = unitAround(position, press_->unit);
    if (position < press_->from) {
        cursor_.setPosition(press_->to);
        cursor_.setPosition(std::min(from, press_->from), QTextCursor::KeepAnchor);
    } else {
        cursor_.setPosition(press_->from);
        cursor_.setPosition(std::max(to, press_->to), QTextCursor::KeepAnchor);
    }
    // Recorded so that press() can tell whether anything else moved the cursor or edited the text
    // since.
    press_->anchor = cursor_.anchor();
    press_->position = cursor_.position();
    press_->revision = document_->revision();
}

// ---- Drawing -------------------------------------------------------------------------------------------

void TextEditor::draw(QPainter& painter, QPointF origin, QSizeF size, const Colors& colors, bool focused,
                      bool caretShown) const {
    painter.save();
    painter.setClipRect(QRectF(origin, size), Qt::IntersectClip);
    // From here the painter works in document coordinates, which is why the clip below starts at
    // scroll_.
    painter.translate(origin - scroll_);
    QAbstractTextDocumentLayout::PaintContext context;
    // Keeps the layout from drawing a caret, as it is painted separately below.
    context.cursorPosition = -1;
    context.clip = QRectF(scroll_, size);
    context.palette.setColor(QPalette::Text, colors.text);
    if (focused && cursor_.hasSelection()) {
        QTextCharFormat format;
        format.setBackground(colors.selection);
        context.selections.push_back({cursor_, format});
    }
    // Blocks keep their shaped glyphs between frames, so drawing an unchanged line shapes nothing again.
    int top = document_->documentLayout()->hitTest(scroll_, Qt::FuzzyHit);
    int bottom =
        document_->documentLayout()->hitTest(scroll_ + QPointF(size.width(), size.height()), Qt::FuzzyHit);
    // Only the blocks from the top of the view to its bottom are visited, so a long document does
    // not keep glyphs for all its text.
    for (QTextBlock block = document_->findBlock(std::max(0, top)); block.isValid(); block = block.next()) {
        if (block.layout() && !block.layout()->cacheEnabled()) block.layout()->setCacheEnabled(true);
        if (bottom >= 0 && block.position() > bottom) break;
    }
    document_->documentLayout()->draw(&painter, context);
    painter.restore();
    if (caretShown && editable()) {
        // caretRect() already has scroll_ taken off, so the caret is painted after the translation
        // is undone, with the origin alone added.
        QRectF caret = caretRect().translated(origin);
        painter.save();
        // One unit wider on both sides, so a caret at the very edge of the text is not cut off.
        painter.setClipRect(QRectF(origin, size).adjusted(-1, 0, 1, 0), Qt::IntersectClip);
        painter.fillRect(caret, colors.caret);
        painter.restore();
    }
}

}  // namespace island::ui
