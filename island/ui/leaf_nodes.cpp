// Leaves: text, images, symbols, shapes, spacers and canvases.
#include <QPainter>
#include <cmath>

#include "island/ui/layer.h"
#include "island/ui/long_text.h"
#include "island/ui/node_helpers.h"
#include "island/ui/nodes.h"
#include "island/ui/paint_area.h"
#include "island/ui/symbols.h"
#include "island/ui/text_bounds.h"
#include "island/ui/translucent_paint.h"

namespace island::ui {

// ---- Text ----------------------------------------------------------------------------------------------

std::shared_ptr<const TextLayout> TextNode::layout(Element& self, const Proposal& proposal) const {
    // sizeThatFits, place and firstBaseline all come through here with their own proposal, so the
    // size a parent is told and the lines later drawn follow the same rules. The request is the
    // whole input of the layout: an environment value that is to change the lines has to be copied
    // into it.
    const Environment& env = *self.environment;
    TextRequest request;
    request.text = &text;
    request.textHash = hash;
    request.font = env.font;
    request.width = proposal.width.value_or(infinity);
    // Zero stands for no limit, and the tests on maxLines below read it that way.
    request.maxLines = env.lineLimit.value_or(0);
    request.truncation = env.truncation;
    request.alignment = env.textAlignment;
    request.scheme = env.colorScheme;
    // No width at all: one line is all that can show, and wrapping a long text a character a line is waste.
    if (request.width <= 0) request.maxLines = 1;
    // One line shows a few hundred characters at most: a longer text is cut before it is shaped. (Head and
    // middle truncation keep the text's end, and measure only what they keep already.)
    if (request.maxLines == 1 && request.truncation == TruncationMode::tail) {
        // The cut is worked out on the first request that needs it and kept with the node, as one
        // pass may ask for several widths. A text that needs no cutting leaves `cut` unset, and
        // the request keeps the whole text.
        if (!singleLine) {
            singleLine.emplace(SingleLine{singleLineText(text)});
            if (singleLine->cut) singleLine->hash = hashText(*singleLine->cut);
        }
        if (singleLine->cut) {
            // Text and hash change together: the hash has to describe the characters the request
            // points at.
            request.text = &*singleLine->cut;
            request.textHash = singleLine->hash;
        }
    }
    if (longText && request.maxLines == 0) return layoutLongText(text, request, onLinesReady);
    auto result = layoutText(request);
    // A height too small for every line keeps as many lines as fit (at least one) and truncates the rest.
    if (proposal.height && !std::isinf(*proposal.height) && result->size.height() > *proposal.height + 0.5 &&
        result->layout && result->layout->lineCount() > 1) {
        double lineHeight = result->layout->lineAt(0).height();
        // The first line's height stands for all of them. With lines of 16 points and a height of
        // 40, 40.5 / 16 gives 2 lines; the half point lets 47.6 still hold three lines of 48,
        // which rounding would otherwise cost one.
        int fitting = std::max(1, int(std::floor((*proposal.height + 0.5) / lineHeight)));
        // A second layout is made only where it lowers the limit; the same limit would give the
        // same lines again.
        if (request.maxLines == 0 || fitting < request.maxLines) {
            request.maxLines = fitting;
            result = layoutText(request);
        }
    }
    return result;
}

QSizeF TextNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    return layout(self, proposal)->size;
}

// The layout is made for the final frame, its height included, so lines that do not fit are
// dropped here. reach and draw use this stored result and do not lay out again; a change to the
// text or environment shows only after another place.
void TextNode::place(Element& self, const QRectF& frame) const {
    Node::place(self, frame);
    self.text = layout(self, Proposal(frame.size()));
}

// Laid out for the size given and not read from self.text, so it can be asked before the node is
// placed.
double TextNode::firstBaseline(Element& self, QSizeF size) const {
    return layout(self, Proposal(size))->firstBaseline;
}

QRectF TextNode::reach(const Element& self) const {
    if (!self.text) return self.frame;
    // Glyphs can lean or hang out of the frame, so their ink is joined to it. The ink bounds count
    // from the layout's own origin and are moved to where draw puts that origin.
    return self.frame | self.text->inkBounds().translated(self.frame.topLeft());
}

