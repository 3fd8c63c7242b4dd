#include "island/views/card/island_view.h"

#include <cmath>
#include <optional>
#include <string>

#include "island/views/asks/ask_views.h"
#include "island/views/card/card_face.h"
#include "island/views/card/card_state.h"
#include "island/views/card/notch_shape.h"
#include "island/views/card/recording_bar.h"
#include "island/views/list/session_list.h"
#include "island/views/menus/card_menu.h"
#include "island/views/menus/new_session_bar.h"
#include "island/views/style/motion.h"
#include "island/views/style/shapes.h"
#include "island/views/viewer/image_viewer.h"

namespace island::views {

namespace {

// The card's own numbers around its face; what the pieces inside hold is theirs.
struct IslandViewStyle {
    // The compact recording bar, inset a little from the card's padding.
    static constexpr double barSpacing = 8;
    static constexpr double barInset = 4;
    static constexpr double draftSpacing = 8;
    // The session list beside the card, above it at the bottom and below it at the notch.
    static constexpr double listGap = 8;
    // A hidden card shrinks to half towards the edge it hangs from as it fades.
    static constexpr double hiddenScale = 0.5;
};

}  // namespace

namespace card {
namespace {

// The compact card while dictating: the recording bar, whose orb flies from the input row.
ui::View recordingBar(const CardState& card, bool cardHovered, bool captureHovered) {
    struct Input {
        bool cardHovered;
        bool captureHovered;
        bool operator==(const Input&) const = default;
    };
    return ui::Component(Input{cardHovered, captureHovered}, [card](ui::Context& context, const Input& in) {
        VoicePart* voice = observed<VoicePart>(context);
        return ui::HStack({.spacing = IslandViewStyle::barSpacing},
                          {RecordingBar(smallOrb(card), voice->recordingSince(),
                                        tools(card, in.cardHovered, in.captureHovered))})
            .padding(ui::Edges::horizontal, IslandViewStyle::barInset);
    });
}

ui::View cardContent(const CardState& card, const DraftLayout& layout, const DraftParts& parts,
                     DraftPart* draftPart, AsksPart* asks) {
    if (layout.recording && !layout.expanded)
        return recordingBar(card, layout.cardHovered, layout.captureHovered);
    if (draftPart->sent()) {
        return SentLabel(QString::fromStdString(draftPart->sentLabel()), draftPart->sentLabel() == "Denied");
    }
    if (const auto ask = asks->ask(); ask && !layout.recording) return AskCard(*ask);
    return ui::VStack(
        {.alignment = ui::HorizontalAlignment::leading, .spacing = IslandViewStyle::draftSpacing},
        {draft(card, layout, parts)});
}

}  // namespace
}  // namespace card

ui::DrawnArea::Value cardArea(const QRectF& card, bool atNotch) {
    ui::DrawnArea::Value parts{{card, style::cardRadius}};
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

ui::View IslandView(IslandViewOptions options) {
    return ui::Component([options = std::move(options)](ui::Context& context) {
        IslandPart* island = observed<IslandPart>(context);
        VoicePart* voice = observed<VoicePart>(context);
        DraftPart* draftPart = observed<DraftPart>(context);
        TargetsPart* targets = observed<TargetsPart>(context);
        AsksPart* asks = observed<AsksPart>(context);
        // Which ask shows is read from the Store's asks as well, and the boat line from its boat alerts.
        const ActivityPart* activity = observed<ActivityPart>(context);
        BoatsPart* boats = observed<BoatsPart>(context);
        // Whether the card lists the done pill's sessions, which the pill does not show while it is shown.
        DonePart* done = observed<DonePart>(context);
        // The drop menus over the card, and the card's drops and picks loading, read the picks and the
        // servers (their states, and their names in the menus).
        PicksPart* picks = observed<PicksPart>(context);
        const ServersPart* servers = observed<ServersPart>(context);
        // Without the Composer's or the Store's parts the card shows nothing: its pieces read the parts they
        // show unchecked, and `putComposer` and `putStore` set every part of each at once.
        if (!island || !voice || !draftPart || !targets || !asks || !activity || !boats || !done || !picks ||
            !servers)
            return ui::EmptyView();
        const card::CardState card{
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
            .typedChanged = context.invalidator(),
        };
        // Read, not observed: whether an ask shows depends on whether anything is typed, and the field runs
        // this body again when that turns (`typedChanged`).
        [[maybe_unused]] const bool typed = !partOf<TypingPart>(context)->typing().empty();
        const bool atNotch = island->placement() == Placement::notch;
        const bool recording = card::recording(voice->dictation());
        const bool expanded = island->mode() == InputMode::expanded;
        const bool sent = draftPart->sent();
        const bool fits = (recording && !expanded) || sent;
        const bool shown = island->shown();
        const bool denied = sent && draftPart->sentLabel() == "Denied";
        const std::optional<Target>& target = targets->target();
        const card::DraftLayout layout{
            .header = !targets->listShown() && target && target->session,
            .transcript = !targets->listShown() && target && target->session && island->transcript()
                              ? target->session
                              : std::nullopt,
            .newTask = target && target->isNew(),
            .recording = recording,
            .expanded = expanded,
            .rowsShown = recording ? card.rowsHeight->has_value() : !draftPart->rows().empty(),
            .rowsHeight = *card.rowsHeight,
            .focus = *card.focus,
            .captureHovered = *card.captureHovered,
            .orbHovered = *card.orbHovered,
            .pillHovered = *card.pillHovered,
            .cardHovered = *card.cardHovered,
        };
        const ui::Animation change = style::reshapeSpring();
        const auto hovered = card.cardHovered;
        ui::View face =
            CardFace({.content = card::cardContent(card, layout, {island, voice, boats, activity, done},
                                                   draftPart, asks),
                      .atNotch = atNotch,
                      .notchHeight = atNotch ? island->notchHeight() : 0,
                      .recordingExpanded = recording && expanded,
                      .denied = denied,
                      .dropping = *card.dropping,
                      .viewer = island->viewing() ? std::optional<ui::View>(ImageViewer()) : std::nullopt,
                      .hovered = [hovered](bool inside) { hovered.set(inside); }})
                // While dictation records in the expanded card, its fill and outline are gone: the large orb
                // and its pill report what is drawn.
                .anchorPreference<ui::DrawnArea>(
                    [atNotch, gone = recording && expanded](const ui::Anchor& anchor) {
                        return gone ? ui::DrawnArea::Value{} : cardArea(anchor.rootFrame, atNotch);
                    });
        face = composerCard(face, {.island = *island,
                                   .draft = *draftPart,
                                   .targets = *targets,
                                   .picks = *picks,
                                   .servers = *servers,
                                   .dropping = card.dropping,
                                   .pulse = {.grows = card.grows, .pulses = card.pulses},
                                   .quit = card.options.quit});

        ui::View farSide;
        if (targets->listShown() && !asks->ask()) farSide = SessionList(card.focus);
        ui::View stacked = ui::VStack({.spacing = 0}, {std::move(face), CardPeeks()});
        ui::View root =
            atNotch ? ui::VStack({.spacing = IslandViewStyle::listGap}, {std::move(stacked), farSide})
                    : ui::VStack({.spacing = IslandViewStyle::listGap}, {farSide, std::move(stacked)});
        if (!fits) root = root.frame({.width = cardWidth});
        root = root.fixedSize(fits, true)
                   .scaleEffect(shown ? 1 : IslandViewStyle::hiddenScale,
                                atNotch ? ui::UnitPoint::top : ui::UnitPoint::bottom)
                   .opacity(shown ? 1 : 0)
                   .animation(shown ? style::appearSpring() : style::leaveEase(), shown)
                   .allowsHitTesting(shown)
                   .frame({.maxWidth = ui::infinity,
                           .maxHeight = ui::infinity,
                           .alignment = atNotch ? ui::Alignment::top : ui::Alignment::bottom})
                   .padding(ui::Edges::bottom, atNotch ? 0 : style::bottomMargin)
                   .animation(change, fits)
                   .animation(change, island->transcript())
                   .animation(change, voice->drawHint())
                   .animation(style::hoverGrowSpring(), *card.cardHovered);
        root = withDropMenus(root, *picks, !atNotch)
                   .colorScheme(ui::ColorScheme::dark)
                   .environment<ui::MotionPaused>(!island->onScreen());

        // Keep keyboard focus and the Composer's state in step; none of these runs for the first value.
        const auto focus = card.focus;
        const auto cardHovered = card.cardHovered;
        const auto orbHovered = card.orbHovered;
        const auto pillHovered = card.pillHovered;
        const auto captureHovered = card.captureHovered;
        const auto rowsHeight = card.rowsHeight;
        std::optional<std::string> askId;
        if (const auto ask = asks->ask()) askId = ask->event.id;
        return root
            // The panel makes its view as it first shows, after that opening was counted (and before the
            // Composer hears it is shown): the opening's focus is taken here.
            .onAppear([island, targets, focus] {
                if (island->opens() > 0 && !targets->listShown()) focus.set(Field::input);
            })
            .onChange<Placement>(island->placement(),
                                 [island](const Placement&, const Placement&) { island->reposition(); })
            .onChange<int>(island->opens(), [focus](const int&, const int&) { focus.set(Field::input); })
            .onChange<std::optional<Field>>(
                *focus, [island](const std::optional<Field>&,
                                 const std::optional<Field>& now) { island->setField(now); })
            // The camera the pointer was over may go with the bar or the row it stood in, and hears no leave.
            .onChange<bool>(recording,
                            [focus, orbHovered, pillHovered, captureHovered](const bool&, const bool& now) {
                                focus.set(now ? std::nullopt : std::optional<Field>(Field::input));
                                orbHovered.set(false);
                                pillHovered.set(false);
                                captureHovered.set(false);
                            })
            .onChange<bool>(draftPart->rows().empty(),
                            [voice, rowsHeight](const bool&, const bool& empty) {
                                if (empty && !card::recording(voice->dictation()))
                                    rowsHeight.set(std::nullopt);
                            })
            // The panel keeps the keyboard a moment after the island hides; a key then must not type into
            // the unseen field, where it would hold the next ask back. The next opening gives the keys back.
            .onChange<bool>(shown,
                            [cardHovered, focus](const bool&, const bool& now) {
                                if (now) return;
                                cardHovered.set(false);
                                focus.set(std::nullopt);
                            })
            .onChange<int>(targets->searches(),
                           [targets, focus](const int&, const int&) {
                               targets->setListShown(true);
                               focus.set(Field::search);
                           })
            .onChange<bool>(targets->listShown(),
                            [focus](const bool&, const bool& now) {
                                if (!now) focus.set(Field::input);
                            })
            // An ask takes the keys from both fields and closes the image viewer over it; once no ask is left
            // the field has them again, unless the island is hidden (the next opening gives them back).
            .onChange<std::optional<std::string>>(
                askId,
                [focus, island](const std::optional<std::string>&, const std::optional<std::string>& now) {
                    if (now) {
                        focus.set(std::nullopt);
                        island->setViewing(std::nullopt);
                    } else if (island->shown()) {
                        focus.set(Field::input);
                    }
                });
    });
}

}  // namespace island::views
