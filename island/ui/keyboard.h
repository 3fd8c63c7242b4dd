#pragma once

// Keyboard input for a tree: which text element has focus, where key presses and input-method events go,
// and the caret's blink. The host window feeds Qt's events in; tests drive it without a window.
//
// Every key press goes first to the key monitor the owner installs (the island's own shortcuts: Return,
// Escape, arrows, digits...). Whatever the monitor lets through goes to the focused text element.

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>

#include "island/support/clock.h"

namespace island::ui {

class Tree;
class TextEditor;
struct AccessibleNode;

// Something that takes keyboard focus: a text field or selectable text.
class Focusable {
  public:
    virtual ~Focusable() = default;
    // Answers whether it handled the key.
    virtual bool keyPress(const QKeyEvent& event) = 0;
    virtual void inputMethod(const QInputMethodEvent& event) = 0;
    // Rectangles are answered in root coordinates.
    virtual QVariant inputMethodQuery(Qt::InputMethodQuery query) const = 0;
    // Whether typing changes it (a field, as opposed to selectable text).
    virtual bool editable() const = 0;
    // It gained or lost focus: it redraws and tells whoever binds its focus.
    virtual void focusChanged(bool focused) = 0;
    // The caret blinked: it redraws the caret.
    virtual void caretChanged() = 0;
    // Text elements: their editor, read by assistive technology; none for a control.
    virtual TextEditor* textEditor() { return nullptr; }
    // A rectangle of its own coordinates (origin at its top left) in root coordinates.
    virtual QRectF rootRect(const QRectF& local) const { return local; }
};

class Keyboard {
  public:
    Keyboard(Tree& tree, Clock& clock);
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;
    ~Keyboard();

    // Sees every key press before the focused element; answering true swallows the key.
    using Monitor = std::function<bool(const QKeyEvent&)>;
    void setMonitor(Monitor monitor) { monitor_ = std::move(monitor); }

    // Answers whether the monitor or the focused element took the key. A focused control takes Return and
    // Space before the monitor (they press it); Tab and Shift+Tab that the monitor lets through move the
    // focus through the tree's focusable controls in reading order.
    bool keyPress(const QKeyEvent& event);
    void inputMethod(const QInputMethodEvent& event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const;

    Focusable* focused() const { return focused_.lock().get(); }
    // A text field is being edited: typing goes into it (selectable text does not count).
    bool editing() const;
    void focus(const std::shared_ptr<Focusable>& target);
    void clearFocus();
    // Keyboard focus on a button or a tappable row of the tree (its element's identity), or on any
    // focusable control of its accessible reading (a link in linked text too).
    void focusControl(uint64_t identity);
    void focusControl(const AccessibleNode& control);
    std::optional<uint64_t> focusedControl() const;
    // Moves the focus to the next (or the previous) focusable control; answers whether there was one.
    bool moveFocus(bool forward);
    // After a pass: a focused control that left the tree loses the focus.
    void treeChanged();
    // Draws the focus ring around the focused control, where it reaches into `dirty` (root coordinates).
    void drawFocusRing(QPainter& painter, const QRegion& dirty) const;
    // Runs when focus moves or the caret's place may have changed, so the platform input method follows.
    void setOnInputChange(std::function<void()> onChange) { onInputChange_ = std::move(onChange); }
    // The focused element moved its caret or changed its text: the caret shows at once and blinks anew.
    void caretMoved();

    // The caret blinks only while the window is active.
    void setWindowActive(bool active);
    bool caretShown() const { return caretOn_; }

    static constexpr Duration caretBlinkInterval{500};

  private:
    void blink();
    void restartBlink();
    void inputChanged();

    Tree& tree_;
    Clock& clock_;
    Monitor monitor_;
    std::weak_ptr<Focusable> focused_;
    std::shared_ptr<Focusable> control_;  // the focused control, held while it has the focus
    std::function<void()> onInputChange_;
    bool windowActive_ = true;
    bool caretOn_ = false;
    Timer blinkTimer_;
};

}  // namespace island::ui
