#include "island/views/card/island_view.h"

#include <cmath>

#include "island/views/asks/ask_views.h"
#include "island/views/card/card_face.h"
#include "island/views/card/card_state.h"
#include "island/views/card/notch_shape.h"
#include "island/views/card/recording_bar.h"
#include "island/views/composer_environment.h"
#include "island/views/list/session_list.h"
#include "island/views/menus/card_menu.h"
#include "island/views/menus/new_session_bar.h"
#include "island/views/style.h"
#include "island/views/viewer/image_viewer.h"

namespace island::views {
namespace card {

QString CardState::title() const {
    const std::optional<Target>& target = composer.target();
    if (!target || !target->session) return QStringLiteral("New task");
    const auto found = store.items().find(*target->session);
    if (found == store.items().end()) return QStringLiteral("Task");
    return QString::fromStdString(found->second.title);
}

namespace {

ui::View cardContent(const CardState& card) {
    const Composer& composer = card.composer;
    if (card.recording() && !card.expanded()) {
        ui::View tools = RecordingTools(composer.drawHint(), *card.cardHovered, capture(card));
        return ui::HStack({.spacing = 8}, {RecordingBar(smallOrb(card), composer.recordingSince(), tools)})
            .padding(ui::Edges::horizontal, 4);
    }
    if (composer.sent()) {
        return SentLabel(QString::fromStdString(composer.sentLabel()), composer.sentLabel() == "Denied");
    }
    if (const auto ask = composer.ask(); ask && !card.recording()) return AskCard(*ask, card.store);
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 8}, {draft(card)});
}

ui::View cardFace(const CardState& card) {
    const Composer& composer = card.composer;
    const bool atNotch = composer.placement() == Placement::notch;
    const bool spill = card.recording() && card.expanded();
    const auto hovered = card.cardHovered;
    ui::View face =
        CardFace({.content = cardContent(card),
                  .atNotch = atNotch,
                  .notchHeight = atNotch ? composer.notchHeight() : 0,
                  .recordingExpanded = spill,
                  .denied = composer.sent() && composer.sentLabel() == "Denied",
                  .dropping = *card.dropping,
                  .viewer = composer.viewing() ? std::optional<ui::View>(ImageViewer()) : std::nullopt,
                  .hovered = [hovered](bool inside) { hovered.set(inside); }})
            .anchorPreference<CardArea>(
                [atNotch](const ui::Anchor& anchor) { return cardArea(anchor.rootFrame, atNotch); });
    return composerCard(face, {.composer = card.composer,
                               .store = card.store,
                               .dropping = card.dropping,
                               .pulse = {.grows = card.grows, .pulses = card.pulses},
                               .quit = card.options.quit});
}

}  // namespace
}  // namespace card

CardArea::Value cardArea(const QRectF& card, bool atNotch) {
    CardArea::Value parts{{card, style::cardRadius}};
    if (!atNotch || card.isEmpty()) return parts;
    // At the notch the body's top corners are square: they meet the ears.
    parts.push_back(
        {QRectF(card.left(), card.top(), card.width(), std::min(card.height(), style::cardRadius)), 0});
    // The ears, a strip a point high for each point of their height, each as wide as the ear is at the
    // strip's lower edge, where it is narrowest: the area never reaches past what is drawn. The ear's
    // curve is x = side -+ 12 (1 - t)^2 at y = top + 12 t^2.
    const double ear = NotchShape::ear;
    for (int row = 0; row < int(ear); ++row) {
        const double t = std::sqrt((row + 1) / ear);
        const double reach = ear * (1 - t) * (1 - t);
        parts.push_back({QRectF(card.left() - reach, card.top() + row, card.width() + 2 * reach, 1), 0});
    }
    return parts;
}

