/*
 * Turns the tree of laid-out elements into a flat list of accessible nodes in reading order, and
 * lets a node be located and pressed afterwards. `AccessibleTree::of` starts an `AccessibleWalk`
 * at the root; the walk picks a case by each element's part, adds nodes, and hands a context with
 * parent, tooltip, label and folding down to the children. A parent is added before what is inside
 * it, so one element's nodes form an unbroken range, which the cache can copy from the last
 * reading. Focus and spoken key signs are settled after the walk, and a press finds its element
 * again by identity.
 */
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
    AccessiblePart accessiblePart() const override { return AccessiblePart::declared; }
};

void Node::eachShownChild(const Element& self, const std::function<void(const Element&)>& visit) const {
    for (const Element* child : self.children) visit(*child);
}

// With `chosen` negative or past the end no child is visited, so nothing inside is read.
void ViewThatFitsNode::eachShownChild(const Element& self,
                                      const std::function<void(const Element&)>& visit) const {
    if (self.chosen >= 0 && size_t(self.chosen) < self.children.size())
        visit(*self.children[size_t(self.chosen)]);
}

void SecondaryNode::eachShownChild(const Element& self,
                                   const std::function<void(const Element&)>& visit) const {
    const auto& children = self.children;
    // A mask has just its first child read; the other one adds neither nodes nor words to a name.
    if (isMask) {
        if (!children.empty()) visit(*children[0]);
        return;
    }
    // Visiting order is reading order: here the second child's nodes and words come before the
    // first's.
    if (!over && children.size() == 2) {
        visit(*children[1]);
        visit(*children[0]);
        return;
    }
    for (const Element* child : children) visit(*child);
}

// The point is the centre in the element's own coordinates, so the frame's origin is not added: a
// frame of 80 by 20 is tapped at (40, 10) wherever it lies.
bool TapNode::pressAccessibly(Element& self) const {
    action(TapEvent{QPointF(self.frame.width() / 2, self.frame.height() / 2), {}});
    return true;
}

View View::accessibility(Accessibility traits) const {
    auto node = wrap<AccessibilityNode>(*this);
    node->traits = std::move(traits);
    return View(node);
}

// Matches the whole name, so "xmark" and "xmark.circle.fill" stay apart whatever their order in
// the table. An unknown symbol gives an empty string, which `nameControl` leaves as an empty name.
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

// For these roles `declared` looks inside for a button or tap to merge with.
bool controlRole(AccessibleRole role) {
    return role == AccessibleRole::button || role == AccessibleRole::checkBox ||
           role == AccessibleRole::toggle || role == AccessibleRole::listItem;
}

// Roles whose content is read as their name: what is inside makes no elements but the controls.
bool foldsContent(AccessibleRole role) {
    return controlRole(role) || role == AccessibleRole::label || role == AccessibleRole::image ||
           role == AccessibleRole::cell || role == AccessibleRole::columnHeader;
}

AccessiblePart partOf(const Element& e) {
    return e.node->accessiblePart();
}

bool isPressable(AccessiblePart part) {
    return part == AccessiblePart::button || part == AccessiblePart::tap;
}

template <class Visit>
void eachShownChild(const Element& e, Visit visit) {
    e.node->eachShownChild(e, visit);
}

// Whether the element and what is inside are out of what is read: not placed, hidden, fully transparent.
bool leftOut(const Element& e) {
    return !e.placed || e.node->hiddenFromReading();
}

// `texts` gathers all words in visiting order, while `symbol` keeps the first symbol met, for use
// when neither words nor a tooltip give a name.
struct NameParts {
    QStringList texts;
    QString symbol;
};

