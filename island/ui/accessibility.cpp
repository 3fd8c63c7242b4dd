#include "island/ui/accessibility.h"

#include <QStringList>

#include "island/ui/keyboard.h"
#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/text_editor.h"
#include "island/ui/text_field.h"
#include "island/ui/tree.h"

namespace island::ui {

struct AccessibilityNode final : WrapperNode {
    Accessibility traits;
    NodeKind kind() const override { return NodeKind::accessibility; }
};

View View::accessibility(Accessibility traits) const {
    auto node = wrap<AccessibilityNode>(*this);
    node->traits = std::move(traits);
    return View(node);
}

QString symbolMeaning(std::string_view name) {
    struct Meaning {
        std::string_view symbol;
        const char* meaning;
    };
    static constexpr Meaning meanings[] = {
        {"arrow.up.circle.fill", "Send"},
        {"camera.viewfinder", "Take a screenshot"},
        {"xmark.circle.fill", "Remove"},
        {"xmark", "Close"},
        {"arrow.down", "Scroll to bottom"},
        {"arrow.uturn.backward", "Undo"},
        {"checkmark", "Done"},
        {"plus", "Add"},
        {"minus", "Remove"},
        {"waveform", "Dictate"},
        {"magnifyingglass", "Search"},
        {"folder.fill", "Folder"},
        {"photo", "Picture"},
        {"doc", "Document"},
        {"macwindow", "Window"},
        {"exclamationmark.circle.fill", "Failed"},
    };
    for (const Meaning& entry : meanings) {
        if (entry.symbol == name) return QString::fromUtf8(entry.meaning);
    }
    return {};
}

namespace {

bool controlRole(AccessibleRole role) {
    return role == AccessibleRole::button || role == AccessibleRole::checkBox ||
           role == AccessibleRole::toggle || role == AccessibleRole::listItem;
}

// Roles whose content is read as their name: what is inside makes no elements but the controls.
bool foldsContent(AccessibleRole role) {
    return controlRole(role) || role == AccessibleRole::label || role == AccessibleRole::image ||
           role == AccessibleRole::cell || role == AccessibleRole::columnHeader;
}

bool isPressable(const Element& e) {
    return e.kind() == NodeKind::button || e.kind() == NodeKind::tap;
}

// Children in reading order as drawing puts them (what lies behind a background first), leaving out what
// is not shown (ViewThatFits' unchosen children, a mask's shape).
template <class Visit>
void eachShownChild(const Element& e, Visit visit) {
    const auto& children = e.children;
    if (e.kind() == NodeKind::viewThatFits) {
        if (e.chosen >= 0 && size_t(e.chosen) < children.size()) visit(*children[size_t(e.chosen)]);
        return;
    }
    if (e.kind() == NodeKind::mask) {
        if (!children.empty()) visit(*children[0]);
        return;
    }
    if (e.kind() == NodeKind::background && children.size() == 2) {
        visit(*children[1]);
        visit(*children[0]);
        return;
    }
    for (const Element* child : children) visit(*child);
}

// Whether the element and what is inside are out of what is read: not placed, hidden, fully transparent.
bool leftOut(const Element& e) {
    if (!e.placed) return true;
    if (e.kind() == NodeKind::opacity && e.as<OpacityNode>().opacity <= 0) return true;
    if (e.kind() == NodeKind::accessibilityHidden && e.as<AttributeNode>().allowed) return true;
    return false;
}

struct NameParts {
    QStringList texts;
    std::string symbol;
};

// The words a view shows, for the name of the control or label around them.
void collectName(const Element& e, NameParts& parts) {
    if (leftOut(e)) return;
    switch (e.kind()) {
        case NodeKind::text:
            parts.texts.push_back(e.as<TextNode>().text.string());
            return;
        case NodeKind::accessibilityLabel:
            parts.texts.push_back(e.as<AttributeNode>().text);
            return;
        case NodeKind::accessibility:
            if (const QString& name = e.as<AccessibilityNode>().traits.name; !name.isEmpty()) {
                parts.texts.push_back(name);
                return;
            }
            break;
        case NodeKind::textField:
            if (auto field = fieldFocusable(e); field && field->textEditor())
                parts.texts.push_back(field->textEditor()->text());
            return;
        case NodeKind::symbol:
            if (parts.symbol.empty()) parts.symbol = e.as<SymbolNode>().name;
            return;
        default:
            break;
    }
    eachShownChild(e, [&](const Element& child) { collectName(child, parts); });
}

bool containsControl(const Element& e) {
    if (leftOut(e)) return false;
    if (isPressable(e) || e.kind() == NodeKind::textField) return true;
    bool found = false;
    eachShownChild(e, [&](const Element& child) { found = found || containsControl(child); });
    return found;
}

bool containsText(const Element& e) {
    if (leftOut(e)) return false;
    if (e.kind() == NodeKind::text || e.kind() == NodeKind::textField) return true;
    bool found = false;
    eachShownChild(e, [&](const Element& child) { found = found || containsText(child); });
    return found;
}

// The button or tap a control's declaration wraps: the first one inside before any other meaningful view.
const Element* wrappedPressable(const Element& e) {
    if (leftOut(e)) return nullptr;
    if (isPressable(e)) return &e;
    switch (e.kind()) {
        case NodeKind::textField:
        case NodeKind::accessibility:
        case NodeKind::scrollView:
            return nullptr;
        default:
            break;
    }
    const Element* found = nullptr;
    eachShownChild(e, [&](const Element& child) {
        if (!found) found = wrappedPressable(child);
    });
    return found;
}

// Key signs a user sees drawn ("⏎", "↑↓") as a screen reader should say them.
QString spoken(QString text) {
    static const std::pair<const char16_t*, const char16_t*> signs[] = {
        {u"↑↓", u"Up, Down"}, {u"⏎", u"Return"}, {u"↑", u"Up"}, {u"↓", u"Down"}, {u"⌫", u"Backspace"}};
    for (const auto& [sign, words] : signs) text.replace(QString::fromUtf16(sign), QString::fromUtf16(words));
    return text;
}

// A tooltip "Send (Enter)" reads as the name "Send" and the key hint "Enter".
std::pair<QString, QString> splitTooltip(const QString& tooltip) {
    qsizetype open = tooltip.lastIndexOf(QStringLiteral(" ("));
    if (open > 0 && tooltip.endsWith(u')'))
        return {tooltip.left(open), tooltip.mid(open + 2, tooltip.size() - open - 3)};
    return {tooltip, {}};
}

}  // namespace

struct AccessibleWalk {
    AccessibleTree& out;
    Keyboard* keys;

