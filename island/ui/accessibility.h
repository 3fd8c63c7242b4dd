#pragma once

// What assistive technology and the keyboard read of a laid-out tree: the meaningful views (buttons, fields,
// texts, labelled images, lists, tables...), each with a role, a name, a description, states and actions.
// Most of it follows from what a view is (a Button is a push button named by its title, a TextField an entry
// named by its placeholder, a Text static text); `View::accessibility` says the rest (a list, a check box, a
// name where a button shows only a symbol). Layout nodes are looked through: one element per meaningful view.
//
// Nothing here runs while no assistive technology listens, except the walk the keyboard's Tab makes.

#include <QRectF>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "island/ui/view.h"

namespace island::ui {

class Element;
class Focusable;
class Tree;

enum class AccessibleRole : uint8_t {
    none,  // what the view is decides (a button, a field, a text), else it adds nothing
    panel,
    button,
    checkBox,
    toggle,
    entry,
    label,
    list,
    listItem,
    image,
    table,
    row,
    cell,
    columnHeader,
    scrollPane,
    alert,
    link,
};

// What a view declares about itself for assistive technology (`View::accessibility`).
struct Accessibility {
    AccessibleRole role = AccessibleRole::none;
    QString name{};         // else its accessibility label, its text, its symbol's meaning
    QString description{};  // else the key hint of its tooltip
    std::optional<bool> checked{};
    std::optional<bool> selected{};
    std::optional<bool> expanded{};
    bool busy = false;
    // Its name changes without an announcement (a countdown's ticks): only its first show is announced.
    bool quietName = false;
    // A list item's "activate"; buttons and taps inside press as a click does.
    std::function<void()> activate{};
    // A table cell's place (0-based), header rows included.
    int row = -1;
    int column = -1;
};

// One meaningful view of the tree.
struct AccessibleNode {
    uint64_t identity = 0;  // the element it stands for
    AccessibleRole role = AccessibleRole::none;
    QString name;
    QString description;
    uint64_t frameElement = 0;  // the element whose frame it has on screen (accessibleRect)
    bool enabled = true;
    bool focusable = false;
    bool focused = false;
    bool editable = false;
    std::optional<bool> checked;
    std::optional<bool> selected;
    std::optional<bool> expanded;
    bool busy = false;
    bool quietName = false;
    bool pressable = false;           // "press": a button, a tap, a toggle
    std::function<void()> activate;   // "activate": list items
    std::shared_ptr<Focusable> text;  // fields and selectable text: their text and focus
    // A link inside linked text: the text element it lies in (its identity is made from that and the link's
    // place) and the link itself.
    uint64_t linkOwner = 0;
    QUrl url;
    int linkFrom = 0;
    int linkTo = 0;
    int row = -1;
    int column = -1;
    int parent = -1;
    std::vector<int> children;
};

// What one reading of a tree keeps for the next: where each element's nodes lie in it, so that the next
// reading takes them whole from it while nothing inside the element changed, and costs what changed.
class AccessibleCache {
  public:
    // What an element was read in: the walk's state above it.
    struct Key {
        bool folded = false;
        QString tooltip;
        const Accessibility* pending = nullptr;
        uint64_t pendingStamp = 0;
        QString label;
        uint64_t absorbed = 0;
        bool operator==(const Key&) const = default;
    };
    // Where an element's nodes lie in the reading it was last read or taken into.
    struct Entry {
        uint64_t stamp = 0;  // its `Element::changedInside()` then
        Key key;
        uint64_t generation = 0;  // that reading's
        int start = 0;
        int end = 0;
    };

  private:
    std::unordered_map<uint64_t, Entry> entries_;
    uint64_t generation_ = 0;
    friend struct AccessibleWalk;
    friend class AccessibleTree;
};

// The meaningful views of a tree as it was last laid out, in reading order.
class AccessibleTree {
  public:
    // With a cache and the reading made last with it, what did not change since is taken from that reading.
    static AccessibleTree of(Tree& tree, AccessibleCache* cache = nullptr,
                             const AccessibleTree* last = nullptr);

    const std::vector<AccessibleNode>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }
    const AccessibleNode* find(uint64_t identity) const;
    int indexOf(uint64_t identity) const;
    // The controls the keyboard's Tab moves through, in reading order.
    std::vector<const AccessibleNode*> focusOrder() const;
    // Whether the node at `index` was taken whole from the reading just before (through the cache): only its
    // focus and its text can differ from how that reading had it.
    bool kept(int index) const { return kept_[size_t(index)]; }

  private:
    std::vector<AccessibleNode> nodes_;
    std::vector<bool> kept_;
    uint64_t generation_ = 0;  // which reading of its cache it is
    std::vector<int> roots_;
    std::unordered_map<uint64_t, int> index_;
    friend struct AccessibleWalk;
};

// Where a meaningful view is drawn, in root coordinates (empty once it has gone).
QRectF accessibleRect(const Tree& tree, const AccessibleNode& node);

// Presses the button or tap of `identity` as a click does; answers whether one took it (enabled, there).
bool pressElement(Tree& tree, uint64_t identity);
// Presses a meaningful view as a click does: its button or tap, or opens its link.
bool pressNode(Tree& tree, const AccessibleNode& node);
// The identity a link of linked text is read under.
uint64_t linkIdentity(uint64_t owner, const QUrl& url, int from);

// The meaning of a named symbol, for buttons that show only that ("xmark" is "Close"); empty when unknown.
QString symbolMeaning(std::string_view name);

}  // namespace island::ui
