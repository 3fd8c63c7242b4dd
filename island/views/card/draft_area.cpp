#include "island/support/spawn.h"
#include "island/ui/scroll.h"
#include "island/ui/text_field.h"
#include "island/ui/thumbnail_row.h"
#include "island/views/card/card_state.h"
#include "island/views/card/recording_bar.h"
#include "island/views/draft/draft_rows.h"
#include "island/views/draft/row_views.h"
#include "island/views/key_signs.h"
#include "island/views/menus/new_session_bar.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/transcript/island_transcript.h"

namespace island::views::card {
namespace {

constexpr double rowsMaxHeight = 116;

// Drawn fully transparent and out of the pointer's way while dictating, keeping its place.
ui::View fades(ui::View view, bool recording) {
    return view.opacity(recording ? 0 : 1).allowsHitTesting(!recording);
}

std::function<void()> removeRow(Composer& composer, QUuid id) {
    return [&composer, id] {
        std::vector<Row> rows = composer.rows();
        std::erase_if(rows, [&](const Row& row) { return row.id == id; });
        composer.setRows(std::move(rows));
    };
}

// Makes a row a drag source of its id and a drop target that moves the dragged row onto its place.
ui::View reorderable(ui::View view, Composer& composer, QUuid id) {
    return view.draggable(rowDragText(id))
        .dropDestination(ui::DropKind::text, [&composer, id](const ui::DropItems& items, QPointF) {
            std::vector<Row> rows = composer.rows();
            std::optional<QString> payload;
            if (!items.texts.isEmpty()) payload = items.texts.front();
            if (!moveRow(rows, payload, id)) return false;
            composer.setRows(std::move(rows));
            return true;
        });
}

const Row* findRow(const std::vector<Row>& rows, const QUuid& id) {
    for (const Row& row : rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

ui::View rowList(const CardState& card) {
    Composer& composer = card.composer;
    const std::vector<Row>& rows = composer.rows();
    std::vector<ui::View> views;
    for (const std::vector<QUuid>& group : rowGroups(rows)) {
        const Row* first = findRow(rows, group.front());
        if (!first) continue;
        const QString key = rowDragText(first->id);
        if (group.size() == 1 && first->file) {
            views.push_back(reorderable(FileRow(QString::fromStdString(*first->file),
                                                QString::fromStdString(composer.label(*first)),
                                                removeRow(composer, first->id)),
                                        composer, first->id)
                                .transition(ui::Transition::scale(0.8).combined(ui::Transition::opacity()))
                                .id(key));
        } else if (first->file) {
            std::vector<ui::View> tiles;
            for (const QUuid& id : group) {
                const Row* row = findRow(rows, id);
                if (!row || !row->file) continue;
                tiles.push_back(
                    reorderable(
                        FileTile(QString::fromStdString(*row->file),
                                 QString::fromStdString(composer.label(*row)), removeRow(composer, id)),
                        composer, id)
                        .transition(ui::Transition::scale(0.6).combined(ui::Transition::opacity()))
                        .id(rowDragText(id)));
            }
            views.push_back(
                ui::ThumbnailRow(8, ui::Group(std::move(tiles)))
                    .padding(8)
                    .background(
                        ui::RoundedRectangle(10, ui::Corners::continuous).fill(ui::Color::white(1, 0.06)))
                    .id(key));
        } else {
            const QUuid id = first->id;
            const Row known = *first;
            ui::Binding<QString> text(
                [&composer, id, known] {
                    const Row* now = findRow(composer.rows(), id);
                    return QString::fromStdString((now ? *now : known).text);
                },
                [&composer, id](QString next) {
                    std::vector<Row> rows = composer.rows();
                    for (Row& row : rows) {
                        if (row.id != id) continue;
                        row.text = next.toStdString();
                        composer.setRows(std::move(rows));
                        return;
                    }
                });
            views.push_back(
                reorderable(RowView(std::move(text), first->said, removeRow(composer, id)), composer, id)
                    .id(key));
        }
    }
    return ui::VStack({.spacing = 10}, std::move(views));
}

ui::View rowsArea(const CardState& card) {
    const bool recording = card.recording();
    ui::View fade = ui::LinearGradient{.stops = {{ui::Color::black(), 0}, {ui::Color::black().opacity(0), 1}},
                                       .startPoint = ui::UnitPoint::top,
                                       .endPoint = ui::UnitPoint::bottom};
    ui::View content = ui::ViewThatFits(
        ui::Axis::vertical, {rowList(card), ui::ScrollView({.horizontal = false,
                                                            .vertical = true,
                                                            .showsIndicators = false,
                                                            .anchor = ui::ScrollAnchor::bottom},
                                                           rowList(card))
                                                .overlay(fade.frame({.height = 28}).allowsHitTesting(false),
                                                         ui::Alignment::top)});
    const auto rowsHeight = card.rowsHeight;
    ui::View area = content.frame({.maxHeight = rowsMaxHeight})
                        .fixedSize(false, true)
                        .onSizeChange([rowsHeight, recording](QSizeF size) {
                            if (!recording && *rowsHeight != size.height()) rowsHeight.set(size.height());
                        });
    if (recording && *card.rowsHeight) {
        area = area.frame({.height = **card.rowsHeight, .alignment = ui::Alignment::top});
    }
    return fades(std::move(area), recording);
}

ui::View field(const CardState& card) {
    Composer& composer = card.composer;
    ui::Binding<QString> typing([&composer] { return QString::fromStdString(composer.typing()); },
                                [&composer](QString text) { composer.setTyping(text.toStdString()); });
    return ui::TextField(std::move(typing), {.placeholder = inputPlaceholder(card.options.tapKey),
                                             .placeholderColor = ui::Color::white(1, 0.3),
                                             .axis = ui::Axis::vertical,
                                             .minLines = 1,
                                             .maxLines = 6,
                                             .focused = ui::focusBinding(card.focus, Field::input),
                                             .onSubmit = {}});
}

ui::View sendButton(const CardState& card) {
    Composer& composer = card.composer;
    return ui::Button([&composer] { spawn([&composer]() -> QCoro::Task<> { co_await composer.send(); }); },
                      ui::Image::systemName("arrow.up.circle.fill").font(ui::Font::title2()))
        .disabled(!composer.canSend() || composer.sending())
        .help(linuxKeySigns(u"Send (⏎)"));
}

MicButtonModel orbModel(const CardState& card, double size, bool lens) {
    Composer& composer = card.composer;
    return {.size = size,
            .lens = lens,
            .level = composer.level(),
            .dictation = composer.dictation(),
            .toggle = [&composer] { spawn([&composer] { return composer.toggleDictation(); }); }};
}

ui::View largeOrb(const CardState& card) {
    const bool recording = card.recording();
    const auto orbHovered = card.orbHovered;
    const auto pillHovered = card.pillHovered;
    const bool controls = recording && (card.composer.drawHint() || *orbHovered || *pillHovered);
    ui::View pill = ui::If(controls, [&] {
        ui::View tools = RecordingTools(card.composer.drawHint(), *orbHovered || *pillHovered, capture(card));
        return ui::HStack({.spacing = 8},
                          {RecordingPill(*orbHovered || *pillHovered, card.composer.recordingSince(), tools)})
            .padding(ui::EdgeInsets{.top = 3, .leading = 8, .bottom = 3, .trailing = 8})
            .background(ui::Capsule(ui::Corners::continuous).fill(ui::Color::black()))
            .padding(ui::Edges::top, 8)
            .contentShape(ui::Rectangle())
            .onHover([pillHovered](bool inside) { pillHovered.set(inside); })
            .fixedSize()
            .offset(0, 62)
            .transition(ui::Transition::offset(0, -28));
    });
    return MicButton(orbModel(card, 80, true))
        .scaleEffect(recording ? 1 : 0.6)
        .onHover([orbHovered](bool inside) { orbHovered.set(inside); })
        .frame(48, 48)
        .animation(ui::Animation::easeOut(0.15), recording)
        .background(std::move(pill), ui::Alignment::top)
        .animation(ui::Animation::spring(0.3, 0.8), *orbHovered || *pillHovered)
        .frame({.maxWidth = ui::infinity});
}

// The large orb (in the expanded mode) and the input row, one above the other in the draft's stack.
void addInput(const CardState& card, std::vector<ui::View>& items) {
    const bool recording = card.recording();
    std::vector<ui::View> row;
    if (!card.expanded()) row.push_back(smallOrb(card));
    row.push_back(field(card));
    row.push_back(capture(card));
    row.push_back(sendButton(card));
    // Named, so the field stays the same element (and keeps the keys) when rows appear above it.
    if (card.expanded()) items.push_back(largeOrb(card).id("large-orb"));
    items.push_back(fades(ui::HStack({.spacing = 8}, std::move(row)), recording).id("input"));
}

ui::View retryButton(std::function<void()> action, bool disabled = false) {
    return ui::Button(std::move(action),
                      ui::Text("Retry").font(ui::Font::system(10, ui::Font::Weight::semibold)))
        .disabled(disabled);
}

ui::View caption(const QString& text) {
    return ui::Text(text).font(ui::Font::caption()).foregroundStyle(ui::Color::secondary());
}

}  // namespace

ui::View smallOrb(const CardState& card) {
    return MicButton(orbModel(card, 24, false)).matchedGeometryEffect("orb", card.orbSpace);
}

ui::View capture(const CardState& card) {
    Composer& composer = card.composer;
    const auto cardHovered = card.cardHovered;
    const auto captureHovered = card.captureHovered;
    const auto orbHovered = card.orbHovered;
    const auto pillHovered = card.pillHovered;
    const bool hinted = *captureHovered && !card.recording() && card.options.captureHint;
    return ui::HStack({.spacing = 6},
                      {
                          ui::If(hinted,
                                 [&] {
                                     return ui::Text(*card.options.captureHint)
                                         .font(ui::Font::system(12))
                                         .foregroundStyle(ui::Color::white(1, 0.5))
                                         .fixedSize()
                                         .transition(ui::Transition::opacity());
                                 }),
                          ui::Button(
                              [&composer, cardHovered, captureHovered, orbHovered, pillHovered] {
                                  cardHovered.set(false);
                                  captureHovered.set(false);
                                  orbHovered.set(false);
                                  pillHovered.set(false);
                                  if (composer.capture) composer.capture();
                              },
                              ui::Image::systemName("camera.viewfinder")
                                  .font(ui::Font::title3())
                                  .foregroundStyle(ui::Color::white(1, *captureHovered ? 0.8 : 0.6)))
                              .onHover([captureHovered](bool inside) {
                                  ui::withAnimation(ui::Animation::easeOut(0.15),
                                                    [&] { captureHovered.set(inside); });
                              }),
                      });
}

ui::View draft(const CardState& card) {
    Composer& composer = card.composer;
    const Store& store = card.store;
    const bool recording = card.recording();
    std::vector<ui::View> items;

    const std::optional<Target>& target = composer.target();
    if (!composer.listShown() && target && target->session) {
        const SessionKey key = *target->session;
        std::optional<QString> machine;
        if (auto name = store.machine(key.server)) machine = QString::fromStdString(*name);
        std::optional<QString> hint;
        if (composer.pinchHint()) {
            hint = composer.transcript() ? QStringLiteral("Pinch to hide messages")
                                         : QStringLiteral("Spread fingers to see messages");
        }
        Composer* c = &composer;
        items.push_back(
            fades(TitleRow({.title = card.title(),
                            .machine = std::move(machine),
                            .marks = store.marks(key),
                            .bot = store.bot(key),
                            .close = composer.keyed() ? QStringLiteral("Esc") : QStringLiteral("⌘Esc"),
                            .list = [c] { c->openSearch(); },
                            .openInApp = [c, key] { spawn([c, key] { return c->showInApp(key); }); },
                            .hint = std::move(hint)}),
                  recording));
        if (composer.transcript()) {
            items.push_back(fades(
                transcript::CardTranscript(key, [c, key] { spawn([c, key] { return c->showInApp(key); }); }),
                recording));
        }
    }
    if (target && target->isNew()) items.push_back(fades(NewSessionBar(composer), recording));

    const bool rowsShown = recording ? card.rowsHeight->has_value() : !composer.rows().empty();
    if (rowsShown) items.push_back(rowsArea(card).id("rows"));
    addInput(card, items);

    if (const auto& notice = composer.notice()) {
        std::vector<ui::View> line{caption(QString::fromStdString(*notice))};
        if (composer.retryPath()) {
            line.push_back(retryButton([c = &composer] { spawn([c] { return c->retryDictation(); }); }));
        }
        items.push_back(fades(ui::HStack({.spacing = 8}, std::move(line)), recording));
    }
    if (composer.lostCut()) {
        items.push_back(fades(
            ui::HStack({.spacing = 8}, {caption("Speech before a screenshot didn't transcribe."),
                                        retryButton([c = &composer] { spawn([c] { return c->retryCut(); }); },
                                                    composer.retryingCut())}),
            recording));
    }
    return ui::Group(std::move(items));
}

}  // namespace island::views::card
