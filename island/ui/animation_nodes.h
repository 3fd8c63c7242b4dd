#pragma once

// The nodes behind `.animation(_:value:)`, `.transition(_:)` and `.matchedGeometryEffect(...)`. What they
// do happens in the Animator, which reads them while it settles each pass.

#include <any>
#include <functional>

#include "island/ui/node.h"
#include "island/ui/transition.h"

namespace island::ui {

// Changes inside it animate with `animation` (none: at once) in the passes where `value` changed.
struct AnimationNode final : Node {
    std::optional<Animation> animation;
    std::any value;
    std::function<bool(const std::any&, const std::any&)> equal;
    NodeKind kind() const override { return NodeKind::animation; }
    bool affectsLayout() const override { return false; }
    bool drawsItself() const override { return false; }
    bool coversOpaque(const Element& self, const CoverQuery& query) const override {
        return childrenCover(self, query);
    }
};

// Draws its content with the transition's effect at `progress` while it is being inserted or removed.
struct TransitionNode final : Node {
    Transition transition = Transition::opacity();
    double progress = 1;  // 1: its plain look
    bool removing = false;
    NodeKind kind() const override { return NodeKind::transition; }
    bool affectsLayout() const override { return false; }
    Transition::Effect effect(const Element& self) const;
    void draw(Element& self, Renderer& renderer) const override;
    QTransform childTransform(const Element& self, const QTransform& outer) const override;
    bool movesContent() const override { return true; }
    void inspectInto(const Element& self, InspectScope& scope) const override;
};

// Draws its content moved and resized from its own frame into `shownFrame`, while it flies from the frame
// of the view with the same identifier in the namespace that it replaced, or while it follows that
// identifier's source.
struct MatchedGeometryNode final : Node {
    uint64_t key = 0;  // the namespace and identifier together
    bool isSource = true;
    std::optional<QRectF> shownFrame;
    NodeKind kind() const override { return NodeKind::matchedGeometry; }
    bool affectsLayout() const override { return false; }
    QTransform transform(const Element& self) const;
    void draw(Element& self, Renderer& renderer) const override;
    QTransform childTransform(const Element& self, const QTransform& outer) const override {
        return transform(self) * outer;
    }
    bool movesContent() const override { return true; }
};

}  // namespace island::ui
