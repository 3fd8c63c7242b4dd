// The ask card: the header that names the waiting task (or switches among several), the list of waiting
// tasks, and the answer body of the ask shown.

#include <algorithm>

#include "island/support/spawn.h"
#include "island/ui/accessibility.h"
#include "island/ui/scroll.h"
#include "island/views/asks/ask_style.h"
#include "island/views/asks/ask_views.h"
#include "island/views/key_signs.h"
#include "island/views/parts.h"
#include "island/views/session_identity.h"
#include "island/views/style/motion.h"

namespace island::views {

namespace {

// Without an index, or for a key the index does not hold, the title falls back to the plain word
// "Session", so a caller always has something to draw.
QString titleIn(const IndexPart* index, const SessionKey& key) {
    if (!index) return QStringLiteral("Session");
    const auto found = index->items().find(key);
    if (found == index->items().end()) return QStringLiteral("Session");
    return QString::fromStdString(found->second.title);
}

// Takes one of two forms by the number of waiting tasks: below two, the title itself can be
// command-clicked; from two on, a switch takes its place and "Dismiss all" joins "Dismiss". The
// callbacks copy the key and the functions they need, because they run long after `card` is gone.
ui::View header(const AskCardModel& card) {
    const std::size_t n = card.waiting.size();
    const SessionKey& key = card.ask.key;
    std::vector<ui::View> items;
    if (n < 2) {
        items.push_back(ui::Text(card.title(key))
                            .lineLimit(1)
                            .font(ui::Font::system(AskStyle::titleSize, ui::Font::Weight::semibold))
                            .foregroundStyle(ui::Color::white(1, AskStyle::titleOpacity))
                            .help(linuxKeySigns(u"⌘-click to open in Vorn"))
                            .onTapGesture([open = card.openInApp, key](const ui::TapEvent& tap) {
                                // The model's functions may be left unset, as the layout tests do,
                                // so each callback checks its own before the call.
                                if (tap.isCommandClick() && open) open(key);
                            }));
    } else {
        // The count leaves out the task shown: three waiting tasks give 2, drawn as "+2".
        // AskCardLayout builds the header for several tasks only while the list is closed, so
        // `open` is true here.
        items.push_back(
            WaitingSwitch(card.title(key), int(n) - 1, card.listed, [list = card.list, open = !card.listed] {
                // No key goes along: opening the list leaves the ask shown as it is.
                if (list) list(open, std::nullopt);
            }));
    }
    items.push_back(ui::Spacer(0));
    items.push_back(DismissButton("Dismiss", "Hide until a new task needs you. It still waits in Vorn.",
                                  [dismiss = card.dismiss, key] {
                                      if (dismiss) dismiss(key);
                                  }));
    if (n >= 2) {
        items.push_back(DismissButton("Dismiss all",
                                      "Hide all until a new task needs you. They still wait in Vorn.",
                                      [dismiss = card.dismiss] {
                                          // No key means every waiting ask, where the button
                                          // before it names just the one shown.
                                          if (dismiss) dismiss(std::nullopt);
                                      }));
    }
    // With the keyboard on the island plain Esc is the hint; otherwise the hint carries the
    // modifier, which linuxKeySigns writes as "Ctrl+Esc".
    items.push_back(ui::Text(card.keyed ? QStringLiteral("Esc") : linuxKeySigns(u"⌘Esc"))
                        .font(ui::Font::system(AskStyle::keySize))
                        .foregroundStyle(ui::Color::white(1, AskStyle::keyOpacity))
                        .fixedSize());
    return ui::HStack({.spacing = AskStyle::headerSpacing}, std::move(items));
}

// One row for each waiting task, in the model's order, with the row of the ask shown marked by
// comparing keys.
ui::View waitingList(const AskCardModel& card) {
    std::vector<ui::View> rows;
    for (const SessionKey& key : card.waiting) {
        // A pick does two things in one call: the key switches the ask shown, and false closes the
        // list.
        auto pick = [list = card.list, key] {
            if (list) list(false, key);
        };
        // Opening the task in the app does not go through `list`, so the list stays open behind
        // it.
        auto open = [open = card.openInApp, key] {
            if (open) open(key);
        };
        // The identity comes from the session, not from the row's position, so a row stays the
        // same one when tasks before it come or go.
        rows.push_back(WaitingRow(card.title(key), key == card.ask.key, std::move(pick), std::move(open))
                           .id(ui::Identity(sessionIdentity(key))));
    }
    // The height is worked out from the row count, not measured: at 32 points a row, 3 tasks take
    // 96, while 20 would take 640 and are held at 420, where the list scrolls.
    const double height = std::min(double(card.waiting.size()) * AskStyle::rowPitch, AskStyle::maxListHeight);
    return ui::ScrollView(ui::VStack({.spacing = AskStyle::listSpacing}, std::move(rows))
                              .accessibility({.role = ui::AccessibleRole::list, .name = "Waiting tasks"}))
        .frame({.height = height})
        .id("waiting-list")
        .transition(ui::Transition::opacity());
}

}  // namespace

// Chooses the body by the kind of payload, adds the reason of a failed answer below it, and wraps
// both in a scroll view as tall as its content up to a limit. A payload of neither kind adds no
// answer rows.
ui::View AskBody(Ask ask) {
    return ui::Component([ask = std::move(ask)](ui::Context& context) {
        // Starts at zero and is filled in by onSizeChange below, so the body gets its real height
        // only after a first layout has measured the content.
        const ui::State<double> bodyHeight = context.state(0.0);
        const ui::State<std::size_t> optionRows = context.state(questionRows.first);
        // Null when the environment holds no such part, as in the layout tests; the body is still
        // drawn, only without an error line.
        AsksPart* asks = observed<AsksPart>(context);
        std::vector<ui::View> parts;
        // Stays 0 for a permission, which keeps the scroll callback below from ever adding rows
        // there.
        std::size_t mostOptions = 0;
        if (ask.event.payload.as<PermissionRequest>()) {
            parts.push_back(PermissionBody(ask));
        } else if (const auto* questions = ask.event.payload.as<QuestionsRequest>()) {
            // The largest count among the questions is the limit, because a single `optionRows`
            // serves every question of the ask.
            for (const auto& question : questions->questions)
                mostOptions = std::max(mostOptions, question.options.size());
            parts.push_back(QuestionsBody(ask, *optionRows));
        }
        // An answer that did not reach the agent: the card is back, and says why.
        const std::string* request = requestId(ask.event);
        if (asks && request) {
            if (const auto why = asks->answerError(*request)) {
                parts.push_back(ui::Text(QString::fromStdString(*why))
                                    .font(ui::Font::system(AskStyle::errorSize))
                                    .foregroundStyle(ui::Color::red())
                                    .lineLimit(3)
                                    .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
                                    .accessibility({.role = ui::AccessibleRole::alert})
                                    .id("answer-error"));
            }
        }
        ui::View content =
            ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = AskStyle::bodySpacing},
                       std::move(parts))
                .onSizeChange([bodyHeight](QSizeF size) {
                    // Stored only when it differs: the new height causes another layout, which may
                    // report the same size again, and the check ends the round there.
                    if (*bodyHeight != size.height()) bodyHeight.set(size.height());
                });
        // A short body takes its own height; a long one stops at 420 points and scrolls. A question's options
        // are built as the scroll nears their end, so thousands of them cost what a screenful does.
        ui::ScrollViewOptions scrolling;
        // Each report near the bottom adds one step while the longest question has more to show.
        // The last step may pass the number of options, so `optionRows` is an upper bound and not
        // an index into them.
        scrolling.onGeometryChange = [optionRows, mostOptions](const ui::ScrollGeometry& geometry) {
            if (*optionRows < mostOptions && geometry.distanceFromBottom() < questionRows.ahead)
                optionRows.set(*optionRows + questionRows.step);
        };
        return ui::ScrollView(std::move(scrolling), std::move(content))
            .frame({.height = std::min(*bodyHeight, AskStyle::maxBodyHeight)});
    });
}

