#include "island/views/pills/waiting_card.h"

#include <algorithm>
#include <memory>

#include "island/orbs/orb_views.h"
#include "island/protocol/dates.h"
#include "island/views/card/notch_shape.h"
#include "island/views/key_signs.h"
#include "island/views/marks/pr_glyph.h"
#include "island/views/style.h"

namespace island::views {
namespace {

// Offers its one subview at most `cap` points of width and takes the width the subview takes: a title no
// wider than itself nor the cap, and narrower (truncated) where its row has less room.
class CappedWidth final : public ui::Layout {
  public:
    explicit CappedWidth(double cap) : cap_(cap) {}
    QSizeF sizeThatFits(const ui::Proposal& proposal, const ui::LayoutSubviews& subviews) const override {
        QSizeF size(0, 0);
        for (ui::LayoutSubview* subview : subviews)
            size = size.expandedTo(subview->sizeThatFits(capped(proposal)));
        return size;
    }
    void placeSubviews(const QRectF& bounds, const ui::Proposal&,
                       const ui::LayoutSubviews& subviews) const override {
        for (ui::LayoutSubview* subview : subviews)
            subview->place(bounds.topLeft(), ui::Proposal(bounds.size()));
    }

  private:
    ui::Proposal capped(ui::Proposal proposal) const {
        proposal.width = std::min(proposal.width.value_or(cap_), cap_);
        return proposal;
    }
    double cap_;
};

// The fill of a highlighted merge button.
const ui::Color mergeGreen = ui::Color::rgb8(35, 134, 54);

QString titleOrUntitled(const QString& title) {
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

ui::View fill(const QString& label, bool filled, std::function<void()> action) {
    return ui::Button(std::move(action),
                      ui::Text(label)
                          .font(ui::Font::system(12, ui::Font::Weight::semibold))
                          .foregroundStyle(ui::Color::white())
                          .padding(ui::Edges::horizontal, 10)
                          .frame({.height = 22})
                          .background(ui::Capsule(ui::Corners::continuous)
                                          .fill(filled ? mergeGreen : ui::Color::white(1, 0.14)))
                          .contentShape(ui::Capsule(ui::Corners::continuous)))
        .fixedSize();
}

// "Merge", then "Cancel" and the methods, then "Merging…" while the Composer merges.
std::vector<ui::View> mergeControl(const WaitingCardModel& card, const ui::State<bool>& confirming) {
    std::vector<ui::View> control;
    if (card.merging) {
        // Disabled, and a click on it does not reach the card either.
        control.push_back(fill("Merging…", true, [] {}).disabled(true).onTapGesture([] {}));
        return control;
    }
    if (!*confirming) {
        control.push_back(fill("Merge", true, [confirming] { confirming.set(true); }));
        return control;
    }
    control.push_back(ui::Button([confirming] { confirming.set(false); },
                                 ui::Text("Cancel")
                                     .font(ui::Font::system(12, ui::Font::Weight::medium))
                                     .foregroundStyle(ui::Color::white(1, 0.55))));
    for (const MergeMethod& method : mergeMethods) {
        control.push_back(fill(method.label, std::string_view(method.value) == "squash",
                               [confirming, merge = card.merge, value = std::string(method.value)] {
                                   confirming.set(false);
                                   merge(value);
                               }));
    }
    return control;
}

}  // namespace

std::optional<std::string> waitingNeed(const SessionItems& items, const WaitingTask& task) {
    for (const auto& [key, item] : items) {
        if (key.id != task.id) continue;
        if (!item.need) return std::nullopt;
        const auto recorded = parseDate(item.need->at);
        const auto modified = item.modified.time();
        if (!recorded || !modified || *recorded < *modified) return std::nullopt;
        return item.need->text;
    }
    return task.need;
}

ui::View WaitingCard(WaitingCardModel model) {
    return ui::Component([model = std::move(model)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        const ui::State<bool> confirming = context.state(model.confirming);
        const WaitingTask& task = model.task;

        std::vector<ui::View> title;
        title.push_back(ui::Text(titleOrUntitled(QString::fromStdString(task.title)))
                            .font(ui::Font::system(13, ui::Font::Weight::medium))
                            .foregroundStyle(ui::Color::white(1, 0.92))
                            .lineLimit(1));
        if (task.pr) {
            title.push_back(ui::HStack({.spacing = 2},
                                       {PrGlyph(*task.pr, 12), ui::Text(QString("#%1").arg(task.pr->number))})
                                .font(ui::Font::system(12))
                                .foregroundStyle(ui::Color::white(1, 0.5))
                                .fixedSize());
        }
        title.push_back(ui::Spacer(4));
        if (task.ready && task.pr) {
            for (auto& button : mergeControl(model, confirming)) title.push_back(std::move(button));
        }
        if (const auto modified = parseDate(task.modified)) {
            title.push_back(ui::Text(QString::fromStdString(shortAge(*modified, context.now())))
                                .font(ui::Font::system(11))
                                .foregroundStyle(ui::Color::white(1, 0.35)));
        }

        std::vector<ui::View> lines;
        lines.push_back(ui::HStack({.spacing = 6}, std::move(title)).frame({.minHeight = 22}));
        if (model.need) {
            lines.push_back(ui::Text(QString::fromStdString(*model.need))
                                .font(ui::Font::system(12))
                                .foregroundStyle(ui::Color::white(1, 0.6))
                                .lineLimit(2)
                                .fixedSize(false, true));
        } else if (!task.ready) {
            // Why it waits is still being worked out.
            lines.push_back(
                shimmer(ui::Capsule(ui::Corners::continuous).fill(ui::Color::white(1, 0.14)).frame(160, 9),
                        true, 2)
                    .padding(ui::Edges::vertical, 3));
        }
        if (model.failed) {
            lines.push_back(ui::Text(QString::fromStdString(*model.failed))
                                .font(ui::Font::system(12))
                                .foregroundStyle(ui::Color::red().opacity(0.9))
                                .lineLimit(3)
                                .fixedSize(false, true));
        }

        Bot face;
        face.id = task.id;
        return ui::HStack({.spacing = 10},
                          {orbs::BotFace(face, 26),
                           ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 2},
                                      std::move(lines))})
            .padding(ui::Edges::horizontal, 10)
            .padding(ui::Edges::vertical, 7)
            .background(ui::RoundedRectangle(10, ui::Corners::continuous)
                            .fill(ui::Color::white(1, *hover ? 0.13 : 0.08))
                            .animation(style::hoverEase(), *hover))
            .contentShape(ui::Rectangle())
            .onTapGesture([open = model.open] { open(); })
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

ui::View DoneTitle(const QString& title, double cap) {
    return ui::Component(
        std::make_pair(title, cap), [](ui::Context& context, const std::pair<QString, double>& in) {
            const ui::State<bool> hover = context.state(false);
            return ui::CustomLayout(std::make_shared<CappedWidth>(in.second),
                                    {ui::Text(titleOrUntitled(in.first))
                                         .font(ui::Font::system(13))
                                         .foregroundStyle(ui::Color::white(1, *hover ? 0.95 : 0.55))
                                         .lineLimit(1)
                                         .animation(style::hoverEase(), *hover)})
                .onHover([hover](bool inside) { hover.set(inside); });
        });
}

ui::View OpenInAppButton(bool chord, std::function<void()> action) {
    return ui::Component([chord, action = std::move(action)](ui::Context& context) {
        const ui::State<bool> hover = context.state(false);
        std::vector<ui::View> label{ui::Text("Open in app")};
        if (chord) {
            label.push_back(
                ui::Text(linuxKeySigns(QString::fromUtf8("⌘⏎"))).foregroundStyle(ui::Color::white(1, 0.45)));
        }
        return ui::Button(action, ui::HStack({.spacing = 6}, std::move(label))
                                      .font(ui::Font::system(12, ui::Font::Weight::medium))
                                      .foregroundStyle(ui::Color::white())
                                      .padding(ui::Edges::horizontal, 10)
                                      .frame({.height = 22})
                                      .background(ui::Capsule(ui::Corners::continuous)
                                                      .fill(ui::Color::white(1, *hover ? 0.22 : 0.12))
                                                      .animation(style::hoverEase(), *hover))
                                      .contentShape(ui::Capsule(ui::Corners::continuous)))
            .fixedSize()
            .onHover([hover](bool inside) { hover.set(inside); });
    });
}

}  // namespace island::views
