/*
 * Wraps a pill's content in padding, draws the black body behind it and, when a bot is set, lays
 * the bot's face over it. One boolean state, `emerged`, ties the parts together: it picks the
 * outline, the face's position and the area reported through the anchor preference. The task in
 * `PillShell` resets that state and sets it again for each bot id. The offsets in `face` and
 * `pillArea` repeat the geometry of the outlines in `pill_shapes.h`, so they must change together.
 */
#include "island/views/pills/pill_shell.h"

#include <algorithm>

#include "island/orbs/orb_views.h"
#include "island/views/card/island_view.h"
#include "island/views/card/notch_shape.h"
#include "island/views/pills/pill_shapes.h"

namespace island::views {
namespace {

constexpr double rimOpacity = 0.25;
constexpr double glowOpacity = 0.45;
constexpr double glowRadius = 12;
constexpr double bottomRadius = 20;
// Leaves 6 points of black round the face in the drop, which is 40 across.
constexpr double faceAtNotch = 28;

// Only the two bot outlines take `e`; without a bot the body is a fixed shape. Each fill goes in
// before its rim, so the rim lies on top.
ui::View body(const PillShellModel& model, double e) {
    const ui::Color black = ui::Color::black();
    const std::optional<ui::Color> rim =
        model.glow ? std::optional(model.glow->opacity(rimOpacity)) : std::nullopt;
    std::vector<ui::View> layers;
    if (model.notch) {
        if (model.bot) {
            layers.push_back(DropNotch(e).fill(black));
            if (rim) layers.push_back(DropNotchRim(e).stroke(*rim, 1));
        } else {
            layers.push_back(NotchShape(DropNotch::radius, true).fill(black));
            if (rim) layers.push_back(NotchShape(DropNotch::radius, false).stroke(*rim, 1));
        }
    } else if (model.bot) {
        layers.push_back(FluidPill(e).fill(black));
        if (rim) layers.push_back(FluidPill(e).stroke(*rim, 1));
    } else {
        const ui::RoundedRectangle pill(bottomRadius, ui::Corners::continuous);
        layers.push_back(pill.fill(black));
        if (rim) layers.push_back(pill.stroke(*rim, 1));
    }
    ui::View drawn =
        ui::ZStack(std::move(layers))
            .shadow(model.glow ? model.glow->opacity(glowOpacity) : ui::Color::clear(), glowRadius);
    // At the notch the ears stand outside the content.
    return model.notch ? drawn.padding(ui::Edges::horizontal, -NotchShape::ear) : drawn;
}

// The bot's face, centred on the drop below the notch or on the bead in front of a bottom pill.
ui::View face(const PillShellModel& model, bool emerged) {
    // Needs a bot, which `PillShell` checks first. The closure keeps its own copy because `model`
    // is only a reference here.
    const Bot bot = *model.bot;
    const bool notch = model.notch;
    return ui::GeometryReader([bot, notch, emerged](const ui::GeometryProxy& proxy) {
        const double w = proxy.size.width();
        const double h = proxy.size.height();
        double size = faceAtNotch;
        double x = w / 2;
        // For a body 40 high the centre is at 64 when out, the drop's own centre, and at 20 when
        // hidden, inside the body.
        double y = h + DropNotch::drop + (emerged ? 4 : -40);
        if (!notch) {
            // A height of 40 gives r = 20, a face of 28, and x = 20 when out or 64 when hidden; a
            // height of 20 gives r = 10, a face of 14, and x = 30 or 54.
            const double r = std::min(h / 2, FluidPill::radius);
            size = 1.4 * r;
            y = r;
            x = emerged ? FluidPill::lead - 4 - r : FluidPill::lead + r;
        }
        return orbs::BotFace(bot, size)
            .accessibilityLabel(QString::fromStdString(bot.name))
            .opacity(emerged ? 1 : 0)
            .position(x, y);
    });
}

}  // namespace

ui::View PillShell(PillShellModel model, ui::View content) {
    return ui::Component([model = std::move(model), content = std::move(content)](ui::Context& context) {
        const ui::State<bool> emerged = context.state(false);
        const bool still = context.environment<ui::ReduceMotion>();
        const bool notch = model.notch;
        ui::View pill = content.padding(ui::Edges::horizontal, pillPaddingX)
                            .padding(ui::Edges::vertical, pillPaddingY)
                            .padding(ui::Edges::top, model.notchHeight)
                            .padding(ui::Edges::leading, model.bot && !notch ? pillBotLead : 0);
        if (notch) pill = pill.frame({.minWidth = pillMinWidthAtNotch});
        // Just the two end values; the steps between come from the shapes' `animatableData`.
        const double e = *emerged ? 1 : 0;
        pill = pill.fixedSize()
                   .clipped(false)
                   .background(body(model, e))
                   .anchorPreference<ui::DrawnArea>(
                       [notch, bot = model.bot.has_value(), out = *emerged](const ui::Anchor& anchor) {
                           return pillArea(anchor.rootFrame, notch, bot, out);
                       });
        // Must come before `face`, which dereferences the bot.
        if (!model.bot) return pill.contentShape(ui::Rectangle());
        pill = pill.overlay(face(model, *emerged));
        pill = notch ? pill.contentShape(DropHit()) : pill.contentShape(ui::Rectangle());
        Clock& clock = context.clock();
        // Keyed by the bot's id, so other changes to the model leave a face that is already out
        // alone. The clock is held by reference and must outlive the task.
        return pill.task(
            ui::Identity(model.bot->id), [emerged, still, &clock](Cancellation cancel) -> QCoro::Task<> {
                // A new bot starts from the hidden face at once, rather than watching the previous
                // one slide back in.
                ui::withoutAnimation([&] { emerged.set(false); });
                if (!still) {
                    co_await clock.sleep(emergeDelay, cancel);
                    // Gone, or another bot's face comes out instead.
                    if (cancel.isCancelled()) co_return;
                    ui::withAnimation(
                        ui::Animation::spring(PillStyle::emergeResponse, PillStyle::emergeDamping),
                        [&] { emerged.set(true); });
                } else {
                    emerged.set(true);
                }
            });
    });
}

ui::DrawnArea::Value pillArea(const QRectF& pill, bool notch, bool bot, bool emerged) {
    ui::DrawnArea::Value parts;
    if (pill.isEmpty()) return parts;
    if (notch) {
        // The notch outline's bottom corners are quadratic curves, which lie inside circles of their radius.
        for (const auto& part : cardArea(pill, true)) parts.push_back({part.rect, part.radius});
        // Relies on `cardArea` returning at least one part, with the body first.
        parts.front().radius = DropNotch::radius;
        if (bot && emerged) {
            const double cx = pill.center().x();
            const double r = DropNotch::drop;
            // The neck is at least as wide as the drop down to its middle; then the drop's circle.
            parts.push_back({QRectF(cx - r + 1, pill.bottom(), 2 * r - 2, DropNotch::hang - 2 * r + 4), 0});
            // The circle spans 4 to 44 points below the pill; the strip above is 8 high, so the
            // two overlap by 4.
            parts.push_back({QRectF(cx - r, pill.bottom() + DropNotch::hang - 2 * r, 2 * r, 2 * r), r});
        }
        return parts;
    }
    if (!bot) {
        parts.push_back({pill, bottomRadius});
        return parts;
    }
    const QRectF body = pill.adjusted(FluidPill::lead, 0, 0, 0);
    parts.push_back({body, std::min(bottomRadius, body.height() / 2)});
    if (emerged) {
        const double r = std::min(pill.height() / 2, FluidPill::radius);
        // With a height of 40 the bead covers 0 to 40 and the bridge 39 to 45, overlapping bead
        // and body by a point each.
        const double x = pill.left() + FluidPill::lead - 4 - 2 * r;
        parts.push_back({QRectF(x, pill.top(), 2 * r, 2 * r), r});
        // The bridge's waist between bead and body.
        parts.push_back({QRectF(x + 2 * r - 1, pill.top() + r - 2, 6, 4), 0});
    }
    return parts;
}

}  // namespace island::views
