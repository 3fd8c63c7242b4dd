/*
 * Builds fixed views of the island's cards, rows, menus and transcript from made-up data and
 * registers them in one table, together with the ask and pill samples built elsewhere. Small
 * helpers fill the models, builders without arguments turn them into a view tree, and the table
 * pairs each builder with a name, a description and a canvas size. Callers reach the table as a
 * span or look up one entry by name. Callbacks do nothing and the dictation time is counted back
 * from the tree's own clock, so a drawing comes out the same on each run. A changed text, size or
 * colour here can make a drawing stray from its reference image.
 */
#include "island/views/snapshot/view_samples.h"

#include <QString>

#include "island/orbs/orb_views.h"
#include "island/ui/scroll.h"
#include "island/views/card/card_face.h"
#include "island/views/card/notch_shape.h"
#include "island/views/card/recording_bar.h"
#include "island/views/draft/row_views.h"
#include "island/views/list/session_list.h"
#include "island/views/menus/agent_glyph.h"
#include "island/views/menus/menu_layout.h"
#include "island/views/menus/menu_views.h"
#include "island/views/menus/new_session_bar.h"
#include "island/views/rows/notch_rows.h"
#include "island/views/snapshot/ask_samples.h"
#include "island/views/snapshot/pill_samples.h"
#include "island/views/transcript/island_transcript.h"
#include "island/views/transcript/message_text.h"
#include "island/views/transcript/transcript_lines.h"
#include "island/views/viewer/image_viewer.h"

namespace island::views::snapshot {
namespace {

using ui::snapshot::Sample;

// The number is the same for every sample, so rows differ only in state, draft flag and checks.
// Both strings are copied in as given, and a misspelt state would compile and show up only in the
// picture.
PrMark pullRequest(const char* state, bool draft, const char* checks) {
    PrMark mark;
    mark.number = 42;
    mark.state = state;
    mark.isDraft = draft;
    mark.checksState = checks;
    return mark;
}

// Leaving out the pull request gives a row with no such mark at all, which is a different case
// from a pull request whose checks are still running.
Marks marks(bool asking, bool unread, bool busy, std::optional<PrMark> pr = std::nullopt) {
    return Marks{.asking = asking, .unread = unread, .busy = busy, .pr = std::move(pr)};
}

// A small grey caption that names a variant inside the picture, so it is part of what is compared
// with the reference.
ui::View label(const QString& text) {
    return ui::Text(text).font(ui::Font::system(10)).foregroundStyle(ui::Color::secondary());
}

// The card as the panel hangs it: 520 points wide in the 568-point panel, its top at the screen's top.
ui::View panel(ui::View card) {
    // The spacer takes up the height the card leaves free and so pushes it to the top edge.
    // Without it the stack would centre the card in the filled frame.
    return ui::VStack({std::move(card), ui::Spacer()})
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

// Wraps content in the card's face with no notch height, no open viewer and no hover handling. It
// sets no width: the caller either frames the result to a width or calls fixedSize() to let it hug
// its content.
ui::View noteCard(ui::View content, bool atNotch, bool denied = false, bool recordingExpanded = false) {
    return CardFace({.content = std::move(content),
                     .atNotch = atNotch,
                     .notchHeight = 0,
                     .recordingExpanded = recordingExpanded,
                     .denied = denied,
                     .dropping = false,
                     .viewer = std::nullopt,
                     .hovered = {}});
}

// Draws the outline twice in one stack, once filled and once as a line, so both forms of the path
// can be checked against each other at each radius.
ui::View notchShapes() {
    std::vector<ui::View> shapes;
    // Radius 0 covers the square-cornered limit. The fill passes true and the stroke passes false,
    // which leaves the outline open, so no line is drawn along the missing side.
    for (const double radius : {0.0, 8.0, 20.0}) {
        shapes.push_back(ui::VStack(
            {.spacing = 6}, {ui::ZStack({NotchShape(radius, true).fill(ui::Color::black()),
                                         NotchShape(radius, false).stroke(ui::Color::white(1, 0.5), 1)})
                                 .frame(150, 70),
                             label(QString("radius %1, open outline").arg(radius))}));
    }
    std::vector<ui::View> shimmers;
    // Two sweep periods on the same text: at one moment of the clock they stand at different
    // points of the sweep, so a period that is ignored shows up as two equal lines.
    for (const double period : {1.4, 2.0}) {
        shimmers.push_back(shimmer(ui::Text("Reading the parser's tests")
                                       .font(ui::Font::system(13, ui::Font::Weight::semibold))
                                       .foregroundStyle(ui::Color::white()),
                                   true, period));
    }
    // The third line passes false and has to come out as plain text. The period is still given but
    // should have no visible effect.
    shimmers.push_back(shimmer(
        ui::Text("Not shimmering").font(ui::Font::system(13, ui::Font::Weight::semibold)), false, 1.4));
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 16},
                      {ui::HStack({.spacing = 16}, std::move(shapes)),
                       ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 6},
                                  std::move(shimmers))})
        .padding(16);
}