// The words a view shows, for the name of the control or label around them.
void collectName(const Element& e, NameParts& parts) {
    if (leftOut(e)) return;
    switch (partOf(e)) {
        // A label stands for everything under it, so the descent stops here and the text inside is
        // not added a second time.
        case AccessiblePart::text:
        case AccessiblePart::label:
            parts.texts.push_back(e.node->accessibleText());
            return;
        case AccessiblePart::declared:
            // A declared name replaces the words inside; without one the search goes on into the
            // children.
            if (const QString& name = e.as<AccessibilityNode>().traits.name; !name.isEmpty()) {
                parts.texts.push_back(name);
                return;
            }
            break;
        case AccessiblePart::field:
            // A field adds its current text, not its placeholder.
            if (auto field = fieldFocusable(e); field && field->textEditor())
                parts.texts.push_back(field->textEditor()->text());
            return;
        case AccessiblePart::symbol:
            if (parts.symbol.isEmpty()) parts.symbol = e.node->accessibleText();
            return;
        default:
            break;
    }
    eachShownChild(e, [&](const Element& child) { collectName(child, parts); });
}

// Tells `read` whether a label should be passed on to a control inside or become an element
// itself.
bool containsControl(const Element& e) {
    if (leftOut(e)) return false;
    if (const AccessiblePart part = partOf(e); isPressable(part) || part == AccessiblePart::field)
        return true;
    bool found = false;
    // Once something is found, `||` skips the recursion for the remaining siblings.
    eachShownChild(e, [&](const Element& child) { found = found || containsControl(child); });
    return found;
}

// Chooses the role of a labelled view without controls: `label` if there is text inside, otherwise
// `image`.
bool containsText(const Element& e) {
    if (leftOut(e)) return false;
    if (const AccessiblePart part = partOf(e); part == AccessiblePart::text || part == AccessiblePart::field)
        return true;
    bool found = false;
    eachShownChild(e, [&](const Element& child) { found = found || containsText(child); });
    return found;
}

// The button or tap a control's declaration wraps: the first one inside before any other meaningful view.
const Element* wrappedPressable(const Element& e) {
    if (leftOut(e)) return nullptr;
    switch (partOf(e)) {
        case AccessiblePart::button:
        case AccessiblePart::tap:
            return &e;
        // These become elements of their own, so a press inside them is not the outer control's.
        // This ends the search in their branch alone; siblings after them are still searched.
        case AccessiblePart::field:
        case AccessiblePart::declared:
        case AccessiblePart::scrollPane:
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
    // Most names hold no sign: they are looked at, not copied.
    const bool signed_ = std::any_of(text.cbegin(), text.cend(),
                                     [](QChar c) { return c.unicode() >= 0x2190 && c.unicode() <= 0x23ff; });
    if (!signed_) return text;
    // The pair has to come before the single signs: replaced one by one, "↑↓" would end up as
    // "UpDown" instead of "Up, Down".
    static const std::pair<const char16_t*, const char16_t*> signs[] = {
        {u"↑↓", u"Up, Down"}, {u"⏎", u"Return"}, {u"↑", u"Up"}, {u"↓", u"Down"}, {u"⌫", u"Backspace"}};
    for (const auto& [sign, words] : signs) text.replace(QString::fromUtf16(sign), QString::fromUtf16(words));
    return text;
}

// A tooltip "Send (Enter)" reads as the name "Send" and the key hint "Enter".
std::pair<QString, QString> splitTooltip(const QString& tooltip) {
    // The last " (" counts, so "Save (copy) (Ctrl+S)" keeps "Save (copy)" as its name. In "Send
    // (Enter)", 12 characters long, `open` is 4: the name is the first 4 characters and the hint
    // is the 12 - 4 - 3 = 5 characters from position 6. A tooltip that starts with " (" is kept
    // whole, as its name would be empty.
    qsizetype open = tooltip.lastIndexOf(QStringLiteral(" ("));
    if (open > 0 && tooltip.endsWith(u')'))
        return {tooltip.left(open), tooltip.mid(open + 2, tooltip.size() - open - 3)};
    return {tooltip, {}};
}

}  // namespace

// Nodes refer to each other by index because `out.nodes_` moves as it grows. A reference to a node
// is good only until the next one is added, so the methods finish with theirs before they read
// children or links.
struct AccessibleWalk {
    AccessibleTree& out;
    AccessibleCache* cache = nullptr;
    const AccessibleTree* last = nullptr;  // the reading the cache's entries point into, if it is that one

