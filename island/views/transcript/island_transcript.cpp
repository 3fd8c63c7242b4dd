/*
 * Shows the newest turns of one session and lets the reader reach older ones. Each build folds the
 * session's events into turns, takes the newest few and lays them out as a plain column, or as a
 * scrolling one when that is too tall. A link in the plain form and a scroll to the top in the
 * other both run `Panel::more`, which reveals turns already held before it asks for a page.
 * `keep`, set just before the count grows, carries the reader's place across the rebuild. The
 * first load starts from the task on the outer stack.
 */
#include "island/views/transcript/island_transcript.h"

#include <memory>
#include <span>
#include <utility>

#include "island/support/spawn.h"
#include "island/ui/progress_view.h"
#include "island/ui/scroll.h"
#include "island/views/image_views.h"
#include "island/views/parts.h"
#include "island/views/session_identity.h"
#include "island/views/style/type_scale.h"
#include "island/views/transcript/message_text.h"
#include "island/views/transcript/transcript_lines.h"

namespace island::views::transcript {

namespace model = island::transcript;

namespace {

// How many turns show at first, and how many more each reveal or page adds.
constexpr int page = 3;
// The most the panel grows to before it scrolls.
constexpr double tallest = 240;
// How near the top a scroll reveals more, and how far above the bottom shows the way back.
constexpr double nearTop = 24;
constexpr double farFromBottom = 60;

// The panel's look; opacities are of white.
struct TranscriptStyle {
    // The column of turns, and the parts of a settled turn.
    static constexpr double turnSpacing = 14;
    static constexpr double partSpacing = 8;
    // "Show earlier", a settled turn's summary line, "Retry" beside a failed page.
    static constexpr double linkSize = style::type::callout;
    static constexpr double linkOpacity = 0.4;
    static constexpr double retryOpacity = 0.7;
    static constexpr double failureSpacing = 8;
    static constexpr double spinnerSize = 12;
    // A message still waiting to be sent.
    static constexpr double queuedOpacity = 0.55;
    // The top fade over the scrolling form, and the button back to the bottom.
    static constexpr double fadeHeight = 28;
    static constexpr double downSize = 24;
    static constexpr double downGlyphSize = style::type::caption;
    static constexpr double downGlyphOpacity = 0.8;
    // A grey level, not an opacity: it goes alone to `Color::white`, where the text colours pass 1
    // and an opacity.
    static constexpr double downFillWhite = 0.2;
    static constexpr double downAppearScale = 0.6;
    // How the way back to the bottom comes and goes, and the scroll to the bottom.
    static constexpr double downFade = 0.15;
    static constexpr double scrollResponse = 0.3;
    static constexpr double scrollDamping = 0.85;
    // A panel for another session leaves quickly.
    static constexpr double leaveFade = 0.08;
};

// What opens the session in the desktop app, for the settled turns' summary lines.
struct OpenInApp {
    using Value = std::function<void()>;
    static Value defaultValue() { return {}; }
};

// Copies the text out of the turn, since a string_view would dangle once the turn's own storage
// changes.
std::optional<std::string> owned(const std::optional<std::string_view>& text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}

// The panel's own state, shared by its forms and the tasks it starts.
struct Panel {
    // Not owned: the part must outlive the tasks that hold a copy of this panel.
    const TranscriptsPart* transcripts;
    TranscriptLoads::Value loads;
    SessionKey key;
    // How many turns may show. It can pass the number held: with 5 turns it goes from 3 to 6, and
    // the body clamps it when it cuts the visible turns.
    ui::State<int> count;
    ui::State<bool> loading;
    // The id of the turn that was first before the count grew. It has to be set before the count,
    // because the handlers that run on the count's change read it.
    ui::State<std::optional<std::string>> keep;
    ui::State<bool> scrolledUp;

