#include "island/ui/keyboard.h"

#include "island/ui/accessibility.h"
#include "island/ui/text_field.h"
#include "island/ui/tree.h"

namespace island::ui {

namespace {

// The ring around a focused control: the colour of a text selection, opaque.
const QColor focusRingColor(64, 128, 255);
constexpr double focusRingWidth = 2;
constexpr double focusRingRadius = 5;

// The keypad flag is ignored so that Enter on the number pad counts as an unmodified key.
bool plainKey(const QKeyEvent& event) {
    return !(event.modifiers() & ~Qt::KeypadModifier);
}

bool activates(const QKeyEvent& event) {
    int key = event.key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && plainKey(event);
}

// Where a control is drawn, in root coordinates.
std::optional<QRectF> controlRect(Tree& tree, const AccessibleNode& control) {
    QRectF rect = accessibleRect(tree, control);
    // An empty rectangle means there is nothing to redraw or ring, so callers get no value.
    if (rect.isEmpty()) return std::nullopt;
    return rect;
}

// Keyboard focus on a button, a tappable row or a link: Return and Space press it as a click does.
class ControlFocus final : public Focusable {
  public:
    ControlFocus(Tree& tree, AccessibleNode control) : tree_(tree), control_(std::move(control)) {}
    uint64_t identity() const { return control_.identity; }
    const AccessibleNode& control() const { return control_; }

    bool keyPress(const QKeyEvent& event) override {
        if (!activates(event)) return false;
        pressNode(tree_, control_);
        return true;
    }
    void inputMethod(const QInputMethodEvent&) override {}
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        return query == Qt::ImEnabled ? QVariant(false) : QVariant();
    }
    bool editable() const override { return false; }
    // Gaining and losing focus both repaint the control's rectangle, which contains the whole
    // ring.
    void focusChanged(bool) override {
        if (auto rect = controlRect(tree_, control_)) tree_.redraw(*rect);
    }
    void caretChanged() override {}
    // Whether it is still there: its element, or its link at the same place in the same text.
    bool present() const {
        Element* e = tree_.find(control_.linkOwner ? control_.linkOwner : control_.identity);
        // A plain control is present if its element is. A link must also start at the same offset
        // with the same address, so text changed ahead of it makes it count as gone.
        if (!e || !control_.linkOwner) return e != nullptr;
        for (const TextLink& link : fieldLinks(*e)) {
            if (link.from == control_.linkFrom && link.url == control_.url) return true;
        }
        return false;
    }

  private:
    Tree& tree_;
    AccessibleNode control_;
};

}  // namespace

Keyboard::Keyboard(Tree& tree, Clock& clock) : tree_(tree), clock_(clock) {
    tree_.setKeyboard(this);
}

Keyboard::~Keyboard() {
    // Another keyboard may have registered with the tree since, and its registration must stay.
    if (tree_.keyboard() == this) tree_.setKeyboard(nullptr);
}

// A focused control gets Return and Space ahead of the monitor; other keys pass the monitor first,
// then Tab handling, then the target.
bool Keyboard::keyPress(const QKeyEvent& event) {
    std::shared_ptr<Focusable> target = focused_.lock();
    if (target && target == control_ && activates(event)) return target->keyPress(event);
    if (monitor_ && monitor_(event)) return true;
    bool shift = event.modifiers() & Qt::ShiftModifier;
    // Shift and the keypad flag are left out, so Shift+Tab still moves focus, while Ctrl+Tab goes
    // on to the target.
    bool others = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!others && (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab))
        return moveFocus(event.key() == Qt::Key_Tab && !shift);
    // Locked again because the monitor may have moved or cleared the focus.
    target = focused_.lock();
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

// The local previous keeps the old target alive after control_ is reset, so it can still be told
// that it lost focus. focused_ is set before either notification, so both see the new target.
void Keyboard::focus(const std::shared_ptr<Focusable>& target) {
    std::shared_ptr<Focusable> previous = focused_.lock();
    if (previous == target) return;
    focused_ = target;
    if (target != control_) control_.reset();
    if (previous) previous->focusChanged(false);
    if (target) target->focusChanged(true);
    restartBlink();
    inputChanged();
}

