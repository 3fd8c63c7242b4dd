/*
 * Builds the sample pictures of the pills: the bare outlines at three stages of emerging, then the
 * attention, boat and done pills in a spread of states. Pills that show times are built inside a
 * component, because their dates are reckoned from the context's clock; under a manual clock the
 * pictures come out the same on each run. The helpers fill in models whose callbacks do nothing,
 * as the samples are only drawn.
 */
#include "island/views/snapshot/pill_samples.h"

#include "island/protocol/dates.h"
#include "island/views/pills/attention_pill.h"
#include "island/views/pills/boat_pill.h"
#include "island/views/pills/done_pill.h"
#include "island/views/pills/pill_shapes.h"

namespace island::views::snapshot {
namespace {

using namespace std::chrono_literals;

ui::View caption(const QString& text) {
    return ui::Text(text).font(ui::Font::system(10)).foregroundStyle(ui::Color::secondary());
}

// A time `by` after the samples' clock's start (a manual clock's), as a server writes it.
std::string after(WallTime now, std::chrono::seconds by) {
    return internetDateTime(now + by, 0s);
}

Bot helper() {
    Bot bot;
    bot.id = "helper-bot";
    bot.name = "Helper";
    return bot;
}

// A `number` of 0 stands for no pull request; any other gives an open one with passing checks.
// `need` is the task's own need, which is separate from the need of the row that holds it.
WaitingTask waiting(const char* id, const char* title, WallTime modified, bool ready, int number,
                    std::optional<std::string> need = std::nullopt) {
    // The fields are given by position, so their order here has to follow WaitingTask. The pull
    // request starts out empty and is filled in below.
    WaitingTask task{id,    title,       "/work/app", internetDateTime(modified, 0s), std::move(need),
                     ready, std::nullopt};
    if (number) {
        PrMark mark;
        mark.number = number;
        mark.state = "OPEN";
        mark.checksState = "PASSING";
        task.pr = mark;
    }
    return task;
}

// Only the items and the expanded flag vary between the samples. The callbacks are set to empty
// functions, not left unset, so the pill is built as it would be with working actions.
DonePillModel done(std::vector<DoneItem> items, bool expanded) {
    return DonePillModel{.notch = true,
                         .notchHeight = 0,
                         .items = std::move(items),
                         .glowing = false,
                         .confirming = std::nullopt,
                         .expanded = expanded,
                         .open = [](const SessionKey&) {},
                         .openInApp = [](const SessionKey&) {},
                         .openTask = [](const SessionKey&, const WaitingTask&) {},
                         .merge = [](const SessionKey&, const WaitingTask&, const std::string&) {},
                         .hover = [](bool) {}};
}

}  // namespace

ui::View pillShapes() {
    std::vector<ui::View> drops;
    std::vector<ui::View> beads;
    // 0, 0.5 and 1 give the start, the middle and the end of the emergence, each as one column of
    // both rows.
    for (const double e : {0.0, 0.5, 1.0}) {
        // The outline is built twice from the same value, once filled black and once stroked in
        // faint white, so that its edge can be seen on a dark background.
        drops.push_back(
            ui::VStack({.spacing = 50}, {ui::ZStack({DropNotch(e).fill(ui::Color::black()),
                                                     DropNotch(e).stroke(ui::Color::white(1, 0.4), 1)})
                                             .frame(150, 36),
                                         caption(QString("DropNotch, emerge %1").arg(e))}));
        beads.push_back(
            ui::VStack({.spacing = 6}, {ui::ZStack({FluidPill(e).fill(ui::Color::black()),
                                                    FluidPill(e).stroke(ui::Color::white(1, 0.4), 1)})
                                            .frame(150, 40),
                                        caption(QString("FluidPill, emerge %1").arg(e))}));
    }
    // Both rows are aligned at their leading edges, with the drops above the beads.
    return ui::VStack(
               {.alignment = ui::HorizontalAlignment::leading, .spacing = 20},
               {ui::HStack({.spacing = 20}, std::move(drops)), ui::HStack({.spacing = 20}, std::move(beads))})
        .padding(16);
}

ui::View attentionAndBoatPills() {
    return ui::Component([](ui::Context& context) {
        const WallTime now = context.now();
        // Turns the time left into the date the alert carries: 95s gives a date 1 minute 35
        // seconds after the clock's time. It captures `now` by reference, which holds because it
        // is called only while this component is being built.
        const auto boat = [&](std::chrono::seconds left, std::optional<std::string> refused, bool glowing) {
            return BoatPill({.notch = true,
                             .notchHeight = 0,
                             .alert = {"m1", "build-box", after(now, left)},
                             .refused = std::move(refused),
                             .extending = false,
                             .extend = [](int) {},
                             .dismiss = [] {},
                             .glowing = glowing});
        };
        // From top to bottom: the attention pill at the notch with one and with three asks, the
        // second glowing; the pill away from the notch with a bot; two boat pills with 2 hours 5
        // minutes 7 seconds and 95 seconds left, the latter glowing; and one whose extension was
        // refused, with a message long enough to test the text's layout.
        return ui::VStack(
                   {.spacing = 28},
                   {ui::HStack(
                        {.alignment = ui::VerticalAlignment::top, .spacing = 40},
                        {AttentionPill({.notch = true, .count = 1, .glowing = false, .action = [] {}}),
                         AttentionPill({.notch = true, .count = 3, .glowing = true, .action = [] {}})}),
                    AttentionPill(
                        {.notch = false, .count = 1, .bot = helper(), .glowing = false, .action = [] {}}),
                    ui::HStack({.alignment = ui::VerticalAlignment::top, .spacing = 24},
                               {boat(125min + 7s, std::nullopt, false), boat(95s, std::nullopt, true)}),
                    boat(40min, "The machine's provider refused the extension: the monthly budget is spent.",
                         false),
                    ui::Spacer()})
            .padding(ui::Edges::top, 0)
            .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
    });
}

ui::View donePills() {
    return ui::Component([](ui::Context& context) {
        const WallTime now = context.now();
        // All items share this server, so their keys differ by the session id alone. A new item
        // needs an id of its own.
        const QUuid server("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}");
        const DoneItem plain{.key = {server, "s1"}, .title = "Fix the flaky reconnect test"};
        const DoneItem noted{.key = {server, "s2"}, .title = "Ship the pills", .note = "Needs a review"};
        // The rows are added one by one below, each showing a different state of a waiting card.
        // Their ages, 2 hours, 30 minutes, 3 minutes and 26 hours, run from minutes to more than a
        // day.
        DoneItem tasks{.key = {server, "s3"}, .title = "Split the store"};
        tasks.rows.push_back({.task = waiting("t1", "Move the index part", now - 2h, true, 41)});
        // Not merging any more but with a failure text: the state after a merge that did not go
        // through.
        tasks.rows.push_back({.task = waiting("t2", "Marks part", now - 30min, true, 42),
                              .merging = false,
                              .failed = "Checks are failing on the merge commit."});
        // Has an open pull request with passing checks like the two before it, but the task is not
        // marked ready.
        tasks.rows.push_back({.task = waiting("t3", "Bots part", now - 3min, false, 43)});
        // The bare case: an empty title and, through the number 0, no pull request. The need is
        // set on the row itself, so it is shown as given and not worked out from a session index.
        tasks.rows.push_back(
            {.task = waiting("t4", "", now - 26h, false, 0), .need = "Wants a decision on the cache format"});
        // A second item with a merge still running, so that the last pill shows rows from two
        // sessions at once.
        DoneItem merging{.key = {server, "s4"}, .title = "Tidy the shell"};
        merging.rows.push_back(
            {.task = waiting("t5", "Rejoin the desktops", now - 5min, true, 44), .merging = true});
        // The items are copied into each pill, which is why `noted` and `plain` can appear in
        // several. The first three pills go from one collapsed item to two collapsed and the same
        // two expanded; the last expands the items with waiting tasks.
        return ui::VStack({.spacing = 24},
                          {DonePill(done({plain}, false)), DonePill(done({noted, plain}, false)),
                           DonePill(done({noted, plain}, true)), DonePill(done({tasks, merging}, true)),
                           ui::Spacer()})
            .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
    });
}

}  // namespace island::views::snapshot
