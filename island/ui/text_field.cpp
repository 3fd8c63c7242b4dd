// Text fields and selectable text: an element of the tree that lays out, draws and edits a TextEditor,
// takes focus from the tree's Keyboard, and keeps its text and focus bindings in step.
#include "island/ui/text_field.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTextBlock>
#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "island/ui/keyboard.h"
#include "island/ui/node_helpers.h"
#include "island/ui/text_editor.h"
#include "island/ui/tree.h"

namespace island::ui {

namespace {

const QColor selectionColor(64, 128, 255, 110);

// One field's editor and what it needs between passes: where it was last placed, and the bindings of
// the latest view.
class FieldController final : public Focusable, public std::enable_shared_from_this<FieldController> {
  public:
    explicit FieldController(TextEditor::Mode mode) : editor(mode) {
        editor.setOnChange([this] { changed(); });
        editor.setOnEdit([this](const QString& text) { edited(text); });
        editor.setOnSelect([this] { offerSelection(); });
    }

    TextEditor editor;
    Tree* tree = nullptr;
    uint64_t element = 0;
    QRectF frame;  // layout coordinates, from the last placement
    std::function<void(const QString&)> commit;
    std::optional<Binding<bool>> focusBinding;
    std::function<void()> onSubmit;
    std::function<void()> invalidate;
    int minLines = 1;
    int maxLines = 1;
    bool syncing = false;  // taking the bound text in: no edit to report

    Keyboard* keyboard() const { return tree ? tree->keyboard() : nullptr; }
    bool focused() const {
        Keyboard* keys = keyboard();
        return keys && keys->focused() == this;
    }

    // Takes the owner's text and font, as the latest view has them.
    void sync(const QString& text, const Font& font) {
        sync(font, [&] { editor.setText(text); });
    }
    void sync(const AttributedText& runs, ColorScheme scheme, const Font& font) {
        sync(font, [&] { editor.setRuns(runs, scheme); });
    }
    template <class SetText>
    void sync(const Font& font, SetText setText) {
        syncing = true;
        int revision = editor.document().revision();
        Font before = editor.font();
        editor.setFont(font);
        setText();
        // Taken in from outside, not typed: the element draws itself again whole.
        if (revision != editor.document().revision() || !(before == font)) ++outsideChanges;
        editor.takeChange();
        syncing = false;
    }
    int outsideChanges = 0;

    // A rectangle in the element's own coordinates (origin at its top left) in root coordinates: the
    // element's frame maps onto where it was last drawn, through the scales and offsets around it.
    QRectF toRoot(const QRectF& local) const {
        Element* e = tree ? tree->find(element) : nullptr;
        if (!e || frame.isEmpty()) return {};
        QRectF drawn = e->drawn.translated(e->lagAbove());
        double sx = drawn.width() / frame.width();
        double sy = drawn.height() / frame.height();
        return QRectF(drawn.left() + local.left() * sx, drawn.top() + local.top() * sy, local.width() * sx,
                      local.height() * sy);
    }

    void redraw() {
        if (Element* e = tree ? tree->find(element) : nullptr) tree->redraw(*e);
    }

    double idealWidth(const QString& placeholder) {
        int revision = editor.document().revision();
        if (revision != idealRevision_ || placeholder != idealPlaceholder_) {
            QFontMetricsF metrics(editor.font().qfont(), textDevice());
            double widest = metrics.horizontalAdvance(placeholder);
            if (editor.mode() == TextEditor::Mode::readOnly) {
                // Styled runs measure only as laid out, unwrapped (read-only text is short).
                widest = std::max(widest, editor.layout(infinity).width());
            } else {
                for (QTextBlock block = editor.document().firstBlock(); block.isValid(); block = block.next())
                    widest = std::max(widest, metrics.horizontalAdvance(block.text()));
            }
            ideal_ = std::ceil(widest) + 1;  // room for the caret after the last letter
            idealRevision_ = revision;
            idealPlaceholder_ = placeholder;
        }
        return ideal_;
    }

    // ---- Pointer ---------------------------------------------------------------------------------------