// Title, close key and empty actions are shared by the samples, while marks, machine and hint
// vary. Passing std::nullopt for machine or hint covers the row without that part, so between them
// the callers show each part both present and absent.
TitleRowModel titleRow(Marks rowMarks, std::optional<QString> machine, std::optional<QString> hint) {
    return TitleRowModel{.title = "Fix the flaky reconnect test",
                         .machine = std::move(machine),
                         .marks = std::move(rowMarks),
                         .bot = std::nullopt,
                         .close = "Esc",
                         .list = [] {},
                         .openInApp = [] {},
                         .hint = std::move(hint)};
}

// Shows the row kinds of a draft in one card: a typed row (false), a dictated row (true) and a
// file row. The file's path lies under /nonexistent, so the picture does not depend on what is on
// the disk.
ui::View cardAtNotch() {
    ui::View content = ui::VStack(
        {.alignment = ui::HorizontalAlignment::leading, .spacing = 8},
        {
            TitleRow(titleRow(marks(false, false, false, pullRequest("OPEN", false, "PASSING")), "studio",
                              std::nullopt)),
            RowView(ui::Binding<QString>::constant("Look at the reconnect back-off once more"), false, [] {}),
            RowView(ui::Binding<QString>::constant("and check the ping timer too"), true, [] {}),
            FileRow("/nonexistent/notes.txt", "notes.txt", [] {}),
        });
    // noteCard leaves the width open, so it is fixed to cardWidth here, before panel() hangs the
    // card in the wider canvas.
    return panel(noteCard(std::move(content), true).frame({.width = cardWidth}));
}

