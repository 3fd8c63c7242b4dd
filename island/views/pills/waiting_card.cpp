/*
 * Draws the card of a task that waits on the user, and two small pieces for a finished session:
 * its title with a capped width and the button that opens it in the app. The text saying why a
 * task waits is chosen beforehand by waitingNeed and reaches the card in its model, as do the
 * running merge and its failure. The card itself keeps only whether it is hovered and whether the
 * merge methods are open. A chosen method leaves through the model's merge callback, and the
 * outcome comes back as a new model.
 */
#include "island/views/pills/waiting_card.h"

#include <algorithm>
#include <memory>

#include "island/orbs/orb_views.h"
#include "island/protocol/dates.h"
#include "island/views/card/notch_shape.h"
#include "island/views/key_signs.h"
#include "island/views/marks/pr_glyph.h"
#include "island/views/style/motion.h"
#include "island/views/style/shapes.h"
#include "island/views/style/type_scale.h"

namespace island::views {
namespace {

// Offers its one subview at most `cap` points of width and takes the width the subview takes: a title no
// wider than itself nor the cap, and narrower (truncated) where its row has less room.
class CappedWidth final : public ui::Layout {
  public:
    explicit CappedWidth(double cap) : cap_(cap) {}
    // Reports the subview's own size and not the cap, so a hover area around the layout ends with
    // the text. With a cap of 200, a title 80 wide reports 80, and a longer one is held to at most
    // 200.
    QSizeF sizeThatFits(const ui::Proposal& proposal, const ui::LayoutSubviews& subviews) const override {
        QSizeF size(0, 0);
        for (ui::LayoutSubview* subview : subviews)
            size = size.expandedTo(subview->sizeThatFits(capped(proposal)));
        return size;
    }
    void placeSubviews(const QRectF& bounds, const ui::Proposal&,
                       const ui::LayoutSubviews& subviews) const override {
        // The subview is offered the size it was finally given, so it truncates to the real width
        // even when the row grants less than was asked for.
        for (ui::LayoutSubview* subview : subviews)
            subview->place(bounds.topLeft(), ui::Proposal(bounds.size()));
    }