// Builds the card from plain values alone, so it can be laid out without a Composer or a Store.
// The header and the list take turns in the first place; the body follows in either case.
ui::View AskCardLayout(AskCardModel card) {
    // A list left open while the tasks dwindle to one counts as closed; otherwise the card would
    // have neither a header nor a Dismiss button.
    const bool listing = card.listed && card.waiting.size() > 1;
    std::vector<ui::View> pieces;
    if (!listing) pieces.push_back(header(card));
    if (listing) pieces.push_back(waitingList(card));
    // A new ask starts its body afresh: picks, disclosure and busy flags belong to one ask.
    // Announced as it comes: each ask is an alert of its own.
    ui::View body =
        AskBody(card.ask)
            .accessibility({.role = ui::AccessibleRole::alert,
                            .name = card.title(card.ask.key) + QStringLiteral(" needs an answer")})
            .id(ui::Identity(card.ask.event.id));
    // While the list is open the body stays in the tree at no height instead of being left out.
    // The clip below then cuts off what overflows, and the opacity and hit testing keep it unseen
    // and out of reach of clicks.
    if (listing) body = body.frame({.height = 0, .alignment = ui::Alignment::top});
    pieces.push_back(
        body.clipped()
            .opacity(listing ? 0 : 1)
            .allowsHitTesting(!listing)
            .transition(ui::Transition::asymmetric(ui::Transition::opacity(), ui::Transition::identity())));
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = AskStyle::pieceSpacing},
                      std::move(pieces));
}