// The two flashed labels use fixedSize() to shrink the card to its text, and the denied one sets
// the flag on both the label and the card. The third card passes false for atNotch to get the
// bottom placement, and needs an explicit width because it should not hug its text.
ui::View cardsFlashed() {
    return ui::VStack(
               {.spacing = 24},
               {
                   noteCard(SentLabel("Sent", false), true).fixedSize(),
                   noteCard(SentLabel("Denied", true), true, true).fixedSize(),
                   noteCard(ui::Text("At the bottom of the screen").foregroundStyle(ui::Color::white(1, 0.7)),
                            false)
                       .frame({.width = 360}),
                   ui::Spacer(),
               })
        .padding(ui::Edges::top, 0)
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

// Dictating for 1:05 by the tree's clock.
ui::View recordingBarAt(WallTime now) {
    // The start is counted back from the given time instead of being a fixed moment, so the bar
    // shows the same elapsed time whenever the sample is drawn.
    const WallTime since = now - std::chrono::seconds(65);
    // Used in both the compact card and the pill, so it is handed over by copy and must not be
    // moved into the first one.
    ui::View camera = ui::Image::systemName("camera.viewfinder")
                          .font(ui::Font::title3())
                          .foregroundStyle(ui::Color::white(1, 0.6));
    // The voice level is a fixed 0.4, not live sound, which keeps the orb's shape the same between
    // drawings.
    ui::View compact =
        noteCard(ui::HStack({.spacing = 8}, {RecordingBar(orbs::VoiceOrb(24, 0.4f, Dictation::recording),
                                                          since, RecordingTools(true, true, camera))})
                     .padding(ui::Edges::horizontal, 4),
                 true);
    // Unlike the compact bar, this one does not sit in a CardFace, so it brings its own padding
    // and black capsule. Without them its white parts would have nothing dark behind them.
    ui::View pill =
        ui::HStack({.spacing = 8}, {RecordingPill(true, since, RecordingTools(false, true, camera))})
            .padding(ui::EdgeInsets{.top = 3, .leading = 8, .bottom = 3, .trailing = 8})
            .background(ui::Capsule(ui::Corners::continuous).fill(ui::Color::black()));
    return ui::VStack({.spacing = 24}, {compact.fixedSize(), pill, ui::Spacer()})
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

// Builders in the table take no arguments, but the time is known only from the context. The
// component puts off the call until the tree is built and a context exists.
ui::View recordingBar() {
    return ui::Component([](ui::Context& context) { return recordingBarAt(context.now()); });
}

ui::View rows() {
    std::vector<ui::View> list;
    // The field named marks hides the function of that name only inside this struct. The
    // initializers below stand outside it, so their marks(...) calls still reach the function.
    struct Row {
        const char* title;
        const char* project;
        Marks marks;
        bool selected;
    };
    // One row for each state: asking, unread, busy, then pull requests with running checks,
    // merged, and draft with failing checks. The last has an empty title and no marks, the case
    // where the row has nothing but its project to show. Only the unread row is selected.
    const Row rows[] = {
        {"Waiting on an answer", "vorn", marks(true, false, false), false},
        {"Finished, not read yet", "vorn", marks(false, true, false), true},
        {"Working on the parser", "island", marks(false, false, true), false},
        {"Checks running", "island", marks(false, false, true, pullRequest("OPEN", false, "RUNNING")), false},
        {"Merged branch", "cli", marks(false, false, false, pullRequest("MERGED", false, "PASSING")), false},
        {"Draft with failing checks", "cli", marks(false, false, false, pullRequest("OPEN", true, "FAILING")),
         false},
        {"", "scratch", marks(false, false, false), false},
    };
    // The models are copied out of the constant table, and .bot stays empty so that no row depends
    // on bot artwork.
    for (const Row& row : rows) {
        list.push_back(SessionRow({.title = row.title,
                                   .project = row.project,
                                   .marks = row.marks,
                                   .selected = row.selected,
                                   .bot = std::nullopt}));
    }
    // The counterpart of the title row in cardAtNotch(): no machine name but a hint, where that
    // one has a machine and no hint.
    ui::View header = TitleRow(titleRow(marks(false, false, false, pullRequest("OPEN", false, "RUNNING")),
                                        std::nullopt, "Spread fingers to see messages"));
    // Both forms of the key hints stand side by side at the bottom, the first with a two-key
    // shortcut and the second with a single key. The shortcut has a character outside ASCII, hence
    // the explicit UTF-8 conversion.
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 10},
                      {header, ui::VStack({.spacing = 2}, std::move(list)),
                       ui::HStack({.spacing = 14},
                                  {KeyHints(true, QString::fromUtf8("⌘Esc")), KeyHints(false, "Esc")})})
        .padding(16)
        .background(ui::Color::black());
}