void TextNode::draw(Element& self, Renderer& renderer) const {
    if (!self.text) return;
    const Environment& env = *self.environment;
    QPen pen(brush(env.foreground, self.frame, env.colorScheme, Color::primary()), 1);
    renderer.painter.setPen(pen);
    self.text->draw(renderer.painter, self.frame.topLeft());
}

// ---- Images and symbols --------------------------------------------------------------------------------

QSizeF ImageNode::natural() const {
    // The first source present decides, in the order draw uses for an image that is not templated,
    // save that draw looks at `decoded` first. A plain image counts in points: 200 pixels at a
    // device ratio of 2 are 100 wide.
    if (svg) return svg->defaultSize();
    if (decoded) return QSizeF(decoded->size);
    if (image.isNull()) return {0, 0};
    return image.deviceIndependentSize();
}

QSizeF ImageNode::sizeThatFits(Element&, const Proposal& proposal) const {
    QSizeF size = natural();
    if (!resizable) return size;
    // A dimension without a proposal keeps its natural length. The two are taken separately, so
    // the proportions are not kept here.
    return clampSize(proposal.orElse(size));
}

void ImageNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF& frame = self.frame;
    if (decoded) {
        // The pixels wanted follow from the frame as it lands on the device, so a scaled painter
        // asks for more or fewer of them.
        const QSize wanted = drawnPixels(decoded->size, painter.transform().mapRect(frame).size());
        const QImage* pixels = decoded->image ? &decoded->image->pixels() : nullptr;
        const bool drawn = pixels && !pixels->isNull();
        if (drawn) {
            painter.drawImage(frame, *pixels);
            decoded->image->drawn();
        }
        // Whatever pixels there are have been drawn by now, even at a poor size; others are asked
        // for only when there were none or these do not serve the wanted size. A frame of no
        // pixels asks for nothing.
        if (decoded->want && !wanted.isEmpty() && (!drawn || !servesDrawing(pixels->size(), wanted)))
            decoded->want(wanted);
        // A decoded image ends here, before `templated` is read, so it keeps its own colours.
        return;
    }
    if (!templated) {
        if (svg)
            svg->render(&painter, frame);
        else if (!image.isNull())
            inBands(painter, painter.transform().mapRect(frame).toAlignedRect(),
                    [&] { painter.drawImage(frame, image); });
        return;
    }
    // A template draws its shape in the foreground colour: render the source at device size, keep its alpha.
    QColor color = self.environment->foregroundColor();
    QSize pixels = painter.transform().mapRect(frame).toAlignedRect().size();
    if (pixels.isEmpty()) return;
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner block ends this painter before `shape` is drawn below: an image should not be
        // read while a painter is still active on it.
        QPainter inner(&shape);
        inner.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (svg)
            svg->render(&inner, QRectF(QPointF(0, 0), QSizeF(pixels)));
        else
            inner.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image);
        // SourceIn keeps the fill only as far as the pixel beneath is opaque: a pixel of alpha 0.5
        // under an opaque colour ends as that colour at 0.5, and an empty one stays empty.
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.fillRect(shape.rect(), color);
    }
    inBands(painter, painter.transform().mapRect(frame).toAlignedRect(),
            [&] { painter.drawImage(frame, shape); });
}

QSizeF SymbolNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    QSizeF size = symbolSize(self.environment->font.size());
    if (!resizable) return size;
    return clampSize(proposal.orElse(size));
}

double SymbolNode::firstBaseline(Element&, QSizeF size) const {
    // The baseline lies at 85% of the height, so a symbol 20 points high sits on it at 17 and
    // lines up with text beside it.
    return size.height() * 0.85;
}

void SymbolNode::draw(Element& self, Renderer& renderer) const {
    const Environment& env = *self.environment;
    SymbolStyle style{env.foregroundColor(), qtWeight(env.font.weight())};
    // A palette replaces the foreground colour altogether; the weight still comes from the font.
    if (palette) {
        style.color = palette->primary.resolve(env.colorScheme);
        style.secondary = palette->secondary.resolve(env.colorScheme);
    }
    drawSymbol(renderer.painter, name, self.frame, style);
}