    // Reveals the next turns held, else pages in older ones from the server. A failed page leaves the count
    // as it was: the failure line offers the page again.
    QCoro::Task<> more(int total, std::optional<std::string> top) const {
        // One page at a time: a second press or scroll while a page is on its way does nothing.
        if (*loading) co_return;
        if (*count < total) {
            keep.set(top);
            ui::withoutAnimation([&] { count.set(*count + page); });
            co_return;
        }
        // Looked up now rather than when the button was built, so a transcript dropped since then,
        // or one with nothing older, ends here without a request.
        const auto held = transcripts->transcripts().find(key);
        if (held == transcripts->transcripts().end() || !held->second.olderBefore) co_return;
        loading.set(true);
        // The caller's panel may be gone once the load suspends. This copy lives in the
        // coroutine's own frame, so everything after the await goes through `self`.
        const Panel self = *this;
        co_await self.loads.loadOlder(self.key);
        // Cleared before the error check, so a failed page does not leave the spinner showing and
        // the guard above shut.
        self.loading.set(false);
        // The load reports failure through the part and not by its result, so the part is asked
        // before the count grows.
        if (self.transcripts->olderErrors().contains(self.key)) co_return;
        self.keep.set(top);
        ui::withoutAnimation([&] { self.count.set(*self.count + page); });
    }
};

ui::View showEarlier(std::function<void()> action) {
    return ui::Button(std::move(action),
                      ui::Text("Show earlier")
                          .font(ui::Font::system(TranscriptStyle::linkSize))
                          .foregroundStyle(ui::Color::white(1, TranscriptStyle::linkOpacity)))
        .frame({.maxWidth = ui::infinity});
}

ui::View retryButton(std::function<void()> action) {
    return ui::Button(std::move(action),
                      ui::Text("Retry")
                          .font(ui::Font::system(TranscriptStyle::linkSize, ui::Font::Weight::semibold))
                          .foregroundStyle(ui::Color::white(1, TranscriptStyle::retryOpacity)));
}

ui::View failureRow(const std::string& text, std::function<void()> retry) {
    return ui::HStack({.spacing = TranscriptStyle::failureSpacing},
                      {FailureLine(QString::fromStdString(text)), retryButton(std::move(retry))});
}

// What one column is built from. `turns` and `queued` only point at data held elsewhere, so it is
// to be used within the build that filled it.
struct ColumnInput {
    std::span<const model::Turn> turns;
    bool live = false;
    std::function<void()> earlier;          // none in the scrolling form
    std::optional<std::string> olderError;  // the last page that failed
    std::function<void()> retryOlder;
    bool loading = false;
    const std::vector<Queued>* queued = nullptr;
};

ui::View column(const ColumnInput& in) {
    std::vector<ui::View> rows;
    // At most one row stands above the turns. A running page hides the last failure, and a failure
    // takes the place of the link, since its Retry runs the same action.
    if (in.loading) {
        rows.push_back(ui::ProgressView(TranscriptStyle::spinnerSize).frame({.maxWidth = ui::infinity}));
    } else if (in.olderError) {
        rows.push_back(failureRow(*in.olderError, in.retryOlder).frame({.maxWidth = ui::infinity}));
    } else if (in.earlier) {
        rows.push_back(showEarlier(in.earlier));
    }
    for (std::size_t i = 0; i < in.turns.size(); ++i) {
        const model::Turn& turn = in.turns[i];
        // Only the last turn can be live. The visible turns are the tail of all turns, so the last
        // one here is also the session's newest.
        const bool live = in.live && i + 1 == in.turns.size();
        // The turn's id is what `scrollTo` aims at, both to keep the reader's place and to return
        // to the bottom.
        rows.push_back((live ? LiveTurn(turn) : SettledTurn(settledTurnModel(turn))).id(turn.id));
    }
    if (in.queued) {
        for (const Queued& queued : *in.queued) {
            rows.push_back(
                PromptBubble(queuedLabel(queued), {}).opacity(TranscriptStyle::queuedOpacity).id(queued.id));
        }
    }
    return ui::VStack(
               {.alignment = ui::HorizontalAlignment::leading, .spacing = TranscriptStyle::turnSpacing},
               std::move(rows))
        .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading});
}

ui::View scrollToBottom(std::function<void()> action) {
    return ui::Button(std::move(action),
                      ui::Image::systemName("arrow.down")
                          .font(ui::Font::system(TranscriptStyle::downGlyphSize, ui::Font::Weight::bold))
                          .foregroundStyle(ui::Color::white(1, TranscriptStyle::downGlyphOpacity))
                          .frame(TranscriptStyle::downSize, TranscriptStyle::downSize)
                          .background(ui::Circle().fill(ui::Color::white(TranscriptStyle::downFillWhite)))
                          .contentShape(ui::Circle()))
        .help("Scroll to bottom");
}

}  // namespace