// The dictated text is long on purpose: it must wrap, which shows how the row grows and where its
// mark sits beside two lines. The file name in the row below is long too, while the tiles have
// short ones. Both microphone buttons are idle at level 0, so they differ only in size and in the
// lens.
ui::View draftRows() {
    return ui::VStack(
               {.alignment = ui::HorizontalAlignment::leading, .spacing = 10},
               {
                   RowView(ui::Binding<QString>::constant("A typed row"), false, [] {}),
                   RowView(
                       ui::Binding<QString>::constant(
                           "A dictated row long enough to wrap onto a second line inside the draft area of "
                           "the card"),
                       true, [] {}),
                   FileRow("/nonexistent/a-rather-long-name-for-a-build-log-file.txt",
                           "a-rather-long-name-for-a-build-log-file.txt", [] {}),
                   ui::HStack({.spacing = 8}, {FileTile("/nonexistent/report.pdf", "report.pdf", [] {}),
                                               FileTile("/nonexistent/trace.json", "trace.json", [] {})})
                       .padding(8)
                       .background(
                           ui::RoundedRectangle(10, ui::Corners::continuous).fill(ui::Color::white(1, 0.06))),
                   ui::HStack({.spacing = 16}, {MicButton({.size = 24,
                                                           .lens = false,
                                                           .level = 0,
                                                           .dictation = Dictation::idle,
                                                           .toggle = {}}),
                                                MicButton({.size = 48,
                                                           .lens = true,
                                                           .level = 0,
                                                           .dictation = Dictation::idle,
                                                           .toggle = {}})}),
               })
        .padding(12)
        .background(ui::Color::black());
}

// Covers three states of the list: more tasks than fit, a single match and no match. The last
// task's title says what to look for: if it can be read in the picture, clipping is broken.
ui::View taskList() {
    const struct {
        const char* title;
        const char* project;
        Marks marks;
    } tasks[] = {
        {"Waiting on an answer", "vorn", marks(true, false, false)},
        {"Working on the parser", "island", marks(false, false, true)},
        {"Finished, not read yet", "vorn", marks(false, true, false)},
        {"Checks running", "island", marks(false, false, false, pullRequest("OPEN", false, "RUNNING"))},
        {"Merged branch", "cli", marks(false, false, false, pullRequest("MERGED", false, "PASSING"))},
        {"Rows below the area are not drawn", "cli", marks(false, false, false)},
    };
    std::vector<ui::View> rows;
    int index = 0;
    // The index is compared first and then raised, so values 0 to 5 are tested and exactly the
    // third task, "Finished, not read yet", is selected. The gap is bottom padding on each row, so
    // the stack below uses spacing 0; adding spacing there would count the gap twice.
    for (const auto& task : tasks) {
        rows.push_back(SessionRow({.title = task.title,
                                   .project = task.project,
                                   .marks = task.marks,
                                   .selected = index++ == 2,
                                   .bot = std::nullopt})
                           .padding(ui::Edges::bottom, list::rowGap));
    }
    // The content is taller than the panel's area, so this view has to scroll and clip. Indicators
    // are off, which leaves nothing but the rows in the picture.
    ui::View full =
        ui::ScrollView({.horizontal = false, .vertical = true, .showsIndicators = false},
                       ui::VStack({.spacing = 0}, std::move(rows)).padding(ui::Edges::horizontal, 6));
    // A lone row would be centred in the free height. The unbounded frame with top alignment keeps
    // it where the first row of a full list stands, with the same side padding as the scrolling
    // list.
    ui::View few = SessionRow({.title = "The only task",
                               .project = "vorn",
                               .marks = marks(false, false, false),
                               .bot = std::nullopt})
                       .padding(ui::Edges::horizontal, 6)
                       .frame({.maxHeight = ui::infinity, .alignment = ui::Alignment::top});
    // The constant binding ignores typing, so the search text stays exactly as given.
    const auto search = [](const char* text) {
        return TaskSearchRow(ui::Binding<QString>::constant(text), std::nullopt);
    };
    // The search text filters nothing here. Each panel gets its rows by hand, so text and rows
    // must be kept in agreement: "" goes with all tasks, "only" with the one task whose title
    // contains it, and "zzz" with an empty view and the flag for the empty state set.
    return ui::VStack({.spacing = 16},
                      {TaskListPanel(search(""), full, false),
                       ui::HStack({.spacing = 12}, {TaskListPanel(search("only"), few, false),
                                                    TaskListPanel(search("zzz"), ui::EmptyView(), true)})})
        .padding(16)
        .background(ui::Color::white(0.25));
}

