#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "island/ui/tree.h"

namespace island::ui {

// What a view's ancestors add to it as inspection walks down: each node adds its own through
// `Node::inspectInto`, and moves its children through `Node::childTransform`.
struct InspectScope {
    QTransform transform;
    double opacity = 1;
    QString tooltip;
    QString label;
    bool hits = true;
    std::optional<std::pair<Shape, QRectF>> contentShape;
    bool hidden = false;
};

// One placed node of a laid-out tree, with what its ancestors add to it resolved.
class Inspected {
  public:
    NodeKind kind() const { return element_->kind(); }
    const Element& element() const { return *element_; }

    // Where it is drawn, in root coordinates: the layout frame moved by ancestors' offsets, scales and
    // rotations (the bounding box when rotated).
    QRectF frame() const { return transform_.mapRect(element_->frame); }
    // Where layout placed it, before any offset, scale or rotation.
    QRectF layoutFrame() const { return element_->layoutFrame; }

    // Text nodes: the text as drawn (after truncation) and as given.
    QString text() const;
    QString fullText() const;
    bool isTruncated() const;
    Font font() const { return element_->environment->font; }
    // Symbol nodes: the symbol's name.
    std::string symbol() const;

    // The colour it draws with (fill, stroke, text or symbol), resolved in its colour scheme, with the
    // accumulated opacity of its ancestors multiplied into the alpha.
    QColor color() const;
    double opacity() const { return opacity_; }
    QString tooltip() const { return tooltip_; }
    QString accessibilityLabel() const { return label_; }
    bool isDisabled() const { return element_->environment->disabled; }
    bool isAccessibilityHidden() const { return accessibilityHidden_; }
    // The area that takes clicks, in root coordinates; empty when hit testing is off.
    QPainterPath hitShape() const;

    Inspected(const Element* element, QTransform transform, double opacity, QString tooltip, QString label,
              bool hitTesting, std::optional<std::pair<Shape, QRectF>> contentShape)
        : element_(element),
          transform_(transform),
          opacity_(opacity),
          tooltip_(std::move(tooltip)),
          label_(std::move(label)),
          hitTesting_(hitTesting),
          contentShape_(std::move(contentShape)) {}

  private:
    const Element* element_;
    QTransform transform_;
    double opacity_;
    QString tooltip_;
    QString label_;
    bool hitTesting_;
    std::optional<std::pair<Shape, QRectF>> contentShape_;
    bool accessibilityHidden_ = false;
    friend class Inspection;
};

// Lays a view out with no window and answers queries about the result. Queries look at placed nodes only
// (ViewThatFits' unchosen children are not there), in drawing order.
class Inspection {
  public:
    Inspection(const View& view, QSizeF size, const Environment& environment = {});
    // Inspects a tree laid out elsewhere (a host's); the tree must outlive the inspection.
    explicit Inspection(Tree& tree);

    std::optional<Inspected> findText(const QString& text) const;
    std::optional<Inspected> findId(const Identity& identity) const;
    std::optional<Inspected> findSymbol(std::string_view name) const;
    std::optional<Inspected> findLabel(const QString& label) const;
    std::vector<Inspected> findAll(NodeKind kind) const;
    const std::vector<Inspected>& nodes() const { return nodes_; }
    Tree& tree() { return *tree_; }

  private:
    void collect();

    std::unique_ptr<Tree> owned_;
    Tree* tree_;
    std::vector<Inspected> nodes_;
};

}  // namespace island::ui