// Reduces a turn to what its settled form draws. Prompts queued into the work are left out of the
// summary, the images and the search for a final text.
SettledTurnModel settledTurnModel(const model::Turn& turn) {
    SettledTurnModel settled;
    if (turn.prompt) {
        settled.prompt = std::string(turn.prompt->text);
        settled.promptImages = turn.prompt->images;
    }
    // The work without the prompts queued into it; copied only when there are some.
    std::span<const model::Item> folded = turn.work;
    // Declared outside the branch because `folded` may point into it until the function returns.
    std::vector<model::Item> kept;
    bool prompts = false;
    for (const model::Item& item : turn.work) prompts = prompts || item.as<model::PromptItem>();
    if (prompts) {
        for (const model::Item& item : turn.work) {
            if (!item.as<model::PromptItem>()) kept.push_back(item);
        }
        folded = kept;
    }
    // Work that held nothing but prompts leaves `folded` empty, and the turn then gets no summary
    // line and no images.
    if (!folded.empty()) {
        settled.summary = model::summaryLabel(folded);
        settled.images = model::foldedImages(folded);
    }
    settled.finalText = turn.finalText;
    // A turn without a final text of its own shows the last text in its work: for text A, a tool
    // call, text B, the search from the back stops at B.
    if (!settled.finalText) {
        for (auto item = folded.rbegin(); item != folded.rend(); ++item) {
            if (const auto* text = item->as<model::TextItem>()) {
                settled.finalText = text->text;
                break;
            }
        }
    }
    settled.failure = owned(turn.failure);
    return settled;
}

ui::View SettledTurn(SettledTurnModel model) {
    return ui::Component(std::move(model), [](ui::Context& context, const SettledTurnModel& turn) {
        std::vector<ui::View> parts;
        if (turn.prompt)
            parts.push_back(PromptBubble(QString::fromStdString(*turn.prompt), turn.promptImages));
        if (turn.summary) {
            // The action comes from the environment and not from the model: a std::function member
            // has no ==, and the model's defaulted comparison would be lost with it.
            parts.push_back(
                ui::Button(context.environment<OpenInApp>(),
                           ui::Text(QString::fromStdString(*turn.summary))
                               .font(ui::Font::system(TranscriptStyle::linkSize).monospacedDigit())
                               .foregroundStyle(ui::Color::white(1, TranscriptStyle::linkOpacity))
                               .contentShape(ui::Rectangle()))
                    .help("Open in Vorn"));
        }
        if (!turn.images.empty()) parts.push_back(Thumbnails(turn.images));
        if (turn.finalText) parts.push_back(MessageText(*turn.finalText));
        if (turn.failure) parts.push_back(FailureLine(QString::fromStdString(*turn.failure)));
        return ui::VStack(
            {.alignment = ui::HorizontalAlignment::leading, .spacing = TranscriptStyle::partSpacing},
            std::move(parts));
    });
}

// Text wins over files. Without text, one path gives "1 attachment", two give "2 attachments", and
// none gives an empty string.
QString queuedLabel(const Queued& queued) {
    if (!queued.text.empty()) return QString::fromStdString(queued.text);
    const std::size_t files = queued.attachmentPaths.size();
    if (files == 0) return {};
    if (files == 1) return QStringLiteral("1 attachment");
    return QString::number(files) + QStringLiteral(" attachments");
}

