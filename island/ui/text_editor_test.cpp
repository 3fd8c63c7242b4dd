// The editing model alone: keys, input-method composition, selection, clipboard and undo on a document,
// with no tree or window around it.
#include "island/ui/text_editor.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextLayout>

namespace island::ui {
namespace {

// Drives an editor through its public calls and compares what it then holds with a one-string
// picture of text, selection and caret. Events are built by hand and passed straight to the
// editor, so neither focus nor an event loop takes part. Two tables, one of keys and one of
// pointer steps, run their rows against a fresh multi-line editor, while the single tests below
// follow longer sequences in which a step builds on the state the previous one left. Wherever a
// check depends on coordinates, the text is laid out first. The clipboard is the application's
// own, shared by the tests, so a QGuiApplication has to exist before they run.
QKeyEvent key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, code, modifiers, text);
}

// Sends one key press per UTF-16 unit, with the upper-case character as key code ("w" goes as
// Qt::Key_W) and the character itself as the event's text. The answers of keyPress are dropped, so
// this also serves where typing is expected to do nothing.
void type(TextEditor& editor, const QString& text) {
    for (QChar c : text) editor.keyPress(key(c.toUpper().unicode(), {}, QString(c)));
}

// The text with the selection in brackets and the caret as |, e.g. "hello [world|]".
QString shown(const TextEditor& editor) {
    // A copy, so the markers put in below never reach the document. Cursor positions can index it
    // directly because a paragraph break counts as one position and is one "\n" here.
    QString text = editor.text();
    const QTextCursor& cursor = editor.cursor();
    if (!cursor.hasSelection()) return text.insert(cursor.position(), u'|');
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    QString selected = text.mid(start, end - start);
    // The caret may be at either end of a selection, and its side shows which way it was made: in
    // "abc" with the anchor at 2 and the caret at 1, the result is "a[|b]c".
    if (cursor.position() == start)
        selected = "|" + selected;
    else
        selected += "|";
    return text.left(start) + "[" + selected + "]" + text.mid(end);
}

// One row of the key table. `before` can place a caret but no selection, while `after` is in the
// format of shown() and may hold both.
struct KeyCase {
    const char* name;
    QString before;  // "|" marks the caret
    int key;
    Qt::KeyboardModifiers modifiers;
    QString after;
};

class EditingKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(EditingKeys, MoveSelectAndDeleteByThePlatformBindings) {
    const KeyCase& c = GetParam();
    TextEditor editor(TextEditor::Mode::multiLine);
    QString text = c.before;
    // The index has to be taken while the bar is still in the text: "ab|c" gives 2, and removing
    // the bar leaves "abc" with 2 between b and c. Each row therefore needs a bar in `before`.
    int caret = int(text.indexOf(u'|'));
    text.remove(caret, 1);
    editor.setText(text);
    // Up, Down, Home and End work on laid-out lines. The width leaves the short sample paragraphs
    // unwrapped, so a line here is a paragraph.
    editor.layout(400);
    // setText left the caret at the end, so it is placed afterwards, on a copy handed back through
    // setCursor, since cursor() gives only const access.
    QTextCursor cursor = editor.cursor();
    cursor.setPosition(caret);
    editor.setCursor(cursor);
    // Holds for BackspaceAtStart too: the key counts as handled even when there is nothing to
    // delete.
    EXPECT_TRUE(editor.keyPress(key(c.key, c.modifiers)));
    EXPECT_EQ(shown(editor), c.after);
}