// ---- Shapes, colours, spacers, canvases ----------------------------------------------------------------

QSizeF ShapeNode::sizeThatFits(Element&, const Proposal& proposal) const {
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

// The frame is joined in, so the result is never smaller than it, and the margin is added on every
// side for what is drawn past the outline.
QRectF ShapeNode::reach(const Element& self) const {
    const double margin = drawingMargin();
    const QRectF outline = mode == Mode::strokeBorder ? shape.inset(strokeStyle.width / 2).reach(self.frame)
                                                      : shape.reach(self.frame);
    return (outline | self.frame).adjusted(-margin, -margin, margin, margin);
}

QPainterPath ShapeNode::outline(const QRectF& frame) const {
    if (mode == Mode::strokeBorder) return shape.inset(strokeStyle.width / 2).path(frame);
    return shape.path(frame);
}

namespace {
Qt::PenCapStyle qtCap(Cap cap) {
    return cap == Cap::round ? Qt::RoundCap : cap == Cap::square ? Qt::SquareCap : Qt::FlatCap;
}
Qt::PenJoinStyle qtJoin(Join join) {
    return join == Join::round ? Qt::RoundJoin : join == Join::bevel ? Qt::BevelJoin : Qt::MiterJoin;
}
}  // namespace

bool ShapeNode::coversOpaque(const Element& self, const CoverQuery& query) const {
    // A no is the cautious answer: strokes, gradients and see-through colours give it even where
    // they might cover the area. The path gets the same fill rule as in draw, as an inner loop may
    // be a hole under one rule and filled under the other.
    if (mode != Mode::fill) return false;
    const Environment& env = *self.environment;
    const QBrush fillBrush = brush(style, self.frame, env.colorScheme, env.foreground);
    if (fillBrush.style() != Qt::SolidPattern || fillBrush.color().alphaF() < 1) return false;
    QPainterPath path = outline(self.frame);
    path.setFillRule(fillStyle.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return coversWhole(path, query.transform, query.deviceRect);
}

void ShapeNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    const Environment& env = *self.environment;
    QBrush fillBrush = brush(style, self.frame, env.colorScheme, env.foreground);
    if (fillBrush.style() == Qt::SolidPattern && fillBrush.color().alpha() == 0) return;
    const bool solid = fillBrush.style() == Qt::SolidPattern;
    if (mode == Mode::fill) {
        if (shape.isRectangle()) {
            if (!solid) {
                painter.fillRect(self.frame, fillBrush);
                return;
            }
            // The callback has to use the painter and colour it is handed, not the ones captured
            // around it, as they may differ.
            paintTranslucent(painter, fillBrush.color(), self.frame,
                             [&](QPainter& to, const QColor& color) { to.fillRect(self.frame, color); });
            return;
        }
        QPainterPath path = outline(self.frame);
        path.setFillRule(fillStyle.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        // The colour's alpha and the painter's opacity count together: an opaque colour at opacity
        // 0.5 does not pass. The two transforms must agree because the area is in device pixels
        // and is filled with the transform reset.
        if (solid && fillBrush.color().alphaF() * painter.opacity() >= 1 &&
            !painter.transform().isRotating() && painter.transform() == painter.deviceTransform()) {
            // Redrawn inside the shape (a small damage in a card), the fill covers every pixel wholly: no
            // need to trace the curves of an outline that lies elsewhere.
            const QRect area = paintableArea(painter);
            if (coversWhole(path, painter.transform(), area)) {
                const QTransform transform = painter.transform();
                painter.resetTransform();
                painter.fillRect(area, fillBrush.color());
                // Put back at once, as whatever is drawn next with this painter still needs it.
                painter.setTransform(transform);
                return;
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, fillStyle.antialiased);
        if (solid) {
            paintTranslucent(painter, fillBrush.color(), path.controlPointRect(),
                             [&](QPainter& to, const QColor& color) { to.fillPath(path, color); });
        } else {
            painter.fillPath(path, fillBrush);
        }
        // The hint is left on whatever fillStyle asked for, so a shape without antialiasing does
        // not pass that on to the next drawing.
        painter.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    QPen pen(fillBrush, strokeStyle.width, Qt::SolidLine, qtCap(strokeStyle.cap), qtJoin(strokeStyle.join));
    pen.setMiterLimit(strokeStyle.miterLimit);
    if (!strokeStyle.dash.empty() && strokeStyle.width > 0) {
        QList<qreal> pattern;
        // Qt counts dashes in pen widths, so lengths of 6 and 4 with a stroke of 2 become 3 and 2;
        // the phase is divided likewise. The test for a width above zero keeps this from dividing
        // by zero.
        for (double length : strokeStyle.dash) pattern.push_back(length / strokeStyle.width);
        if (pattern.size() % 2 == 1) pattern.append(pattern);  // an odd list repeats, as in other toolkits
        pen.setDashPattern(pattern);
        pen.setDashOffset(strokeStyle.dashPhase / strokeStyle.width);
    }
    const QPainterPath path = outline(self.frame);
    // The control points bound only the middle line of the stroke, so the bounds handed on below
    // are widened by what the pen adds around it.
    const double around = strokeReach(pen);
    // A redraw well inside the outline (a small damage in a card) meets none of its stroke.
    if (painter.transform() == painter.deviceTransform() &&
        coversWhole(path, painter.transform(), paintableArea(painter), strokeReachAlong(path, pen)))
        return;
    if (!solid) {
        painter.strokePath(path, pen);
        return;
    }
    paintTranslucent(painter, pen.color(), path.controlPointRect().adjusted(-around, -around, around, around),
                     [&](QPainter& to, const QColor& color) {
                         // The pen is copied for each call, so its dashes, cap and join stay while
                         // the colour changes.
                         QPen colored = pen;
                         colored.setColor(color);
                         to.strokePath(path, colored);
                     });
}

namespace {
// The axis of the stack a spacer stands in, looking through wrappers that leave layout alone.
std::optional<Axis> enclosingStackAxis(const Element& element) {
    // An element's own axis is read before its parent is tested. A parent that affects layout ends
    // the search without its axis being read, so the axis has to stand on the spacer itself or on
    // a wrapper below that parent.
    for (const Element* e = &element; e; e = e->parent) {
        if (e->stackAxis) return e->stackAxis;
        if (!e->parent || e->parent->node->affectsLayout()) break;
    }
    return std::nullopt;
}
}  // namespace

QSizeF SpacerNode::sizeThatFits(Element& self, const Proposal& proposal) const {
    double least = minLength.value_or(8);
    std::optional<Axis> stackAxis = enclosingStackAxis(self);
    // Outside a stack there is no direction to stretch in, so the spacer takes the proposal both
    // ways, with `least` where none is made.
    if (!stackAxis) return clampSize(proposal.orElse({least, least}));
    Axis axis = *stackAxis;
    // Without a minLength, a proposal of 3 gives 8, one of 120 gives 120, and none gives 8. The
    // zero across the axis keeps a spacer from widening its stack.
    double length = std::max(least, proposal.along(axis).value_or(least));
    return makeSize(axis, length, 0);
}

QSizeF CanvasNode::sizeThatFits(Element&, const Proposal& proposal) const {
    return clampSize(proposal.orElse({defaultSize, defaultSize}));
}

void CanvasNode::draw(Element& self, Renderer& renderer) const {
    QPainter& painter = renderer.painter;
    // `paint` draws from (0, 0) in the canvas's own coordinates. The save and restore around it
    // undo the shift and any pen, clip or transform it leaves set; nothing here clips it to the
    // frame.
    painter.save();
    painter.translate(self.frame.topLeft());
    CanvasContext context{painter, self.frame.size(), *self.environment, self.environment->foregroundColor()};
    paint(context);
    painter.restore();
}

}  // namespace island::ui