  private:
    ui::Proposal capped(ui::Proposal proposal) const {
        // An open width counts as the cap, and an offered one is only ever lowered. With a cap of
        // 200, no offer gives 200, an offer of 500 gives 200 and an offer of 120 stays 120. The
        // height passes through unchanged.
        proposal.width = std::min(proposal.width.value_or(cap_), cap_);
        return proposal;
    }
    double cap_;
};

// A waiting task's card in the pills panel; opacities are of white unless said otherwise.
struct WaitingCardStyle {
    static constexpr double faceSize = 26;
    static constexpr double spacing = 10;
    static constexpr double lineSpacing = 2;
    static constexpr double horizontalPadding = 10;
    static constexpr double verticalPadding = 7;
    static constexpr double radius = 10;
    // The title line: the title, the pull request, its age, the merge control.
    static constexpr double titleSize = style::type::body;
    static constexpr double titleOpacity = 0.92;
    static constexpr double titleSpacing = 6;
    // Equal to buttonHeight and used as a minimum, so the title line does not grow when the merge
    // buttons appear. Raise the two together.
    static constexpr double titleHeight = 22;
    static constexpr double prSize = style::type::callout;
    static constexpr double prSpacing = 2;
    static constexpr double prOpacity = 0.5;
    // The least distance kept between the title side and whatever stands at the right end of the
    // line.
    static constexpr double ageGap = 4;
    static constexpr double ageSize = style::type::caption;
    static constexpr double ageOpacity = 0.35;
    // Why it waits, or a shimmer while that is worked out, and a failure.
    static constexpr double needSize = style::type::callout;
    static constexpr double needOpacity = 0.6;
    static constexpr double shimmerWidth = 160;
    static constexpr double shimmerHeight = 9;
    // Added above and below the bar, so the placeholder takes 9 + 2 × 3 = 15 in height.
    static constexpr double shimmerPadding = 3;
    static constexpr double shimmerPeriod = 2;
    static constexpr double failedOpacity = 0.9;  // of red
    // The merge buttons.
    static constexpr double buttonSize = style::type::callout;
    static constexpr double buttonPadding = 10;
    static constexpr double buttonHeight = 22;
    // Also the fill of the shimmer bar, so a change here shows in both places.
    static constexpr double buttonFill = 0.14;
    static constexpr double cancelOpacity = 0.55;
    // "Open in app" on a finished session, and its key.
    static constexpr double openHovered = 0.22;
    static constexpr double openResting = 0.12;
    static constexpr double openSpacing = 6;
    static constexpr double keyOpacity = 0.45;
    // A finished session's title.
    static constexpr double doneTitleHovered = 0.95;
    static constexpr double doneTitleResting = 0.55;
};

// The fill of a highlighted merge button.
const ui::Color mergeGreen = ui::Color::rgb8(35, 134, 54);

// Shared by the waiting card and the finished session's title, so that a row without a title still
// has text to show and to hover.
QString titleOrUntitled(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

// A capsule button, green when it is the suggested choice and faint white otherwise. The content
// shape makes the padding clickable too, and the fixed size keeps the label whole, so in a narrow
// row it is the title that gives way.
ui::View fill(const QString& label, bool filled, std::function<void()> action) {
    return ui::Button(std::move(action),
                      ui::Text(label)
                          .font(ui::Font::system(WaitingCardStyle::buttonSize, ui::Font::Weight::semibold))
                          .foregroundStyle(ui::Color::white())
                          .padding(ui::Edges::horizontal, WaitingCardStyle::buttonPadding)
                          .frame({.height = WaitingCardStyle::buttonHeight})
                          .background(ui::Capsule(ui::Corners::continuous)
                                          .fill(filled ? mergeGreen
                                                       : ui::Color::white(1, WaitingCardStyle::buttonFill)))
                          .contentShape(ui::Capsule(ui::Corners::continuous)))
        .fixedSize();
}

// "Merge", then "Cancel" and the methods, then "Merging…" while the Composer merges.
std::vector<ui::View> mergeControl(const WaitingCardModel& card, const ui::State<bool>& confirming) {
    // Merging is tested before confirming, so a running merge replaces the buttons whatever the
    // card's own state says.
    std::vector<ui::View> control;
    if (card.merging) {
        // Disabled, and a click on it does not reach the card either.
        control.push_back(fill("Merging…", true, [] {}).disabled(true).onTapGesture([] {}));
        return control;
    }
    if (!*confirming) {
        // This press sends nothing; it only opens the choice of methods.
        control.push_back(fill("Merge", true, [confirming] { confirming.set(true); }));
        return control;
    }
    // Goes back to the single Merge button without calling the model.
    control.push_back(
        ui::Button([confirming] { confirming.set(false); },
                   ui::Text("Cancel")
                       .font(ui::Font::system(WaitingCardStyle::buttonSize, ui::Font::Weight::medium))
                       .foregroundStyle(ui::Color::white(1, WaitingCardStyle::cancelOpacity))));
    for (const MergeMethod& method : mergeMethods) {
        // The highlighted method is recognised by its value and not by its label, so labels can be
        // reworded freely.
        control.push_back(fill(method.label, std::string_view(method.value) == "squash",
                               [confirming, merge = card.merge, value = std::string(method.value)] {
                                   // Closes the choice before handing over the method. If the
                                   // merge fails, the control therefore starts again at Merge and
                                   // not in the middle of the choice.
                                   confirming.set(false);
                                   merge(value);
                               }));
    }
    return control;
}

}  // namespace

// The index has the first word on why a task waits. Once it lists the session, its answer stands
// even when that is no answer, and the task's own text is used only for a session the index does
// not list.
std::optional<std::string> waitingNeed(const SessionItems& items, const WaitingTask& task) {
    for (const auto& [key, item] : items) {
        // The task knows only an id while the items are stored under whole keys, so this has to be
        // a search; the first match decides.
        if (key.id != task.id) continue;
        if (!item.need) return std::nullopt;
        const auto recorded = parseDate(item.need->at);
        const auto modified = item.modified.time();
        // A reason older than the session's last change is out of date. Recorded at 10:00 with a
        // change at 10:05 it is dropped; with both at 10:00 it is kept. A date that is absent or
        // can't be read drops it as well, and a task that is not ready then shows the shimmer.
        if (!recorded || !modified || *recorded < *modified) return std::nullopt;
        return item.need->text;
    }
    return task.need;
}

ui::View WaitingCard(WaitingCardModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        // The model supplies only the starting value; from then on the merge buttons change the
        // state.
        const ui::State<bool> confirming = context.state(model.confirming);
        const WaitingTask& task = model.task;

        std::vector<ui::View> title;
        title.push_back(ui::Text(titleOrUntitled(QString::fromStdString(task.title)))
                            .font(ui::Font::system(WaitingCardStyle::titleSize, ui::Font::Weight::medium))
                            .foregroundStyle(ui::Color::white(1, WaitingCardStyle::titleOpacity))
                            .lineLimit(1));
        // The mark and number keep their full size, so a long task title is shortened before they
        // are.
        if (task.pr) {
            title.push_back(ui::HStack({.spacing = WaitingCardStyle::prSpacing},
                                       {PrGlyph(*task.pr, WaitingCardStyle::prSize),
                                        ui::Text(QString("#%1").arg(task.pr->number))})
                                .font(ui::Font::system(WaitingCardStyle::prSize))
                                .foregroundStyle(ui::Color::white(1, WaitingCardStyle::prOpacity))
                                .fixedSize());
        }
        // Takes up the free width, which moves the merge control and the age to the right end of
        // the line.
        title.push_back(ui::Spacer(WaitingCardStyle::ageGap));
        // Both conditions count: a pull request on a task that is not ready is shown but can't be
        // merged from here.
        if (task.ready && task.pr) {
            for (auto& button : mergeControl(model, confirming)) title.push_back(std::move(button));
        }
        // A date that can't be read leaves the age out and changes nothing else on the card.
        if (const auto modified = parseDate(task.modified)) {
            title.push_back(ui::Text(QString::fromStdString(shortAge(*modified, context.now())))
                                .font(ui::Font::system(WaitingCardStyle::ageSize))
                                .foregroundStyle(ui::Color::white(1, WaitingCardStyle::ageOpacity)));
        }

        std::vector<ui::View> lines;
        lines.push_back(ui::HStack({.spacing = WaitingCardStyle::titleSpacing}, std::move(title))
                            .frame({.minHeight = WaitingCardStyle::titleHeight}));
        // Three outcomes: a known reason is printed, a missing one on an unready task shows the
        // shimmer, and a missing one on a ready task adds no line at all. The text keeps to the
        // row's width but takes the height it needs, up to two lines.
        if (model.need) {
            lines.push_back(ui::Text(QString::fromStdString(*model.need))
                                .font(ui::Font::system(WaitingCardStyle::needSize))
                                .foregroundStyle(ui::Color::white(1, WaitingCardStyle::needOpacity))
                                .lineLimit(2)
                                .fixedSize(false, true));
        } else if (!task.ready) {
            // Why it waits is still being worked out.
            lines.push_back(
                shimmer(ui::Capsule(ui::Corners::continuous)
                            .fill(ui::Color::white(1, WaitingCardStyle::buttonFill))
                            .frame(WaitingCardStyle::shimmerWidth, WaitingCardStyle::shimmerHeight),
                        true, WaitingCardStyle::shimmerPeriod)
                    .padding(ui::Edges::vertical, WaitingCardStyle::shimmerPadding));
        }
        // Independent of the reason above, so both can show at once. It gets one line more than
        // the reason before it is cut.
        if (model.failed) {
            lines.push_back(ui::Text(QString::fromStdString(*model.failed))
                                .font(ui::Font::system(WaitingCardStyle::needSize))
                                .foregroundStyle(ui::Color::red().opacity(WaitingCardStyle::failedOpacity))
                                .lineLimit(3)
                                .fixedSize(false, true));
        }

        // The face is drawn from a Bot made up on the spot with only its id set, so the task's id
        // is all that tells one card's face from another's.
        Bot face;
        face.id = task.id;
        // The whole rectangle, gaps and padding included, opens the task when clicked, while the
        // merge buttons inside it handle their own clicks. This is why the disabled "Merging…"
        // button swallows taps: without that, a click on it would open the task.
        return ui::HStack({.spacing = WaitingCardStyle::spacing},
                          {orbs::BotFace(face, WaitingCardStyle::faceSize),
                           ui::VStack({.alignment = ui::HorizontalAlignment::leading,
                                       .spacing = WaitingCardStyle::lineSpacing},
                                      std::move(lines))})
            .padding(ui::Edges::horizontal, WaitingCardStyle::horizontalPadding)
            .padding(ui::Edges::vertical, WaitingCardStyle::verticalPadding)
            .background(ui::RoundedRectangle(WaitingCardStyle::radius, ui::Corners::continuous)
                            .fill(ui::Color::white(1, style::itemFillOpacity(false, *hover)))
                            .animation(style::hoverEase(), *hover))
            .contentShape(ui::Rectangle())
            .onTapGesture([open = model.open] { open(); })
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

// Brightens under the pointer. The hover area is as wide as the drawn title and no wider, because
// CappedWidth takes its text's width, so the empty rest of the row does not light it up.
ui::View DoneTitle(const QString& title, double cap) {
    return ui::Component(
        std::make_pair(title, cap), [](ui::Context& context, const std::pair<QString, double>& in) {
            const ui::State<bool> hover = context.state(false);
            return ui::CustomLayout(
                       std::make_shared<CappedWidth>(in.second),
                       {ui::Text(titleOrUntitled(in.first))
                            .font(ui::Font::system(WaitingCardStyle::titleSize))
                            .foregroundStyle(ui::Color::white(1, *hover ? WaitingCardStyle::doneTitleHovered
                                                                        : WaitingCardStyle::doneTitleResting))
                            .lineLimit(1)
                            .animation(style::hoverEase(), *hover)})
                .onHover([hover](bool inside) { hover.set(inside); });
        });
}

// Calls the given action on a click. `chord` only adds the key sign to the label; the key press
// itself is not handled here.
ui::View OpenInAppButton(bool chord, std::function<void()> action) {
    return ui::Component([chord, action = std::move(action)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        std::vector<ui::View> label{ui::Text("Open in app")};
        if (chord) {
            // The key sign is dimmer than the words beside it; its own colour is set on the inner
            // text, while the white set on the row applies to the rest.
            label.push_back(ui::Text(linuxKeySigns(QString::fromUtf8("⌘⏎")))
                                .foregroundStyle(ui::Color::white(1, WaitingCardStyle::keyOpacity)));
        }
        // The action is copied into the button and not moved, since the body runs again on each
        // hover change and needs it every time.
        return ui::Button(
                   action,
                   ui::HStack({.spacing = WaitingCardStyle::openSpacing}, std::move(label))
                       .font(ui::Font::system(WaitingCardStyle::buttonSize, ui::Font::Weight::medium))
                       .foregroundStyle(ui::Color::white())
                       .padding(ui::Edges::horizontal, WaitingCardStyle::buttonPadding)
                       .frame({.height = WaitingCardStyle::buttonHeight})
                       .background(ui::Capsule(ui::Corners::continuous)
                                       .fill(ui::Color::white(1, *hover ? WaitingCardStyle::openHovered
                                                                        : WaitingCardStyle::openResting))
                                       .animation(style::hoverEase(), *hover))
                       .contentShape(ui::Capsule(ui::Corners::continuous)))
            .fixedSize()
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

}  // namespace island::views
