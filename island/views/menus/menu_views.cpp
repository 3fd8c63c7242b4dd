/*
 * Builds the card and the rows that the drop-downs are put together from. MenuCard offers its
 * content both plain and scrolling, and CappedHeight settles the height that decides between the
 * two. Rows keep their hover in component state and paint it through hoverFill, while the check
 * mark comes from the caller's flag. MenuRow runs an action when pressed; ModelRow only shows its
 * model, so a press has to be handled by whatever holds it.
 */
#include "island/views/menus/menu_views.h"

#include <algorithm>

#include "island/protocol/picks.h"
#include "island/ui/accessibility.h"
#include "island/ui/drawn_area.h"
#include "island/ui/scroll.h"
#include "island/views/menus/menu_layout.h"
#include "island/views/menus/menu_style.h"

namespace island::views {
namespace {

// Takes its one subview's ideal height up to `limit`, and offers the subview that height: a card is never
// stretched taller than its rows, and past the limit its rows scroll.
class CappedHeight final : public ui::Layout {
  public:
    CappedHeight(double width, double limit) : width_(width), limit_(limit) {}
    // The proposal is ignored: the width is fixed and the height follows the rows, so a larger
    // offer from the parent cannot stretch the card.
    QSizeF sizeThatFits(const ui::Proposal&, const ui::LayoutSubviews& subviews) const override {
        return {width_, height(subviews)};
    }
    void placeSubviews(const QRectF& bounds, const ui::Proposal&,
                       const ui::LayoutSubviews& subviews) const override {
        for (ui::LayoutSubview* subview : subviews) {
            // The subview is offered the final bounds, not its ideal height. Rows that want 300
            // points under a limit of 260 are offered 260, and ViewThatFits then turns to the
            // scrolling version.
            subview->place(bounds.topLeft(), ui::Proposal(bounds.size()));
        }
    }

  private:
    double height(const ui::LayoutSubviews& subviews) const {
        double tallest = 0;
        for (ui::LayoutSubview* subview : subviews) {
            // The open height asks for the ideal height at this width, before any cap.
            tallest = std::max(tallest, subview->sizeThatFits(ui::Proposal(width_, std::nullopt)).height());
        }
        // A button close to the area's edge can leave negative room, and std::clamp needs an upper
        // bound no lower than its lower one. A limit of -5 therefore gives height 0; with a limit
        // of 260, rows of 100 stay at 100.
        return std::clamp(tallest, 0.0, std::max(0.0, limit_));
    }
    double width_;
    double limit_;
};

// The background is there with or without the pointer, only clear in the second case. The
// rectangular content shape lets the empty gap in a row react as well as its text.
ui::View hoverFill(ui::View row, bool hover) {
    return row
        .background(ui::RoundedRectangle(MenuStyle::hoverRadius, ui::Corners::continuous)
                        .fill(hover ? ui::Color::white(1, MenuStyle::hoverFill) : ui::Color::clear()))
        .contentShape(ui::Rectangle());
}

}  // namespace

QString effortLabel(const std::string& effort) {
    const auto& labels = island::Picks::effortLabels();
    const auto found = labels.find(effort);
    return QString::fromStdString(found == labels.end() ? effort : found->second);
}

ui::View MenuCard(double width, double room, ui::View content) {
    // A room of 328 is cut to 260, while a room of 150 stays as it is.
    const double limit = std::min(room, menu::maxHeight);
    // The padding lies inside the measured rows and counts towards the limit: three 26-point rows
    // without gaps make 78 + 8 = 86, the same sum effortCardTop estimates with.
    ui::View rows = ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 0}, {content})
                        .accessibility({.role = ui::AccessibleRole::list})
                        .padding(menu::padding);
    // The plain rows stand first, so the scroll view is used only when they do not fit the height
    // offered.
    ui::View fitted = ui::ViewThatFits(ui::Axis::vertical,
                                       {rows, ui::ScrollView({.horizontal = false, .vertical = true}, rows)});
    // Fill, outline and clip share this shape, and its radius also goes to the reported area. The
    // shadow is added outside the clip, which would otherwise cut it off.
    const ui::RoundedRectangle shape(MenuStyle::cardRadius, ui::Corners::continuous);
    // A drop-down card hangs past the island's card: it reports itself as drawn.
    return ui::drawnArea(ui::CustomLayout(std::make_shared<CappedHeight>(width, limit), {fitted})
                             .font(ui::Font::system(MenuStyle::textSize))
                             .background(shape.fill(ui::Color::white(MenuStyle::cardFill)))
                             .overlay(shape.stroke(ui::Color::white(1, MenuStyle::outlineOpacity),
                                                   MenuStyle::outlineWidth))
                             .clipShape(shape),
                         MenuStyle::cardRadius)
        .shadow(ui::Color(0, 0, 0, MenuStyle::shadowOpacity), MenuStyle::shadowRadius, 0, MenuStyle::shadowY);
}

ui::View MenuRow(const QString& title, bool on, std::function<void()> action) {
    return ui::Component([title, on, action = std::move(action)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        // The spacer pushes the check mark to the trailing edge and keeps at least 8 points
        // between it and a long title.
        std::vector<ui::View> items{ui::Text(title).lineLimit(1), ui::Spacer(MenuStyle::markGap)};
        if (on)
            items.push_back(ui::Image::systemName("checkmark")
                                .font(ui::Font::system(MenuStyle::checkSize, ui::Font::Weight::semibold)));
        // The fixed height keeps rows alike with or without a check mark.
        ui::View label = ui::HStack({.spacing = MenuStyle::rowSpacing}, std::move(items))
                             .padding(ui::Edges::horizontal, MenuStyle::rowPadding)
                             .frame({.height = menu::rowHeight});
        return ui::Button(action, hoverFill(label, *hover))
            .onHover([hover](bool inside) { hover.set(inside); })
            .accessibility({.role = ui::AccessibleRole::listItem, .name = title, .selected = on});
    });
}

ui::View ModelRow(const Model& model, const std::optional<std::string>& effort, bool picked) {
    return ui::Component([model, effort, picked](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        std::vector<ui::View> items{ui::Text(QString::fromStdString(model.label)).lineLimit(1)};
        if (effort) items.push_back(ui::Text(effortLabel(*effort)).foregroundStyle(ui::Color::secondary()));
        items.push_back(ui::Spacer(MenuStyle::markGap));
        // A row has one trailing mark at most. The model in use shows its check even when it
        // offers efforts; a model that is neither in use nor has efforts shows none.
        if (picked) {
            items.push_back(ui::Image::systemName("checkmark")
                                .font(ui::Font::system(MenuStyle::checkSize, ui::Font::Weight::semibold)));
        } else if (!model.efforts.empty()) {
            items.push_back(ui::Image::systemName("chevron.right")
                                .font(ui::Font::system(MenuStyle::chevronSize, ui::Font::Weight::semibold))
                                .foregroundStyle(ui::Color::secondary()));
        }
        ui::View label = ui::HStack({.spacing = MenuStyle::modelRowSpacing}, std::move(items))
                             .padding(ui::Edges::horizontal, MenuStyle::rowPadding)
                             .frame({.height = menu::rowHeight});
        // There is no button here, so the row reacts to the pointer with its fill and nothing
        // else.
        return hoverFill(label, *hover).onHover([hover](bool inside) { hover.set(inside); });
    });
}

}  // namespace island::views
