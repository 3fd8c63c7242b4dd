// Modifiers: padding, frames, fixed sizes and aspect ratios for layout; transforms, opacity, backgrounds
// and overlays, clips, masks, shadows and environment changes for drawing.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "island/ui/animation_nodes.h"
#include "island/ui/clip_drawing.h"
#include "island/ui/layer.h"
#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/opaque_drawing.h"
#include "island/ui/paint_area.h"
#include "island/ui/scaled_shadow.h"
#include "island/ui/shadow_cache.h"
#include "island/ui/tree.h"

namespace island::ui {

// ---- Layout modifiers ----------------------------------------------------------------------------------

QSizeF PaddingNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    Proposal inner(reduce(proposal.width, insets.horizontal()), reduce(proposal.height, insets.vertical()));
    QSizeF size = only(self).sizeThatFits(inner);
    return clampSize({size.width() + insets.horizontal(), size.height() + insets.vertical()});
}

void PaddingNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    QRectF inner = frame.adjusted(insets.leading, insets.top, -insets.trailing, -insets.bottom);
    if (inner.width() < 0) inner.setWidth(0);
    if (inner.height() < 0) inner.setHeight(0);
    only(self).place(inner);
}

double PaddingNode::firstBaseline(Element& self, QSizeF size) const {
    QSizeF inner = clampSize({size.width() - insets.horizontal(), size.height() - insets.vertical()});
    return insets.top + only(self).firstBaseline(inner);
}

QSizeF FrameNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    if (width && height) return {*width, *height};
    QSizeF child =
        only(self).sizeThatFits({width ? width : proposal.width, height ? height : proposal.height});
    return {width.value_or(child.width()), height.value_or(child.height())};
}

void FrameNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits({width ? width : frame.width(), height ? height : frame.height()});
    child.place(QRectF(aligned(frame, size, alignment), size));
}

double FrameNode::firstBaseline(Element& self, QSizeF size) const {
    Element& child = only(self);
    QSizeF inner = child.sizeThatFits({width ? width : size.width(), height ? height : size.height()});
    return aligned(QRectF(QPointF(0, 0), size), inner, alignment).y() + child.firstBaseline(inner);
}

namespace {
// One axis of a flexible frame: the length offered to the content...
std::optional<double> flexProposal(std::optional<double> proposed, std::optional<double> fixed,
                                   std::optional<double> least, std::optional<double> ideal,
                                   std::optional<double> most) {
    std::optional<double> p = fixed ? fixed : proposed;
    if (!p) return ideal;
    double value = *p;
    if (least) value = std::max(value, *least);
    if (most) value = std::min(value, *most);
    return value;
}
// ...and the frame's own length, given the content's.
double flexLength(double child, std::optional<double> offered, std::optional<double> least,
                  std::optional<double> most) {
    double result = child;
    if (least) result = std::max(*least, offered ? std::min(result, *offered) : result);
    if (most) result = std::min(*most, offered ? std::max(result, *offered) : result);
    if (least) result = std::max(result, *least);
    return result;
}
}  // namespace

Proposal FlexibleFrameNode::childProposal(const Proposal& proposal) const {
    const Frame& f = limits;
    return {flexProposal(proposal.width, f.width, f.minWidth, f.idealWidth, f.maxWidth),
            flexProposal(proposal.height, f.height, f.minHeight, f.idealHeight, f.maxHeight)};
}

QSizeF FlexibleFrameNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    const Frame& f = limits;
    Proposal offered = childProposal(proposal);
    QSizeF child = only(self).sizeThatFits(offered);
    // A fixed length given beside flexible limits is the frame's own length on that axis.
    return {f.width ? *f.width : flexLength(child.width(), offered.width, f.minWidth, f.maxWidth),
            f.height ? *f.height : flexLength(child.height(), offered.height, f.minHeight, f.maxHeight)};
}

void FlexibleFrameNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(childProposal(Proposal(frame.size())));
    child.place(QRectF(aligned(frame, size, limits.alignment), size));
}

double FlexibleFrameNode::firstBaseline(Element& self, QSizeF size) const {
    Element& child = only(self);
    QSizeF inner = child.sizeThatFits(childProposal(Proposal(size)));
    return aligned(QRectF(QPointF(0, 0), size), inner, limits.alignment).y() + child.firstBaseline(inner);
}

QSizeF FixedSizeNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return only(self).sizeThatFits(childProposal(proposal));
}

void FixedSizeNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(childProposal(Proposal(frame.size())));
    child.place(QRectF(aligned(frame, size, Alignment::center), size));
}

Proposal AspectRatioNode::childProposal(Element& self, const Proposal& proposal) const {
    double r = 1;
    if (ratio) {
        r = *ratio;
    } else {
        QSizeF ideal = only(self).sizeThatFits({});
        r = ideal.height() > 0 ? ideal.width() / ideal.height() : 1;
    }
    if (r <= 0) r = 1;
    if (!proposal.width && !proposal.height) return {};
    double w = proposal.width.value_or(*proposal.height * r);
    double h = proposal.height.value_or(*proposal.width / r);
    if (std::isinf(w) && std::isinf(h)) return proposal;
    bool widthBound = (mode == ContentMode::fit) == (w / r <= h);
    if (std::isinf(w)) widthBound = mode != ContentMode::fit;
    if (std::isinf(h)) widthBound = mode == ContentMode::fit;
    return widthBound ? Proposal(w, w / r) : Proposal(h * r, h);
}

QSizeF AspectRatioNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return only(self).sizeThatFits(childProposal(self, proposal));
}

void AspectRatioNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    Element& child = only(self);
    QSizeF size = child.sizeThatFits(childProposal(self, Proposal(frame.size())));
    child.place(QRectF(aligned(frame, size, Alignment::center), size));
}

// ---- Drawing modifiers ---------------------------------------------------------------------------------

QTransform contentTransform(const Element& element, const QTransform& outer) {
    return element.node->childTransform(element, outer);
}

bool TransformNode::shownMovedFrom(const Node& settled) const {
    const auto& model = static_cast<const TransformNode&>(settled);
    return model.x != x || model.y != y;
}

QTransform TransformNode::transform(const QRectF& frame) const {
    if (type == Type::offset) return QTransform::fromTranslate(x, y);
    QPointF pivot = anchor.in(frame);
    QTransform change;
    if (type == Type::scale)
        change.scale(x, y);
    else
        change.rotate(x);
    return QTransform::fromTranslate(-pivot.x(), -pivot.y()) * change *
           QTransform::fromTranslate(pivot.x(), pivot.y());
}

bool TransformNode::coversOpaque(const Element& self, const CoverQuery& query) const {
    return childrenCover(self, {transform(self.frame) * query.transform, query.deviceRect, query.renderer});
}

void TransformNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    QTransform saved = painter.transform();
    painter.setTransform(transform(self.frame) * saved);
    drawChildren(self, renderer);
    painter.setTransform(saved);
}

bool OpacityNode::coversOpaque(const Element& self, const CoverQuery& query) const {
    return opacity >= 1 && childrenCover(self, query);
}

void OpacityNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    double saved = renderer.opacity;
    renderer.opacity = saved * std::clamp(opacity, 0.0, 1.0);
    if (renderer.opacity <= 0) {
        renderer.opacity = saved;
        return;
    }
    painter.setOpacity(renderer.opacity);
    drawChildren(self, renderer);
    renderer.opacity = saved;
    painter.setOpacity(saved);
}

void SecondaryNode::build(Element& self, Tree& tree) const {
    // The secondary view gets its own identity slot after the base.
    self.children.push_back(
        tree.make(content[0], &self, self.environment, Tree::childIdentity(self.identity, 0, content[0])));
    self.children.push_back(
        tree.make(content[1], &self, self.environment, Tree::childIdentity(self.identity, 1, content[1])));
}