ui::View IslandTranscript(SessionKey key, std::function<void()> openInApp) {
    return ui::Component([key = std::move(key), openInApp = std::move(openInApp)](ui::Context& context) {
        const TranscriptsPart* transcripts = observed<TranscriptsPart>(context);
        const IndexPart* index = observed<IndexPart>(context);
        const ActivityPart* activity = observed<ActivityPart>(context);
        // Without the Store's parts there is nothing to draw, and the load is not started either,
        // since its task hangs on the stack returned at the end.
        if (!transcripts || !index || !activity) return ui::EmptyView();
        const TranscriptLoads::Value loads = context.environment<TranscriptLoads>();
        // The states outlive a single build, and copies of the panel share them, so a task that
        // finishes later still updates the panel on screen.
        const Panel panel{transcripts,
                          loads,
                          key,
                          context.state(page),
                          context.state(false),
                          context.state(std::optional<std::string>()),
                          context.state(false)};
        // The turns follow the events: a live event folds in alone.
        const ui::State<std::shared_ptr<model::TurnsBuilder>> builder =
            context.state(std::make_shared<model::TurnsBuilder>());

        const auto item = index->items().find(key);
        // A session missing from the index counts as idle, so its last turn is drawn settled.
        const bool busy = item != index->items().end() && item->second.status == "in_progress";
        const auto held = transcripts->transcripts().find(key);
        // Static, so that `events` can refer to an empty list without a copy when no transcript is
        // held.
        static const std::vector<AgentEvent> none;
        const std::vector<AgentEvent>& events =
            held != transcripts->transcripts().end() ? held->second.events : none;
        // `visible` and the ids below are taken from this list, which the builder keeps between
        // builds.
        const std::vector<model::Turn>& turns = (*builder)->update(events, busy);
        // Being busy is not enough: if the newest turn has already completed, every turn is drawn
        // settled until the next one opens.
        const bool live = busy && !turns.empty() && !turns.back().completed;
        const int total = int(turns.size());
        // With 5 turns and a count of 3, 3 show and the span starts at index 2. After one reveal
        // the count is 6, 5 show and it starts at 0.
        const std::size_t shown = std::min<std::size_t>(turns.size(), std::size_t(std::max(*panel.count, 0)));
        const std::span<const model::Turn> visible(turns.data() + (turns.size() - shown), shown);
        // Something earlier exists if turns are held but hidden, or if the server said that events
        // come before the ones held.
        const bool hasEarlier =
            *panel.count < total || (held != transcripts->transcripts().end() && held->second.olderBefore);
        const auto queuedFound = activity->queued().find(key);
        const std::vector<Queued>* queued =
            queuedFound != activity->queued().end() ? &queuedFound->second : nullptr;
        // Queued messages alone are enough to show the column, as in a session whose first message
        // still waits.
        const bool anyQueued = queued && !queued->empty();
        const auto error = transcripts->transcriptErrors().find(key);
        std::optional<std::string> olderError;
        if (auto failed = transcripts->olderErrors().find(key); failed != transcripts->olderErrors().end())
            olderError = failed->second;

        std::optional<std::string> top;
        if (!visible.empty()) top = visible.front().id;
        // Buttons and scroll handlers take a plain function, so the coroutine is spawned. It
        // carries the total and the first turn as they were in this build.
        auto more = [panel, total, top] { spawn([panel, total, top] { return panel.more(total, top); }); };

        std::vector<ui::View> parts;
        // With turns on screen a failed load stays silent here; only an empty panel gives its
        // place to the error.
        if (visible.empty() && error != transcripts->transcriptErrors().end()) {
            parts.push_back(failureRow(
                error->second, [loads, key] { spawn([loads, key] { return loads.retryLoad(key); }); }));
        }
        if (!visible.empty() || anyQueued) {
            ColumnInput in{.turns = visible,
                           .live = live,
                           .earlier = hasEarlier ? std::function<void()>(more) : std::function<void()>(),
                           .olderError = olderError,
                           .retryOlder = more,
                           .loading = *panel.loading,
                           .queued = queued};
            ui::View plain = column(in);
            // The scrolling form has no link, since nearing its top does the same. The spinner and
            // the failure row stay in it.
            in.earlier = {};
            const std::optional<std::string> lastId =
                visible.empty() ? std::nullopt : std::optional<std::string>(visible.back().id);
            // Read in the body, so a change of `scrolledUp` rebuilds the panel and lets the button
            // come or go.
            const bool showDown = *panel.scrolledUp && !visible.empty();
            // Arriving near the top reveals or pages in once; leaving that zone arms it again.
            // Where the view stood when first seen counts as no arrival.
            const std::shared_ptr<std::optional<bool>> atTop =
                *context.state(std::make_shared<std::optional<bool>>());
            // Built here, while the turns and the queue that `in` points to are sure to be there;
            // the reader below gets the finished view.
            ui::View scrolledColumn = column(in);
            const ui::State<bool> scrolledUp = panel.scrolledUp;
            const ui::State<std::optional<std::string>> kept = panel.keep;
            const int count = *panel.count;
            // Made when the reader is built, after this body returned: it holds copies only.
            ui::View scrolling = ui::ScrollViewReader([scrolledColumn, atTop, more, scrolledUp, kept, count,
                                                       showDown, lastId](const ui::ScrollViewProxy& proxy) {
                ui::View scroll = ui::ScrollView(
                    {.showsIndicators = false,
                     .anchor = ui::ScrollAnchor::bottom,
                     .onGeometryChange =
                         [atTop, more, scrolledUp](const ui::ScrollGeometry& geometry) {
                             const bool near = geometry.contentOffset.y() < nearTop;
                             // An empty optional does not equal false, so the first report only
                             // records where the view stands. Later, an offset going from 50 to 20
                             // crosses the limit of 24 and runs `more` once; further reports
                             // inside the zone find true and do nothing.
                             if (near && *atTop == false) more();
                             *atTop = near;
                             const bool up = geometry.distanceFromBottom() > farFromBottom;
                             // Geometry is reported again and again while scrolling, so the state
                             // is written only when the answer flips, at 60 above the bottom.
                             if (up != *scrolledUp) {
                                 ui::withAnimation(ui::Animation::easeOut(TranscriptStyle::downFade),
                                                   [&] { scrolledUp.set(up); });
                             }
                         }},
                    scrolledColumn);
                // Lies over the top of the scrolled turns and takes no hits, so that what is under
                // it can still be clicked.
                ui::View fade =
                    ui::View(ui::LinearGradient::colors({ui::Color::black(), ui::Color::black().opacity(0)},
                                                        ui::UnitPoint::top, ui::UnitPoint::bottom))
                        .frame({.height = TranscriptStyle::fadeHeight, .maxWidth = ui::infinity})
                        .allowsHitTesting(false);
                ui::View down = ui::If(showDown, [&] {
                    // The press comes long after this builder has returned, so the proxy and the
                    // id are copied into the action.
                    return scrollToBottom([proxy, lastId] {
                               if (!lastId) return;
                               ui::withAnimation(ui::Animation::spring(TranscriptStyle::scrollResponse,
                                                                       TranscriptStyle::scrollDamping),
                                                 [&] { proxy.scrollTo(*lastId, ui::UnitPoint::bottom); });
                           })
                        .transition(ui::Transition::opacity().combined(
                            ui::Transition::scale(TranscriptStyle::downAppearScale)));
                });
                const ui::State<std::optional<std::string>> keep = kept;
                // Forgetting the position on leaving makes the first report after the next
                // appearance count as a first sight again, not as an arrival at the top.
                return scroll.onDisappear([atTop] { atTop->reset(); })
                    .overlay(fade, ui::Alignment::top)
                    .overlay(down, ui::Alignment::bottom)
                    .onAppear([proxy, keep] {
                        // The link was pressed in the plain form and the longer column now
                        // scrolls. The turn that was first goes to the bottom edge, which brings
                        // the turns just revealed above it into view. The id is copied, so
                        // clearing `keep` meanwhile does no harm.
                        if (const std::optional<std::string> id = *keep) {
                            ui::deferToNextTurn([proxy, id] { proxy.scrollTo(*id, ui::UnitPoint::bottom); });
                        }
                    })
                    .onChange<int>(count, [proxy, keep](const int&, const int&) {
                        // Already scrolling when the count grew: the turn that was first returns
                        // to the top edge without animation, so the new turns come in above it and
                        // the reader's place holds.
                        if (const std::optional<std::string> id = *keep) {
                            ui::withoutAnimation([&] { proxy.scrollTo(*id, ui::UnitPoint::top); });
                            keep.set(std::nullopt);
                        }
                    });
            });
            // The plain column is tried first and the scrolling one is the fallback: a column 200
            // high shows whole, one of 300 scrolls within 240.
            parts.push_back(ui::ViewThatFits(ui::Axis::vertical, {std::move(plain), std::move(scrolling)})
                                .frame({.maxHeight = tallest})
                                .fixedSize(false, true));
        }

        // Clears `keep` in the plain form too, which has no scroll position to restore. It waits a
        // turn so that a scrolling form appearing through the same change can still read the id.
        const ui::State<std::optional<std::string>> keep = panel.keep;
        // Returned even with no parts in it, because its task is what opens the transcript: an
        // empty view in its place would leave a session with nothing held unloaded.
        return ui::VStack({.spacing = 0}, std::move(parts))
            .onChange<int>(
                *panel.count,
                [keep](const int&, const int&) { ui::deferToNextTurn([keep] { keep.set(std::nullopt); }); })
            .task(ui::Identity(sessionIdentity(key)),
                  [loads, key](Cancellation) -> QCoro::Task<> { co_await loads.load(key); })
            .environment<ImageServer>(key.server)
            .environment<OpenInApp>(openInApp);
    });
}

ui::View CardTranscript(SessionKey key, std::function<void()> openInApp) {
    // Taken before `key` is moved into the component below. Server and session id together tell
    // apart sessions that share an id on two servers.
    const ui::Identity identity(key.server.toString() + QString::fromStdString(key.id));
    return ui::Component([key = std::move(key), openInApp = std::move(openInApp)](ui::Context& context) {
               ui::View panel = IslandTranscript(key, openInApp);
               // Without an island part above it the panel sets no `ViewImage` of its own, and
               // whatever the environment already holds stays in force.
               if (IslandPart* island = partOf<IslandPart>(context)) {
                   panel =
                       panel.environment<ViewImage>([island](const std::vector<ImageRef>& images, int index) {
                           island->setViewing(Viewing{images, index});
                       });
               }
               return panel;
           })
        .id(identity)
        .transition(ui::Transition::asymmetric(
            ui::Transition::opacity(),
            ui::Transition::opacity().animation(ui::Animation::easeOut(TranscriptStyle::leaveFade))));
}

}  // namespace island::views::transcript
