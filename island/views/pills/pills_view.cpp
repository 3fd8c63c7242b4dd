/*
 * Decides what the pills panel draws and wires it to the parts behind it. The root component
 * gathers the parts from the environment, filters the boat alerts, reduces everything to three
 * counts and the island's shown flag, and lets whichPill choose. The chosen pill then gets a plain
 * model of values plus callbacks that act on the parts. Nothing is stored here between runs of the
 * body, so a pill that goes and comes back is rebuilt from what the parts still hold.
 */
#include "island/views/pills/pills_view.h"

#include <algorithm>

#include "island/support/spawn.h"
#include "island/views/parts.h"
#include "island/views/pills/attention_pill.h"
#include "island/views/pills/boat_pill.h"
#include "island/views/pills/done_pill.h"
#include "island/views/pills/pill_shell.h"
#include "island/views/style/motion.h"
#include "island/views/style/shapes.h"

namespace island::views {
namespace {

// What the pills read, from the environment.
struct PillParts {
    IslandPart* island;
    AsksPart* asks;
    DonePart* done;
    BoatsPart* boats;
    TargetsPart* targets;
    const ActivityPart* activity;
    const IndexPart* index;
    const BotsPart* bots;
};

// The callbacks capture the part pointers and not `parts`, because `parts` is a local of the body
// that builds the pill and is gone by the time a click arrives.
DonePillModel donePill(const PillParts& parts, bool notch) {
    DonePillModel pill;
    pill.notch = notch;
    pill.notchHeight = parts.island->notchHeight();
    pill.glowing = parts.asks->glowing();
    pill.items = doneItems(*parts.done, *parts.index, *parts.bots);
    DonePart* d = parts.done;
    // Opening one session clears the whole finished list, not just that entry. The target is
    // picked before the island is presented, so the island comes up on the opened session.
    pill.open = [d, targets = parts.targets, island = parts.island](const SessionKey& key) {
        d->setDone({});
        targets->pick(Target::of(key));
        island->present();
    };
    pill.openInApp = [d](const SessionKey& key) { d->openDoneInApp(key); };
    // A waiting task brings only its own id, so taskKey builds the full key from it and the
    // finished session's key.
    pill.openTask = [d](const SessionKey& key, const WaitingTask& task) {
        d->openDoneInApp(d->taskKey(key, task.id));
    };
    pill.merge = [d](const SessionKey& key, const WaitingTask& task, const std::string& method) {
        // The answer shows through the Composer's merge state.
        spawn([d, key, task, method]() -> QCoro::Task<> { co_await d->mergeWaiting(key, task, method); });
    };
    pill.hover = [d](bool inside) { d->setDoneHovered(inside); };
    return pill;
}

}  // namespace

std::vector<DoneItem> doneItems(const DonePart& done, const IndexPart& index, const BotsPart& bots) {
    std::vector<DoneItem> listed;
    const SessionItems& items = index.items();
    // Follows the order of done(), which is thus the order of the rows in the pill.
    for (const SessionKey& key : done.done()) {
        DoneItem item;
        item.key = key;
        // A bot's name wins over the index's title. If neither knows the key, the title stays
        // empty and the item is still listed.
        item.bot = bots.bot(key);
        if (item.bot) {
            item.title = QString::fromStdString(item.bot->name);
        } else if (const auto found = items.find(key); found != items.end()) {
            item.title = QString::fromStdString(found->second.title);
        }
        if (const auto note = done.notes().find(key); note != done.notes().end())
            item.note = QString::fromStdString(note->second);
        if (const auto tasks = done.waiting().find(key); tasks != done.waiting().end()) {
            for (const WaitingTask& task : tasks->second) {
                // The merge state and its error are looked up by task id in the done part on each
                // build, so a card that was removed during a merge shows it again when it returns.
                item.rows.push_back({.task = task,
                                     .need = waitingNeed(items, task),
                                     .merging = done.merging(task.id),
                                     .failed = done.mergeError(task.id)});
            }
        }
        listed.push_back(std::move(item));
    }
    return listed;
}

// The order of the tests is the precedence. With shown false and attention, boat and done all true
// the result is attention; with shown true as well it is none.
PillKind whichPill(bool shown, bool attention, bool boat, bool done) {
    if (shown) return PillKind::none;
    if (attention) return PillKind::attention;
    if (boat) return PillKind::boat;
    if (done) return PillKind::done;
    return PillKind::none;
}

ui::View PillsView() {
    return ui::Component([](ui::Context& context) {
        // The targets part is only acted on. Whether the user is busy in the island is not read here: the
        // attention pill shows what waits whatever the island holds.
        const PillParts parts{
            .island = observed<IslandPart>(context),
            .asks = observed<AsksPart>(context),
            .done = observed<DonePart>(context),
            .boats = observed<BoatsPart>(context),
            .targets = partOf<TargetsPart>(context),
            .activity = observed<ActivityPart>(context),
            .index = observed<IndexPart>(context),
            .bots = observed<BotsPart>(context),
        };
        // Everything below, donePill included, dereferences these pointers without another check,
        // so a single missing part has to end in an empty view here.
        if (!parts.island || !parts.asks || !parts.done || !parts.boats || !parts.targets ||
            !parts.activity || !parts.index || !parts.bots)
            return ui::EmptyView();

        IslandPart* island = parts.island;
        AsksPart* asks = parts.asks;
        BoatsPart* boatsPart = parts.boats;
        const bool notch = island->placement() == Placement::notch;
        const bool shown = island->shown();
        const auto attention = asks->attention();
        std::vector<BoatAlert> boats;
        for (const BoatAlert& alert : parts.activity->boatAlerts()) {
            const auto& dismissed = boatsPart->dismissedBoats();
            // Dismissed alerts are matched through sameAlert. The survivors keep their order: of
            // alerts A and B with A dismissed, B becomes the front one and so the pill's.
            if (std::none_of(dismissed.begin(), dismissed.end(),
                             [&](const BoatAlert& gone) { return sameAlert(gone, alert); }))
                boats.push_back(alert);
        }
        const int attentionCount = int(attention.size());
        const int doneCount = int(parts.done->done().size());
        const int boatCount = int(boats.size());
        const bool glowing = asks->glowing();
        // The pill grows from the edge it sits on, the same edge that the frame's alignment below
        // uses; change the two together.
        const ui::UnitPoint anchor = notch ? ui::UnitPoint::top : ui::UnitPoint::bottom;
        const ui::Transition comes = ui::Transition::opacity().combined(ui::Transition::scale(0.5, anchor));

        ui::View pill;
        // The cases tag their pills with different ids, so that one kind is not taken for another
        // in the same slot.
        switch (whichPill(shown, attentionCount > 0, boatCount > 0, doneCount > 0)) {
            case PillKind::attention: {
                std::optional<Bot> bot;
                // A bot is named only when exactly one ask waits; the count check also guarantees
                // that front() has an element.
                if (attentionCount == 1) bot = parts.bots->bot(attention.front());
                pill = AttentionPill({.notch = notch,
                                      .notchHeight = island->notchHeight(),
                                      .count = attentionCount,
                                      .bot = std::move(bot),
                                      .glowing = glowing,
                                      .action =
                                          [asks, island] {
                                              // Set before presenting, so the island already has
                                              // its cards first when it appears.
                                              asks->setCardsFirst(true);
                                              island->present();
                                          }})
                           .id("attention");
                break;
            }
            case PillKind::boat: {
                // whichPill answers boat only for a count above zero, so the vector is not empty.
                // The alert is copied because `boats` ends with this body while the callbacks
                // below live on.
                const BoatAlert alert = boats.front();
                pill = BoatPill({.notch = notch,
                                 .notchHeight = island->notchHeight(),
                                 .alert = alert,
                                 .refused = boatsPart->boatRefused(),
                                 .extending = boatsPart->extending(alert.server),
                                 .extend =
                                     [boatsPart, alert](int minutes) {
                                         // The minutes and the alert are copied into the spawned
                                         // work, which may still be running after the pill is
                                         // gone.
                                         spawn([boatsPart, alert, minutes] {
                                             return boatsPart->extendBoat(alert, minutes);
                                         });
                                     },
                                 .dismiss = [boatsPart, alert] { boatsPart->dismissBoat(alert); },
                                 .glowing = glowing})
                           .id("boat");
                break;
            }
            case PillKind::done:
                pill = DonePill(donePill(parts, notch)).id("done");
                break;
            case PillKind::none:
                // The pill stays default-constructed, and the stack below is built around it all
                // the same, so the panel keeps its layout.
                break;
        }
        const ui::Animation spring = style::appearSpring();
        // Each animation is tied to the value whose change it answers: the three counts use the
        // spring, the island being shown uses the leaving ease, and the glow takes a different
        // duration for turning on than for turning off.
        return ui::VStack({pill.transition(comes)})
            .animation(spring, attentionCount)
            .animation(spring, doneCount)
            .animation(spring, boatCount)
            .animation(style::leaveEase(), shown)
            .animation(ui::Animation::easeOut(glowing ? PillStyle::glowOn : PillStyle::glowOff), glowing)
            .frame({.maxWidth = ui::infinity,
                    .maxHeight = ui::infinity,
                    .alignment = notch ? ui::Alignment::top : ui::Alignment::bottom})
            .padding(ui::Edges::bottom, notch ? 0 : style::bottomMargin);
    });
}

}  // namespace island::views