// Sets the harness alone, so every other field keeps BarModel's default. That is the starting
// point for the first-run bar, and the other bars fill in their picks from there.
BarModel bar(const char* harness) {
    BarModel model;
    model.harness = harness;
    return model;
}

ui::View newSessionBars() {
    // The bar needs callbacks for opening a menu and for its second action; these do nothing, and
    // one set serves all four bars.
    const BarActions none{[](MenuID) {}, [] {}};
    // The fullest case, with every pick made. Its machineButton flag is what makes the machine a
    // button; the elsewhere bar below names a machine without setting it and so shows plain text.
    BarModel picked = bar("codex");
    picked.model = "gpt-6.2-sol";
    picked.effort = "Extra High";
    picked.project = "island";
    picked.machine = "Studio";
    picked.machineButton = true;
    picked.worktree = false;
    picked.stance = "Ask every time";
    picked.keyed = true;
    BarModel first = bar("claude_code");
    first.stance = "Auto";
    BarModel elsewhere = bar("pi");
    elsewhere.model = "pi-large";
    elsewhere.project = "vorn";
    elsewhere.machine = "Build box";
    std::vector<ui::View> bars;
    // The first-run model appears twice on purpose. At 520 points its hints have room, at 340 they
    // do not, so the pair shows the bar's narrow layout with the same data.
    for (const auto& [model, width] : std::vector<std::pair<BarModel, double>>{
             {first, 520}, {first, 340}, {picked, 520}, {elsewhere, 520}}) {
        // Leading alignment keeps a bar that is narrower than its frame at the left edge, so the
        // four bars start on one line.
        bars.push_back(
            newSessionBarView(model, none).frame({.width = width, .alignment = ui::Alignment::leading}));
    }
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 14}, std::move(bars))
        .padding(16)
        .background(ui::Color::black());
}

// An empty efforts list stands for a model that offers no choice of effort; menus() uses it for
// its last shortlist entry.
Model model(const char* id, const char* label, std::vector<std::string> efforts) {
    Model m;
    m.id = id;
    m.label = label;
    m.efforts = std::move(efforts);
    return m;
}

// Puts a plain drop-down and two states of the model drop-down on one canvas. The menus are drawn
// open and in place, so no click or pointer is needed to show them.
ui::View menus() {
    std::vector<ui::View> stances;
    const char* titles[] = {"Bypass permissions", "Ask every time", "Plan", "Auto"};
    // The flag is true for "Plan" alone, so one row of four is marked. Turning the title into a
    // QString makes this compare the text; two plain char pointers would compare addresses.
    for (const char* title : titles) stances.push_back(MenuRow(title, QString(title) == "Plan", [] {}));
    ModelMenuModel models;
    // One agent has false and a reason, "not installed", to show an entry that cannot be used
    // among those that can.
    models.agents = {{"claude_code", true, "Claude Code", ""},
                     {"codex", true, "Codex", ""},
                     {"opencode", false, "OpenCode", "not installed"},
                     {"grok", true, "Grok", ""}};
    models.harness = "codex";
    models.shortlist = {model("gpt-6.2-sol", "GPT 6.2 Sol", {"low", "medium", "high", "xhigh"}),
                        model("gpt-a", "GPT A", {"low", "high"}), model("gpt-mini", "GPT Mini", {})};
    // Matched to the shortlist by position, so both must have the same length and order. Here
    // "xhigh" belongs to GPT 6.2 Sol, "high" to GPT A, and GPT Mini, which has no efforts, gets
    // std::nullopt. Each value must be one of that model's own efforts.
    models.efforts = {std::string("xhigh"), std::string("high"), std::nullopt};
    models.modelId = "gpt-6.2-sol";
    models.room = 300;
    // Copied after the full model is complete, so it keeps the agents and the room. Shortlist and
    // efforts are cleared together because they are matched by position. The modelId stays, but
    // with no models left there is no row it could mark.
    ModelMenuModel empty = models;
    empty.harness = "fx";
    empty.shortlist.clear();
    empty.efforts.clear();
    // The id in the last argument stands in for the pointer: it opens the effort card of "gpt-a",
    // while the chosen model is another one, so the picture shows hovered and chosen rows apart.
    return ui::HStack({.alignment = ui::VerticalAlignment::top, .spacing = 16},
                      {ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 16},
                                  {MenuCard(menu::width, 300, ui::Group(std::move(stances))),
                                   ModelMenuView(empty, {})}),
                       ModelMenuView(models, {}, "gpt-a")
                           .frame({.width = 380, .alignment = ui::Alignment::topLeading})})
        .padding(16)
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading})
        .background(ui::Color::white(0.3));
}