    void dragChanged(const DragValue& value) {
        if (!selectable) return;
        if (!pressing_) {
            pressing_ = true;
            press(value.startLocation, value.modifiers.testFlag(Qt::ShiftModifier));
        }
        if (value.location != value.startLocation) editor.dragTo(value.location);
    }
    // A selection is made once the button comes up; a click that did not move opens the link under it,
    // unless Shift made it extend the selection.
    void dragEnded(const DragValue& value) {
        pressing_ = false;
        if (selectable) offerSelection();
        QPointF moved = value.translation();
        if (std::hypot(moved.x(), moved.y()) >= 4) return;
        if (selectable && value.modifiers.testFlag(Qt::ShiftModifier)) return;
        if (auto url = linkAt(value.startLocation)) openURL(*url);
    }
    // The link under `point` (the element's coordinates) that a click opens: web and mail addresses.
    std::optional<QUrl> linkAt(QPointF point) const { return opening(editor.linkAt(point)); }
    std::optional<QUrl> opening(const QString& href) const {
        if (!openURL) return std::nullopt;
        QUrl url(href);
        static const QStringList opened{"http", "https", "mailto"};
        if (!url.isValid() || !opened.contains(url.scheme().toLower())) return std::nullopt;
        return url;
    }
    // The links that open, read again only when the text changed.
    const std::vector<TextLink>& links() {
        const int revision = editor.document().revision();
        if (revision != linksRevision_ || !openURL != !linksOpen_) {
            links_.clear();
            const QString text = editor.text();
            for (const TextEditor::Link& link : editor.links()) {
                if (auto url = opening(link.href))
                    links_.push_back({link.from, link.to, text.mid(link.from, link.to - link.from), *url});
            }
            linksRevision_ = revision;
            linksOpen_ = bool(openURL);
        }
        return links_;
    }
    std::vector<TextLink> links_;
    int linksRevision_ = -1;
    bool linksOpen_ = false;
    // A middle click pastes the primary selection where it lands, as X11 desktops do.
    bool pasteSelection(QPointF point) {
        if (!editor.editable() || !primary) return false;
        QString text = primary->text();
        if (Keyboard* keys = keyboard()) keys->focus(shared_from_this());
        editor.press(point, 1, false);
        if (!text.isEmpty()) editor.insert(text);
        return true;
    }
    void offerSelection() {
        if (primary && editor.cursor().hasSelection()) primary->setText(editor.selectedText());
    }
    bool selectable = true;
    std::function<void(const QUrl&)> openURL;
    PrimarySelection::Value primary;

    // ---- Focusable -------------------------------------------------------------------------------------

