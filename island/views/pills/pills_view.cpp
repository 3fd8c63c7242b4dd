#include "island/views/pills/pills_view.h"

#include <algorithm>

#include "island/composer/composer.h"
#include "island/store/store.h"
#include "island/support/spawn.h"
#include "island/views/pills/attention_pill.h"
#include "island/views/pills/boat_pill.h"
#include "island/views/pills/done_pill.h"

namespace island::views {
namespace {

DonePillModel donePill(Composer& composer, const Store& store, bool notch) {
    DonePillModel pill;
    pill.notch = notch;
    pill.notchHeight = composer.notchHeight();
    pill.glowing = composer.glowing();
    const DonePart& done = composer.donePart();
    for (const SessionKey& key : composer.done()) {
        DoneItem item;
        item.key = key;
        item.bot = store.bot(key);
        if (item.bot) {
            item.title = QString::fromStdString(item.bot->name);
        } else if (const auto found = store.items().find(key); found != store.items().end()) {
            item.title = QString::fromStdString(found->second.title);
        }
        if (const auto note = composer.notes().find(key); note != composer.notes().end())
            item.note = QString::fromStdString(note->second);
        if (const auto tasks = composer.waiting().find(key); tasks != composer.waiting().end()) {
            for (const WaitingTask& task : tasks->second) {
                item.rows.push_back({.task = task,
                                     .need = waitingNeed(store.items(), task),
                                     .merging = done.merging(task.id),
                                     .failed = done.mergeError(task.id)});
            }
        }
        pill.items.push_back(std::move(item));
    }
    pill.open = [&composer](const SessionKey& key) {
        composer.setDone({});
        composer.pick(Target::of(key));
        composer.present();
    };
    pill.openInApp = [&composer](const SessionKey& key) { composer.openDoneInApp(key); };
    pill.openTask = [&composer](const SessionKey& key, const WaitingTask& task) {
        composer.openDoneInApp(composer.taskKey(key, task.id));
    };
    pill.merge = [&composer](const SessionKey& key, const WaitingTask& task, const std::string& method) {
        // The answer shows through the Composer's merge state.
        spawn([&composer, key, task, method]() -> QCoro::Task<> {
            co_await composer.mergeWaiting(key, task, method);
        });
    };
    pill.hover = [&composer](bool inside) { composer.setDoneHovered(inside); };
    return pill;
}

}  // namespace

PillKind whichPill(bool shown, bool attention, bool boat, bool done) {
    if (shown) return PillKind::none;
    if (attention) return PillKind::attention;
    if (boat) return PillKind::boat;
    if (done) return PillKind::done;
    return PillKind::none;
}

ui::View PillsView(Composer& composer, const Store& store) {
    return ui::Component([&composer, &store](ui::Context& context) {
        for (const ComposerPart* part : std::initializer_list<const ComposerPart*>{
                 &composer.islandPart(), &composer.asksPart(), &composer.donePart(), &composer.boatsPart(),
                 &composer.draftPart(), &composer.voicePart(), &composer.typingPart(),
                 &composer.targetsPart(), &composer.picksPart()}) {
            // The last five only through `attention()`, which gives way while the user is busy in the island.
            context.observe(part, &ComposerPart::changed);
        }
        context.observe(&store.activityPart(), &StorePart::changed);
        context.observe(&store.indexPart(), &StorePart::changed);
        context.observe(&store.botsPart(), &StorePart::changed);

        const bool notch = composer.placement() == Placement::notch;
        const bool shown = composer.shown();
        const auto attention = composer.attention();
        std::vector<BoatAlert> boats;
        for (const BoatAlert& alert : store.boatAlerts()) {
            const auto& dismissed = composer.dismissedBoats();
            if (std::none_of(dismissed.begin(), dismissed.end(),
                             [&](const BoatAlert& gone) { return sameAlert(gone, alert); }))
                boats.push_back(alert);
        }
        const int attentionCount = int(attention.size());
        const int doneCount = int(composer.done().size());
        const int boatCount = int(boats.size());
        const bool glowing = composer.glowing();
        const ui::UnitPoint anchor = notch ? ui::UnitPoint::top : ui::UnitPoint::bottom;
        const ui::Transition comes = ui::Transition::opacity().combined(ui::Transition::scale(0.5, anchor));

        ui::View pill;
        switch (whichPill(shown, attentionCount > 0, boatCount > 0, doneCount > 0)) {
            case PillKind::attention: {
                std::optional<Bot> bot;
                if (attentionCount == 1) bot = store.bot(attention.front());
                pill = AttentionPill({.notch = notch,
                                      .notchHeight = composer.notchHeight(),
                                      .count = attentionCount,
                                      .bot = std::move(bot),
                                      .glowing = glowing,
                                      .action =
                                          [&composer] {
                                              composer.setCardsFirst(true);
                                              composer.present();
                                          }})
                           .id("attention");
                break;
            }
            case PillKind::boat: {
                const BoatAlert alert = boats.front();
                pill = BoatPill({.notch = notch,
                                 .notchHeight = composer.notchHeight(),
                                 .alert = alert,
                                 .refused = composer.boatRefused(),
                                 .extending = composer.boatsPart().extending(alert.server),
                                 .extend =
                                     [&composer, alert](int minutes) {
                                         spawn([&composer, alert, minutes] {
                                             return composer.extendBoat(alert, minutes);
                                         });
                                     },
                                 .dismiss = [&composer, alert] { composer.dismissBoat(alert); },
                                 .glowing = glowing})
                           .id("boat");
                break;
            }
            case PillKind::done:
                pill = DonePill(donePill(composer, store, notch)).id("done");
                break;
            case PillKind::none:
                break;
        }
        const ui::Animation spring = ui::Animation::spring(0.32, 0.8);
        return ui::VStack({pill.transition(comes)})
            .animation(spring, attentionCount)
            .animation(spring, doneCount)
            .animation(spring, boatCount)
            .animation(ui::Animation::easeIn(0.15), shown)
            .animation(ui::Animation::easeOut(glowing ? 0.2 : 0.6), glowing)
            .frame({.maxWidth = ui::infinity,
                    .maxHeight = ui::infinity,
                    .alignment = notch ? ui::Alignment::top : ui::Alignment::bottom})
            .padding(ui::Edges::bottom, notch ? 0 : 24);
    });
}

}  // namespace island::views
