#include "island/views/card/card_face.h"

#include "island/views/card/notch_shape.h"
#include "island/views/style/shapes.h"
#include "island/views/style/type_scale.h"

namespace island::views {
namespace {

// The card's body and face; opacities are of white unless said otherwise.
struct CardFaceStyle {
    static constexpr double notchRadius = 20;
    // The hairline around the body, drawn half a width inside the bottom card's edge.
    static constexpr double outlineWidth = 0.5;
    static constexpr double outlineInset = 0.25;
    static constexpr double outlineOpacity = 0.12;
    static constexpr double outlineMiterLimit = 10;
    // How far the expanded recording's content may spill past the card once its body has faded.
    static constexpr double spill = 200;
    // The viewer and the drop highlight sit this far inside the card.
    static constexpr double overlayInset = 6;
    static constexpr double highlightRadius = 14;
    static constexpr double highlightOpacity = 0.1;
    static constexpr double highlightGrowFrom = 0.9;
    static constexpr double viewerFade = 0.15;
    // The card's drop shadow (black), which fades with the body.
    static constexpr double shadowOpacity = 0.35;
    static constexpr double shadowRadius = 12;
    static constexpr double shadowY = 4;
    static constexpr double fade = 0.2;
    static constexpr double sentSize = style::type::body;
    static constexpr double sentInset = 4;
};

}  // namespace

ui::View CardFill(bool atNotch, bool denied, bool faded) {
    const ui::Color fill = (denied ? ui::Color::red() : ui::Color::black()).opacity(faded ? 0 : 1);
    const ui::Color line = ui::Color::white(1, faded ? 0 : CardFaceStyle::outlineOpacity);
    const ui::StrokeStyle stroke{.width = CardFaceStyle::outlineWidth,
                                 .cap = ui::Cap::butt,
                                 .join = ui::Join::miter,
                                 .miterLimit = CardFaceStyle::outlineMiterLimit};
    if (atNotch) {
        return ui::ZStack({NotchShape(CardFaceStyle::notchRadius, true).fill(fill),
                           NotchShape(CardFaceStyle::notchRadius, false).stroke(line, stroke)})
            .padding(ui::Edges::horizontal, -NotchShape::ear);
    }
    return ui::ZStack({style::cardShape().fill(fill),
                       style::cardShape().inset(CardFaceStyle::outlineInset).stroke(line, stroke)});
}

QPainterPath cardOutline(bool atNotch, QSizeF cardSize) {
    const QRectF card(QPointF(0, 0), cardSize);
    if (atNotch) {
        return NotchShape(CardFaceStyle::notchRadius, true)
            .path(card.adjusted(-NotchShape::ear, 0, NotchShape::ear, 0));
    }
    return style::cardShape().path(card);
}

ui::View CardFace(CardFaceModel model) {
    const bool spill = model.recordingExpanded;
    ui::View face = model.content.padding(cardPadding)
                        .padding(ui::Edges::top, model.notchHeight)
                        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
                        .clipShape(ui::Shape(ui::Rectangle()).inset(spill ? -CardFaceStyle::spill : 0));
    // The overlays are always there, empty while unused, so the content keeps its identity (and a text
    // field inside its editor) when the viewer opens or a drag comes over.
    const bool viewing = model.viewer.has_value();
    ui::View viewer = ui::If(viewing, [&] {
        return model.viewer->padding(CardFaceStyle::overlayInset)
            .padding(ui::Edges::top, model.notchHeight)
            .transition(ui::Transition::opacity());
    });
    ui::View highlight = ui::If(model.dropping, [&] {
        return ui::RoundedRectangle(CardFaceStyle::highlightRadius, ui::Corners::continuous)
            .fill(ui::Color::white(1, CardFaceStyle::highlightOpacity))
            .allowsHitTesting(false)
            .padding(CardFaceStyle::overlayInset)
            .padding(ui::Edges::top, model.notchHeight)
            .transition(
                ui::Transition::scale(CardFaceStyle::highlightGrowFrom).combined(ui::Transition::opacity()));
    });
    face = face.overlay(std::move(viewer))
               .animation(ui::Animation::easeOut(CardFaceStyle::viewerFade), viewing)
               .background(CardFill(model.atNotch, model.denied, spill))
               .shadow(ui::Color::black().opacity(spill ? 0 : CardFaceStyle::shadowOpacity),
                       CardFaceStyle::shadowRadius, 0, CardFaceStyle::shadowY)
               .animation(ui::Animation::easeOut(CardFaceStyle::fade), spill)
               .onHover(model.hovered ? model.hovered : [](bool) {})
               .overlay(std::move(highlight));
    return face;
}

ui::View SentLabel(const QString& text, bool denied) {
    return ui::Label(text, denied ? "xmark" : "checkmark")
        .font(ui::Font::system(CardFaceStyle::sentSize, ui::Font::Weight::semibold))
        .padding(ui::Edges::horizontal, CardFaceStyle::sentInset);
}

}  // namespace island::views
