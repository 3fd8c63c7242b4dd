#pragma once

// Internals of the view layer: the node kinds behind View values and the elements a Tree makes of them.

#include <QPainter>
#include <QTransform>
#include <array>
#include <deque>
#include <memory>
#include <unordered_map>

#include "island/ui/view.h"

namespace island::ui {

class Element;
class Tree;
struct Renderer;

enum class NodeKind {
    empty,
    text,
    image,
    symbol,
    shape,
    color,
    gradient,
    spacer,
    canvas,
    stack,
    zstack,
    group,
    viewThatFits,
    geometryReader,
    component,
    conditional,
    customLayout,
    padding,
    frame,
    flexibleFrame,
    fixedSize,
    layoutPriority,
    aspectRatio,
    offset,
    scale,
    rotation,
    opacity,
    background,
    overlay,
    clip,
    mask,
    shadow,
    compositingGroup,
    environment,
    id,
    help,
    accessibilityLabel,
    allowsHitTesting,
    contentShape,
};

class Node {
  public:
    virtual ~Node() = default;
    virtual NodeKind kind() const = 0;

    // Makes the element's children (most nodes: their content views).
    virtual void build(Element& self, Tree& tree) const;
    virtual QSizeF sizeThatFits(Element& self, const Proposal& proposal) const;
    // Records `frame` (root coordinates) and places the children inside it.
    virtual void place(Element& self, const QRectF& frame) const;
    // Distance from the top of a view of `size` to its first text baseline; the bottom when it has no text.
    virtual double firstBaseline(Element& self, QSizeF size) const;
    virtual void draw(Element& self, Renderer& renderer) const;
    // The environment the children see.
    virtual const Environment* childEnvironment(Element& self, Tree& tree) const;

    // Content views of wrappers and containers.
    std::vector<View> content;
};

// One node at one place in a laid-out tree.
class Element {
  public:
    std::shared_ptr<const Node> node;
    Tree* tree = nullptr;
    Element* parent = nullptr;
    std::vector<Element*> children;
    const Environment* environment = nullptr;
    uint64_t identity = 0;
    std::optional<Axis> stackAxis;  // set on direct children of stacks (spacers read it)

    QRectF frame;
    bool placed = false;

    // Node-specific results of the last layout.
    std::shared_ptr<const TextLayout> text;
    int chosen = -1;  // ViewThatFits

    QSizeF sizeThatFits(const Proposal& proposal);
    void place(const QRectF& frame) { node->place(*this, frame); }
    double firstBaseline(QSizeF size) { return node->firstBaseline(*this, size); }
    NodeKind kind() const { return node->kind(); }
    template <class T>
    const T& as() const {
        return static_cast<const T&>(*node);
    }

  private:
    struct Measured {
        Proposal proposal;
        QSizeF size;
    };
    std::array<Measured, 4> measured_;
    int measuredCount_ = 0;
    int measuredNext_ = 0;
};

// Per-identity state slots; entries whose identity left the tree are dropped after each rebuild.
class StateStore {
  public:
    StateStore() : changed_(std::make_shared<std::function<void()>>()) {}
    std::shared_ptr<void>& slot(uint64_t identity, size_t index);
    void beginPass();
    void endPass();
    void setOnChange(std::function<void()> onChange) { *changed_ = std::move(onChange); }
    const std::shared_ptr<std::function<void()>>& changed() const { return changed_; }
    size_t size() const { return slots_.size(); }

  private:
    struct Entry {
        std::vector<std::shared_ptr<void>> values;
        bool seen = false;
    };
    std::unordered_map<uint64_t, Entry> slots_;
    std::shared_ptr<std::function<void()>> changed_;
};

struct Renderer {
    QPainter& painter;
    Tree& tree;
    double opacity = 1;
};

uint64_t mixIdentity(uint64_t parent, uint64_t component);

}  // namespace island::ui
