/*
 * Builds the draft section of the card as a list of pieces from top to bottom: task header,
 * transcript, new task bar, rows, input and messages. Most pieces are components keyed by a small
 * comparable input, and they observe the parts they show, so a change runs the affected piece
 * again and not the whole draft. User actions go the other way: callbacks write to a part or to a
 * state handle of the card, and the observers follow. During dictation the pieces are mostly made
 * invisible rather than removed, which keeps the layout steady. The root must supply a layout that
 * matches the current target, since the header relies on it.
 */
#include "island/orbs/lens.h"
#include "island/support/spawn.h"
#include "island/ui/accessibility.h"
#include "island/ui/scroll.h"
#include "island/ui/text_field.h"
#include "island/ui/thumbnail_row.h"
#include "island/views/card/card_state.h"
#include "island/views/card/recording_bar.h"
#include "island/views/draft/draft_rows.h"
#include "island/views/draft/row_views.h"
#include "island/views/key_signs.h"
#include "island/views/menus/new_session_bar.h"
#include "island/views/pills/pills_view.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/style/motion.h"
#include "island/views/style/type_scale.h"
#include "island/views/transcript/island_transcript.h"

namespace island::views::card {
namespace {

// The draft area's numbers; opacities are of white unless said otherwise.
struct DraftAreaStyle {
    // The draft's rows: they scroll past their tallest, under a fade at the top.
    static constexpr double rowsMaxHeight = 116;
    static constexpr double rowSpacing = 10;
    // The fade lies over the top of the scrolling list and takes 28 of its 116 points.
    static constexpr double fadeHeight = 28;
    // A row of screenshots.
    static constexpr double thumbnailSpacing = 8;
    static constexpr double thumbnailPadding = 8;
    static constexpr double thumbnailRadius = 10;
    static constexpr double thumbnailFill = 0.06;
    // The input row and the lines under it.
    static constexpr double lineSpacing = 8;
    static constexpr double placeholderOpacity = 0.3;
    static constexpr double retrySize = 10;
    // The orb: small in the input row, large above it in the expanded mode, where it shrinks when not
    // recording and its recording pill hangs below it.
    static constexpr double smallOrb = 24;
    static constexpr double largeOrb = 80;
    // The orb is laid out as 48 points although it draws at 80 while recording, so it then
    // overflows by 16 points on each side without moving its neighbours.
    static constexpr double largeOrbFrame = 48;
    // At rest 80 * 0.6 = 48, exactly the frame it is laid out in.
    static constexpr double largeOrbResting = 0.6;
    static constexpr double pillSpacing = 8;
    static constexpr double pillVertical = 3;
    static constexpr double pillHorizontal = 8;
    static constexpr double pillGap = 8;
    // Measured from the top of the 48 point frame. The recording orb reaches 48 + 16 = 64 there,
    // and the capsule starts at 62 + 8 = 70 with its gap, 6 points below the orb.
    static constexpr double pillDrop = 62;
    // The pill slides in from this far above its resting place, out from behind the orb.
    static constexpr double pillRise = 28;
    // The capture button and its key hint.
    static constexpr double captureSpacing = 6;
    static constexpr double hintSize = style::type::callout;
    static constexpr double hintOpacity = 0.5;
    static constexpr double cameraHovered = 0.8;
    static constexpr double cameraResting = 0.6;
};

// Drawn fully transparent and out of the pointer's way while dictating, keeping its place.
ui::View fades(ui::View view, bool recording) {
    // Both modifiers are applied in either state and only their values change, so the view keeps
    // its place in the tree when dictation starts or ends.
    return view.opacity(recording ? 0 : 1).allowsHitTesting(!recording);
}

// The row is found by id when the callback runs, because the list may have changed since the
// button was built. The edit is made on a copy and handed back whole; an id that is already gone
// removes nothing.
std::function<void()> removeRow(DraftPart* draft, QUuid id) {
    return [draft, id] {
        std::vector<Row> rows = draft->rows();
        std::erase_if(rows, [&](const Row& row) { return row.id == id; });
        draft->setRows(std::move(rows));
    };
}

// Makes a row a drag source of its id and a drop target that moves the dragged row onto its place.
ui::View reorderable(ui::View view, DraftPart* draft, QUuid id) {
    // The dragged text is made from the row's id, and the drop below passes it on so that the
    // source row can be found.
    return view.draggable(rowDragText(id))
        .dropDestination(ui::DropKind::text, [draft, id](const ui::DropItems& items, QPointF) {
            std::vector<Row> rows = draft->rows();
            std::optional<QString> payload;
            if (!items.texts.isEmpty()) payload = items.texts.front();
            // A drop without text passes an empty payload. The move works on the copy, so when it
            // is refused the draft stays as it was and the drop is reported as not taken.
            if (!moveRow(rows, payload, id)) return false;
            draft->setRows(std::move(rows));
            return true;
        });
}

// The pointer refers into the given vector and is good only until that list changes. Callbacks
// that outlive the current build therefore keep the id and search again.
const Row* findRow(const std::vector<Row>& rows, const QUuid& id) {
    for (const Row& row : rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

ui::View rowList(DraftPart* draft) {
    const std::vector<Row>& rows = draft->rows();
    std::vector<ui::View> views;
    // A group takes one of three forms. A lone file becomes a full row, several files become tiles
    // on one thumbnail row, and a text group becomes an editable row for its first member. For
    // example, one screenshot is a file row, and a group of two is a pair of tiles.
    for (const std::vector<QUuid>& group : rowGroups(rows)) {
        const Row* first = findRow(rows, group.front());
        if (!first) continue;
        // The group is named after its first row, so it keeps its identity while later members
        // come and go.
        const QString key = rowDragText(first->id);
        if (group.size() == 1 && first->file) {
            views.push_back(reorderable(FileRow(QString::fromStdString(*first->file),
                                                QString::fromStdString(draft->label(*first)),
                                                removeRow(draft, first->id)),
                                        draft, first->id)
                                .transition(ui::Transition::scale(0.8).combined(ui::Transition::opacity()))
                                .id(key));
        } else if (first->file) {
            std::vector<ui::View> tiles;
            for (const QUuid& id : group) {
                const Row* row = findRow(rows, id);
                if (!row || !row->file) continue;
                // Each tile has its own id, drag source and drop target, so single screenshots can
                // be removed or moved within a group.
                tiles.push_back(
                    reorderable(FileTile(QString::fromStdString(*row->file),
                                         QString::fromStdString(draft->label(*row)), removeRow(draft, id)),
                                draft, id)
                        .transition(ui::Transition::scale(0.6).combined(ui::Transition::opacity()))
                        .id(rowDragText(id)));
            }
            views.push_back(
                ui::ThumbnailRow(DraftAreaStyle::thumbnailSpacing, ui::Group(std::move(tiles)))
                    .padding(DraftAreaStyle::thumbnailPadding)
                    .background(ui::RoundedRectangle(DraftAreaStyle::thumbnailRadius, ui::Corners::continuous)
                                    .fill(ui::Color::white(1, DraftAreaStyle::thumbnailFill)))
                    .id(key));
        } else {
            const QUuid id = first->id;
            // A copy for the binding to fall back on. The text may still be read after the row has
            // left the draft, and a pointer into the old list would no longer be good then.
            const Row known = *first;
            ui::Binding<QString> text(
                [draft, id, known] {
                    // Looks the row up at each read, so the field shows the current text and not
                    // the text from when the view was built.
                    const Row* now = findRow(draft->rows(), id);
                    return QString::fromStdString((now ? *now : known).text);
                },
                [draft, id](QString next) {
                    std::vector<Row> rows = draft->rows();
                    for (Row& row : rows) {
                        if (row.id != id) continue;
                        row.text = next.toStdString();
                        // The list is moved away here, inside a loop over it, so the return that
                        // follows must stay: another turn of the loop would walk a moved-from
                        // vector. If the id is not found, nothing is written.
                        draft->setRows(std::move(rows));
                        return;
                    }
                });
            views.push_back(
                reorderable(RowView(std::move(text), first->said, removeRow(draft, id)), draft, id).id(key));
        }
    }
    return ui::VStack({.spacing = DraftAreaStyle::rowSpacing}, std::move(views));
}

struct RowsInput {
    bool recording = false;
    std::optional<double> rowsHeight;
    bool operator==(const RowsInput&) const = default;
};

// The rows, scrolling past 116 points. While dictating they keep the height they had, unseen.
ui::View rowsArea(const CardState& card, RowsInput input) {
    // Captures just the handle used to store the measured height; the values that should cause
    // another run come through the input.
    return ui::Component(input, [rowsHeight = card.rowsHeight](ui::Context& context, const RowsInput& in) {
        DraftPart* draft = observed<DraftPart>(context);
        // Opaque black at the top edge turns transparent towards the bottom, so rows darken as
        // they scroll out of sight.
        ui::View fade =
            ui::LinearGradient{.stops = {{ui::Color::black(), 0}, {ui::Color::black().opacity(0), 1}},
                               .startPoint = ui::UnitPoint::top,
                               .endPoint = ui::UnitPoint::bottom};
        // The list is offered twice, plain and scrolling, and the first that fits is used. Rows of
        // 100 points stay plain, while 150 points exceed the 116 allowed and scroll, anchored at
        // the bottom so the last rows show. The fade ignores the pointer, which leaves the rows
        // under it usable.
        ui::View content = ui::ViewThatFits(
            ui::Axis::vertical,
            {rowList(draft),
             ui::ScrollView({.horizontal = false,
                             .vertical = true,
                             .showsIndicators = false,
                             .anchor = ui::ScrollAnchor::bottom},
                            rowList(draft))
                 .overlay(fade.frame({.height = DraftAreaStyle::fadeHeight}).allowsHitTesting(false),
                          ui::Alignment::top)});
        const bool recording = in.recording;
        ui::View area = content.frame({.maxHeight = DraftAreaStyle::rowsMaxHeight})
                            .fixedSize(false, true)
                            .onSizeChange([rowsHeight, recording](QSizeF size) {
                                // Heights are stored only outside dictation, so the last normal
                                // height is still there to reserve while recording. The comparison
                                // avoids a state change, and the rerun it could cause, when the
                                // size is the same.
                                if (!recording && *rowsHeight != size.height()) rowsHeight.set(size.height());
                            });
        // If the rows measured 90 points before dictation, the area stays 90 points high even when
        // the draft now holds fewer. Without a measurement it takes its natural height.
        if (recording && in.rowsHeight) {
            area = area.frame({.height = *in.rowsHeight, .alignment = ui::Alignment::top});
        }
        return fades(std::move(area), recording);
    });
}

// The message field: the one view that reads the typed text, besides the send button.
ui::View field(const CardState& card, std::optional<Field> focus) {
    // The focus is part of the input so that a change of focus runs the field again. The lambda
    // ignores the value, because the text field reads and writes it through the binding.
    return ui::Component(focus, [card](ui::Context& context, const std::optional<Field>&) {
        TypingPart* typing = observed<TypingPart>(context);
        // The placeholder names the tap key as the settings have it now.
        const IslandPart* island = observed<IslandPart>(context);
        // Used only inside the callback, so it is fetched without being observed.
        TargetsPart* targets = partOf<TargetsPart>(context);
        ui::Binding<QString> text([typing] { return QString::fromStdString(typing->typing()); },
                                  [typing](QString next) { typing->setTyping(next.toStdString()); });
        return ui::TextField(std::move(text),
                             {.placeholder = inputPlaceholder(QString::fromStdString(island->tapKey())),
                              .placeholderColor = ui::Color::white(1, DraftAreaStyle::placeholderOpacity),
                              .axis = ui::Axis::vertical,
                              .minLines = 1,
                              .maxLines = 6,
                              .focused = ui::focusBinding(card.focus, Field::input),
                              .onSubmit = {}})
            // Typing closes the task list.
            .onChange<bool>(typing->typing().empty(),
                            [targets, typed = card.typedChanged](const bool&, const bool& empty) {
                                // The watched value is whether the text is empty, so this runs
                                // when that flips: going from "" to "a" triggers it, going from
                                // "a" to "ab" does not.
                                if (!empty) targets->setListShown(false);
                                // The callback is optional, and calling an empty std::function
                                // would throw.
                                if (typed) typed();
                            });
    });
}

ui::View sendButton() {
    return ui::Component(std::monostate(), [](ui::Context& context, const std::monostate&) {
        // These two results are dropped because the calls matter for the observing: the button
        // runs again when the typed text or the dictation changes, and asks the draft anew whether
        // it can send. Without them it could stay enabled or disabled wrongly.
        observed<TypingPart>(context);
        observed<VoicePart>(context);
        DraftPart* draft = observed<DraftPart>(context);
        return ui::Button([draft] { spawn([draft]() -> QCoro::Task<> { co_await draft->send(); }); },
                          ui::Image::systemName("arrow.up.circle.fill").font(ui::Font::title2()))
            .disabled(!draft->canSend() || draft->sending())
            .help(linuxKeySigns(u"Send (⏎)"));
    });
}

// The orb of a size, reading the dictation and its level (20 polls a second run this view alone).
ui::View orb(double size, bool lens) {
    struct Input {
        double size;
        bool lens;
        bool operator==(const Input&) const = default;
    };
    return ui::Component(Input{size, lens}, [](ui::Context& context, const Input& in) {
        VoicePart* voice = observed<VoicePart>(context);
        // The level has its own signal and needs its own subscription. Keeping it inside this
        // small component confines the frequent reruns to the orb.
        context.observe(voice, &VoicePart::levelChanged);
        return MicButton({.size = in.size,
                          .lens = in.lens,
                          .level = voice->level(),
                          .dictation = voice->dictation(),
                          .toggle = [voice] { spawn([voice] { return voice->toggleDictation(); }); }});
    });
}

struct LargeOrbInput {
    bool recording = false;
    bool orbHovered = false;
    bool pillHovered = false;
    bool captureHovered = false;
    bool operator==(const LargeOrbInput&) const = default;
};

ui::View largeOrb(const CardState& card, LargeOrbInput input) {
    return ui::Component(input, [card](ui::Context& context, const LargeOrbInput& in) {
        VoicePart* voice = observed<VoicePart>(context);
        // The pointer may be over either one, so moving from the orb down to the pill does not
        // close it. The pill's hover area includes the 8 point gap above the capsule, which helps
        // to bridge the way.
        const bool hovered = in.orbHovered || in.pillHovered;
        // Outside recording there is no pill. While recording, the drawing hint alone brings it up
        // without timer or camera, and hovering adds both, since the same flag is passed on to the
        // pill and the tools.
        const bool controls = in.recording && (voice->drawHint() || hovered);
        const auto pillHovered = card.pillHovered;
        const auto orbHovered = card.orbHovered;
        ui::View pill = ui::If(controls, [&] {
            return ui::HStack({.spacing = DraftAreaStyle::pillSpacing},
                              {RecordingPill(hovered, voice->recordingSince(),
                                             tools(card, hovered, in.captureHovered))})
                .padding(ui::EdgeInsets{.top = DraftAreaStyle::pillVertical,
                                        .leading = DraftAreaStyle::pillHorizontal,
                                        .bottom = DraftAreaStyle::pillVertical,
                                        .trailing = DraftAreaStyle::pillHorizontal})
                .background(ui::Capsule(ui::Corners::continuous).fill(ui::Color::black()))
                .anchorPreference<ui::DrawnArea>([](const ui::Anchor& anchor) {
                    const QRectF& capsule = anchor.rootFrame;
                    // Half the shorter side is the corner radius of a capsule: one of 120 x 30 is
                    // reported with a radius of 15.
                    return ui::DrawnArea::Value{{capsule, std::min(capsule.width(), capsule.height()) / 2}};
                })
                .padding(ui::Edges::top, DraftAreaStyle::pillGap)
                .contentShape(ui::Rectangle())
                .onHover([pillHovered](bool inside) { pillHovered.set(inside); })
                .fixedSize()
                .offset(0, DraftAreaStyle::pillDrop)
                .transition(ui::Transition::offset(0, -DraftAreaStyle::pillRise));
        });
        // Recording, the orb stands alone where the card's fill has gone: it reports its glass as drawn.
        // Without a compositor only the drawn area shows, and the halo around the glass would stand on
        // black there, a dark ring, rather than on what lies behind.
        return orb(DraftAreaStyle::largeOrb, true)
            .anchorPreference<ui::DrawnArea>([recording = in.recording](const ui::Anchor& anchor) {
                // At rest the orb reports no area of its own.
                if (!recording) return ui::DrawnArea::Value{};
                const QRectF& frame = anchor.rootFrame;
                // The glass is a fraction of the orb's half width: an 80 point frame gives 40 *
                // lensGlassRadius. The square built around the centre has sides of twice that
                // radius, so with the radius as its corner it describes a circle.
                const double radius = frame.width() / 2 * orbs::lensGlassRadius;
                const QRectF glass(frame.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
                return ui::DrawnArea::Value{{glass, radius}};
            })
            .scaleEffect(in.recording ? 1 : DraftAreaStyle::largeOrbResting)
            .onHover([orbHovered](bool inside) { orbHovered.set(inside); })
            .frame(DraftAreaStyle::largeOrbFrame, DraftAreaStyle::largeOrbFrame)
            .animation(style::flipEase(), in.recording)
            .background(std::move(pill), ui::Alignment::top)
            .animation(style::hoverGrowSpring(), hovered)
            .frame({.maxWidth = ui::infinity});
    });
}

// The large orb (in the expanded mode) and the input row, one above the other in the draft's stack.
void addInput(const CardState& card, const DraftLayout& layout, std::vector<ui::View>& items) {
    std::vector<ui::View> row;
    // The compact layout has its orb in the row, the expanded layout has the large one above it,
    // so exactly one orb is added either way.
    if (!layout.expanded) row.push_back(smallOrb(card));
    row.push_back(field(card, layout.focus));
    row.push_back(capture(card, layout.captureHovered, layout.recording));
    row.push_back(sendButton());
    // Named, so the field stays the same element (and keeps the keys) when rows appear above it.
    if (layout.expanded) {
        items.push_back(largeOrb(card, {.recording = layout.recording,
                                        .orbHovered = layout.orbHovered,
                                        .pillHovered = layout.pillHovered,
                                        .captureHovered = layout.captureHovered})
                            .id("large-orb"));
    }
    // The large orb stays outside this fade, which lets it remain visible and clickable while the
    // rest of the input row disappears.
    items.push_back(
        fades(ui::HStack({.spacing = DraftAreaStyle::lineSpacing}, std::move(row)), layout.recording)
            .id("input"));
}

// The targeted task's header row.
ui::View header(const CardState& card, bool recording) {
    return ui::Component(recording, [card](ui::Context& context, const bool& recording) {
        TargetsPart* targets = observed<TargetsPart>(context);
        IslandPart* island = observed<IslandPart>(context);
        // Needed for a click alone, so changes to it do not run the header again.
        LinksPart* links = partOf<LinksPart>(context);
        const ServersPart* servers = observed<ServersPart>(context);
        const IndexPart* index = observed<IndexPart>(context);
        const ActivityPart* activity = observed<ActivityPart>(context);
        const MarksPart* prMarks = observed<MarksPart>(context);
        const BotsPart* bots = observed<BotsPart>(context);
        // The root shows the header only for a session.
        const SessionKey key = *targets->target()->session;
        std::optional<QString> machine;
        if (auto name = servers->machine(key.server)) machine = QString::fromStdString(*name);
        std::optional<QString> hint;
        // The gesture is suggested only when the island wants the hint and the options allow
        // pinching. The wording then follows whether the transcript is open.
        if (island->pinchHint() && card.options.pinches) {
            hint = island->transcript() ? QStringLiteral("Pinch to hide messages")
                                        : QStringLiteral("Spread fingers to see messages");
        }
        // Stands in while the index has no entry for the session, so the row has a title from the
        // start.
        QString title = QStringLiteral("Task");
        if (const auto found = index->items().find(key); found != index->items().end())
            title = QString::fromStdString(found->second.title);
        return fades(
            TitleRow({.title = std::move(title),
                      .machine = std::move(machine),
                      .marks = sessionMarks(*index, *activity, *prMarks, key),
                      .bot = bots->bot(key),
                      .close = island->keyed() ? QStringLiteral("Esc") : QStringLiteral("⌘Esc"),
                      .list = [targets] { targets->openSearch(); },
                      .openInApp = [links, key] { spawn([links, key] { return links->showInApp(key); }); },
                      .hint = std::move(hint)}),
            recording);
    });
}

// The targeted session's transcript; its open-in-app line shows the session in the desktop app.
ui::View transcriptOf(const SessionKey& key) {
    // The session key is the input, so a change of target runs this again with callbacks bound to
    // the new session.
    return ui::Component(key, [](ui::Context& context, const SessionKey& key) {
        LinksPart* links = partOf<LinksPart>(context);
        return transcript::CardTranscript(
            key, [links, key] { spawn([links, key] { return links->showInApp(key); }); });
    });
}

// The new task's bar: its picks, and the store's servers they name.
ui::View newTaskBar() {
    return ui::Component(std::monostate(), [](ui::Context& context, const std::monostate&) {
        PicksPart* picks = observed<PicksPart>(context);
        // Observed for the rerun alone: the bar is given the picks, but a change of target must
        // refresh it too, and the same goes for the servers below.
        observed<TargetsPart>(context);
        IslandPart* island = observed<IslandPart>(context);
        observed<ServersPart>(context);
        return NewSessionBar(*picks, island->keyed());
    });
}

// The first machine about to stop that the user has not dismissed, with its extend choices.
std::optional<ui::View> boatLine(const DraftParts& parts) {
    // This is a plain function and not a component. It depends on the root observing these parts
    // and running the draft again when an alert or a dismissal changes.
    BoatsPart* boats = parts.boats;
    const auto& alerts = parts.activity->boatAlerts();
    // Takes the first alert still standing: if the first of two is dismissed, the second shows.
    // When all are dismissed or there are none, no line is made.
    const auto shown = std::find_if(alerts.begin(), alerts.end(),
                                    [boats](const BoatAlert& alert) { return !boats->isDismissed(alert); });
    if (shown == alerts.end()) return std::nullopt;
    // The callbacks run later, when the list may have been replaced, so they hold a copy of the
    // alert and not a reference into it.
    const BoatAlert alert = *shown;
    return BoatLine({.alert = alert,
                     .refused = boats->boatRefused(),
                     .extending = boats->extending(alert.server),
                     .extend =
                         [boats, alert](int minutes) {
                             spawn([boats, alert, minutes] { return boats->extendBoat(alert, minutes); });
                         },
                     .dismiss = [boats, alert] { boats->dismissBoat(alert); }});
}

// The done pill's sessions: the pill is not drawn while the island shows, so the card lists them.
ui::View doneLine() {
    return ui::Component(std::monostate(), [](ui::Context& context, const std::monostate&) {
        DonePart* done = observed<DonePart>(context);
        const IndexPart* index = observed<IndexPart>(context);
        const BotsPart* bots = observed<BotsPart>(context);
        TargetsPart* targets = partOf<TargetsPart>(context);
        IslandPart* island = partOf<IslandPart>(context);
        // Shows nothing when one of the parts is not available, before the code below dereferences
        // them.
        if (!done || !index || !bots || !targets || !island) return ui::EmptyView();
        return DoneSessions({.items = doneItems(*done, *index, *bots),
                             // As the pill's: the list empties and the session becomes the target.
                             .open =
                                 [done, targets, island](const SessionKey& key) {
                                     done->setDone({});
                                     targets->pick(Target::of(key));
                                     island->present();
                                 },
                             .openInApp = [done](const SessionKey& key) { done->openDoneInApp(key); }});
    });
}

ui::View retryButton(std::function<void()> action, bool disabled = false) {
    return ui::Button(std::move(action), ui::Text("Retry").font(ui::Font::system(DraftAreaStyle::retrySize,
                                                                                 ui::Font::Weight::semibold)))
        .disabled(disabled);
}

ui::View caption(const QString& text) {
    return ui::Text(text).font(ui::Font::caption()).foregroundStyle(ui::Color::secondary());
}

}  // namespace

// The geometry id and the card's shared namespace tie together the places where this orb appears,
// so it can travel from one to the other instead of vanishing and reappearing.
ui::View smallOrb(const CardState& card) {
    return orb(DraftAreaStyle::smallOrb, false).matchedGeometryEffect("orb", card.orbSpace);
}

ui::View capture(const CardState& card, bool hovered, bool recording) {
    struct Input {
        bool hovered;
        bool recording;
        bool operator==(const Input&) const = default;
    };
    return ui::Component(Input{hovered, recording}, [card](ui::Context& context, const Input& in) {
        // The hint names the capture key as the settings have it now.
        IslandPart* island = observed<IslandPart>(context);
        const auto cardHovered = card.cardHovered;
        const auto captureHovered = card.captureHovered;
        const auto orbHovered = card.orbHovered;
        const auto pillHovered = card.pillHovered;
        const std::optional<std::string>& hint = island->captureHint();
        // The presence of the hint is part of the condition because the builder below dereferences
        // it.
        const bool hinted = in.hovered && !in.recording && hint;
        return ui::HStack(
            {.spacing = DraftAreaStyle::captureSpacing},
            {
                ui::If(hinted,
                       [&] {
                           return ui::Text(QString::fromStdString(*hint))
                               .font(ui::Font::system(DraftAreaStyle::hintSize))
                               .foregroundStyle(ui::Color::white(1, DraftAreaStyle::hintOpacity))
                               .fixedSize()
                               .transition(ui::Transition::opacity());
                       }),
                ui::Button(
                    [island, cardHovered, captureHovered, orbHovered, pillHovered] {
                        // The hover flags are cleared before the capture starts. If the pointer's
                        // leave event does not arrive during it, the card would otherwise keep its
                        // hovered look.
                        cardHovered.set(false);
                        captureHovered.set(false);
                        orbHovered.set(false);
                        pillHovered.set(false);
                        island->capture();
                    },
                    ui::Image::systemName("camera.viewfinder")
                        .font(ui::Font::title3())
                        .foregroundStyle(ui::Color::white(
                            1, in.hovered ? DraftAreaStyle::cameraHovered : DraftAreaStyle::cameraResting)))
                    .onHover([captureHovered](bool inside) {
                        ui::withAnimation(style::flipEase(), [&] { captureHovered.set(inside); });
                    }),
            });
    });
}

ui::View tools(const CardState& card, bool showCapture, bool captureHovered) {
    struct Input {
        bool showCapture;
        bool captureHovered;
        bool operator==(const Input&) const = default;
    };
    return ui::Component(Input{showCapture, captureHovered}, [card](ui::Context& context, const Input& in) {
        VoicePart* voice = observed<VoicePart>(context);
        // Passing true for recording suppresses the capture button's key hint here, so hovering it
        // brightens the icon and adds no text.
        return RecordingTools(voice->drawHint(), in.showCapture, capture(card, in.captureHovered, true));
    });
}

// The order of the additions is the order on screen. Rows, input and some of the lines carry ids,
// so they stay the same elements when something appears or goes above them.
ui::View draft(const CardState& card, const DraftLayout& layout, const DraftParts& parts) {
    std::vector<ui::View> items;
    if (layout.header) items.push_back(header(card, layout.recording));
    if (layout.transcript) items.push_back(fades(transcriptOf(*layout.transcript), layout.recording));
    if (layout.newTask) items.push_back(fades(newTaskBar(), layout.recording));
    // The rows area, like the header, applies the recording fade itself; the other pieces are
    // wrapped here or in the input's code.
    if (layout.rowsShown) items.push_back(rowsArea(card, {layout.recording, layout.rowsHeight}).id("rows"));
    addInput(card, layout, items);
    if (auto line = boatLine(parts)) items.push_back(fades(std::move(*line), layout.recording).id("boat"));
    if (!parts.done->done().empty()) items.push_back(fades(doneLine(), layout.recording).id("done"));

    if (const auto& notice = parts.island->notice()) {
        // A notice (a send that failed) is announced as it comes.
        std::vector<ui::View> line{
            caption(QString::fromStdString(*notice)).accessibility({.role = ui::AccessibleRole::alert})};
        // A notice can come without anything to repeat, so the button appears only when there is a
        // dictation to retry.
        if (parts.voice->retryPath()) {
            line.push_back(
                retryButton([voice = parts.voice] { spawn([voice] { return voice->retryDictation(); }); }));
        }
        items.push_back(
            fades(ui::HStack({.spacing = DraftAreaStyle::lineSpacing}, std::move(line)), layout.recording));
    }
    // Independent of the notice above, so both lines can show together. Its button is disabled
    // while a retry is under way, which keeps a second click from starting another.
    if (parts.voice->lostCut()) {
        items.push_back(fades(
            ui::HStack({.spacing = DraftAreaStyle::lineSpacing},
                       {caption("Speech before a screenshot didn't transcribe."),
                        retryButton([voice = parts.voice] { spawn([voice] { return voice->retryCut(); }); },
                                    parts.voice->retryingCut())}),
            layout.recording));
    }
    // The group leaves the arrangement to the stack around it, which lays out the pieces as its
    // own children.
    return ui::Group(std::move(items));
}

}  // namespace island::views::card