    bool keyPress(const QKeyEvent& event) override {
        if (editor.keyPress(event)) return true;
        bool plainReturn = (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
                           !(event.modifiers() & ~Qt::KeypadModifier);
        if (plainReturn && onSubmit && editor.editable()) {
            onSubmit();
            return true;
        }
        return false;
    }
    void inputMethod(const QInputMethodEvent& event) override { editor.inputMethod(event); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        if (query == Qt::ImCursorRectangle) return toRoot(editor.caretRect());
        return editor.inputMethodQuery(query);
    }
    bool editable() const override { return editor.editable(); }
    void focusChanged(bool on) override {
        if (!on) editor.cancelComposition();
        if (focusBinding && focusBinding->get() != on) focusBinding->set(on);
        redraw();
    }
    void caretChanged() override {
        if (tree) tree->redraw(toRoot(editor.caretRect().adjusted(-1, 0, 1, 0)));
    }
    TextEditor* textEditor() override { return &editor; }
    QRectF rootRect(const QRectF& local) const override { return toRoot(local); }

  private:
    void press(QPointF point, bool extend) {
        Keyboard* keys = keyboard();
        if (keys) keys->focus(shared_from_this());
        WallTime now = tree ? tree->clock().now() : WallTime();
        auto interval = Duration(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        QPointF moved = point - lastPressPoint_;
        bool again = lastPress_ && now - *lastPress_ <= interval && std::hypot(moved.x(), moved.y()) < 4;
        clicks_ = again ? clicks_ % 3 + 1 : 1;
        lastPress_ = now;
        lastPressPoint_ = point;
        editor.press(point, clicks_, extend);
    }

    // The visible area after an edit: a field that grows by lines has the height it will be laid out at.
    QSizeF viewport() const {
        if (editor.mode() == TextEditor::Mode::singleLine || frame.isEmpty()) return frame.size();
        int lines = std::clamp(editor.lineCount(), std::max(1, minLines),
                               maxLines > 0 ? std::max(maxLines, minLines) : INT_MAX);
        return {frame.width(), lines * editor.lineHeight()};
    }

    // What shows the caret and the selection, in the element's own coordinates.
    QRectF marks() const {
        const QTextCursor& cursor = editor.cursor();
        return editor.caretRect().adjusted(-1, 0, 1, 0) |
               editor.rangeRect(cursor.selectionStart(), cursor.selectionEnd());
    }

    // Draws again only what changed: the caret and selection where they were and where they are, the
    // paragraphs an edit touched, and everything below them when the lines below moved.
    void changed() {
        if (syncing) return;
        QPointF scroll = editor.scroll();
        editor.scrollToCaret(viewport());
        QSizeF content = editor.document().size();
        QRectF dirty = lastMarks_ | marks();
        if (auto range = editor.takeChange()) {
            QRectF touched = editor.rangeRect(range->first, range->second);
            if (content.height() != lastContent_.height())
                touched.setBottom(std::max(viewport().height(), frame.height()));
            dirty |= touched;
        }
        if (scroll != editor.scroll()) dirty = QRectF(QPointF(0, 0), frame.size());
        // Text being composed in a face of other metrics (a CJK fallback) makes its line taller without an
        // edit: the field is laid out again to show it whole.
        const bool taller = !lastContent_.isEmpty() && content.height() != lastContent_.height();
        lastMarks_ = marks();
        lastContent_ = content;
        if (taller && invalidate) invalidate();
        if (tree) tree->redraw(toRoot(dirty & QRectF(QPointF(0, 0), frame.size()).adjusted(-1, -1, 1, 1)));
        if (focused()) keyboard()->caretMoved();
    }

    void edited(const QString& text) {
        if (syncing) return;
        if (commit) commit(text);
        // The size may have changed (a line more or less): lay the field out again.
        if (invalidate) invalidate();
    }

    QRectF lastMarks_;
    QSizeF lastContent_;
    bool pressing_ = false;
    std::optional<WallTime> lastPress_;
    QPointF lastPressPoint_;
    int clicks_ = 0;
    int idealRevision_ = -1;
    QString idealPlaceholder_;
    double ideal_ = 0;
};

struct FieldSlot {
    std::shared_ptr<FieldController> field;
};

struct TextFieldNode final : Node {
    std::shared_ptr<FieldController> field;
    AttributedText placeholder;
    size_t placeholderHash = 0;
    Color placeholderColor = Color::tertiary();
    Axis axis = Axis::horizontal;
    int minLines = 1;
    int maxLines = 0;
    bool hugs = false;  // selectable text: no wider than its text, as Text
    int outsideChanges = 0;

    // Edits report their own damage; a new node of the same field draws the same until text comes in
    // from outside or its look changes.
    bool drawsLike(const Node& previous) const override {
        if (previous.kind() != NodeKind::textField) return false;
        const auto& before = static_cast<const TextFieldNode&>(previous);
        return before.field == field && before.outsideChanges == outsideChanges &&
               before.placeholder == placeholder && before.placeholderColor == placeholderColor &&
               before.axis == axis && before.minLines == minLines && before.maxLines == maxLines &&
               before.hugs == hugs;
    }

    NodeKind kind() const override { return NodeKind::textField; }
    AccessiblePart accessiblePart() const override { return AccessiblePart::field; }
    bool takesHit(const Element& self, QPointF point) const override { return self.frame.contains(point); }
    // A pointing hand over links that open, an I-beam over text that can be selected.
    std::optional<QCursor> cursorAt(const Element& self, QPointF point) const override {
        if (field->linkAt(point - self.frame.topLeft())) return QCursor(Qt::PointingHandCursor);
        if (field->selectable) return QCursor(Qt::IBeamCursor);
        return std::nullopt;
    }
    bool middleClick(Element& self, QPointF point) const override {
        return field->pasteSelection(point - self.frame.topLeft());
    }
    bool hasEffects() const override { return true; }

    QSizeF sizeThatFits(Element&, const Proposal& proposal) const override {
        TextEditor& editor = field->editor;
        // The text's unwrapped width costs a measure of every line, so it is asked for only when needed.
        bool given = proposal.width && !std::isinf(*proposal.width);
        double width = given ? std::max(0.0, *proposal.width) : field->idealWidth(placeholder.string());
        if (hugs && given) width = std::min(width, field->idealWidth(placeholder.string()));
        double line = editor.lineHeight();
        if (axis == Axis::horizontal) return {width, line};
        int lines = minLines;
        if (width > 0) {
            editor.layout(width);
            lines = editor.lineCount();
        }
        lines =
            std::clamp(lines, std::max(1, minLines), maxLines > 0 ? std::max(maxLines, minLines) : INT_MAX);
        return {width, lines * line};
    }

    void place(Element& self, const QRectF& frame) const override {
        Node::place(self, frame);
        field->frame = frame;
        field->tree = self.tree;
        field->element = self.identity;
        field->minLines = minLines;
        field->maxLines = axis == Axis::horizontal ? 1 : maxLines;
        field->editor.layout(frame.width());
        QPointF scroll = field->editor.scroll();
        field->editor.scrollToCaret(frame.size());
        // Scrolled by a size the edit did not foresee (a parent that limits the height): all of it moves.
        if (scroll != field->editor.scroll()) self.tree->redraw(self);
    }

    double firstBaseline(Element&, QSizeF size) const override {
        return std::min(size.height(), QFontMetricsF(field->editor.font().qfont(), textDevice()).ascent());
    }

    void draw(Element& self, Renderer& renderer) const override {
        const Environment& env = *self.environment;
        TextEditor& editor = field->editor;
        Keyboard* keys = self.tree->keyboard();
        bool focused = keys && keys->focused() == field.get();
        QPainter& painter = renderer.painter;
        if (editor.document().isEmpty() && !editor.composing() && !placeholder.runs.empty()) {
            TextRequest request;
            request.text = &placeholder;
            request.textHash = placeholderHash;
            request.font = env.font;
            request.width = self.frame.width();
            request.maxLines = axis == Axis::horizontal ? 1 : std::max(0, maxLines);
            request.scheme = env.colorScheme;
            painter.setPen(placeholderColor.resolve(env.colorScheme));
            layoutText(request)->draw(painter, self.frame.topLeft());
        }
        QColor text = env.foregroundColor();
        bool caret = focused && keys->caretShown() && !editor.cursor().hasSelection();
        editor.draw(painter, self.frame.topLeft(), self.frame.size(), {text, selectionColor, text}, focused,
                    caret);
    }

    void afterPass(Element& self, Tree& tree, bool) const override {
        field->tree = &tree;
        field->element = self.identity;
        Keyboard* keys = tree.keyboard();
        if (!keys) return;
        bool has = keys->focused() == field.get();
        if (self.environment->disabled) {
            if (has) keys->clearFocus();
            return;
        }
        if (!field->focusBinding) return;
        bool wants = field->focusBinding->get();
        if (wants && !has) keys->focus(field);
        if (!wants && has) keys->clearFocus();
    }

    void removed(Element&, Tree& tree) const override {
        if (Keyboard* keys = tree.keyboard(); keys && keys->focused() == field.get()) keys->clearFocus();
    }
};

// A field node whose controller lives in a state slot of the component around it, holding `text`.
template <class Text>
std::shared_ptr<TextFieldNode> fieldNode(Context& context, TextEditor::Mode mode, const Text& text) {
    State<std::shared_ptr<FieldSlot>> slot = context.state(std::make_shared<FieldSlot>());
    std::shared_ptr<FieldController>& field = slot.get()->field;
    if (!field || field->editor.mode() != mode) field = std::make_shared<FieldController>(mode);
    const Environment& environment = context.environment();
    if constexpr (std::is_same_v<Text, AttributedText>)
        field->sync(text, environment.colorScheme, environment.font);
    else
        field->sync(text, environment.font);
    field->invalidate = context.invalidator();
    field->primary = environment.get<PrimarySelection>();
    auto node = std::make_shared<TextFieldNode>();
    node->field = field;
    node->outsideChanges = field->outsideChanges;
    return node;
}

// The node as a view that takes presses and drags (caret, selection).
View fieldView(std::shared_ptr<TextFieldNode> node) {
    std::weak_ptr<FieldController> weak = node->field;
    DragGesture gesture{.minimumDistance = 0,
                        .onChanged =
                            [weak](const DragValue& value) {
                                if (auto f = weak.lock()) f->dragChanged(value);
                            },
                        .onEnded =
                            [weak](const DragValue& value) {
                                if (auto f = weak.lock()) f->dragEnded(value);
                            }};
    return View(std::move(node)).gesture(std::move(gesture));
}

}  // namespace

std::shared_ptr<Focusable> fieldFocusable(const Element& element) {
    if (element.kind() != NodeKind::textField) return nullptr;
    return element.as<TextFieldNode>().field;
}

QString fieldPlaceholder(const Element& element) {
    if (element.kind() != NodeKind::textField) return {};
    return element.as<TextFieldNode>().placeholder.string();
}

std::vector<TextLink> fieldLinks(const Element& element) {
    if (element.kind() != NodeKind::textField) return {};
    return element.as<TextFieldNode>().field->links();
}

void openFieldLink(const Element& element, const QUrl& url) {
    if (element.kind() != NodeKind::textField) return;
    const auto& field = element.as<TextFieldNode>().field;
    if (field->openURL) field->openURL(url);
}

QRectF fieldTextRect(const Element& element, int from, int to) {
    if (element.kind() != NodeKind::textField) return {};
    const auto& field = element.as<TextFieldNode>().field;
    return field->toRoot(field->editor.textRect(from, to));
}

OpenURL::Value OpenURL::defaultValue() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

PrimarySelection::Value PrimarySelection::defaultValue() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection()) return std::nullopt;
    return Access{
        [] { return QGuiApplication::clipboard()->text(QClipboard::Selection); },
        [](const QString& text) { QGuiApplication::clipboard()->setText(text, QClipboard::Selection); }};
}

View TextField(Binding<QString> text, TextFieldOptions options) {
    return Component([text = std::move(text), options = std::move(options)](Context& context) {
        TextEditor::Mode mode =
            options.axis == Axis::horizontal ? TextEditor::Mode::singleLine : TextEditor::Mode::multiLine;
        std::shared_ptr<TextFieldNode> node = fieldNode(context, mode, text.get());
        node->field->commit = [text](const QString& now) { text.set(now); };
        node->field->focusBinding = options.focused;
        node->field->onSubmit = options.onSubmit;
        if (!options.placeholder.isEmpty()) {
            node->placeholder = AttributedText(options.placeholder);
            node->placeholderHash = hashText(node->placeholder);
        }
        node->placeholderColor = options.placeholderColor;
        node->axis = options.axis;
        node->minLines = options.minLines;
        node->maxLines = options.maxLines;
        return fieldView(std::move(node));
    });
}

View LinkedText(AttributedText text, bool selectable) {
    return Component([text = std::move(text), selectable](Context& context) {
        std::shared_ptr<TextFieldNode> node = fieldNode(context, TextEditor::Mode::readOnly, text);
        node->field->selectable = selectable;
        node->field->openURL = context.environment<OpenURL>();
        node->axis = Axis::vertical;
        node->hugs = true;
        return fieldView(std::move(node));
    });
}

View SelectableText(QString text) {
    return Component([text = std::move(text)](Context& context) {
        std::shared_ptr<TextFieldNode> node = fieldNode(context, TextEditor::Mode::readOnly, text);
        node->axis = Axis::vertical;
        node->hugs = true;
        return fieldView(std::move(node));
    });
}

}  // namespace island::ui
