#include "island/orbs/orb_views.h"
#include "island/ui/accessibility.h"
#include "island/views/card/notch_shape.h"
#include "island/views/key_signs.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style.h"

namespace island::views {

ui::View TitleRow(TitleRowModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        const ui::State<bool> hovered = context.state(false);
        const Marks& marks = model.marks;

        std::vector<ui::View> label;
        if (model.bot) {
            label.push_back(orbs::BotFace(*model.bot, 16));
        } else if (marks.pr) {
            label.push_back(LeadMark(marks, false));
        }
        label.push_back(shimmer(ui::Text(model.title)
                                    .lineLimit(1)
                                    .font(ui::Font::system(13, ui::Font::Weight::semibold))
                                    .foregroundStyle(ui::Color::white(1, *hovered ? 1.0 : 0.7)),
                                marks.busy, 1.4));
        if (model.machine) {
            label.push_back(ui::Text(*model.machine)
                                .lineLimit(1)
                                .font(ui::Font::system(13))
                                .foregroundStyle(ui::Color::white(1, 0.4))
                                .fixedSize());
        }
        label.push_back(ui::Spacer(0));

        ui::View title =
            ui::HStack({.spacing = model.bot ? 6.0 : 4.0}, std::move(label))
                .contentShape(ui::Rectangle())
                .onTapGesture([list = model.list, open = model.openInApp](const ui::TapEvent& tap) {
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
        if (model.hint) {
            row.push_back(ui::Text(*model.hint)
                              .font(ui::Font::system(12))
                              .foregroundStyle(ui::Color::white(1, 0.3))
                              .fixedSize()
                              .transition(ui::Transition::opacity()));
        }
        row.push_back(KeyHints(true, model.close));
        return ui::HStack({.spacing = 12}, std::move(row));
    });
}

}  // namespace island::views