// Word moves forward stop at the start of the next word, so from "he|llo world" the caret passes
// the space and lands at 6, and deleting a word forward takes its trailing space along. The
// function at the end names the cases from `name`, which must be unique and made of letters,
// digits or underscores for gtest to accept it.
INSTANTIATE_TEST_SUITE_P(
    TextEditor, EditingKeys,
    testing::Values(
        KeyCase{"Left", "ab|c", Qt::Key_Left, {}, "a|bc"},
        KeyCase{"Right", "ab|c", Qt::Key_Right, {}, "abc|"},
        KeyCase{"ShiftLeft", "ab|c", Qt::Key_Left, Qt::ShiftModifier, "a[|b]c"},
        KeyCase{"WordLeft", "hello wor|ld", Qt::Key_Left, Qt::ControlModifier, "hello |world"},
        KeyCase{"WordRight", "he|llo world", Qt::Key_Right, Qt::ControlModifier, "hello |world"},
        KeyCase{"SelectWordLeft", "hello world|", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier,
                "hello [|world]"},
        KeyCase{"Home", "one\ntw|o", Qt::Key_Home, {}, "one\n|two"},
        KeyCase{"End", "o|ne\ntwo", Qt::Key_End, {}, "one|\ntwo"},
        KeyCase{"StartOfText", "one\ntw|o", Qt::Key_Home, Qt::ControlModifier, "|one\ntwo"},
        KeyCase{"Up", "one\ntw|o", Qt::Key_Up, {}, "on|e\ntwo"},
        KeyCase{"Down", "o|ne\ntwo", Qt::Key_Down, {}, "one\nt|wo"},
        KeyCase{"ShiftDown", "o|ne\ntwo", Qt::Key_Down, Qt::ShiftModifier, "o[ne\nt|]wo"},
        KeyCase{"Backspace", "ab|c", Qt::Key_Backspace, {}, "a|c"},
        KeyCase{"BackspaceAtStart", "|abc", Qt::Key_Backspace, {}, "|abc"},
        KeyCase{"Delete", "ab|c", Qt::Key_Delete, {}, "ab|"},
        KeyCase{"DeleteWordBack", "hello world|", Qt::Key_Backspace, Qt::ControlModifier, "hello |"},
        KeyCase{"DeleteWordForward", "|hello world", Qt::Key_Delete, Qt::ControlModifier, "|world"},
        KeyCase{"ShiftReturnBreaksTheLine", "ab|c", Qt::Key_Return, Qt::ShiftModifier, "ab\n|c"}),
    [](const auto& info) { return std::string(info.param.name); });

// With 0 to 11 selected, a plain arrow goes to the near end of the selection, 0 or 11, instead of
// one character on from the caret.
TEST(TextEditor, ArrowsCollapseASelectionToItsSide) {
    TextEditor editor(TextEditor::Mode::singleLine);
    editor.setText("hello world");
    editor.selectAll();
    editor.keyPress(key(Qt::Key_Left));
    EXPECT_EQ(shown(editor), "|hello world");
    editor.selectAll();
    editor.keyPress(key(Qt::Key_Right));
    EXPECT_EQ(shown(editor), "hello world|");
}