// Both rows use frames 80 points wide and no spacing, so each magnified logo stands right below
// its small one.
ui::View agentLogos() {
    std::vector<ui::View> small, large;
    for (const char* harness : {"claude_code", "codex", "pi", "fx", "grok", "opencode"}) {
        small.push_back(
            ui::VStack({.spacing = 6}, {AgentGlyph(harness), label(harness)}).frame({.width = 80}));
        // The logo is laid out at 14 points and then scaled, giving 14 × 4 = 56 points, which fits
        // the 80 by 64 frame. The frame has to come after the scaling to reserve that space, since
        // the effect enlarges the drawing and not its layout size.
        large.push_back(AgentGlyph(harness).scaleEffect(4).frame(80, 64));
    }
    // The last row shows the switch on and off, and the machine icon at 13 points and at four
    // times that size, 52, where flaws in its outline are easier to see.
    return ui::VStack(
               {.spacing = 10},
               {ui::HStack({.spacing = 0}, std::move(small)), ui::HStack({.spacing = 0}, std::move(large)),
                ui::HStack({.spacing = 16},
                           {Switch(true), Switch(false),
                            ServerFilledIcon().frame(13, 13).foregroundStyle(ui::Color::secondary()),
                            ServerFilledIcon().frame(52, 52).foregroundStyle(ui::Color::white())})})
        .padding(12)
        .background(ui::Color::black());
}

// The transcript as the card holds it: 488 points of text on black.
ui::View transcriptArea(ui::View content) {
    // The order of the modifiers matters. The text is fixed at 488 points, the padding brings it
    // to 488 + 2 × 16 = 520, the width of both transcript samples, and only then does the frame
    // grow to the canvas. The background comes last so that black fills all of it and not just the
    // text.
    return content.frame({.width = 488, .alignment = ui::Alignment::topLeading})
        .padding(16)
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading})
        .background(ui::Color::black());
}

// One message holds every kind of block the sample is meant to show, so spacing between different
// kinds is checked along with each block itself.
ui::View messageText() {
    // The literals join into one string, so line breaks exist only where \n is written. The blank
    // line before "---" is needed: right under a line of text it would turn that text into a
    // heading instead of drawing a rule. The four-space indent nests the two bullets under step 2.
    // The last table row has an empty third cell and only four cells for nine columns, which
    // covers short rows, and the long code line forces sideways scrolling.
    return transcriptArea(transcript::MessageText(
        "## Why the login loops\n"
        "The redirect checks **the session cookie** before the `state` parameter, so an *expired* cookie "
        "sends the user back to [the start](https://example.com/login) again.\n\n"
        "### What changed\n"
        "1. The callback reads `state` first.\n"
        "2. An expired cookie is dropped.\n"
        "    - the next request starts a fresh session\n"
        "    - ~~the old retry counter~~ is gone\n\n"
        "> Redirects that loop more than twice are now logged.\n\n"
        "```swift\n"
        "if let state = request.query[\"state\"], state == session.expectedState { return .proceed } // a long line that scrolls sideways\n"
        "```\n\n"
        "| File | Change | Why it changed | Tests that cover it | Reviewer | Risk | Follow-up | Released in | Ticket |\n"
        "|---|---|---|---|---|---|---|---|---|\n"
        "| auth/callback.ts | reads state first | the cookie may be stale when the user comes back | "
        "callback.test.ts, login.e2e.ts | the auth team | low | none planned | the March release | AUTH-1432 |\n"
        "| auth/session.ts | drops expired cookies | | session.test.ts |\n\n"
        "![the login page](https://example.com/login.png)\n\n"
        "---\n"
        "Run `npm test` to check."));
}

