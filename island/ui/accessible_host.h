#pragma once

// The view tree of a Host as Qt accessibility interfaces, which Qt's AT-SPI bridge publishes: the host
// window's interface lists the meaningful views of its tree (accessibility.h) as children, each one a
// QAccessibleInterface with the action, text and table-cell interfaces where they apply. Made only when an
// assistive technology first asks for the window's interface; while none listens the host builds nothing.

#include <QAccessible>
#include <QAccessibleInterface>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "island/ui/accessibility.h"

class QWidget;

namespace island::ui {

class Tree;

class HostAccessibility {
  public:
    HostAccessibility(QWidget& window, Tree& tree);
    HostAccessibility(const HostAccessibility&) = delete;
    HostAccessibility& operator=(const HostAccessibility&) = delete;
    ~HostAccessibility();

    // After each pass while assistive technology listens: reads the tree again and tells the bridge what
    // changed (views come and gone, names, states, focus, text and caret, alerts shown).
    void update();

    // Whether assistive technology listens: Qt's bridge is active, or events go to a sink.
    bool listening() const { return sink_ || QAccessible::isActive(); }
    // Sends the events to `sink` instead of Qt's bridge, which platforms without one (tests) never activate.
    using Sink = std::function<void(QAccessibleEvent&)>;
    void setSink(Sink sink) { sink_ = std::move(sink); }

    const AccessibleTree& semantics() const { return semantics_; }
    // The interface of a meaningful view (made on first use and kept while the view stays); the window's
    // own for -1.
    QAccessibleInterface* interfaceAt(int index);
    QAccessibleInterface* interfaceOf(uint64_t identity);
    QAccessibleInterface* windowInterface() const;
    QWidget& window() const { return window_; }
    Tree& tree() const { return tree_; }
    // Root coordinates to the screen's.
    QRect toScreen(const QRectF& rect) const;
    // The deepest meaningful view under `point` (screen coordinates) among `children`, or none.
    QAccessibleInterface* childAt(const std::vector<int>& children, QPoint point);

  private:
    void send(QAccessibleEvent& event);
    struct TextState {
        int revision = -1;  // the document's, when `text` was taken
        QString text;
        int caret = 0;
    };
    static TextState textState(const AccessibleNode& node);
    void textChanges(const AccessibleNode& now, QAccessibleInterface* face);

    QWidget& window_;
    Tree& tree_;
    Sink sink_;
    AccessibleCache cache_;
    AccessibleTree semantics_;
    std::unordered_map<uint64_t, QAccessible::Id> interfaces_;
    std::unordered_map<uint64_t, TextState> texts_;
    std::unordered_set<uint64_t> focused_;    // what the last reading had focused
    std::unordered_set<uint64_t> announced_;  // the alerts told already
};

// Installs the factory that gives each Host window its interface (once; later calls do nothing).
void installHostAccessibility();

// The Qt role of a meaningful view's role.
QAccessible::Role qtRole(AccessibleRole role);
// The Qt states of a meaningful view.
QAccessible::State qtState(const AccessibleNode& node);

}  // namespace island::ui
