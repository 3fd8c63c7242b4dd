/*
 * Exposes the views of one host window to assistive technologies through Qt's accessibility
 * interfaces. Requests come in through a window interface, whose children are the root nodes of
 * the current reading, and go on to per-view interfaces that hold only an identity and look their
 * node up again on each call. HostAccessibility owns the reading and the table from identity to Qt
 * interface id that these interfaces share. Its update() takes a new reading, compares it with the
 * previous one and sends the differences as events. Views that disappeared are reported before the
 * readings are swapped and their interfaces deleted after it, because an interface can answer only
 * from the reading held at that moment.
 */
#include "island/ui/accessible_host.h"

#include <QAccessibleWidget>
#include <QTextCursor>
#include <QWidget>
#include <QWindow>

#include "island/ui/host.h"
#include "island/ui/keyboard.h"
#include "island/ui/text_editor.h"
#include "island/ui/tree.h"

namespace island::ui {

// Several roles share one Qt role, so the mapping can't be reversed: a toggle is a plain Button
// here, and its on or off state reaches clients only through qtState. The switch has no default
// label, and the return after it covers a value outside the enumerators.
QAccessible::Role qtRole(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::none:
        case AccessibleRole::panel:
            return QAccessible::Pane;
        case AccessibleRole::button:
        case AccessibleRole::toggle:
            return QAccessible::Button;
        case AccessibleRole::checkBox:
            return QAccessible::CheckBox;
        case AccessibleRole::entry:
            return QAccessible::EditableText;
        case AccessibleRole::label:
            return QAccessible::StaticText;
        case AccessibleRole::list:
            return QAccessible::List;
        case AccessibleRole::listItem:
            return QAccessible::ListItem;
        case AccessibleRole::image:
            return QAccessible::Graphic;
        case AccessibleRole::table:
            return QAccessible::Table;
        case AccessibleRole::row:
            return QAccessible::Row;
        case AccessibleRole::cell:
            return QAccessible::Cell;
        case AccessibleRole::columnHeader:
            return QAccessible::ColumnHeader;
        case AccessibleRole::scrollPane:
            return QAccessible::Pane;
        case AccessibleRole::alert:
            return QAccessible::AlertMessage;
        case AccessibleRole::link:
            return QAccessible::Link;
    }
    return QAccessible::Pane;
}

// The optional fields carry two facts, whether the property applies at all and what its value is.
// A checked field holding false gives checkable without checked, while an empty one gives neither.
QAccessible::State qtState(const AccessibleNode& node) {
    QAccessible::State state;
    state.disabled = !node.enabled;
    state.focusable = node.focusable;
    state.focused = node.focused;
    state.editable = node.editable;
    // Read-only is claimed only for nodes that have text, so a button, which is not editable
    // either, is not announced as a read-only field.
    state.readOnly = node.text && !node.editable;
    state.selectableText = bool(node.text);
    state.multiLine = node.editable;
    if (node.checked) {
        state.checkable = true;
        state.checked = *node.checked;
    }
    if (node.selected) {
        state.selectable = true;
        state.selected = *node.selected;
    }
    if (node.expanded) {
        state.expandable = true;
        state.expanded = *node.expanded;
        // Qt keeps expanded and collapsed as separate bits, so exactly one of them is set for an
        // expandable node and neither for the rest.
        state.collapsed = !*node.expanded;
    }
    state.busy = node.busy;
    return state;
}