// Shows turns in each outcome: settled with an answer, settled with a failure, and still running.
// The tool-call lines stand in a group of their own because a settled turn gives only a summary of
// its calls.
ui::View transcriptLines() {
    ImageRef shot;
    shot.path = "/tmp/shot.png";
    // Thumbnails belong to the result here and to the prompt in the failed turn below, so both
    // places are covered. The same image is listed twice to show two thumbnails side by side.
    const transcript::SettledTurnModel settled{
        .prompt =
            "Why does the login page loop after the session expires? It keeps sending me back to the "
            "start and I lose what I typed in the form.",
        .promptImages = {},
        .summary = "4 tool calls · 2 messages",
        .images = {shot, shot},
        .finalText = "The callback checked the cookie before `state`. I changed the order and added a test.",
        .failure = std::nullopt};
    // A failure with no final text: the turn has to show the error where the answer would be,
    // without leaving a gap for the missing text.
    const transcript::SettledTurnModel failed{.prompt = "Deploy it",
                                              .promptImages = {shot},
                                              .summary = "1 tool call",
                                              .images = {},
                                              .finalText = std::nullopt,
                                              .failure = "The deploy key was refused by the server."};
    // The call is pending and not failed, which is the state that shimmers. Text and call are both
    // set, so the picture shows how the two stack in a running turn.
    const transcript::LiveTurnModel live{
        .prompt = "Now run the whole test suite",
        .promptImages = {},
        .latestText = "Running the tests with the new callback order.",
        .callId = "k1",
        .call = transcript::CallLineModel{
            .verb = "Running", .summary = "npm test -- --runInBand auth/", .pending = true, .failed = false}};
    // None of these is pending, so they stay still next to the live turn. The middle one has
    // failed, with a successful line on each side for contrast.
    std::vector<ui::View> calls{
        transcript::CallLine(
            {.verb = "Read", .summary = "auth/callback.ts", .pending = false, .failed = false}),
        transcript::CallLine({.verb = "Bash",
                              .summary = "rm -rf build && make deploy-production",
                              .pending = false,
                              .failed = true}),
        transcript::CallLine(
            {.verb = "MCP", .summary = "Github · Create Pull Request", .pending = false, .failed = false}),
    };
    // The last bubble is dimmed to 0.55 to look like a queued message that has not been sent yet.
    // The dimming is applied here, from outside; PromptBubble is given only the text and no
    // images.
    return transcriptArea(ui::VStack(
        {.alignment = ui::HorizontalAlignment::leading, .spacing = 14},
        {ui::Button(
             [] {},
             ui::Text("Show earlier").font(ui::Font::system(12)).foregroundStyle(ui::Color::white(1, 0.4)))
             .frame({.maxWidth = ui::infinity}),
         transcript::SettledTurn(settled), transcript::SettledTurn(failed),
         ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 6}, std::move(calls)),
         transcript::LiveTurn(live),
         transcript::PromptBubble("Also update the changelog", {}).opacity(0.55)}));
}

// The viewer is 520 by 300 points, and 24 points of padding on each side give 568 by 348, exactly
// the canvas in the table. A change to one of these numbers needs the others changed too.
ui::View imageViewer() {
    std::vector<ImageRef> images(3);
    for (int i = 0; i < 3; ++i) images[i].path = "/tmp/shot-" + std::to_string(i) + ".png";
    // The index counts from zero, so 1 is the second of three images and has a neighbour on each
    // side. The callback drops any request to move on or close, so the viewer stays on that image.
    return ui::VStack(
               {ImageViewer(Viewing{images, 1}, [](std::optional<Viewing>) {}).frame(520, 300), ui::Spacer()})
        .padding(24);
}

