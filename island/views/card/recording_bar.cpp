/*
 * Builds the views for a running dictation out of pieces the caller hands in. RecordingTools makes
 * the tools view, which RecordingBar and RecordingPill take ready-made and place after the elapsed
 * time. Both of these return a bare group, leaving direction and spacing to the row around them.
 */
#include "island/views/card/recording_bar.h"

#include "island/orbs/orb_views.h"
#include "island/views/style/type_scale.h"

namespace island::views {

namespace {

// The recording bar and pill: the timer, the drawing hint and the capture button beside the orb.
struct RecordingBarStyle {
    static constexpr double spacing = 8;
    static constexpr double hintSize = style::type::callout;
    static constexpr double hintOpacity = 0.5;  // of white
    static constexpr double captureSpacing = 6;
    static constexpr double toolsGap = 4;
    // The capture button grows from nothing (a scale of 0 would leave it no size to grow from).
    static constexpr double captureFrom = 0.00001;
};

}  // namespace

ui::View RecordingTools(bool drawHint, bool showCapture, ui::View capture) {
    return ui::HStack({.spacing = RecordingBarStyle::spacing},
                      {
                          ui::If(drawHint,
                                 [] {
                                     return ui::Text("Hold Shift to draw")
                                         .font(ui::Font::system(RecordingBarStyle::hintSize))
                                         .foregroundStyle(ui::Color::white(1, RecordingBarStyle::hintOpacity))
                                         .transition(ui::Transition::opacity());
                                 }),
                          ui::If(showCapture,
                                 [&] {
                                     // The builder moves the view out of the `capture` parameter
                                     // it holds by reference, so it can hand the view over just
                                     // once and must run before RecordingTools returns.
                                     return ui::HStack({.spacing = RecordingBarStyle::captureSpacing},
                                                       {std::move(capture)})
                                         .transition(ui::Transition::scale(RecordingBarStyle::captureFrom)
                                                         .combined(ui::Transition::opacity()));
                                 }),
                      });
}

ui::View RecordingBar(ui::View orb, std::optional<WallTime> since, ui::View tools) {
    // In a row of spacing 8, the extra 4 of leading padding puts 12 between the timer and the
    // tools, while the orb and the timer stay 8 apart.
    return ui::Group({std::move(orb), orbs::RecordingTimer(since),
                      tools.padding(ui::Edges::leading, RecordingBarStyle::toolsGap)});
}

ui::View RecordingPill(bool showTimer, std::optional<WallTime> since, ui::View tools) {
    return ui::Group({ui::If(showTimer, [&] { return orbs::RecordingTimer(since); }), std::move(tools)});
}

}  // namespace island::views
