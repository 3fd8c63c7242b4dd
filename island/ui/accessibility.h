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
    QRectF rect;  // root coordinates, as drawn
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
    int row = -1;
    int column = -1;
    int parent = -1;
    std::vector<int> children;
};

// The meaningful views of a tree as it was last laid out, in reading order.
class AccessibleTree {
  public:
    static AccessibleTree of(Tree& tree);

    const std::vector<AccessibleNode>& nodes() const { return nodes_; }
    const std::vector<int>& roots() const { return roots_; }
    const AccessibleNode* find(uint64_t identity) const;
    int indexOf(uint64_t identity) const;
    // The controls the keyboard's Tab moves through, in reading order.
    std::vector<const AccessibleNode*> focusOrder() const;

  private:
    std::vector<AccessibleNode> nodes_;
    std::vector<int> roots_;
    std::unordered_map<uint64_t, int> index_;
    friend struct AccessibleWalk;
};

// Presses the button or tap of `identity` as a click does; answers whether one took it (enabled, there).
bool pressElement(Tree& tree, uint64_t identity);

// The meaning of a named symbol, for buttons that show only that ("xmark" is "Close"); empty when unknown.
QString symbolMeaning(std::string_view name);

}  // namespace island::ui
