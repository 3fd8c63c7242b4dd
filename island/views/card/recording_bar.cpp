#include "island/views/card/recording_bar.h"

#include "island/orbs/orb_views.h"

namespace island::views {

ui::View RecordingTools(bool drawHint, bool showCapture, ui::View capture) {
    return ui::HStack({.spacing = 8}, {
                                          ui::If(drawHint,
                                                 [] {
                                                     return ui::Text("Hold Shift to draw")
                                                         .font(ui::Font::system(12))
                                                         .foregroundStyle(ui::Color::white(1, 0.5))
                                                         .transition(ui::Transition::opacity());
                                                 }),
                                          ui::If(showCapture,
                                                 [&] {
                                                     return ui::HStack({.spacing = 6}, {std::move(capture)})
                                                         .transition(ui::Transition::scale(0.00001).combined(
                                                             ui::Transition::opacity()));
                                                 }),
                                      });
}

ui::View RecordingBar(ui::View orb, std::optional<WallTime> since, ui::View tools) {
    return ui::Group({std::move(orb), orbs::RecordingTimer(since), tools.padding(ui::Edges::leading, 4)});
}

ui::View RecordingPill(bool showTimer, std::optional<WallTime> since, ui::View tools) {
    return ui::Group({ui::If(showTimer, [&] { return orbs::RecordingTimer(since); }), std::move(tools)});
}

}  // namespace island::views
