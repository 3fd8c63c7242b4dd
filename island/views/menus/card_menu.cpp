/*
 * Wraps a card face in modifiers that read the composer's parts and write back to them. The menu
 * writes placement, mode and transcript to the island part; the change handlers in composerCard
 * then see a new mode or transcript and start a pulse, so the menu itself knows nothing of the
 * animation. A drop passes through a filter into new rows, which join the draft in one animated
 * step. The handlers keep plain pointers to the parts, so the parts must outlive the views and
 * menus built here.
 */
#include "island/views/menus/card_menu.h"

#include "island/platform/small_file.h"
#include "island/support/cancellation.h"
#include "island/ui/animation.h"
#include "island/ui/keyframe_animator.h"

namespace island::views {

namespace {

// How the card takes files: it swells while they are over it, their rows land with a bounce, and it pulses
// (grows, or shrinks where it gets smaller) as the transcript or the expanded draft comes or goes.
struct DropStyle {
    static constexpr double swell = 1.04;
    static constexpr double swellResponse = 0.3;
    static constexpr double swellDamping = 0.55;
    static constexpr double landResponse = 0.4;
    static constexpr double landDamping = 0.5;
    static constexpr double pulseGrow = 1.04;
    static constexpr double pulseShrink = 0.96;
    static constexpr double pulseOut = 0.14;
    static constexpr double pulseBack = 0.4;
    static constexpr double pulseSpring = 0.5;
    static constexpr double pulseBounce = 0.3;
};

}  // namespace

std::vector<Row> droppedRows(const QList<QUrl>& urls) {
    std::vector<Row> rows;
    for (const QUrl& url : urls) {
        // This check comes before toLocalFile, which gives an empty string for a web address.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Only what can be read to its end without waiting: a FIFO would hold the island up when its row
        // is drawn or sent, and a device such as /dev/zero would be uploaded without end.
        if (!isReadableRegularFile(path)) continue;
        // A fresh id makes two separate rows of a file that is dropped twice. The text stays empty
        // because the row carries only a file.
        rows.push_back({QUuid::createUuid(), {}, false, path.toStdString(), false});
    }
    return rows;
}

bool dropFiles(DraftPart& draft, IslandPart& island, const QList<QUrl>& urls) {
    // The files are checked before the animated block, and `any` is taken before `kept` is moved
    // from, since it is needed again for the haptic and the answer.
    std::vector<Row> kept = droppedRows(urls);
    const bool any = !kept.empty();
    ui::withAnimation(ui::Animation::spring(DropStyle::landResponse, DropStyle::landDamping), [&] {
        if (any) {
            // Copy, append and set: the new rows go behind those already in the draft, and the
            // draft changes once however many files arrive.
            std::vector<Row> rows = draft.rows();
            rows.insert(rows.end(), std::make_move_iterator(kept.begin()),
                        std::make_move_iterator(kept.end()));
            draft.setRows(std::move(rows));
        }
        island.setNotice(std::nullopt);
    });
    if (any) ui::performHapticFeedback();
    return any;
}

std::vector<ui::MenuItem> cardMenu(IslandPart& island, std::function<void()> quit) {
    // The closures keep this address after the call returns, so the island part must outlive the
    // menu.
    IslandPart* c = &island;
    return {
        ui::MenuPicker{
            QStringLiteral("Position"),
            {QStringLiteral("Top"), QStringLiteral("Bottom")},
            ui::Binding<int>(
                [c] { return int(c->placement()); },
                [c](int index) { c->setPlacement(index == 1 ? Placement::bottom : Placement::notch); })},
        ui::MenuPicker{QStringLiteral("Layout"),
                       {QStringLiteral("Compact"), QStringLiteral("Expanded")},
                       ui::Binding<int>([c] { return int(c->mode()); },
                                        [c](int index) {
                                            // Index 1 is the second title and any other index
                                            // means compact. The getters cast the enums straight
                                            // to an index, so the order of InputMode and Placement
                                            // values must match the order of the titles.
                                            c->setMode(index == 1 ? InputMode::expanded : InputMode::compact);
                                        })},
        ui::MenuDivider{},
        ui::MenuToggle{
            QStringLiteral("Show Messages"),
            ui::Binding<bool>([c] { return c->transcript(); }, [c](bool on) { c->setTranscript(on); })},
        ui::MenuDivider{},
        ui::MenuButton{QStringLiteral("Quit Vorn Island"), std::move(quit)},
    };
}

void CardPulse::pulse(bool grow) const {
    // The direction is set first, so the keyframes made when the trigger changes read this pulse's.
    grows.set(grow);
    // A count differs from the one before it, so two pulses in the same direction both trigger the
    // keyframes; `grows` alone would not change.
    pulses.set(*pulses + 1);
}

std::vector<QUuid> connectedServers(const ServersPart& servers) {
    std::vector<QUuid> ids;
    const auto& states = servers.serverState();
    for (const Server& server : servers.servers()) {
        // The server list is walked, not the state map, which gives the result its order. A server
        // without a state entry counts as not connected.
        const auto found = states.find(server.id);
        if (found != states.end() && found->second.kind == Connection::State::Kind::connected) {
            ids.push_back(server.id);
        }
    }
    return ids;
}

namespace {

// Joins the ids into one value the task can compare: a link that comes or goes changes the string
// and runs the task again. With nothing connected it is empty.
QString serversKey(const std::vector<QUuid>& ids) {
    QString key;
    for (const QUuid& id : ids) key += id.toString(QUuid::WithoutBraces) + QLatin1Char(' ');
    return key;
}

}  // namespace

ui::View composerCard(ui::View face, const ComposerCardModel& model) {
    // The closures below run after this call, when `model` may be gone, so they take the parts'
    // own addresses and copies of the state handles.
    IslandPart* c = &model.island;
    DraftPart* draft = &model.draft;
    TargetsPart* targets = &model.targets;
    PicksPart* picks = &model.picks;
    const ServersPart* servers = &model.servers;
    const bool atNotch = c->placement() == Placement::notch;
    const bool dropping = *model.dropping;
    const bool grows = *model.pulse.grows;
    const ui::State<bool> droppingState = model.dropping;
    const CardPulse pulse = model.pulse;
    return face.scaleEffect(dropping ? DropStyle::swell : 1)
        .animation(ui::Animation::spring(DropStyle::swellResponse, DropStyle::swellDamping), dropping)
        .keyframeAnimator<double>(
            1.0, *model.pulse.pulses,
            [atNotch](ui::View content, const double& scale) {
                // The card scales from its top edge at the notch and from its bottom edge
                // otherwise, so that edge stays in place during a pulse.
                return content.scaleEffect(scale, atNotch ? ui::UnitPoint::top : ui::UnitPoint::bottom);
            },
            [grows](const double&) {
                // The first keyframe goes out without a bounce, the second returns with one. The
                // last value is 1.0, so no scale is left behind after a pulse.
                return ui::Keyframes<double>(
                    {{grows ? DropStyle::pulseGrow : DropStyle::pulseShrink, DropStyle::pulseOut,
                      ui::Spring::withDuration(DropStyle::pulseSpring, 0)},
                     {1.0, DropStyle::pulseBack,
                      ui::Spring::withDuration(DropStyle::pulseSpring, DropStyle::pulseBounce)}});
            })
        .onChange<bool>(c->transcript(), [pulse](const bool&, const bool& now) { pulse.pulse(now); })
        .onChange<InputMode>(
            c->mode(),
            [pulse](const InputMode&, const InputMode& now) { pulse.pulse(now == InputMode::expanded); })
        .dropDestination(
            ui::DropKind::urls,
            [draft, c](const ui::DropItems& items, QPointF) { return dropFiles(*draft, *c, items.urls); },
            [droppingState](bool targeted) {
                // The old value is read before it is set: the tick comes on the step from outside
                // to inside, not on a repeated call or when the drag leaves.
                if (targeted && !*droppingState) ui::performHapticFeedback();
                droppingState.set(targeted);
            })
        .contextMenu([c, quit = model.quit] { return cardMenu(*c, quit); })
        .task(serversKey(connectedServers(model.servers)),
              [c, targets, picks, servers](Cancellation) -> QCoro::Task<> {
                  const auto& states = servers->serverState();
                  // Any server's link can restart this task, but only the link of the island's own
                  // server decides whether it loads.
                  const auto local = states.find(c->server());
                  const bool connected =
                      local != states.end() && local->second.kind == Connection::State::Kind::connected;
                  const std::optional<Target>& target = targets->target();
                  // Without a target, or with an existing session as the target, nothing is
                  // loaded.
                  if (connected && target && target->isNew()) co_await picks->loadPicks();
              });
}

}  // namespace island::views