// Reads the live parts, turns them into an AskCardModel and leaves the drawing to AskCardLayout.
// The callbacks keep raw pointers to those parts, so the parts must outlive the view.
ui::View AskCard(Ask ask) {
    return ui::Component([ask = std::move(ask)](ui::Context& context) {
        AsksPart* asks = observed<AsksPart>(context);
        const IslandPart* island = observed<IslandPart>(context);
        // Nothing drawn on the card depends on the links; they are used only inside a click, where
        // null means the click does nothing.
        LinksPart* links = partOf<LinksPart>(context);
        // The callbacks below use `asks` without a check and rely on this return.
        if (!asks) return ui::View();
        // The waiting tasks are read from the Store's asks, their titles from its index.
        const IndexPart* index = observed<IndexPart>(context);
        // The result is dropped on purpose: the call is here for the observing alone, since
        // nothing below reads the part directly.
        observed<ActivityPart>(context);
        return AskCardLayout(
                   {.ask = ask,
                    .waiting = asks->attention(),
                    .title = [index](const SessionKey& key) { return titleIn(index, key); },
                    .listed = asks->asksListed(),
                    .keyed = island && island->keyed(),
                    .dismiss = [asks](std::optional<SessionKey> key) { asks->dismissAsks(key); },
                    // Switching the ask shown happens at once; the list opens or closes on the next turn, animated,
                    // so it moves after the switch rather than with it.
                    .list =
                        [asks](bool open, std::optional<SessionKey> tab) {
                            if (tab) ui::withoutAnimation([&] { asks->setAskTab(*tab); });
                            // Captures by value, because it runs after this callback has returned
                            // and its arguments are gone.
                            ui::deferToNextTurn([asks, open] {
                                ui::withAnimation(style::reshapeSpring(), [&] { asks->setAsksListed(open); });
                            });
                        },
                    .openInApp =
                        [links](const SessionKey& key) {
                            // The key is copied into the spawned work, since the reference lasts
                            // only as long as the click.
                            if (links) spawn([links, key] { return links->showInApp(key); });
                        }})
            .onAppear([asks] { asks->askCardShown(); });
    });
}

}  // namespace island::views