TEST(TextEditor, TypingReplacesTheSelectionAndReportsEachEdit) {
    TextEditor editor(TextEditor::Mode::singleLine);
    QStringList edits;
    editor.setOnEdit([&](const QString& text) { edits.push_back(text); });
    editor.setText("hello world");
    EXPECT_TRUE(edits.isEmpty()) << "the owner's own text is no edit";
    // Selects "world", so the first letter typed replaces it. Moving and selecting report no edit.
    editor.keyPress(key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    type(editor, "wörld");
    EXPECT_EQ(shown(editor), "hello wörld|");
    EXPECT_EQ(edits.back(), "hello wörld");
    // Five letters give five reports: removing the selection and inserting "w" count as one edit,
    // not two.
    EXPECT_EQ(edits.size(), 5);
}

TEST(TextEditor, CommandKeysTypeNothing) {
    TextEditor editor(TextEditor::Mode::singleLine);
    // The event carries a control character as its text, as real ones do, so having text is not
    // enough for a key to type. The answer false leaves the key to the owner, for shortcuts or for
    // moving the focus.
    EXPECT_FALSE(editor.keyPress(key(Qt::Key_Q, Qt::ControlModifier, "\x11")));
    EXPECT_FALSE(editor.keyPress(key(Qt::Key_Escape, {}, "\x1b")));
    EXPECT_FALSE(editor.keyPress(key(Qt::Key_Tab, {}, "\t")));
    // Windows reports AltGr as Ctrl and Alt together, so this pair must not be taken for a
    // command.
    EXPECT_TRUE(editor.keyPress(key(Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@")))
        << "AltGr combinations type";
    EXPECT_EQ(editor.text(), "@");
}

TEST(TextEditor, ReturnIsLeftToTheOwnerExceptForLineBreaksInMultiLineText) {
    TextEditor single(TextEditor::Mode::singleLine);
    EXPECT_FALSE(single.keyPress(key(Qt::Key_Return)));
    EXPECT_FALSE(single.keyPress(key(Qt::Key_Return, Qt::ShiftModifier)));
    EXPECT_FALSE(single.keyPress(key(Qt::Key_Up))) << "a single line has no line above";
    TextEditor multi(TextEditor::Mode::multiLine);
    EXPECT_FALSE(multi.keyPress(key(Qt::Key_Return)));
    EXPECT_TRUE(multi.keyPress(key(Qt::Key_Return, Qt::AltModifier)));
    // Exactly one break: Alt+Return made it, and the plain Return before it left the text alone.
    EXPECT_EQ(multi.text(), "\n");
}

TEST(TextEditor, ClipboardCutCopyAndPaste) {
    TextEditor editor(TextEditor::Mode::multiLine);
    editor.setText("one two");
    editor.keyPress(key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    editor.keyPress(key(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "two");
    EXPECT_EQ(shown(editor), "one |");
    editor.keyPress(key(Qt::Key_V, Qt::ControlModifier));
    // The second paste lands behind the first because pasting leaves the caret after what it
    // inserted.
    editor.keyPress(key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(shown(editor), "one twotwo|");
    // The whole text stays selected after the copy, which is why the next paste replaces it
    // instead of adding to it.
    editor.keyPress(key(Qt::Key_A, Qt::ControlModifier));
    editor.keyPress(key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one twotwo");

    QGuiApplication::clipboard()->setText("a\nb");
    editor.keyPress(key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(editor.text(), "a\nb") << "multi-line text keeps its lines";
    TextEditor single(TextEditor::Mode::singleLine);
    QGuiApplication::clipboard()->setText("first line\r\nsecond\n");
    single.keyPress(key(Qt::Key_V, Qt::ControlModifier));
    // "\r" and "\n" each become a space, so the "\r\n" leaves two spaces and the final "\n" one.
    EXPECT_EQ(single.text(), "first line  second ") << "a single line holds no line breaks";
}

TEST(TextEditor, UndoAndRedoWholeEdits) {
    TextEditor editor(TextEditor::Mode::singleLine);
    QStringList edits;
    editor.setOnEdit([&](const QString& text) { edits.push_back(text); });
    type(editor, "abc");
    // Deleting starts a new undo step after the typing. The first undo brings back "c" alone, the
    // second removes all of "abc", and the redo restores it in one go.
    editor.keyPress(key(Qt::Key_Backspace));
    EXPECT_EQ(editor.text(), "ab");
    editor.keyPress(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(editor.text(), "abc");
    editor.keyPress(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(editor.text(), "") << "typing undoes as one step";
    editor.keyPress(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(editor.text(), "abc");
    EXPECT_EQ(edits.back(), "abc") << "undo and redo are edits the owner hears of";
    editor.setText("from the owner");
    editor.keyPress(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(editor.text(), "from the owner") << "the owner's text is not undone into the old one";
}

// Builds a composing event with nothing to commit. The Cursor attribute puts the caret `cursor`
// characters into the preedit, and its length of 1 makes it visible; a length of 0 would hide it.
QInputMethodEvent composition(const QString& preedit, int cursor) {
    return QInputMethodEvent(preedit, {{QInputMethodEvent::Cursor, cursor, 1, {}}});
}

TEST(TextEditor, CompositionShowsAtTheCaretUntilCommitted) {
    TextEditor editor(TextEditor::Mode::singleLine);
    QStringList edits;
    editor.setOnEdit([&](const QString& text) { edits.push_back(text); });
    editor.setText("ab");
    editor.layout(300);
    QTextCursor cursor = editor.cursor();
    cursor.setPosition(1);
    editor.setCursor(cursor);
    // Taken with the caret between a and b, after layout, as the mark for how far the preedit
    // pushes the caret.
    double before = editor.caretRect().left();

    editor.inputMethod(composition("に", 1));
    // A later preedit replaces the earlier one whole, so the result is "にほ" and not "ににほ".
    editor.inputMethod(composition("にほ", 2));
    EXPECT_TRUE(editor.composing());
    EXPECT_EQ(editor.preedit(), "にほ");
    EXPECT_EQ(editor.text(), "ab") << "a preedit is not text yet";
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_GT(editor.caretRect().left(), before + 10) << "the caret sits after the preedit";

    // An event with an empty preedit and a commit string ends the composition and inserts its text
    // in one step.
    QInputMethodEvent commit;
    commit.setCommitString("日本");
    editor.inputMethod(commit);
    EXPECT_FALSE(editor.composing());
    EXPECT_EQ(shown(editor), "a日本|b");
    // Three input-method events, but a single edit: the two that only changed the preedit report
    // none.
    EXPECT_EQ(edits, QStringList{"a日本b"});
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImSurroundingText).toString(), "a日本b");
    // The caret was at 1 and the commit is two characters long, so it ends at 3.
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
}

TEST(TextEditor, CompositionReplacesTheSelectionAndCanReplaceTextBeforeTheCaret) {
    TextEditor editor(TextEditor::Mode::singleLine);
    editor.setText("hello world");
    editor.keyPress(key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier));
    // Starting to compose removes the selected "world" from the document at once, leaving "hello "
    // with the caret at 6. The "w" is still preedit and so is missing from the text.
    editor.inputMethod(composition("w", 1));
    EXPECT_EQ(shown(editor), "hello |");
    // An input method that corrects the word before the caret as it commits.
    QInputMethodEvent commit;
    // The replaced range counts from the caret in the document, not from the preedit: 6 - 6 = 0,
    // and five characters from there are "hello". The space stays, which gives "there ".
    commit.setCommitString("there", -6, 5);
    editor.inputMethod(commit);
    EXPECT_EQ(editor.text(), "there ");
}

TEST(TextEditor, PointerPlacesTheCaretAndSelectsWordsAndLines) {
    TextEditor editor(TextEditor::Mode::multiLine);
    editor.setText("alpha beta\ngamma");
    editor.layout(400);
    double line = editor.lineHeight();
    // The caret is at the end of "gamma" here, so half its x falls within the first line's text.
    // Which word that hits depends on the font, so the double click below is checked only for
    // selecting something.
    QPointF inBeta(editor.caretRect().left() / 2, line / 2);  // anywhere on the first line
    // One and a half line heights down is the middle of the second line. It starts at 11: ten
    // characters of "alpha beta" and the break.
    editor.press({1, line * 1.5}, 1, false);
    EXPECT_EQ(editor.cursor().position(), 11) << "the start of the second line";
    editor.press(inBeta, 2, false);
    EXPECT_FALSE(editor.selectedText().isEmpty());
    editor.press({1, line / 2}, 1, false);
    // A point beyond the end of a line counts as the line's end, so the drag takes in all of
    // "gamma".
    editor.dragTo({400, line * 1.5});
    // QTextCursor gives paragraph breaks as U+2029, so the editor's selectedText has to turn them
    // into "\n" for this to match.
    EXPECT_EQ(editor.selectedText(), "alpha beta\ngamma");
    editor.press({1, line / 2}, 3, false);
    EXPECT_TRUE(editor.selectedText().startsWith("alpha beta"));
}

// The point on the left edge of the character at `position`, halfway down its line.
QPointF pointAt(TextEditor& editor, int position) {
    // Lines and x offsets are counted within the block, so the block's start is subtracted:
    // position 19 in a paragraph starting at 17 is offset 2. The text must have been laid out, or
    // the block has no lines to ask.
    QTextBlock block = editor.document().findBlock(position);
    QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    QRectF blockRect = editor.document().documentLayout()->blockBoundingRect(block);
    // The half point lands just inside the character, clear of the edge it shares with the one
    // before. Block rectangles are in document coordinates, which match the visible area only
    // while nothing is scrolled.
    return {blockRect.left() + line.cursorToX(position - block.position()) + 0.5,
            blockRect.top() + line.y() + line.height() / 2};
}

// One pointer step: a press with a click count (Shift held when `extend`), a drag, or a key.
struct PointerStep {
    enum { press, drag, key } kind;
    // Read by presses and drags; `clicks` and `extend` matter to presses alone, and `keyCode` to
    // keys alone.
    int position = 0;
    int clicks = 1;
    bool extend = false;
    int keyCode = 0;
};
PointerStep click(int position, int clicks = 1) {
    return {PointerStep::press, position, clicks};
}
PointerStep shiftClick(int position) {
    return {PointerStep::press, position, 1, true};
}
PointerStep dragTo(int position) {
    return {PointerStep::drag, position};
}
PointerStep arrow(int code) {
    return {PointerStep::key, 0, 1, false, code};
}

struct PointerCase {
    const char* name;
    std::vector<PointerStep> steps;
    QString after;
};

class PointerSelection : public testing::TestWithParam<PointerCase> {};

// "alpha beta gamma\ndelta epsilon": alpha 0-5, beta 6-10, gamma 11-16, delta 17-22, epsilon 23-30.
TEST_P(PointerSelection, ExtendsByTheUnitThePressSelected) {
    TextEditor editor(TextEditor::Mode::multiLine);
    editor.setText("alpha beta gamma\ndelta epsilon");
    editor.layout(400);
    for (const PointerStep& step : GetParam().steps) {
        switch (step.kind) {
            case PointerStep::press:
                // The point is worked out from the layout at the moment of the step, so the tables
                // can speak in text positions and do not depend on the font.
                editor.press(pointAt(editor, step.position), step.clicks, step.extend);
                break;
            case PointerStep::drag:
                editor.dragTo(pointAt(editor, step.position));
                break;
            case PointerStep::key:
                editor.keyPress(key(step.keyCode));
                break;
        }
    }
    EXPECT_EQ(shown(editor), GetParam().after);
}

// Extending joins the range the press selected with the unit under the pointer. A double click at
// 7 selects 6-10; dragging to 13, inside 11-16, gives 6-16, and dragging to 2 gives 0-10 with the
// caret at 0. Going back to 8 shrinks it to 6-10 and never below. After single clicks the anchor
// stays: 8, then 13, then 2 ends as 2-8. A key in between drops the old start: Right collapses 2-8
// to 8, so the next Shift-click selects 8-13.
INSTANTIATE_TEST_SUITE_P(
    TextEditor, PointerSelection,
    testing::Values(
        PointerCase{
            "ShiftClickExtendsFromTheCaret", {click(2), shiftClick(8)}, "al[pha be|]ta gamma\ndelta epsilon"},
        PointerCase{"ShiftClickBeforeTheAnchorKeepsIt",
                    {click(8), shiftClick(13), shiftClick(2)},
                    "al[|pha be]ta gamma\ndelta epsilon"},
        PointerCase{"ShiftClickAfterAKeyMoveStartsFromTheCaret",
                    {click(2), shiftClick(8), arrow(Qt::Key_Right), shiftClick(13)},
                    "alpha be[ta ga|]mma\ndelta epsilon"},
        PointerCase{"DoubleClickSelectsTheWord", {click(7, 2)}, "alpha [beta|] gamma\ndelta epsilon"},
        PointerCase{"DragAfterADoubleClickTakesWholeWords",
                    {click(7, 2), dragTo(13)},
                    "alpha [beta gamma|]\ndelta epsilon"},
        PointerCase{
            "DragBackwardsKeepsTheFirstWord", {click(7, 2), dragTo(2)}, "[|alpha beta] gamma\ndelta epsilon"},
        PointerCase{"DragBackIntoTheFirstWordLeavesIt",
                    {click(7, 2), dragTo(13), dragTo(8)},
                    "alpha [beta|] gamma\ndelta epsilon"},
        PointerCase{"ShiftClickAfterADoubleClickTakesWholeWords",
                    {click(7, 2), shiftClick(19)},
                    "alpha [beta gamma\ndelta|] epsilon"},
        PointerCase{"TripleClickSelectsTheParagraphWithoutItsBreak",
                    {click(7, 3)},
                    "[alpha beta gamma|]\ndelta epsilon"},
        PointerCase{"TripleClickOnALaterParagraph", {click(25, 3)}, "alpha beta gamma\n[delta epsilon|]"},
        PointerCase{"DragAfterATripleClickTakesWholeParagraphs",
                    {click(7, 3), dragTo(25)},
                    "[alpha beta gamma\ndelta epsilon|]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextEditor, SelectingWithKeysIsReported) {
    TextEditor editor(TextEditor::Mode::singleLine);
    editor.setText("hello");
    int selections = 0;
    editor.setOnSelect([&] { ++selections; });
    struct Step {
        QKeyEvent event;
        // The running total expected after this step, not the number of reports it makes.
        int selections;
    };
    // The steps share one editor: the caret goes from 5 to 4, Shift+Left selects 3-4, Shift+Right
    // empties the selection again, and Home drops the one made by select all. A report needs a
    // selection left at the end of the key, so the third and last steps add none.
    Step steps[] = {
        {key(Qt::Key_Left), 0},
        {key(Qt::Key_Left, Qt::ShiftModifier), 1},
        {key(Qt::Key_Right, Qt::ShiftModifier), 1},  // back to no selection: nothing to offer
        {key(Qt::Key_A, Qt::ControlModifier), 2},
        {key(Qt::Key_Home), 2},
    };
    for (Step& step : steps) {
        editor.keyPress(step.event);
        EXPECT_EQ(selections, step.selections) << step.event.key() << " " << int(step.event.modifiers());
    }
}

TEST(TextEditor, ReadOnlyTextSelectsAndCopiesButNeverChanges) {
    TextEditor editor(TextEditor::Mode::readOnly);
    editor.setText("rm -rf build");
    type(editor, "x");
    editor.keyPress(key(Qt::Key_Backspace));
    // Refused with false, unlike select all and copy below, which answer true because they leave
    // the text as it is.
    EXPECT_FALSE(editor.keyPress(key(Qt::Key_V, Qt::ControlModifier)));
    editor.inputMethod(composition("x", 1));
    EXPECT_EQ(editor.text(), "rm -rf build");
    EXPECT_TRUE(editor.keyPress(key(Qt::Key_A, Qt::ControlModifier)));
    EXPECT_TRUE(editor.keyPress(key(Qt::Key_C, Qt::ControlModifier)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rm -rf build");
}

TEST(TextEditor, SingleLineScrollsSidewaysToKeepTheCaretInView) {
    TextEditor editor(TextEditor::Mode::singleLine);
    // Far wider than the 100 points laid out for, and setText leaves the caret at its end, so the
    // view has to scroll to show it.
    editor.setText(QString(200, u'w'));
    editor.layout(100);
    editor.scrollToCaret({100, 20});
    QRectF caret = editor.caretRect();
    EXPECT_GT(editor.scroll().x(), 0);
    // caretRect already has the scroll taken off, so a caret in view lies between 0 and the
    // viewport's width.
    EXPECT_GE(caret.left(), 0);
    EXPECT_LE(caret.right(), 100);
    editor.keyPress(key(Qt::Key_Home));
    // The scroll follows the caret back too: at the start of the text it returns to exactly 0,
    // with no offset left over.
    editor.scrollToCaret({100, 20});
    EXPECT_EQ(editor.scroll().x(), 0);
}

}  // namespace
}  // namespace island::ui
