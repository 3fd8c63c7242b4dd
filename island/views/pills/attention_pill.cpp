#include "island/views/pills/attention_pill.h"

#include <memory>

#include "island/views/pills/pill_shell.h"
#include "island/views/style/palette.h"

namespace island::views {
namespace {

// The pending dwell and whether this visit of the pointer already acted. It lives beside the view's state
// and is changed in place: nothing here is drawn.
struct Dwell {
    Timer timer;
    bool acted = false;
    std::function<void()> action;

    void act() {
        timer.cancel();
        if (acted) return;
        acted = true;
        if (action) action();
    }
};

}  // namespace

QString attentionHeadline(int count) {
    return QString("%1 %2 attention").arg(count).arg(count == 1 ? "task needs" : "tasks need");
}

ui::View AttentionPill(AttentionPillModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        const auto dwell = *context.state(std::make_shared<Dwell>());
        dwell->action = model.action;
        Clock& clock = context.clock();
        ui::View label = PillShell(
            {.notch = model.notch,
             .notchHeight = model.notchHeight,
             .glow = model.glowing ? std::optional(style::waitingColor()) : std::nullopt,
             .bot = model.bot},
            ui::HStack({.spacing = PillStyle::headlineSpacing},
                       {ui::Circle().fill(style::waitingColor()).frame(PillStyle::dot, PillStyle::dot),
                        ui::Text(attentionHeadline(model.count))
                            .font(ui::Font::system(PillStyle::headlineSize, ui::Font::Weight::semibold))
                            .lineLimit(1)}));
        return ui::Button([dwell] { dwell->act(); }, std::move(label))
            .onHover([dwell, &clock](bool inside) {
                dwell->timer.cancel();
                if (!inside) return;
                // A new visit: it may act once more.
                dwell->acted = false;
                dwell->timer = clock.after(attentionDwell, [weak = std::weak_ptr<Dwell>(dwell)] {
                    if (const auto held = weak.lock()) held->act();
                });
            })
            // A pill taken away acts no more.
            .onDisappear([dwell] { dwell->timer.cancel(); });
    });
}

}  // namespace island::views