QSizeF SecondaryNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return self.children[0]->sizeThatFits(proposal);
}

void SecondaryNode::place(Element& self, const QRectF& frame) const {
    self.frame = frame;
    self.placed = true;
    self.children[0]->place(frame);
    Element& secondary = *self.children[1];
    QSizeF size = secondary.sizeThatFits(Proposal(frame.size()));
    secondary.place(QRectF(aligned(frame, size, alignment), size));
}

double SecondaryNode::firstBaseline(Element& self, QSizeF size) const {
    return self.children[0]->firstBaseline(size);
}

bool SecondaryNode::coversOpaque(const Element& self, const CoverQuery& query) const {
    if (isMask) return false;
    // Drawn one over the other, both in full: either one covering covers. The secondary view first: a card's
    // fill is its background, while its content seldom covers anything.
    for (auto child = self.children.rbegin(); child != self.children.rend(); ++child)
        if ((*child)->placed && (*child)->node->coversOpaque(**child, query)) return true;
    return false;
}

void SecondaryNode::draw(Element& self, Renderer& renderer) const {
    Element& base = *self.children[0];
    Element& secondary = *self.children[1];
    if (!isMask) {
        Element& first = over ? base : secondary;
        Element& second = over ? secondary : base;
        if (first.placed) first.node->draw(first, renderer);
        if (second.placed) second.node->draw(second, renderer);
        return;
    }
    QRectF bounds = visualBounds(base);
    withLayer(
        renderer, base, bounds, [&](Renderer& inner) { base.node->draw(base, inner); },
        [&](QImage& layer, const QRect& deviceRect) {
            LayerImage lent(layer.size(), QImage::Format_ARGB32_Premultiplied);
            QImage& maskLayer = lent.image();
            maskLayer.fill(Qt::transparent);
            {
                QPainter painter(&maskLayer);
                painter.setRenderHints(renderer.painter.renderHints());
                painter.setTransform(renderer.painter.transform() *
                                     QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
                Renderer maskRenderer{painter, renderer.tree, 1};
                secondary.node->draw(secondary, maskRenderer);
            }
            {
                QPainter painter(&layer);
                painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                painter.drawImage(0, 0, maskLayer);
            }
            blit(renderer.painter, deviceRect.topLeft(), layer);
        });
}

bool ClipNode::coversOpaque(const Element& self, const CoverQuery& query) const {
    // The clip keeps all of the rectangle only if its own shape covers it.
    return coversWhole(shape.path(self.frame), query.transform, query.deviceRect) &&
           childrenCover(self, query);
}

void ClipNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    if (shape.isRectangle()) {
        // Rectangular clips stay exact and cheap on the painter's own clip.
        painter.save();
        painter.setClipRect(self.frame, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        drawChildren(self, renderer);
        painter.restore();
        return;
    }
    drawClipped(self, renderer, shape.path(self.frame), antialiased);
}

void ShadowNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    QColor color = shadow.color.resolve(schemeOf(self));
    if (color.alpha() == 0) {
        drawChildren(self, renderer);
        return;
    }
    Tree& tree = renderer.tree;
    const double margin = drawingMargin();
    const QRectF bounds = visualBounds(self).adjusted(-margin, -margin, margin, margin);
    // The shadow as last drawn, kept by identity.
    ShadowCache& cache = tree.state().record<ShadowCache>(self.identity);
    const QTransform transform = painter.transform();
    const QPointF offset = transform.map(QPointF(shadow.x, shadow.y)) - transform.map(QPointF(0, 0));
    const ShadowCache::Look look{color, shadow.radius / 2 * std::sqrt(std::abs(transform.determinant()))};
    const QRect full = transform.mapRect(bounds).toAlignedRect();
    QRect whole = full;
    if (QPaintDevice* device = painter.device()) whole &= QRect(0, 0, device->width(), device->height());
    const std::optional<QPoint> aligned = cache.alignedWith(transform, look);
    auto drawShadow = [&](const QImage& tinted, QPoint at) {
        const QPoint whole = offset.toPoint();
        if (QPointF(whole) == offset) {
            blit(painter, at + whole, tinted);
            return;
        }
        painter.resetTransform();
        painter.drawImage(QPointF(at) + offset, tinted);
        painter.setTransform(transform);
    };
    auto drawLayer = [&](QImage& layer, const QRect& deviceRect) {
        blit(painter, deviceRect.topLeft(), layer);
    };
    auto drawKept = [&](QImage& layer, const QRect& deviceRect) {
        // The painter's clip keeps the kept shadow to the damage.
        drawShadow(cache.tinted(), cache.rect().topLeft());
        drawLayer(layer, deviceRect);
    };
    auto drawChildrenInto = [&](Renderer& inner) { drawChildren(self, inner); };
    if (Tree::transformAnimatesAbove(self)) {
        // Only the transform moves from frame to frame while nothing inside changes: the blur made once is
        // drawn scaled, and the content alone is drawn afresh.
        ScaledShadow& scaled = tree.state().record<ScaledShadow>(self.identity);
        const ScaledShadow::Content content{color, shadow.radius, QPointF(shadow.x, shadow.y), self.frame,
                                            tree.changedInsideAt(self)};
        const std::optional<QTransform> to = scaled.mapTo(transform, content, whole);
        if (!whole.isEmpty()) {
            // What the transform moved, it moved with the blur's reach: a change drawn alone leaves it behind.
            if (tree.drawingChangesAlone()) {
                tree.needShadowReach();
                return;
            }
            // The kept blur of the still shadow no longer lies where it is drawn.
            cache.clear();
        }
        auto drawScaled = [&](QImage& layer, const QRect& deviceRect) {
            painter.setTransform(*to);
            const QRect reach = to->mapRect(QRectF(scaled.at(), scaled.tinted().size())).toAlignedRect();
            inBands(painter, reach, [&] { painter.drawImage(scaled.at(), scaled.tinted()); });
            painter.setTransform(transform);
            drawLayer(layer, deviceRect);
        };
        if (to && !scaled.changedSince(content)) {
            withLayer(renderer, self, bounds, drawChildrenInto, drawScaled);
            return;
        }
        if (to) {
            // Something inside changed (an orb or a spinner moving on the card's fill): the blur stands while
            // the alpha it was made from does.
            bool alike = false;
            withLayer(renderer, self, bounds, drawChildrenInto, [&](QImage& layer, const QRect& deviceRect) {
                alike = scaled.sameAlpha(layer, deviceRect, *to, content);
                if (alike) drawScaled(layer, deviceRect);
            });
            if (alike) return;
        }
        if (!whole.isEmpty()) {
            // Made from the whole content on the device; the painter's clip holds the drawing to the damage.
            Renderer wholly{renderer.painter, renderer.tree, renderer.opacity,
                            std::nullopt,     renderer.lag,  renderer.atTarget};
            withLayer(wholly, self, bounds, drawChildrenInto, [&](QImage& layer, const QRect& deviceRect) {
                scaled.make(layer, deviceRect, transform, look, content);
                painter.resetTransform();
                painter.drawImage(scaled.at(), scaled.tinted());
                drawLayer(layer, deviceRect);
            });
            return;
        }
    } else if (ScaledShadow* scaled = tree.state().findRecord<ScaledShadow>(self.identity)) {
        scaled->clear();
    }
    if (!renderer.dirty) {
        withLayer(renderer, self, bounds, drawChildrenInto, [&](QImage& layer, const QRect& deviceRect) {
            cache.make(layer, deviceRect, full, transform, look);
            drawKept(layer, deviceRect);
        });
        return;
    }
    const bool inPlace = aligned == QPoint() && cache.rect() == whole;
    // While the damage is drawn with the blur's reach, the kept shadow may be behind a change elsewhere in
    // the damage: every part is compared below.
    if (inPlace && !tree.drawingShadowReach()) {
        // Where the content was opaque and paints the damage opaque again (inside a card's fill), the kept
        // shadow beneath is both unchanged and hidden: the content is drawn straight onto the device.
        const QRect area = layerArea(renderer, self, bounds).deviceRect & paintableArea(painter);
        if (cache.opaqueOver(area) && drawChildrenOpaque(self, renderer, area)) return;
        // Outside the damage nothing changed; inside it, content with the alpha it had leaves the shadow as
        // it was. Then the damage alone is drawn, over the kept shadow.
        bool reused = false;
        withLayer(renderer, self, bounds, drawChildrenInto, [&](QImage& layer, const QRect& deviceRect) {
            if (!cache.sameAlpha(layer, deviceRect.topLeft())) return;
            reused = true;
            drawKept(layer, deviceRect);
        });
        if (reused) return;
    }
    // A change drawn alone over a shadow whose content did not change (it only lies under the damage) leaves
    // the blur as it was: the part under the damage blurs exactly below, with no reach around it.
    if (tree.drawingChangesAlone() && (inPlace || !tree.unchangedInside(self))) {
        tree.needShadowReach();
        return;
    }
    if (!aligned && renderer.atTarget) {
        // Nothing kept to reuse, in a tree drawn only where it changed (as a host draws): blurring the damage
        // alone would blur again on every change. The whole shadow is blurred once and kept; the painter's
        // clip holds the drawing to the damage.
        Renderer wholly{renderer.painter, renderer.tree, renderer.opacity, std::nullopt, renderer.lag, true};
        draw(self, wholly);
        return;
    }
    // The layer reaches past the damage as far as the blur reads, and a pixel more: its edge pixels miss what
    // views outside it draw into them.
    const int reach = blurReach(look.sigma) + 2;
    const double perPoint = std::sqrt(std::abs(transform.determinant()));
    const double around = std::max(
        margin, perPoint > 0 ? reach / perPoint + std::max(std::abs(shadow.x), std::abs(shadow.y)) : 0);
    withLayer(
        renderer, self, bounds, drawChildrenInto,
        [&](QImage& layer, const QRect& deviceRect) {
            if (aligned) {
                // Exact but on its edge pixels, unless they lie on the whole shadow's edge.
                const QRect exact = deviceRect.adjusted(deviceRect.left() == whole.left() ? 0 : 1,
                                                        deviceRect.top() == whole.top() ? 0 : 1,
                                                        deviceRect.right() == whole.right() ? 0 : -1,
                                                        deviceRect.bottom() == whole.bottom() ? 0 : -1);
                if (cache.update(layer, deviceRect, exact, whole, full, transform)) {
                    drawKept(layer, deviceRect);
                    return;
                }
            }
            // Drawn inside another layer with nothing kept: this part alone blurs.
            cache.clear();
            LayerImage lent(layer.size(), QImage::Format_ARGB32_Premultiplied);
            blurShadow(layer, look, lent.image());
            drawShadow(lent.image(), deviceRect.topLeft());
            drawLayer(layer, deviceRect);
        },
        around);
}

void CompositingGroupNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    withLayer(
        renderer, self, visualBounds(self), [&](Renderer& inner) { drawChildren(self, inner); },
        [&](QImage& layer, const QRect& deviceRect) { blit(painter, deviceRect.topLeft(), layer); });
}

EnvironmentRef EnvironmentNode::childEnvironment(Element& self, Tree&) const {
    return derive(*self.environment);
}

EnvironmentRef EnvironmentNode::derive(const Environment& base) const {
    auto env = std::make_shared<Environment>(base);
    change(*env);
    return env;
}

}  // namespace island::ui