    struct Context {
        int parent = -1;
        bool folded = false;  // inside a control or label: only controls make elements
        QString tooltip;
        const Accessibility* pending = nullptr;  // what a declaration without a role gives the next element
        QString label;                           // an accessibility label for the next control
        uint64_t absorbed = 0;                   // the button or tap a declared control took in
    };

    int add(const Element& e, AccessibleRole role, Context& context) {
        AccessibleNode node;
        node.identity = e.identity;
        node.role = role;
        node.rect = Tree::transformOf(e).mapRect(e.frame);
        node.enabled = !e.environment->disabled;
        node.parent = context.parent;
        if (!context.label.isEmpty()) node.name = std::exchange(context.label, {});
        if (const Accessibility* traits = std::exchange(context.pending, nullptr)) apply(node, *traits);
        int index = int(out.nodes_.size());
        if (node.parent >= 0)
            out.nodes_[size_t(node.parent)].children.push_back(index);
        else
            out.roots_.push_back(index);
        out.index_.emplace(node.identity, index);
        out.nodes_.push_back(std::move(node));
        return index;
    }

    static void apply(AccessibleNode& node, const Accessibility& traits) {
        if (!traits.name.isEmpty()) node.name = traits.name;
        if (!traits.description.isEmpty()) node.description = traits.description;
        if (traits.checked) node.checked = traits.checked;
        if (traits.selected) node.selected = traits.selected;
        if (traits.expanded) node.expanded = traits.expanded;
        node.busy = node.busy || traits.busy;
        node.quietName = node.quietName || traits.quietName;
        if (traits.activate) node.activate = traits.activate;
        if (traits.row >= 0) node.row = traits.row;
        if (traits.column >= 0) node.column = traits.column;
    }

    // A control's name from what it shows, else its tooltip; the tooltip's key hint as its description.
    void nameControl(AccessibleNode& node, const Element& content, const QString& tooltip) {
        auto [title, hint] = splitTooltip(tooltip);
        if (node.name.isEmpty()) {
            NameParts parts;
            collectName(content, parts);
            node.name = parts.texts.join(u' ').simplified();
            if (node.name.isEmpty() && !title.isEmpty()) node.name = title;
            if (node.name.isEmpty()) node.name = symbolMeaning(parts.symbol);
        }
        if (node.description.isEmpty())
            node.description = !hint.isEmpty() ? hint : title == node.name ? QString() : title;
    }

    void children(const Element& e, const Context& context) {
        eachShownChild(e, [&](const Element& child) { visit(child, context); });
    }

    void visit(const Element& e, Context context) {
        if (leftOut(e)) return;
        switch (e.kind()) {
            case NodeKind::help:
                context.tooltip = e.as<AttributeNode>().text;
                break;
            case NodeKind::accessibilityLabel: {
                const QString& label = e.as<AttributeNode>().text;
                if (context.folded || containsControl(e)) {
                    if (!context.folded) context.label = label;
                    break;
                }
                AccessibleRole role = containsText(e) ? AccessibleRole::label : AccessibleRole::image;
                context.label = label;
                add(e, role, context);
                return;
            }
            case NodeKind::accessibility: {
                const Accessibility& traits = e.as<AccessibilityNode>().traits;
                if (traits.role == AccessibleRole::none) {
                    context.pending = &traits;
                    break;
                }
                declared(e, traits, context);
                return;
            }
            case NodeKind::button:
            case NodeKind::tap:
                if (context.absorbed == e.identity) {
                    context.absorbed = 0;
                    break;
                }
                if (pressable(e, context)) return;
                break;
            case NodeKind::textField:
                field(e, context);
                return;
            case NodeKind::text:
                if (!context.folded) {
                    int index = add(e, AccessibleRole::label, context);
                    AccessibleNode& node = out.nodes_[size_t(index)];
                    if (node.name.isEmpty()) node.name = e.as<TextNode>().text.string();
                }
                return;
            case NodeKind::scrollView:
                if (!context.folded) {
                    context.parent = add(e, AccessibleRole::scrollPane, context);
                    context.tooltip.clear();
                }
                break;
            default:
                break;
        }
        children(e, context);
    }

