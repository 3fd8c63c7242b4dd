#include "island/ui/keyboard.h"

#include "island/ui/tree.h"

namespace island::ui {

Keyboard::Keyboard(Tree& tree, Clock& clock) : tree_(tree), clock_(clock) {
    tree_.setKeyboard(this);
}

Keyboard::~Keyboard() {
    if (tree_.keyboard() == this) tree_.setKeyboard(nullptr);
}

bool Keyboard::keyPress(const QKeyEvent& event) {
    if (monitor_ && monitor_(event)) return true;
    std::shared_ptr<Focusable> target = focused_.lock();
    if (!target) return false;
    return target->keyPress(event);
}

void Keyboard::inputMethod(const QInputMethodEvent& event) {
    if (std::shared_ptr<Focusable> target = focused_.lock(); target && target->editable())
        target->inputMethod(event);
}

QVariant Keyboard::inputMethodQuery(Qt::InputMethodQuery query) const {
    std::shared_ptr<Focusable> target = focused_.lock();
    if (!target) return query == Qt::ImEnabled ? QVariant(false) : QVariant();
    return target->inputMethodQuery(query);
}

bool Keyboard::editing() const {
    std::shared_ptr<Focusable> target = focused_.lock();
    return target && target->editable();
}

void Keyboard::focus(const std::shared_ptr<Focusable>& target) {
    std::shared_ptr<Focusable> previous = focused_.lock();
    if (previous == target) return;
    focused_ = target;
    if (previous) previous->focusChanged(false);
    if (target) target->focusChanged(true);
    restartBlink();
    inputChanged();
}

void Keyboard::clearFocus() {
    focus(nullptr);
}

void Keyboard::caretMoved() {
    restartBlink();
    inputChanged();
}

void Keyboard::setWindowActive(bool active) {
    if (active == windowActive_) return;
    windowActive_ = active;
    restartBlink();
}

void Keyboard::restartBlink() {
    blinkTimer_.cancel();
    bool was = caretOn_;
    std::shared_ptr<Focusable> target = focused_.lock();
    caretOn_ = windowActive_ && target && target->editable();
    if (caretOn_) blinkTimer_ = clock_.after(caretBlinkInterval, [this] { blink(); });
    if (was != caretOn_ && target) target->caretChanged();
}

void Keyboard::blink() {
    std::shared_ptr<Focusable> target = focused_.lock();
    if (!target) {
        caretOn_ = false;
        return;
    }
    caretOn_ = !caretOn_;
    target->caretChanged();
    blinkTimer_ = clock_.after(caretBlinkInterval, [this] { blink(); });
}

void Keyboard::inputChanged() {
    if (onInputChange_) onInputChange_();
}

}  // namespace island::ui