void Keyboard::clearFocus() {
    focus(nullptr);
}

void Keyboard::focusControl(uint64_t identity) {
    AccessibleNode control;
    control.identity = identity;
    control.frameElement = identity;
    focusControl(control);
}

void Keyboard::focusControl(const AccessibleNode& node) {
    if (focusedControl() == node.identity) return;
    // Copies just the fields that locate the control and its link; the others keep their defaults.
    AccessibleNode control;
    control.identity = node.identity;
    control.frameElement = node.frameElement;
    control.linkOwner = node.linkOwner;
    control.url = node.url;
    control.linkFrom = node.linkFrom;
    control.linkTo = node.linkTo;
    auto focus = std::make_shared<ControlFocus>(tree_, std::move(control));
    this->focus(focus);
    // Stored after the call because focus() resets control_ when given a different target. Until
    // then the local pointer is the owner, as focused_ is weak.
    control_ = std::move(focus);
}

std::optional<uint64_t> Keyboard::focusedControl() const {
    std::shared_ptr<Focusable> target = focused_.lock();
    if (!target || target != control_) return std::nullopt;
    // The cast holds because focusControl() is where control_ gets its value, and that is a
    // ControlFocus.
    return static_cast<const ControlFocus&>(*control_).identity();
}

bool Keyboard::moveFocus(bool forward) {
    AccessibleTree semantics = AccessibleTree::of(tree_);
    std::vector<const AccessibleNode*> order = semantics.focusOrder();
    if (order.empty()) return false;
    int count = int(order.size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (order[size_t(i)]->focused) current = i;
    }
    // With four entries, forward from 3 gives (3 + 1) % 4 = 0 and backward from 0 gives (0 + 3) %
    // 4 = 3. With none focused, forward starts at 0 and backward at 3.
    int next = current < 0 ? (forward ? 0 : count - 1) : (current + (forward ? 1 : count - 1)) % count;
    const AccessibleNode& node = *order[size_t(next)];
    // A text entry brings its own focus target; any other entry is wrapped in a ControlFocus.
    if (node.text)
        focus(node.text);
    else
        focusControl(node);
    return true;
}

void Keyboard::treeChanged() {
    if (focusedControl() && !static_cast<const ControlFocus&>(*control_).present()) clearFocus();
}

void Keyboard::drawFocusRing(QPainter& painter, const QRegion& dirty) const {
    std::optional<uint64_t> control = focusedControl();
    if (!control) return;
    std::optional<QRectF> rect = controlRect(tree_, static_cast<const ControlFocus&>(*control_).control());
    // The rectangle is rounded outwards, so a ring that touches a dirty pixel only partly is still
    // drawn.
    if (!rect || !dirty.intersects(rect->toAlignedRect())) return;
    // Inside the control's own rectangle, so drawing the control again takes the ring away.
    double inset = focusRingWidth / 2;
    QRectF ring = rect->adjusted(inset, inset, -inset, -inset);
    painter.save();
    painter.setClipRegion(dirty);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusRingColor, focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    // A control 8 high leaves a ring 6 high, whose radius is then 3 instead of 5.
    double radius = std::min({focusRingRadius, ring.width() / 2, ring.height() / 2});
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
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

// An editable target in an active window gets a visible caret for a full interval, so it does not
// vanish while being moved. Otherwise the caret is off and no timer runs. The target hears of it
// only if the visibility changed.
void Keyboard::restartBlink() {
    blinkTimer_.cancel();
    bool was = caretOn_;
    std::shared_ptr<Focusable> target = focused_.lock();
    caretOn_ = windowActive_ && target && target->editable();
    if (caretOn_) blinkTimer_ = clock_.after(caretBlinkInterval, [this] { blink(); });
    if (was != caretOn_ && target) target->caretChanged();
}

// Each timer fires once and this sets the next, so blinking ends by itself when the target has
// gone.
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
