#pragma once

// The editing model behind text fields and selectable text: a QTextDocument and its QTextCursor, laid out
// in points against textDevice(). It knows nothing of trees or windows: the field element sizes and draws
// it, the keyboard feeds it keys and input-method events, and it reports edits and the areas to draw again.

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "island/ui/color.h"
#include "island/ui/font.h"
#include "island/ui/text_layout.h"

class QPainter;

namespace island::ui {

class TextEditor {
  public:
    enum class Mode {
        singleLine,  // one line that scrolls sideways; line breaks typed or pasted become spaces
        multiLine,   // wraps at the width and grows by lines
        readOnly,    // wraps; the text can be selected and copied but not changed
    };

    explicit TextEditor(Mode mode);
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;
    ~TextEditor();

    Mode mode() const { return mode_; }
    bool editable() const { return mode_ != Mode::readOnly; }

    // The text as the owner holds it. Setting a different text replaces the document (its undo history
    // goes with it) and puts the caret at the end; setting the same text changes nothing.
    QString text() const;
    void setText(const QString& text);
    // Styled runs (read-only text): each run keeps its weight, style, colour and link.
    void setRuns(const AttributedText& text, ColorScheme scheme);
    // The link of the run under `point` (visible-area coordinates), or empty.
    QString linkAt(QPointF point) const;
    // The links of the runs, in text order, each once over the positions its runs cover together.
    struct Link {
        int from = 0;
        int to = 0;
        QString href;
    };
    std::vector<Link> links() const;
    void setFont(const Font& font);
    const Font& font() const { return font_; }

    // Runs after every change the user made to the text, with the new text.
    void setOnEdit(std::function<void(const QString&)> onEdit) { onEdit_ = std::move(onEdit); }
    // Runs when something drawn changed (the caret moved, the selection or composition changed).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // Runs when the user selected text with keys (Shift with a move, select all). Selections made with
    // the pointer end at its release, which the owner hears of itself.
    void setOnSelect(std::function<void()> onSelect) { onSelect_ = std::move(onSelect); }

    // ---- Layout, in the editor's own coordinates (points, origin at the top left of the visible area) --

    // Lays the text out for `width` (wrapping modes) and answers the size of all of it.
    QSizeF layout(double width);
    // The height of one line in the font.
    double lineHeight() const;
    // How many lines the laid-out text takes (at least one).
    int lineCount() const;
    // The width the text would take on unwrapped lines (for fields offered no width).
    double idealWidth() const;
    // The part of the laid-out text that shows in `viewport` (a size): scrolls so the caret stays inside.
    void scrollToCaret(QSizeF viewport);
    QPointF scroll() const { return scroll_; }
    // The caret's rectangle (one point wide), in visible-area coordinates.
    QRectF caretRect() const;
    // The rectangle covering the paragraphs from `from` to `to` (positions), across the whole width.
    QRectF rangeRect(int from, int to) const;
    // The rectangle around the characters from `from` to `to` alone, on the lines they take.
    QRectF textRect(int from, int to) const;
    // What the text changed since the last call, as a range of positions (none when nothing changed).
    std::optional<std::pair<int, int>> takeChange();

    // ---- Editing ----------------------------------------------------------------------------------------

    // Handles an editing or movement key (typing, deleting, word and line moves, selection, undo, redo and
    // the clipboard); answers whether it did something with it.
    bool keyPress(const QKeyEvent& event);
    // Composition from an input method: the preedit shows at the caret, underlined, until it is committed.
    void inputMethod(const QInputMethodEvent& event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;
    bool composing() const { return !preedit_.isEmpty(); }
    const QString& preedit() const { return preedit_; }
    // Drops a composition in progress (focus went elsewhere).
    void cancelComposition();

    // Pointer: a press at `point` (visible-area coordinates) puts the caret there; `clicks` 2 selects the
    // word and 3 the paragraph. A drag extends the selection to `point` by the unit the press selected
    // (characters, whole words, whole paragraphs), keeping what the press selected. `extend` (Shift)
    // extends the selection the same way from where it began.
    void press(QPointF point, int clicks, bool extend);
    void dragTo(QPointF point);
    // The position under `point` (visible-area coordinates).
    int positionAt(QPointF point) const;

    void selectAll();
    void copy() const;
    void cut();
    void paste();
    void undo();
    void redo();
    void insert(const QString& text);

    const QTextCursor& cursor() const { return cursor_; }
    void setCursor(const QTextCursor& cursor);
    QString selectedText() const;
    QTextDocument& document() { return *document_; }

    // ---- Drawing ----------------------------------------------------------------------------------------

    struct Colors {
        QColor text;
        QColor selection;
        QColor caret;
    };
    // Draws the visible part at `origin` (the top left of the visible area), clipped to `size`. The
    // selection shows only when `focused`; the caret only when `caretShown`.
    void draw(QPainter& painter, QPointF origin, QSizeF size, const Colors& colors, bool focused,
              bool caretShown) const;

  private:
    void edited();
    void changed();
    void applyPreedit(const QInputMethodEvent& event);
    void clearPreedit();
    QString cleaned(QString text) const;
    bool move(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode);
    void selectedByKeys();

    enum class Unit { character, word, paragraph };
    // The positions of the unit around `position`: itself, its word, its paragraph (without the break).
    std::pair<int, int> unitAround(int position, Unit unit) const;
    // Selects from what the press selected to the unit around `position`, on whichever side it lies.
    void extendTo(int position);

    // What the last press selected, which drags and Shift-clicks extend: the unit, the range it first
    // covered, and the cursor and text it left (once either changed otherwise, Shift starts afresh from
    // the cursor's anchor).
    struct Press {
        Unit unit;
        int from;
        int to;
        int anchor = -1;
        int position = -1;
        int revision = -1;
    };
    std::optional<Press> press_;

    Mode mode_;
    Font font_;
    std::unique_ptr<QTextDocument> document_;
    QTextCursor cursor_;
    QString preedit_;
    int preeditCursor_ = 0;
    double width_ = -1;
    QPointF scroll_;
    std::function<void(const QString&)> onEdit_;
    std::function<void()> onChange_;
    std::function<void()> onSelect_;
    std::optional<std::pair<int, int>> change_;
    std::optional<std::pair<size_t, ColorScheme>> runs_;  // the hash of the runs shown, if runs are
};

}  // namespace island::ui