// Each entry holds name, description, canvas size in points and builder. The name is also the
// reference image's file name, so renaming an entry means renaming its image, and a new entry
// fails its test until an image exists. Names must be unique, also after the test turns "-" into
// "_", and otherwise keep to letters and digits. At the test's scale of 2, a canvas of 520 by 190
// becomes an image of 1040 by 380 pixels.
const Sample kSamples[] = {
    {"notch-shape",
     "the notch outline at three radii, open outlines stroked; shimmering titles",
     {520, 190},
     notchShapes},
    {"card-notch", "the island card at the notch: title row, text rows, a file row", {568, 220}, cardAtNotch},
    {"card-flash",
     "the card hugging \"Sent\" and \"Denied\"; the card at the bottom placement",
     {568, 200},
     cardsFlashed},
    {"recording",
     "the compact card while dictating, and the expanded card's recording pill",
     {568, 130},
     recordingBar},
    {"rows", "the title row and task-list rows with every status mark", {520, 340}, rows},
    {"draft-rows",
     "typed and dictated rows, a file row, file tiles, the voice and lens buttons",
     {520, 360},
     draftRows},
    {"task-list",
     "the task list: rows clipped to its 174-point area, one task at the top, \"No tasks\"",
     {540, 470},
     taskList},
    {"new-session-bar",
     "the new-session bar: first run (with and without room for the hints), picks with a machine button, "
     "a machine named as plain text",
     {560, 190},
     newSessionBars},
    {"menus",
     "a drop-down card of stances, the model drop-down with no models, and with the effort card of the row "
     "under the pointer",
     {680, 330},
     menus},
    {"agent-logos",
     "the agents' logos at 14 points and magnified, a harness without a mark, the worktree switch and the "
     "machine icon",
     {500, 200},
     agentLogos},
    {"ask-permission",
     "permission asks: two tasks waiting with the switch and a peek, the tool line, numbered options with a "
     "red refusal; one task with \"Deny\" in white",
     {568, 380},
     askPermission},
    {"ask-questions",
     "a question card with option descriptions, the typed-answer row and the footer; the list of three "
     "waiting tasks open",
     {568, 460},
     askQuestions},
    {"pill-shapes",
     "the drop under the notch and the bead of a bottom pill as they emerge",
     {540, 260},
     pillShapes},
    {"pills-attention-boat",
     "attention pills quiet, glowing and with a bot at the bottom; boat pills counting down, urgent, refused",
     {568, 400},
     attentionAndBoatPills},
    {"pills-done",
     "the done pill with one session and with several; expanded with sessions, and with waiting cards",
     {568, 640},
     donePills},
    {"transcript-message",
     "a message: headings, inline styles, a list, a quote, code and a wide table that scroll sideways, an "
     "image block, a rule",
     {520, 640},
     messageText},
    {"transcript-lines",
     "settled turns with thumbnails and a failure, tool-call lines, the live turn shimmering, a queued message",
     {520, 580},
     transcriptLines},
    {"image-viewer",
     "the viewer on the second of three images, neighbours dimmed, the strip below",
     {568, 348},
     imageViewer},
};

}  // namespace

// The span refers to the static table and copies nothing, so it stays valid while the program
// runs, and its elements have the same addresses that findViewSample() returns.
std::span<const Sample> viewSamples() {
    return kSamples;
}

// Goes through the table in order and compares whole names, case included. An unknown or empty
// name gives nullptr, so callers must check before use. The pointer refers to the static table and
// must not be deleted.
const Sample* findViewSample(std::string_view name) {
    // Has to be a reference: with a copy, the address returned below would be that of a loop
    // variable that is gone once the function returns.
    for (const Sample& sample : kSamples) {
        if (sample.name == name) return &sample;
    }
    return nullptr;
}

}  // namespace island::views::snapshot
