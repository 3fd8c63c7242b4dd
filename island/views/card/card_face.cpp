#include "island/views/card/card_face.h"

#include "island/views/card/notch_shape.h"
#include "island/views/style.h"

namespace island::views {
namespace {

constexpr double notchRadius = 20;
constexpr double outlineWidth = 0.5;
constexpr double outlineOpacity = 0.12;

}  // namespace

ui::View CardFill(bool atNotch, bool denied, bool faded) {
    const ui::Color fill = (denied ? ui::Color::red() : ui::Color::black()).opacity(faded ? 0 : 1);
    const ui::Color line = ui::Color::white(1, faded ? 0 : outlineOpacity);
    const ui::StrokeStyle stroke{
        .width = outlineWidth, .cap = ui::Cap::butt, .join = ui::Join::miter, .miterLimit = 10};
    if (atNotch) {
        return ui::ZStack({NotchShape(notchRadius, true).fill(fill),
                           NotchShape(notchRadius, false).stroke(line, stroke)})
            .padding(ui::Edges::horizontal, -NotchShape::ear);
    }
    return ui::ZStack({style::cardShape().fill(fill), style::cardShape().inset(0.25).stroke(line, stroke)});
}

QPainterPath cardOutline(bool atNotch, QSizeF cardSize) {
    const QRectF card(QPointF(0, 0), cardSize);
    if (atNotch) {
        return NotchShape(notchRadius, true).path(card.adjusted(-NotchShape::ear, 0, NotchShape::ear, 0));
    }
    return style::cardShape().path(card);
}

ui::View CardFace(CardFaceModel model) {
    const bool spill = model.recordingExpanded;
    ui::View face = model.content.padding(cardPadding)
                        .padding(ui::Edges::top, model.notchHeight)
                        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
                        .clipShape(ui::Shape(ui::Rectangle()).inset(spill ? -200 : 0));
    // The overlays are always there, empty while unused, so the content keeps its identity (and a text
    // field inside its editor) when the viewer opens or a drag comes over.
    const bool viewing = model.viewer.has_value();
    ui::View viewer = ui::If(viewing, [&] {
        return model.viewer->padding(6)
            .padding(ui::Edges::top, model.notchHeight)
            .transition(ui::Transition::opacity());
    });
    ui::View highlight = ui::If(model.dropping, [&] {
        return ui::RoundedRectangle(14, ui::Corners::continuous)
            .fill(ui::Color::white(1, 0.1))
            .allowsHitTesting(false)
            .padding(6)
            .padding(ui::Edges::top, model.notchHeight)
            .transition(ui::Transition::scale(0.9).combined(ui::Transition::opacity()));
    });
    face = face.overlay(std::move(viewer))
               .animation(ui::Animation::easeOut(0.15), viewing)
               .background(CardFill(model.atNotch, model.denied, spill))
               .shadow(ui::Color::black().opacity(spill ? 0 : 0.35), 12, 0, 4)
               .animation(ui::Animation::easeOut(0.2), spill)
               .onHover(model.hovered ? model.hovered : [](bool) {})
               .overlay(std::move(highlight));
    return face;
}

ui::View SentLabel(const QString& text, bool denied) {
    return ui::Label(text, denied ? "xmark" : "checkmark")
        .font(ui::Font::system(13, ui::Font::Weight::semibold))
        .padding(ui::Edges::horizontal, 4);
}

}  // namespace island::views