    // `read` works on its own copy, so a change reaches what is below the element but not its
    // siblings. Where an element branches, each child gets the same label and pending declaration,
    // and the first node added in each branch takes them.
    struct Context {
        int parent = -1;
        bool folded = false;  // inside a control or label: only controls make elements
        QString tooltip;
        const Accessibility* pending = nullptr;  // what a declaration without a role gives the next element
        // Part of the cache key beside the pointer, since the same address does not prove that the
        // traits behind it are unchanged.
        uint64_t pendingStamp = 0;               // that declaration's element's `changedInside()`
        QString label;                           // an accessibility label for the next control
        // Zero means that there is none left to skip.
        uint64_t absorbed = 0;                   // the button or tap a declared control took in
    };

    // Appends a node and links it to its parent, or to the roots when the parent is -1. The label
    // and the pending declaration are emptied from `context` as they are used, so that nodes
    // further in do not get them again. The traits go on after the label, so a name in them wins.
    int add(const Element& e, AccessibleRole role, Context& context) {
        AccessibleNode node;
        node.identity = e.identity;
        node.role = role;
        // Stays on this element even when `declared` later gives the node the identity of the
        // button inside, so the rectangle remains that of the whole control.
        node.frameElement = e.identity;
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

    // Lays traits over what the node already has: unset ones change nothing, a negative row or
    // column counts as unset, and `busy` and `quietName` can be turned on but not off. The role is
    // not touched; callers set it through `add`.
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
        // A name given by a label or declaration is kept. Otherwise the order is shown words,
        // tooltip, symbol: a button showing just "plus" with the tooltip "New chat (Ctrl+N)" is
        // named "New chat" and described as "Ctrl+N"; without the tooltip it is "Add".
        if (node.name.isEmpty()) {
            NameParts parts;
            collectName(content, parts);
            node.name = parts.texts.join(u' ').simplified();
            if (node.name.isEmpty() && !title.isEmpty()) node.name = title;
            if (node.name.isEmpty()) node.name = symbolMeaning(parts.symbol.toStdString());
        }
        // Without a key hint the tooltip's title becomes the description, unless it is already the
        // name and would be read twice.
        if (node.description.isEmpty())
            node.description = !hint.isEmpty() ? hint : title == node.name ? QString() : title;
    }

    void children(const Element& e, const Context& context) {
        eachShownChild(e, [&](const Element& child) { visit(child, context); });
    }

    // An element nothing inside changed since the last reading, read in the same context, gives the nodes it
    // gave then; only the elements above a change are walked.
    void visit(const Element& e, const Context& context) {
        if (leftOut(e)) return;
        // A chain of single wrappers changes as a whole: only where it branches is worth keeping.
        if (!cache || e.children.size() < 2) {
            read(e, context);
            return;
        }
        // Holds everything in the context but `parent`: a subtree that merely hangs under another
        // index can still be reused, because `splice` sets the parent anew.
        AccessibleCache::Key key{context.folded,       context.tooltip, context.pending,
                                 context.pendingStamp, context.label,   context.absorbed};
        auto found = cache->entries_.find(e.identity);
        if (last && found != cache->entries_.end()) {
            AccessibleCache::Entry& entry = found->second;
            // The entry must come from the reading just before this one, as `start` and `end` are
            // positions in that reading's nodes and mean nothing in another.
            if (entry.generation + 1 == cache->generation_ && entry.stamp == e.changedInside() &&
                entry.key == key) {
                const int start = int(out.nodes_.size());
                splice(entry.start, entry.end, context.parent);
                // Moved to the new positions so the next reading can reuse it too. Entries of
                // elements inside the range are not renewed; if this element changes next time,
                // those are read afresh.
                entry.start = start;
                entry.end = int(out.nodes_.size());
                entry.generation = cache->generation_;
                return;
            }
        }
        const int start = int(out.nodes_.size());
        read(e, context);
        // Looked up again: reading what is inside may have added entries and moved this one.
        cache->entries_[e.identity] = {e.changedInside(), std::move(key), cache->generation_, start,
                                       int(out.nodes_.size())};
    }