namespace {

// One meaningful view. It holds only its identity and reads the host's latest reading of the tree, so it
// answers for the view as it is now, and nothing once the view has gone.
class ViewInterface final : public QAccessibleInterface,
                            public QAccessibleActionInterface,
                            public QAccessibleTextInterface,
                            public QAccessibleTableInterface,
                            public QAccessibleTableCellInterface {
  public:
    ViewInterface(HostAccessibility& host, uint64_t identity) : host_(host), identity_(identity) {}

    // The pointer leads into the host's current reading and goes stale when update() replaces it.
    // Fetch it again in each call and never store it. Null means the view has gone.
    const AccessibleNode* node() const { return host_.semantics().find(identity_); }

    bool isValid() const override { return node() != nullptr; }
    // There is no QObject behind a view, so Qt can't find this interface by object. It has to be
    // registered explicitly, and events about it are built from the interface itself.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host_.window().windowHandle(); }

    // A root node's negative parent index is turned into the window interface by interfaceAt, so
    // the chain of parents ends at the window.
    QAccessibleInterface* parent() const override {
        const AccessibleNode* n = node();
        return n ? host_.interfaceAt(n->parent) : host_.windowInterface();
    }
    QAccessibleInterface* child(int index) const override {
        const AccessibleNode* n = node();
        if (!n || index < 0 || index >= int(n->children.size())) return nullptr;
        return host_.interfaceAt(n->children[size_t(index)]);
    }
    int childCount() const override {
        const AccessibleNode* n = node();
        return n ? int(n->children.size()) : 0;
    }
    // Comparing pointers works because the host keeps one registered interface per identity. The
    // search may create interfaces for the children it passes.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const AccessibleNode* n = node();
        if (!n || !child) return -1;
        for (size_t i = 0; i < n->children.size(); ++i) {
            if (host_.interfaceAt(n->children[i]) == child) return int(i);
        }
        return -1;
    }
    // Looks one level down only: the result is a direct child, and a caller wanting the deepest
    // view asks that child in turn.
    QAccessibleInterface* childAt(int x, int y) const override {
        const AccessibleNode* n = node();
        return n ? host_.childAt(n->children, QPoint(x, y)) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const AccessibleNode* n = node();
        if (!n) return {};
        switch (t) {
            case QAccessible::Name:
                return n->name;
            case QAccessible::Description:
                return n->description;
            case QAccessible::Value:
                return n->text && n->editable ? editor()->text() : QString();
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const AccessibleNode* n = node();
        return n ? host_.toScreen(accessibleRect(host_.tree(), *n)) : QRect();
    }
    QAccessible::Role role() const override {
        const AccessibleNode* n = node();
        return n ? qtRole(n->role) : QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        const AccessibleNode* n = node();
        // A client may still hold this interface after its view left the reading, so the state
        // says invalid instead of describing an ordinary enabled view.
        if (!n) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        QAccessible::State state = qtState(*n);
        // Visibility is taken from the window, so hiding it makes all its views report invisible
        // without a new reading.
        if (!host_.window().isVisible()) state.invisible = true;
        return state;
    }

    // Which interfaces a view offers depends on its current node, so the answer can change between
    // readings. The casts matter: with several base classes each base sits at its own address, and
    // a plain this turned into void* would be read by Qt as the wrong base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        const AccessibleNode* n = node();
        if (!n) return nullptr;
        if (type == QAccessible::ActionInterface && (n->pressable || n->activate))
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TextInterface && n->text)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::TableInterface && n->role == AccessibleRole::table)
            return static_cast<QAccessibleTableInterface*>(this);
        // A node counts as a cell only when both its row and its column are set. A negative value
        // in either means it has no place in a table.
        if (type == QAccessible::TableCellInterface && n->row >= 0 && n->column >= 0)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // ---- Actions: "press" as a click does, "activate" on list items ----

    QStringList actionNames() const override {
        const AccessibleNode* n = node();
        QStringList names;
        if (!n) return names;
        if (n->pressable) names << (n->checked ? toggleAction() : pressAction());
        // A pressable list item offers "activate" even without a handler of its own; doAction then
        // carries it out as a press.
        if (n->activate || (n->role == AccessibleRole::listItem && n->pressable)) names << activateAction();
        return names;
    }
    void doAction(const QString& name) override {
        const AccessibleNode* n = node();
        if (!n || !n->enabled) return;
        // The node's own handler goes first. Without one, "activate" falls through to the press
        // below, like the press and toggle names.
        if (name == activateAction() && n->activate) {
            // The handler is copied before it runs, since it may change the tree and lead to a new
            // reading that destroys the node holding it.
            auto activate = n->activate;
            activate();
            return;
        }
        if (name == pressAction() || name == toggleAction() || name == activateAction()) {
            // Copied for the same reason as the handler above: the node must outlive whatever the
            // press sets off.
            const AccessibleNode pressed = *n;
            pressNode(host_.tree(), pressed);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    static QString activateAction() { return QStringLiteral("activate"); }

    // ---- Text: fields and selectable text ----

    TextEditor* editor() const {
        // Null both when the view has gone or has no text and when its text has no editor, so
        // callers have one check to make.
        const AccessibleNode* n = node();
        return n && n->text ? n->text->textEditor() : nullptr;
    }
    // There is at most one selection, at index 0. Both outputs are zeroed first, so another index
    // or an empty selection yields the range 0 to 0.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (TextEditor* e = editor(); e && index == 0 && e->cursor().hasSelection()) {
            *start = e->cursor().selectionStart();
            *end = e->cursor().selectionEnd();
        }
    }
    int selectionCount() const override {
        TextEditor* e = editor();
        return e && e->cursor().hasSelection() ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Clearing drops the anchor and leaves the caret where it is. The change is made on a copy of
    // the cursor and takes effect only through setCursor.
    void removeSelection(int) override {
        if (TextEditor* e = editor()) {
            QTextCursor cursor = e->cursor();
            cursor.clearSelection();
            e->setCursor(cursor);
        }
    }
    // The first setPosition moves anchor and caret together, the second moves the caret alone.
    // Start 5 and end 2 thus select the same characters as 2 to 5, but with the caret at 2. Both
    // ends are clamped to the text, because QTextCursor refuses positions outside the document.
    void setSelection(int, int start, int end) override {
        if (TextEditor* e = editor()) {
            QTextCursor cursor = e->cursor();
            cursor.setPosition(std::clamp(start, 0, characterCount()));
            cursor.setPosition(std::clamp(end, 0, characterCount()), QTextCursor::KeepAnchor);
            e->setCursor(cursor);
        }
    }
    int cursorPosition() const override {
        TextEditor* e = editor();
        return e ? e->cursor().position() : 0;
    }
    // With equal ends the anchor and caret coincide, so this moves the caret and drops any
    // selection.
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    QString text(int start, int end) const override {
        TextEditor* e = editor();
        if (!e) return {};
        QString all = e->text();
        start = std::clamp(start, 0, int(all.size()));
        // A negative end means up to the end of the text. Otherwise end is kept at or after start:
        // with 10 characters, start 4 and end 2 become 4 and 4, giving an empty string rather than
        // a negative length.
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override {
        TextEditor* e = editor();
        return e ? int(e->text().size()) : 0;
    }
    QRect characterRect(int offset) const override {
        const AccessibleNode* n = node();
        TextEditor* e = editor();
        if (!n || !e) return {};
        // The editor's rectangle is in document coordinates, so the scroll offset comes off first;
        // rootRect then moves it into the window and toScreen onto the screen.
        QRectF local = e->rangeRect(offset, offset + 1).translated(-e->scroll());
        return host_.toScreen(n->text->rootRect(local));
    }
    int offsetAtPoint(const QPoint& point) const override {
        const AccessibleNode* n = node();
        TextEditor* e = editor();
        if (!n || !e) return -1;
        // Undoes the steps of characterRect. The corner of a unit rectangle shows where the text
        // view starts in the window: with that corner at (10, 20), a window point (15, 50) and a
        // scroll of (0, 100), the document point is (5, 130).
        QRectF origin = n->text->rootRect(QRectF(0, 0, 1, 1));
        QPoint local = host_.window().mapFromGlobal(point);
        return e->positionAt(QPointF(local) - origin.topLeft() + e->scroll());
    }
    void scrollToSubstring(int, int) override {}
    // An empty range at the offset together with an empty string tells the client that no
    // attributes are reported.
    QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset;
        return {};
    }

    // ---- Tables: Markdown tables and their cells ----

    // The cells inside a table, each with its place.
    std::vector<const AccessibleNode*> cells() const {
        // The pointers lead into the current reading, so the list is good only until the next
        // update(). It is rebuilt on every call.
        std::vector<const AccessibleNode*> found;
        const auto& nodes = host_.semantics().nodes();
        std::function<void(const AccessibleNode&)> walk = [&](const AccessibleNode& n) {
            for (int child : n.children) {
                const AccessibleNode& c = nodes[size_t(child)];
                if (c.row >= 0 && c.column >= 0) found.push_back(&c);
                // The walk stops at a nested table, so that table's cells, which count rows and
                // columns from their own origin, don't mix with these. The starting table is
                // entered by the call below, outside this test.
                if (c.role != AccessibleRole::table) walk(c);
            }
        };
        if (const AccessibleNode* n = node()) walk(*n);
        return found;
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Searches by row and column instead of computing an index, so gaps in the grid are allowed
    // and give null. If two cells claim one place, the first in tree order wins.
    QAccessibleInterface* cellAt(int row, int column) const override {
        for (const AccessibleNode* cell : cells()) {
            if (cell->row == row && cell->column == column) return host_.interfaceOf(cell->identity);
        }
        return nullptr;
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    // Row 0 describes a column only if its cell really has the column header role; a table without
    // headers gives empty descriptions.
    QString columnDescription(int column) const override {
        QAccessibleInterface* header = cellAt(0, column);
        return header && header->role() == QAccessible::ColumnHeader ? header->text(QAccessible::Name)
                                                                     : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    // The count is the highest column seen plus one, not the number of cells: cells in columns 0
    // and 2 give 3. A table without cells gives 0.
    int columnCount() const override {
        int count = 0;
        for (const AccessibleNode* cell : cells()) count = std::max(count, cell->column + 1);
        return count;
    }
    int rowCount() const override {
        int count = 0;
        for (const AccessibleNode* cell : cells()) count = std::max(count, cell->row + 1);
        return count;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        const AccessibleNode* n = node();
        QAccessibleInterface* within = table();
        auto* grid = within ? within->tableInterface() : nullptr;
        // Goes through the enclosing table to the cell in row 0 of the same column. Cells in row 0
        // get no header, which keeps a header from naming itself.
        QAccessibleInterface* header = grid && n && n->row > 0 ? grid->cellAt(0, n->column) : nullptr;
        if (header && header->role() == QAccessible::ColumnHeader) return {header};
        return {};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override {
        const AccessibleNode* n = node();
        return n ? n->column : -1;
    }
    int rowIndex() const override {
        const AccessibleNode* n = node();
        return n ? n->row : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        const auto& nodes = host_.semantics().nodes();
        // Starts at the parent, so a table lying inside a cell of another table finds the outer
        // one and not itself. The nearest table ancestor wins.
        for (const AccessibleNode* n = node(); n && n->parent >= 0;) {
            n = &nodes[size_t(n->parent)];
            if (n->role == AccessibleRole::table) return host_.interfaceOf(n->identity);
        }
        return nullptr;
    }

  private:
    // The host must outlive this interface. Its destructor deletes the interfaces it registered,
    // which keeps the reference valid.
    HostAccessibility& host_;
    uint64_t identity_;
};

// The host window: its children are the tree's meaningful views at the top.
class WindowInterface final : public QAccessibleWidget {
  public:
    // The base class supplies the window's own name, state and geometry; the overrides below
    // replace its list of child widgets with the root nodes of the reading.
    WindowInterface(QWidget* window, HostAccessibility& host)
        : QAccessibleWidget(window, QAccessible::Window), host_(host) {}

    int childCount() const override { return int(host_.semantics().roots().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& roots = host_.semantics().roots();
        if (index < 0 || index >= int(roots.size())) return nullptr;
        return host_.interfaceAt(roots[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& roots = host_.semantics().roots();
        for (size_t i = 0; i < roots.size(); ++i) {
            if (host_.interfaceAt(roots[i]) == child) return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return host_.childAt(host_.semantics().roots(), QPoint(x, y));
    }
    // Searches nodes at every depth, not only the roots, so the focused view itself is returned
    // and not the root that contains it.
    QAccessibleInterface* focusChild() const override {
        for (const AccessibleNode& node : host_.semantics().nodes()) {
            if (node.focused) return host_.interfaceOf(node.identity);
        }
        return nullptr;
    }

  private:
    HostAccessibility& host_;
};

// Qt offers its factories all kinds of objects. Null for anything but a Host lets it go on to
// other factories, and a returned interface passes into Qt's ownership.
QAccessibleInterface* hostFactory(const QString&, QObject* object) {
    auto* host = dynamic_cast<Host*>(object);
    if (!host) return nullptr;
    HostAccessibility& accessibility = host->accessibility();
    return new WindowInterface(host, accessibility);
}

}  // namespace

void installHostAccessibility() {
    // The initializer of a local static runs once, even with several threads calling, so this may
    // be called for each host without installing the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&hostFactory);
        return true;
    }();
    (void)installed;
}

HostAccessibility::HostAccessibility(QWidget& window, Tree& tree)
    : window_(window), tree_(tree), semantics_(AccessibleTree::of(tree, &cache_)) {
    // What later readings tell changes against.
    for (const AccessibleNode& node : semantics_.nodes()) {
        // Without this starting point the first textChanges for a view would compare with an empty
        // text and report everything in it as newly inserted.
        if (node.text) texts_[node.identity] = textState(node);
        if (node.focused) focused_.insert(node.identity);
    }
}

// Qt's registry owns the view interfaces and would keep them after the host has gone, each with a
// dangling reference to it.
HostAccessibility::~HostAccessibility() {
    for (const auto& [identity, id] : interfaces_) QAccessible::deleteAccessibleInterface(id);
}

// Qt caches one interface per object, so repeated calls return the same one, and hostFactory runs
// only when none exists yet.
QAccessibleInterface* HostAccessibility::windowInterface() const {
    return QAccessible::queryAccessibleInterface(&window_);
}

// An index outside the reading stands for the window, which is what a root's parent index relies
// on.
QAccessibleInterface* HostAccessibility::interfaceAt(int index) {
    if (index < 0 || index >= int(semantics_.nodes().size())) return windowInterface();
    return interfaceOf(semantics_.nodes()[size_t(index)].identity);
}

QAccessibleInterface* HostAccessibility::interfaceOf(uint64_t identity) {
    if (auto found = interfaces_.find(identity); found != interfaces_.end())
        return QAccessible::accessibleInterface(found->second);
    // No interface is made for an identity the current reading lacks. One registered earlier is
    // still returned above, which update() needs when it reports views that went.
    if (!semantics_.find(identity)) return nullptr;
    auto* face = new ViewInterface(*this, identity);
    // Registering hands ownership to Qt and returns the id under which the interface can be found
    // again. Only the id is kept here, and deletion has to go through it.
    interfaces_.emplace(identity, QAccessible::registerAccessibleInterface(face));
    return face;
}

// Rounds outwards, so a fractional rectangle is never cut: a left edge of 1.2 and a right edge of
// 3.6 become 1 and 4. With the window at x 100 they land at 101 and 104.
QRect HostAccessibility::toScreen(const QRectF& rect) const {
    QPoint origin = window_.mapToGlobal(QPoint(0, 0));
    return rect.toAlignedRect().translated(origin);
}

QAccessibleInterface* HostAccessibility::childAt(const std::vector<int>& children, QPoint point) {
    QPointF local = QPointF(window_.mapFromGlobal(point));
    // The topmost first: later views are drawn over earlier ones.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const AccessibleNode& node = semantics_.nodes()[size_t(*it)];
        if (accessibleRect(tree_, node).contains(local)) return interfaceAt(*it);
    }
    return nullptr;
}

// A sink, when set, takes the events in place of Qt, so they don't reach assistive technologies as
// well.
void HostAccessibility::send(QAccessibleEvent& event) {
    if (sink_)
        sink_(event);
    else
        QAccessible::updateAccessibility(&event);
}

void HostAccessibility::update() {
    // The previous reading is passed in so that unchanged nodes can be taken over from it. It must
    // stay in semantics_ until the new one is complete.
    AccessibleTree now = AccessibleTree::of(tree_, &cache_, &semantics_);
    // Views that went: told while the old reading still answers for them, then forgotten.
    std::vector<uint64_t> gone;
    // Identities are collected first and erased later, because erasing here would invalidate the
    // iteration. Only views with a registered interface matter, as no client can hold any other.
    for (const auto& [identity, id] : interfaces_) {
        if (!now.find(identity)) gone.push_back(identity);
    }
    for (uint64_t identity : gone) {
        QAccessibleEvent event(QAccessible::accessibleInterface(interfaces_[identity]),
                               QAccessible::ObjectDestroyed);
        send(event);
    }
    // From here on all interfaces answer from the new reading, so clients that query a view while
    // handling the events below see its new values.
    AccessibleTree before = std::exchange(semantics_, std::move(now));
    for (uint64_t identity : gone) {
        QAccessible::deleteAccessibleInterface(interfaces_[identity]);
        interfaces_.erase(identity);
        texts_.erase(identity);
        announced_.erase(identity);
    }
    // An alert is announced once, when it is in a window the user sees: as it appears, or as the window
    // that held it shows.
    if (window_.isVisible()) {
        for (const AccessibleNode& node : semantics_.nodes()) {
            // The insert succeeds only the first time an identity is seen, and the role test
            // before it keeps other views out of the set. While the window is hidden nothing is
            // inserted, so an alert waits for the first update() with the window visible.
            if (node.role != AccessibleRole::alert || !announced_.insert(node.identity).second) continue;
            QAccessibleInterface* face = interfaceOf(node.identity);
            QAccessibleEvent shown(face, QAccessible::ObjectShow);
            send(shown);
            QAccessibleEvent alert(face, QAccessible::Alert);
            send(alert);
        }
    }
    const auto& nodes = semantics_.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const AccessibleNode& node = nodes[i];
        // Taken whole from the last reading: only its focus and its text can have changed.
        const bool kept = semantics_.kept(int(i));
        const AccessibleNode* was = kept ? nullptr : before.find(node.identity);
        // The view was not in the last reading. Asking for its interface registers it, so its
        // later changes are reported, whereas views from the first reading stay unregistered until
        // a client reaches them.
        if (!kept && !was) {
            QAccessibleInterface* face = interfaceOf(node.identity);
            QAccessibleEvent created(face, QAccessible::ObjectCreated);
            send(created);
            if (node.focused) {
                QAccessibleEvent focus(face, QAccessible::Focus);
                send(focus);
            }
            if (node.text) texts_[node.identity] = textState(node);
            continue;
        }
        // Only views an assistive technology has met have an interface to tell about.
        auto known = interfaces_.find(node.identity);
        if (known == interfaces_.end()) continue;
        QAccessibleInterface* face = QAccessible::accessibleInterface(known->second);
        // A kept node is not looked up in the old reading, so its earlier focus comes from
        // focused_, recorded at the end of the previous update().
        const bool wasFocused = kept ? focused_.contains(node.identity) : was->focused;
        // Bits set here say which states flipped, not their new values: a view losing focus has
        // focused set here while its own state() reports it as unfocused.
        QAccessible::State changed;
        changed.focused = wasFocused != node.focused;
        if (!kept) {
            // A node marked quietName can change its name without an event; clients still get the
            // new name when they ask.
            if (was->name != node.name && !node.quietName) {
                QAccessibleEvent event(face, QAccessible::NameChanged);
                send(event);
            }
            if (was->description != node.description) {
                QAccessibleEvent event(face, QAccessible::DescriptionChanged);
                send(event);
            }
            changed.disabled = was->enabled != node.enabled;
            // The optionals are compared whole, so becoming checkable or ceasing to be counts as a
            // change just as a flipped value does.
            changed.checked = was->checked != node.checked;
            changed.selected = was->selected != node.selected;
            changed.expanded = was->expanded != node.expanded;
            changed.busy = was->busy != node.busy;
        }
        if (changed.disabled || changed.checked || changed.selected || changed.expanded || changed.busy ||
            changed.focused) {
            QAccessibleStateChangeEvent event(face, changed);
            send(event);
        }
        if (node.focused && !wasFocused) {
            QAccessibleEvent focus(face, QAccessible::Focus);
            send(focus);
        }
        // Done for kept nodes too, because edits and caret moves live in the editor and can happen
        // without the node being read afresh.
        if (node.text) textChanges(node, face);
    }
    // Rebuilt only after the loop, which still needed the earlier focus to tell what changed.
    focused_.clear();
    for (const AccessibleNode& node : nodes) {
        if (node.focused) focused_.insert(node.identity);
    }
}

HostAccessibility::TextState HostAccessibility::textState(const AccessibleNode& node) {
    TextEditor* editor = node.text->textEditor();
    if (!editor) return {};
    return {editor->document().revision(), editor->text(), editor->cursor().position()};
}

void HostAccessibility::textChanges(const AccessibleNode& now, QAccessibleInterface* face) {
    TextEditor* editor = now.text->textEditor();
    if (!editor) return;
    TextState& last = texts_[now.identity];
    const int revision = editor->document().revision();
    const int caret = editor->cursor().position();
    // The text is taken only when the document changed since.
    if (revision == last.revision && caret == last.caret) return;
    // After a mere caret move the revision is unchanged, and the stored text serves in place of
    // another copy from the editor.
    QString text = revision == last.revision ? last.text : editor->text();
    if (text != last.text) {
        // The edit as one removal and one insertion between what stayed the same at both ends.
        qsizetype head = 0;
        qsizetype limit = std::min(text.size(), last.text.size());
        while (head < limit && text[head] == last.text[head]) ++head;
        qsizetype tail = 0;
        // Stopping at limit - head keeps the two matching ends from overlapping. From "aa" to
        // "aaa" the head takes 2, so the tail must stay 0, leaving one "a" inserted at 2;
        // otherwise the same letters would count twice and the lengths turn negative.
        while (tail < limit - head && text[text.size() - 1 - tail] == last.text[last.text.size() - 1 - tail])
            ++tail;
        // From "hello world" to "hello big world" the head is 6 and the tail 5, so nothing was
        // removed and "big " was inserted at 6.
        QString removed = last.text.mid(head, last.text.size() - head - tail);
        QString inserted = text.mid(head, text.size() - head - tail);
        // The removal goes first, so that the insertion's offset fits the text as it stands after
        // it. From "cat" to "cut", "a" is removed at 1 and then "u" inserted at 1.
        if (!removed.isEmpty()) {
            QAccessibleTextRemoveEvent event(face, int(head), removed);
            send(event);
        }
        if (!inserted.isEmpty()) {
            QAccessibleTextInsertEvent event(face, int(head), inserted);
            send(event);
        }
    }
    // Sent after any text change, even if the caret's number is the same, as when deleting
    // forwards. A new revision with equal text and caret sends nothing.
    if (caret != last.caret || text != last.text) {
        QAccessibleTextCursorEvent event(face, caret);
        send(event);
    }
    // Stored last, since the comparisons above need the old values. The revision is saved even
    // when no event was sent, so the same text isn't fetched again next time.
    last = {revision, std::move(text), caret};
}

}  // namespace island::ui
