#include "island/views/menus/card_menu.h"

#include "island/platform/small_file.h"
#include "island/support/cancellation.h"
#include "island/ui/animation.h"
#include "island/ui/keyframe_animator.h"

namespace island::views {

std::vector<Row> droppedRows(const QList<QUrl>& urls) {
    std::vector<Row> rows;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Only what can be read to its end without waiting: a FIFO would hold the island up when its row
        // is drawn or sent, and a device such as /dev/zero would be uploaded without end.
        if (!isReadableRegularFile(path)) continue;
        rows.push_back({QUuid::createUuid(), {}, false, path.toStdString(), false});
    }
    return rows;
}

bool dropFiles(Composer& composer, const QList<QUrl>& urls) {
    std::vector<Row> kept = droppedRows(urls);
    const bool any = !kept.empty();
    ui::withAnimation(ui::Animation::spring(0.4, 0.5), [&] {
        if (any) {
            std::vector<Row> rows = composer.rows();
            rows.insert(rows.end(), std::make_move_iterator(kept.begin()),
                        std::make_move_iterator(kept.end()));
            composer.setRows(std::move(rows));
        }
        composer.setNotice(std::nullopt);
    });
    if (any) ui::performHapticFeedback();
    return any;
}

std::vector<ui::MenuItem> cardMenu(Composer& composer, std::function<void()> quit) {
    Composer* c = &composer;
    return {
        ui::MenuPicker{
            QStringLiteral("Position"),
            {QStringLiteral("Notch"), QStringLiteral("Bottom")},
            ui::Binding<int>(
                [c] { return int(c->placement()); },
                [c](int index) { c->setPlacement(index == 1 ? Placement::bottom : Placement::notch); })},
        ui::MenuPicker{QStringLiteral("Layout"),
                       {QStringLiteral("Compact"), QStringLiteral("Expanded")},
                       ui::Binding<int>([c] { return int(c->mode()); },
                                        [c](int index) {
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
    pulses.set(*pulses + 1);
}

std::vector<QUuid> connectedServers(const Store& store) {
    std::vector<QUuid> ids;
    const auto& states = store.serverState();
    for (const Server& server : store.servers()) {
        const auto found = states.find(server.id);
        if (found != states.end() && found->second.kind == Connection::State::Kind::connected) {
            ids.push_back(server.id);
        }
    }
    return ids;
}

namespace {

QString serversKey(const std::vector<QUuid>& ids) {
    QString key;
    for (const QUuid& id : ids) key += id.toString(QUuid::WithoutBraces) + QLatin1Char(' ');
    return key;
}

}  // namespace

ui::View composerCard(ui::View face, const ComposerCardModel& model) {
    Composer* c = &model.composer;
    const Store* store = &model.store;
    const bool atNotch = c->placement() == Placement::notch;
    const bool dropping = *model.dropping;
    const bool grows = *model.pulse.grows;
    const ui::State<bool> droppingState = model.dropping;
    const CardPulse pulse = model.pulse;
    return face.scaleEffect(dropping ? 1.04 : 1)
        .animation(ui::Animation::spring(0.3, 0.55), dropping)
        .keyframeAnimator<double>(
            1.0, *model.pulse.pulses,
            [atNotch](ui::View content, const double& scale) {
                return content.scaleEffect(scale, atNotch ? ui::UnitPoint::top : ui::UnitPoint::bottom);
            },
            [grows](const double&) {
                return ui::Keyframes<double>({{grows ? 1.04 : 0.96, 0.14, ui::Spring::withDuration(0.5, 0)},
                                              {1.0, 0.4, ui::Spring::withDuration(0.5, 0.3)}});
            })
        .onChange<bool>(c->transcript(), [pulse](const bool&, const bool& now) { pulse.pulse(now); })
        .onChange<InputMode>(
            c->mode(),
            [pulse](const InputMode&, const InputMode& now) { pulse.pulse(now == InputMode::expanded); })
        .dropDestination(
            ui::DropKind::urls,
            [c](const ui::DropItems& items, QPointF) { return dropFiles(*c, items.urls); },
            [droppingState](bool targeted) {
                if (targeted && !*droppingState) ui::performHapticFeedback();
                droppingState.set(targeted);
            })
        .contextMenu([c, quit = model.quit] { return cardMenu(*c, quit); })
        .task(serversKey(connectedServers(model.store)), [c, store](Cancellation) -> QCoro::Task<> {
            const auto& states = store->serverState();
            const auto local = states.find(c->islandPart().server());
            const bool connected =
                local != states.end() && local->second.kind == Connection::State::Kind::connected;
            const std::optional<Target>& target = c->target();
            if (connected && target && target->isNew()) co_await c->loadPicks();
        });
}

}  // namespace island::views