    // The nodes from `from` to `to` of the last reading (one element's), under `parent`.
    void splice(int from, int to, int parent) {
        // Indices shift by the distance the range moves. With `from` 10 and 4 nodes already out,
        // the offset is -6: node 10 becomes 4, and a child index 12 becomes 6.
        const int offset = int(out.nodes_.size()) - from;
        // Marks the nodes read afresh since the last splice as not kept, before the copied ones
        // are marked as kept below.
        out.kept_.resize(out.nodes_.size(), false);
        for (int i = from; i < to; ++i) {
            const int index = int(out.nodes_.size());
            AccessibleNode& node = out.nodes_.emplace_back(last->nodes_[size_t(i)]);
            for (int& child : node.children) child += offset;
            // Within a range parents come before their children, so a parent below `from`, -1
            // included, lies outside it. Such a node is a top one and is hooked to the new parent;
            // the others are already in their copied parent's child list.
            if (node.parent < from) {
                node.parent = parent;
                if (parent >= 0)
                    out.nodes_[size_t(parent)].children.push_back(index);
                else
                    out.roots_.push_back(index);
            } else {
                node.parent += offset;
            }
            out.index_.emplace(node.identity, index);
        }
        out.kept_.resize(out.nodes_.size(), true);
    }

    // A case that ends in `break` goes on into the children with the context as changed; one that
    // returns has dealt with the inside itself.
    void read(const Element& e, Context context) {
        switch (partOf(e)) {
            case AccessiblePart::tooltip:
                context.tooltip = e.node->accessibleText();
                break;
            case AccessiblePart::label: {
                const QString label = e.node->accessibleText();
                // Around a control the label travels down to name it. Inside a folded one it is
                // passed over, since `collectName` has already had the chance to take it.
                if (context.folded || containsControl(e)) {
                    if (!context.folded) context.label = label;
                    break;
                }
                AccessibleRole role = containsText(e) ? AccessibleRole::label : AccessibleRole::image;
                context.label = label;
                add(e, role, context);
                return;
            }
            case AccessiblePart::declared: {
                const Accessibility& traits = e.as<AccessibilityNode>().traits;
                if (traits.role == AccessibleRole::none) {
                    // Replaces a pending declaration from further out as a whole; the two are not
                    // merged.
                    context.pending = &traits;
                    context.pendingStamp = e.changedInside();
                    break;
                }
                declared(e, traits, context);
                return;
            }
            case AccessiblePart::button:
            case AccessiblePart::tap:
                // This button or tap is already part of the declared control around it. Just what
                // is inside is read, or the same control would appear twice.
                if (context.absorbed == e.identity) {
                    context.absorbed = 0;
                    break;
                }
                // A tap without a name adds no node, and its content is read as if the tap were
                // not there. `pressable` leaves the context as it was in that case, so a pending
                // declaration still reaches the inside.
                if (pressable(e, context)) return;
                break;
            case AccessiblePart::field:
                field(e, context);
                return;
            case AccessiblePart::text:
                // Folded text is left out because the control or label around it reads it as its
                // name.
                if (!context.folded) {
                    int index = add(e, AccessibleRole::label, context);
                    AccessibleNode& node = out.nodes_[size_t(index)];
                    if (node.name.isEmpty()) node.name = e.node->accessibleText();
                }
                return;
            case AccessiblePart::scrollPane:
                if (!context.folded) {
                    context.parent = add(e, AccessibleRole::scrollPane, context);
                    // A tooltip on the pane belongs to the pane, and would otherwise name or
                    // describe the controls inside it.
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
        // Applied after `add` has used any label or pending declaration from outside, so this
        // declaration's own values win.
        apply(node, traits);
        // Starts empty, so the outer tooltip, which is used for this node below, does not pass to
        // the controls inside.
        Context inside;
        inside.parent = index;
        // An alert with a name of its own keeps what it holds readable (an ask's body); one without reads it
        // as its name.
        inside.folded =
            foldsContent(traits.role) || (traits.role == AccessibleRole::alert && traits.name.isEmpty());
        if (controlRole(traits.role)) {
            const Element* press = nullptr;
            // The search starts at the children because `wrappedPressable` stops at a declared
            // element, which `e` itself is.
            eachShownChild(e, [&](const Element& child) {
                if (!press) press = wrappedPressable(child);
            });
            if (press) {
                node.pressable = true;
                node.focusable = true;
                // The control can be disabled from either side: around the declaration or just
                // around the button inside.
                node.enabled = node.enabled && !press->environment->disabled;
                inside.absorbed = press->identity;
                // Pressing and keyboard focus go by the button's identity, so the node takes it
                // over and the index is keyed again to match.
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
        // The name is worked out on a trial node first, because whether a tap becomes a node at
        // all depends on it. Label and declaration are only looked at here; `add` takes them.
        AccessibleNode probe;
        if (!context.label.isEmpty()) probe.name = context.label;
        if (context.pending) apply(probe, *context.pending);
        nameControl(probe, e, context.tooltip);
        if (partOf(e) == AccessiblePart::tap && probe.name.isEmpty()) return false;
        int index = add(e, AccessibleRole::button, context);
        AccessibleNode& node = out.nodes_[size_t(index)];
        node.name = probe.name;
        if (node.description.isEmpty()) node.description = probe.description;
        node.pressable = true;
        node.focusable = true;
        // A declaration without a role that sets `checked` turns the plain button into a toggle.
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
        // Read-only text inside a control is already in that control's name, so it makes no node
        // and its links hang under the control.
        if (context.folded && !editable) {
            links(e, !e.environment->disabled, context.parent);
            return;
        }
        int index = add(e, editable ? AccessibleRole::entry : AccessibleRole::label, context);
        AccessibleNode& node = out.nodes_[size_t(index)];
        node.text = focus;
        node.editable = editable;
        node.focusable = editable && node.enabled;
        // An editable field is named by its placeholder, as its content is reached through `text`;
        // read-only text is named by what it says.
        if (node.name.isEmpty())
            node.name = editable              ? fieldPlaceholder(e)
                        : focus->textEditor() ? focus->textEditor()->text()
                                              : QString();
        // Just the key hint is taken: "Message (Ctrl+L)" gives "Ctrl+L", and a tooltip without a
        // hint gives nothing.
        if (node.description.isEmpty()) node.description = splitTooltip(context.tooltip).second;
        links(e, node.enabled, index);
    }

    // The links of linked text, each a control of its own inside it (or inside the control or cell that
    // reads the text as its name).
    void links(const Element& e, bool enabled, int parent) {
        for (const TextLink& link : fieldLinks(e)) {
            AccessibleNode node;
            node.identity = linkIdentity(e.identity, link.url, link.from);
            node.role = AccessibleRole::link;
            node.name = link.text.simplified();
            node.description = link.url.toDisplayString();
            node.enabled = enabled;
            node.pressable = true;
            node.focusable = true;
            // A non-zero owner is what makes `pressNode` and `accessibleRect` treat the node as a
            // link, since no element has the link's own identity.
            node.linkOwner = e.identity;
            node.url = link.url;
            node.linkFrom = link.from;
            node.linkTo = link.to;
            node.parent = parent;
            const int index = int(out.nodes_.size());
            if (parent >= 0)
                out.nodes_[size_t(parent)].children.push_back(index);
            else
                out.roots_.push_back(index);
            out.index_.emplace(node.identity, index);
            out.nodes_.push_back(std::move(node));
        }
    }
};

AccessibleTree AccessibleTree::of(Tree& tree, AccessibleCache* cache, const AccessibleTree* last) {
    AccessibleTree result;
    AccessibleWalk walk{result, cache};
    if (cache) {
        // The last reading is usable only if the cache was last advanced for it; zero means the
        // cache has not been used yet. With both at 7, this reading becomes 8 and entries stamped
        // 7 can be copied.
        if (last && last->generation_ == cache->generation_ && cache->generation_) walk.last = last;
        result.generation_ = ++cache->generation_;
        result.nodes_.reserve(last ? last->nodes_.size() : 0);
    }
    if (tree.root()) walk.visit(*tree.root(), {});
    // With 100 nodes the clearing starts above 4 * 100 + 256 = 656 entries. Dropping an entry
    // costs no more than reading its element again.
    if (cache && cache->entries_.size() > 4 * result.nodes_.size() + 256) {
        // Elements gone (or not reached) leave their entries behind: dropped now and then.
        std::erase_if(cache->entries_, [generation = cache->generation_](const auto& entry) {
            return entry.second.generation != generation;
        });
    }
    result.kept_.resize(result.nodes_.size(), false);
    Keyboard* keys = tree.keyboard();
    std::optional<uint64_t> control = keys ? keys->focusedControl() : std::nullopt;
    const Focusable* focused = keys ? keys->focused() : nullptr;
    for (size_t i = 0; i < result.nodes_.size(); ++i) {
        AccessibleNode& node = result.nodes_[i];
        // Kept nodes were spoken when first read.
        if (!result.kept_[i]) {
            node.name = spoken(std::move(node.name));
            node.description = spoken(std::move(node.description));
        }
        // Worked out for kept nodes too, because focus can move without any element changing. Text
        // nodes are matched by their focusable object, pressable ones by identity.
        node.focused =
            node.text ? focused && node.text.get() == focused : node.pressable && control == node.identity;
    }
    return result;
}

// Gives an empty rectangle when the element is gone or not placed, which can happen if the tree
// changed after the reading. A link gets the rectangle of its range of text, other nodes that of
// their transformed frame.
QRectF accessibleRect(const Tree& tree, const AccessibleNode& node) {
    Element* e = tree.find(node.linkOwner ? node.linkOwner : node.frameElement);
    if (!e || !e->placed) return {};
    if (node.linkOwner) return fieldTextRect(*e, node.linkFrom, node.linkTo);
    return Tree::transformOf(*e).mapRect(e->frame);
}

// The pointer leads into this tree's own list, so it must not outlive the tree; the same goes for
// those from `focusOrder`.
const AccessibleNode* AccessibleTree::find(uint64_t identity) const {
    int index = indexOf(identity);
    return index < 0 ? nullptr : &nodes_[size_t(index)];
}

int AccessibleTree::indexOf(uint64_t identity) const {
    auto found = index_.find(identity);
    return found == index_.end() ? -1 : found->second;
}

// Follows reading order, and leaves out disabled nodes and read-only text, though links inside
// such text are included.
std::vector<const AccessibleNode*> AccessibleTree::focusOrder() const {
    std::vector<const AccessibleNode*> order;
    for (const AccessibleNode& node : nodes_) {
        if (node.focusable && node.enabled) order.push_back(&node);
    }
    return order;
}

uint64_t linkIdentity(uint64_t owner, const QUrl& url, int from) {
    // The start position keeps two links to the same address in one text apart, while an unchanged
    // link has the same identity in the next reading.
    return mixIdentity(owner, qHash(url.toString()) * 31 + uint64_t(from) + 0x11c3);
}

bool pressNode(Tree& tree, const AccessibleNode& node) {
    if (!node.linkOwner) return pressElement(tree, node.identity);
    Element* owner = tree.find(node.linkOwner);
    // Checked again at the press, since the owner may have gone or been disabled after the node
    // was read.
    if (!owner || owner->environment->disabled) return false;
    openFieldLink(*owner, node.url);
    return true;
}

// False means that the element is gone or disabled, or that its node did not take the press.
bool pressElement(Tree& tree, uint64_t identity) {
    Element* e = tree.find(identity);
    if (!e || e->environment->disabled) return false;
    return e->node->pressAccessibly(*e);
}

}  // namespace island::ui
