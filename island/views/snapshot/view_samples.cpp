#include "island/views/snapshot/view_samples.h"

#include <QString>

#include "island/orbs/orb_views.h"
#include "island/views/card/card_face.h"
#include "island/views/card/notch_shape.h"
#include "island/views/card/recording_bar.h"
#include "island/views/draft/row_views.h"
#include "island/views/rows/notch_rows.h"

namespace island::views::snapshot {
namespace {

using ui::snapshot::Sample;

PrMark pullRequest(const char* state, bool draft, const char* checks) {
    PrMark mark;
    mark.number = 42;
    mark.state = state;
    mark.isDraft = draft;
    mark.checksState = checks;
    return mark;
}

Marks marks(bool asking, bool unread, bool busy, std::optional<PrMark> pr = std::nullopt) {
    return Marks{.asking = asking, .unread = unread, .busy = busy, .pr = std::move(pr)};
}

ui::View label(const QString& text) {
    return ui::Text(text).font(ui::Font::system(10)).foregroundStyle(ui::Color::secondary());
}

// The card as the panel hangs it: 520 points wide in the 568-point panel, its top at the screen's top.
ui::View panel(ui::View card) {
    return ui::VStack({std::move(card), ui::Spacer()})
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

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

ui::View notchShapes() {
    std::vector<ui::View> shapes;
    for (const double radius : {0.0, 8.0, 20.0}) {
        shapes.push_back(ui::VStack(
            {.spacing = 6}, {ui::ZStack({NotchShape(radius, true).fill(ui::Color::black()),
                                         NotchShape(radius, false).stroke(ui::Color::white(1, 0.5), 1)})
                                 .frame(150, 70),
                             label(QString("radius %1, open outline").arg(radius))}));
    }
    std::vector<ui::View> shimmers;
    for (const double period : {1.4, 2.0}) {
        shimmers.push_back(shimmer(ui::Text("Reading the parser's tests")
                                       .font(ui::Font::system(13, ui::Font::Weight::semibold))
                                       .foregroundStyle(ui::Color::white()),
                                   true, period));
    }
    shimmers.push_back(shimmer(
        ui::Text("Not shimmering").font(ui::Font::system(13, ui::Font::Weight::semibold)), false, 1.4));
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 16},
                      {ui::HStack({.spacing = 16}, std::move(shapes)),
                       ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 6},
                                  std::move(shimmers))})
        .padding(16);
}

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
    return panel(noteCard(std::move(content), true).frame({.width = cardWidth}));
}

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
    const WallTime since = now - std::chrono::seconds(65);
    ui::View camera = ui::Image::systemName("camera.viewfinder")
                          .font(ui::Font::title3())
                          .foregroundStyle(ui::Color::white(1, 0.6));
    ui::View compact =
        noteCard(ui::HStack({.spacing = 8}, {RecordingBar(orbs::VoiceOrb(24, 0.4f, Dictation::recording),
                                                          since, RecordingTools(true, true, camera))})
                     .padding(ui::Edges::horizontal, 4),
                 true);
    ui::View pill =
        ui::HStack({.spacing = 8}, {RecordingPill(true, since, RecordingTools(false, true, camera))})
            .padding(ui::EdgeInsets{.top = 3, .leading = 8, .bottom = 3, .trailing = 8})
            .background(ui::Capsule(ui::Corners::continuous).fill(ui::Color::black()));
    return ui::VStack({.spacing = 24}, {compact.fixedSize(), pill, ui::Spacer()})
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity});
}

ui::View recordingBar() {
    return ui::Component([](ui::Context& context) { return recordingBarAt(context.now()); });
}

ui::View rows() {
    std::vector<ui::View> list;
    struct Row {
        const char* title;
        const char* project;
        Marks marks;
        bool selected;
    };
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
    for (const Row& row : rows) {
        list.push_back(SessionRow({.title = row.title,
                                   .project = row.project,
                                   .marks = row.marks,
                                   .selected = row.selected,
                                   .bot = std::nullopt}));
    }
    ui::View header = TitleRow(titleRow(marks(false, false, false, pullRequest("OPEN", false, "RUNNING")),
                                        std::nullopt, "Spread fingers to see messages"));
    return ui::VStack({.alignment = ui::HorizontalAlignment::leading, .spacing = 10},
                      {header, ui::VStack({.spacing = 2}, std::move(list)),
                       ui::HStack({.spacing = 14},
                                  {KeyHints(true, QString::fromUtf8("⌘Esc")), KeyHints(false, "Esc")})})
        .padding(16)
        .background(ui::Color::black());
}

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
};

}  // namespace

std::span<const Sample> viewSamples() {
    return kSamples;
}

const Sample* findViewSample(std::string_view name) {
    for (const Sample& sample : kSamples) {
        if (sample.name == name) return &sample;
    }
    return nullptr;
}

}  // namespace island::views::snapshot
