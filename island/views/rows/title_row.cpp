/*
 * Draws the header row in two parts: a clickable label holding the face or mark, title and
 * machine, and beside it the optional hint and the key hints. The label's taps are sorted into
 * asking for the list or opening the app, through callbacks taken from the model. The row's own
 * state is the hover flag, which brightens the title.
 */
#include "island/orbs/orb_views.h"
#include "island/ui/accessibility.h"
#include "island/views/card/notch_shape.h"
#include "island/views/key_signs.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style/motion.h"
#include "island/views/style/type_scale.h"

namespace island::views {

namespace {

// The targeted task's header row; opacities are of white.
struct TitleRowStyle {
    static constexpr double faceSize = 16;
    static constexpr double titleSize = style::type::body;
    static constexpr double titleHovered = 1.0;
    static constexpr double titleResting = 0.7;
    static constexpr double shimmerPeriod = 1.4;
    static constexpr double machineOpacity = 0.4;
    static constexpr double botSpacing = 6;
    static constexpr double markSpacing = 4;
    static constexpr double hintSize = style::type::callout;
    static constexpr double hintOpacity = 0.3;
    static constexpr double spacing = 12;
};

}  // namespace

ui::View TitleRow(TitleRowModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        const ui::State<bool> hovered = context.state(false);
        const Marks& marks = model.marks;

        std::vector<ui::View> label;
        if (model.bot) {
            // A bot's face takes precedence: a bot session with a pull request shows the face and
            // no glyph.
            label.push_back(orbs::BotFace(*model.bot, TitleRowStyle::faceSize));
        } else if (marks.pr) {
            // With the orb disallowed and a pull request present, this yields the spinner while
            // open checks run and the glyph otherwise, even when the session is busy. Work in
            // progress shows through the title's shimmer.
            label.push_back(LeadMark(marks, false));
        }
        // The title has one line and no fixed size, so it is the part that shortens when the row
        // is narrow. An empty title is passed on as it is, unlike in the task list, where it
        // becomes "Untitled".
        label.push_back(
            shimmer(ui::Text(model.title)
                        .lineLimit(1)
                        .font(ui::Font::system(TitleRowStyle::titleSize, ui::Font::Weight::semibold))
                        .foregroundStyle(ui::Color::white(
                            1, *hovered ? TitleRowStyle::titleHovered : TitleRowStyle::titleResting)),
                    marks.busy, TitleRowStyle::shimmerPeriod));
        // The fixed size keeps the machine's name whole at the title's expense.
        if (model.machine) {
            label.push_back(ui::Text(*model.machine)
                                .lineLimit(1)
                                .font(ui::Font::system(TitleRowStyle::titleSize))
                                .foregroundStyle(ui::Color::white(1, TitleRowStyle::machineOpacity))
                                .fixedSize());
        }
        // Takes up the width left over, which keeps the label to the left and the key hints at the
        // right end. As part of the label it also widens the area that can be clicked.
        label.push_back(ui::Spacer(0));

        // The gesture, hover and tooltip belong to the label alone, so a click on the hints does
        // not reach them. The rectangular content shape makes the gaps between the label's parts
        // clickable too.
        ui::View title =
            ui::HStack({.spacing = model.bot ? TitleRowStyle::botSpacing : TitleRowStyle::markSpacing},
                       std::move(label))
                .contentShape(ui::Rectangle())
                .onTapGesture([list = model.list, open = model.openInApp](const ui::TapEvent& tap) {
                    // A command click without an open callback does nothing; it does not fall back
                    // on the list.
                    if (tap.isCommandClick()) {
                        if (open) open();
                    } else if (list) {
                        list();
                    }
                })
                .accessibility({.name = model.title})
                .onHover([hovered](bool inside) { hovered.set(inside); })
                .animation(style::hoverEase(), *hovered)
                .help(linuxKeySigns(u"Tasks, ⌘-click to open in Vorn"));

        std::vector<ui::View> row{std::move(title)};
        // The hint fades in and out because it carries an opacity transition, and its fixed size
        // makes the title give way to it as well.
        if (model.hint) {
            row.push_back(ui::Text(*model.hint)
                              .font(ui::Font::system(TitleRowStyle::hintSize))
                              .foregroundStyle(ui::Color::white(1, TitleRowStyle::hintOpacity))
                              .fixedSize()
                              .transition(ui::Transition::opacity()));
        }
        row.push_back(KeyHints(true, model.close));
        return ui::HStack({.spacing = TitleRowStyle::spacing}, std::move(row));
    });
}

}  // namespace island::views