ui::View IslandView(Composer& composer, const Store& store, IslandViewOptions options) {
    return ui::Component([&composer, &store, options = std::move(options)](ui::Context& context) {
        context.observe(&composer, &Composer::changed);
        context.observe(&store, &Store::changed);
        card::CardState card{
            .composer = composer,
            .store = store,
            .options = options,
            .focus = context.state(std::optional<Field>()),
            .cardHovered = context.state(false),
            .captureHovered = context.state(false),
            .orbHovered = context.state(false),
            .pillHovered = context.state(false),
            .rowsHeight = context.state(std::optional<double>()),
            .dropping = context.state(false),
            .pulses = context.state(0),
            .grows = context.state(true),
            .orbSpace = *context.state(ui::Namespace::make()),
        };
        const bool atNotch = composer.placement() == Placement::notch;
        const bool recording = card.recording();
        const bool fits = (recording && !card.expanded()) || composer.sent();
        const bool shown = composer.shown();
        const ui::Animation change = ui::Animation::spring(0.25, 0.85);

        ui::View farSide;
        if (composer.listShown() && !composer.ask()) farSide = SessionList(composer, store, card.focus);
        ui::View stacked = ui::VStack({.spacing = 0}, {card::cardFace(card), CardPeeks()});
        ui::View root = atNotch ? ui::VStack({.spacing = 8}, {stacked, farSide})
                                : ui::VStack({.spacing = 8}, {farSide, stacked});
        if (!fits) root = root.frame({.width = cardWidth});
        root = root.fixedSize(fits, true)
                   .scaleEffect(shown ? 1 : 0.5, atNotch ? ui::UnitPoint::top : ui::UnitPoint::bottom)
                   .opacity(shown ? 1 : 0)
                   .animation(shown ? ui::Animation::spring(0.32, 0.8) : ui::Animation::easeIn(0.15), shown)
                   .allowsHitTesting(shown)
                   .frame({.maxWidth = ui::infinity,
                           .maxHeight = ui::infinity,
                           .alignment = atNotch ? ui::Alignment::top : ui::Alignment::bottom})
                   .padding(ui::Edges::bottom, atNotch ? 0 : 24)
                   .animation(change, fits)
                   .animation(change, composer.transcript())
                   .animation(change, composer.drawHint())
                   .animation(ui::Animation::spring(0.3, 0.8), *card.cardHovered);
        root = withDropMenus(root, composer, !atNotch)
                   .transformEnvironment(
                       [c = &composer](ui::Environment& environment) { putComposer(environment, *c); })
                   .colorScheme(ui::ColorScheme::dark)
                   .environment<ui::MotionPaused>(!composer.onScreen());

        // Keep keyboard focus and the Composer's state in step; none of these runs for the first value.
        const auto focus = card.focus;
        const auto cardHovered = card.cardHovered;
        const auto orbHovered = card.orbHovered;
        const auto pillHovered = card.pillHovered;
        const auto rowsHeight = card.rowsHeight;
        Composer* c = &composer;
        return root
            // The panel makes its view as it first shows, after that opening was counted (and before the
            // Composer hears it is shown): the opening's focus is taken here.
            .onAppear([c, focus] {
                if (c->opens() > 0 && !c->listShown()) focus.set(Field::input);
            })
            .onChange<Placement>(composer.placement(),
                                 [c](const Placement&, const Placement&) {
                                     if (c->reposition) c->reposition();
                                 })
            .onChange<int>(composer.opens(), [focus](const int&, const int&) { focus.set(Field::input); })
            .onChange<std::optional<Field>>(
                *focus,
                [c](const std::optional<Field>&, const std::optional<Field>& now) { c->setField(now); })
            .onChange<bool>(recording,
                            [focus, orbHovered, pillHovered](const bool&, const bool& now) {
                                focus.set(now ? std::nullopt : std::optional<Field>(Field::input));
                                orbHovered.set(false);
                                pillHovered.set(false);
                            })
            .onChange<bool>(composer.rows().empty(),
                            [c, rowsHeight](const bool&, const bool& empty) {
                                const Dictation d = c->dictation();
                                if (empty && d != Dictation::starting && d != Dictation::recording) {
                                    rowsHeight.set(std::nullopt);
                                }
                            })
            .onChange<bool>(shown,
                            [cardHovered](const bool&, const bool& now) {
                                if (!now) cardHovered.set(false);
                            })
            .onChange<int>(composer.searches(),
                           [c, focus](const int&, const int&) {
                               c->setListShown(true);
                               focus.set(Field::search);
                           })
            .onChange<bool>(composer.listShown(),
                            [focus](const bool&, const bool& now) {
                                if (!now) focus.set(Field::input);
                            })
            .onChange<bool>(composer.typing().empty(), [c](const bool&, const bool& empty) {
                if (!empty) c->setListShown(false);
            });
    });
}

}  // namespace island::views
