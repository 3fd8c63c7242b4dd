#include <algorithm>

#include "island/views/asks/ask_style.h"
#include "island/views/asks/ask_views.h"
#include "island/views/card/card_face.h"
#include "island/views/card/island_view.h"
#include "island/views/parts.h"

namespace island::views {

// Each edge is narrower than the one above it, so together they read as cards stacked behind this one.
ui::View AskPeeks(int count) {
    std::vector<ui::View> edges;
    for (int i = 0; i < std::min(count, 2); ++i) {
        const ui::UnevenRoundedRectangle shape(0, AskStyle::peekRadius, AskStyle::peekRadius, 0,
                                               ui::Corners::continuous);
        edges.push_back(
            ui::ZStack({shape.fill(ui::Color::white(i == 0 ? AskStyle::peekFront : AskStyle::peekBack)),
                        shape.stroke(ui::Color::white(1, AskStyle::peekOutline), AskStyle::peekOutlineWidth)})
                .frame(cardWidth - AskStyle::peekStep * (i + 1), AskStyle::peekHeight)
                // Part of what the panel draws without a compositor: the rounded bottom, the
                // square top.
                .anchorPreference<ui::DrawnArea>([](const ui::Anchor& anchor) {
                    const QRectF& edge = anchor.rootFrame;
                    const QRectF top(edge.left(), edge.top(), edge.width(), edge.height() / 2);
                    return ui::DrawnArea::Value{{edge, std::min(AskStyle::peekRadius, edge.height() / 2)},
                                                {top, 0}};
                }));
    }
    return ui::VStack({.spacing = 0}, std::move(edges));
}

ui::View CardPeeks() {
    return ui::Component([](ui::Context& context) {
        AsksPart* asks = observed<AsksPart>(context);
        VoicePart* voice = observed<VoicePart>(context);
        DraftPart* draft = observed<DraftPart>(context);
        if (!asks || !voice || !draft) return ui::View();
        const bool recording =
            voice->dictation() == Dictation::starting || voice->dictation() == Dictation::recording;
        const std::size_t waiting = asks->attention().size();
        if (recording || draft->sent() || !asks->ask() || waiting < 2) return ui::View();
        // The open list names the other tasks already.
        return AskPeeks(int(waiting) - 1)
            .opacity(asks->asksListed() ? 0 : 1)
            .transition(ui::Transition::opacity());
    });
}

}  // namespace island::views