    void declared(const Element& e, const Accessibility& traits, Context context) {
        int index = add(e, traits.role, context);
        AccessibleNode& node = out.nodes_[size_t(index)];
        apply(node, traits);
        Context inside;
        inside.parent = index;
        // An alert with a name of its own keeps what it holds readable (an ask's body); one without reads it
        // as its name.
        inside.folded =
            foldsContent(traits.role) || (traits.role == AccessibleRole::alert && traits.name.isEmpty());
        if (controlRole(traits.role)) {
            const Element* press = nullptr;
            eachShownChild(e, [&](const Element& child) {
                if (!press) press = wrappedPressable(child);
            });
            if (press) {
                node.pressable = true;
                node.focusable = true;
                node.focused = keys && keys->focusedControl() == press->identity;
                node.enabled = node.enabled && !press->environment->disabled;
                inside.absorbed = press->identity;
                node.identity = press->identity;
                out.index_.erase(e.identity);
                out.index_.emplace(node.identity, index);
            }
        }
        if (inside.folded) nameControl(node, e, context.tooltip);
        children(e, inside);
    }

    // A button, or a tap that shows something to name it by.
    bool pressable(const Element& e, Context& context) {
        AccessibleNode probe;
        if (!context.label.isEmpty()) probe.name = context.label;
        if (context.pending) apply(probe, *context.pending);
        nameControl(probe, e, context.tooltip);
        if (e.kind() == NodeKind::tap && probe.name.isEmpty()) return false;
        int index = add(e, AccessibleRole::button, context);
        AccessibleNode& node = out.nodes_[size_t(index)];
        node.name = probe.name;
        if (node.description.isEmpty()) node.description = probe.description;
        node.pressable = true;
        node.focusable = true;
        node.focused = keys && keys->focusedControl() == e.identity;
        if (node.checked) node.role = AccessibleRole::toggle;
        Context inside;
        inside.parent = index;
        inside.folded = true;
        children(e, inside);
        return true;
    }

    void field(const Element& e, Context& context) {
        std::shared_ptr<Focusable> focus = fieldFocusable(e);
        if (!focus) return;
        bool editable = focus->editable();
        if (context.folded && !editable) return;
        int index = add(e, editable ? AccessibleRole::entry : AccessibleRole::label, context);
        AccessibleNode& node = out.nodes_[size_t(index)];
        node.text = focus;
        node.editable = editable;
        node.focusable = editable && node.enabled;
        node.focused = keys && keys->focused() == focus.get();
        if (node.name.isEmpty())
            node.name = editable              ? fieldPlaceholder(e)
                        : focus->textEditor() ? focus->textEditor()->text()
                                              : QString();
        if (node.description.isEmpty()) node.description = splitTooltip(context.tooltip).second;
    }
};

AccessibleTree AccessibleTree::of(Tree& tree) {
    AccessibleTree result;
    if (tree.root()) AccessibleWalk{result, tree.keyboard()}.visit(*tree.root(), {});
    for (AccessibleNode& node : result.nodes_) {
        node.name = spoken(std::move(node.name));
        node.description = spoken(std::move(node.description));
    }
    return result;
}

const AccessibleNode* AccessibleTree::find(uint64_t identity) const {
    int index = indexOf(identity);
    return index < 0 ? nullptr : &nodes_[size_t(index)];
}

int AccessibleTree::indexOf(uint64_t identity) const {
    auto found = index_.find(identity);
    return found == index_.end() ? -1 : found->second;
}

std::vector<const AccessibleNode*> AccessibleTree::focusOrder() const {
    std::vector<const AccessibleNode*> order;
    for (const AccessibleNode& node : nodes_) {
        if (node.focusable && node.enabled) order.push_back(&node);
    }
    return order;
}

bool pressElement(Tree& tree, uint64_t identity) {
    Element* e = tree.find(identity);
    if (!e || e->environment->disabled) return false;
    if (e->kind() == NodeKind::button) {
        e->as<ButtonNode>().action();
        return true;
    }
    if (e->kind() == NodeKind::tap) {
        e->as<TapNode>().action(TapEvent{QPointF(e->frame.width() / 2, e->frame.height() / 2), {}});
        return true;
    }
    return false;
}

}  // namespace island::ui
