#pragma once

// Text fields and selectable text, drawn by the view layer itself so they scale, fade, clip and animate
// with the containers they sit in. Editing goes through TextEditor; focus and keys through the tree's
// Keyboard.
//
//   State<std::optional<Field>> focus = context.state(std::optional<Field>());
//   TextField(text, {.placeholder = "Search tasks",
//                    .placeholderColor = Color::white(1, 0.3),
//                    .focused = focusBinding(focus, Field::search)})

#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "island/ui/view.h"

namespace island::ui {

struct TextFieldOptions {
    QString placeholder{};
    Color placeholderColor = Color::tertiary();
    // Horizontal: one line that scrolls sideways. Vertical: wraps and grows from `minLines` to `maxLines`
    // lines (0: no limit), then scrolls.
    Axis axis = Axis::horizontal;
    int minLines = 1;
    int maxLines = 0;
    // The field has keyboard focus while this reads true; the field writes it when the user moves focus.
    std::optional<Binding<bool>> focused{};
    // Return without modifiers, when nothing before the field (the key monitor) took it.
    std::function<void()> onSubmit{};
};

class Element;
class Focusable;

// What keyboard focus and assistive technology take of a text element (a field or selectable text): its
// controller, none for other elements; and a field's placeholder.
std::shared_ptr<Focusable> fieldFocusable(const Element& element);
QString fieldPlaceholder(const Element& element);

// A link of linked text that a click opens (a web or mail address): its characters and where it leads.
struct TextLink {
    int from = 0;
    int to = 0;
    QString text;
    QUrl url;
};
// The links of a linked text element that open, in text order; none for other elements.
std::vector<TextLink> fieldLinks(const Element& element);
// Opens `url` as a click on its link in `element` does.
void openFieldLink(const Element& element, const QUrl& url);
// Where the characters from `from` to `to` of a text element are drawn, in root coordinates.
QRectF fieldTextRect(const Element& element, int from, int to);

// A plain text field bound to `text`: each edit writes the whole text back.
View TextField(Binding<QString> text, TextFieldOptions options = {});

// Text the user can select and copy but not change; it wraps like Text.
View SelectableText(QString text);

// Text with links (Markdown runs whose `link` is set): clicking a link opens it through the OpenURL action
// of the environment. Only web and mail links open; others show as links but do nothing. With `selectable`,
// the text can also be selected and copied.
View LinkedText(AttributedText text, bool selectable = false);

// What opening a link does; by default the desktop's handler for the address.
struct OpenURL {
    using Value = std::function<void(const QUrl&)>;
    static Value defaultValue();
};

// The primary selection of X11 desktops: the text the user selected last, which a middle click pastes.
// Selecting text in a field or in selectable text offers it there, and a middle click in an editable field
// pastes it at the click. By default the platform's (QClipboard::Selection); none where it has none.
struct PrimarySelection {
    struct Access {
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
    };
    using Value = std::optional<Access>;
    static Value defaultValue();
};

// Focus of one field among several, kept as an optional value (none: no field focused). The binding reads
// true while `focus` holds `value`; writing true stores `value`, writing false clears `focus` if it held
// `value` (another field that took focus meanwhile keeps it).
template <class T>
Binding<bool> focusBinding(Binding<std::optional<T>> focus, T value) {
    return Binding<bool>([focus, value] { return focus.get() == value; },
                         [focus, value](bool on) {
                             if (on)
                                 focus.set(value);
                             else if (focus.get() == value)
                                 focus.set(std::nullopt);
                         });
}
template <class T>
Binding<bool> focusBinding(State<std::optional<T>> focus, T value) {
    return focusBinding(Binding<std::optional<T>>([focus] { return *focus; },
                                                  [focus](std::optional<T> now) { focus.set(now); }),
                        std::move(value));
}

}  // namespace island::ui
