#include "island/views/card/island_view.h"

#include <gtest/gtest.h>

#include <QWindow>
#include <algorithm>

#include "island/composer/composer_fixture.h"
#include "island/protocol/dates.h"
#include "island/ui/inspect.h"
#include "island/ui/keyboard.h"
#include "island/ui/pointer.h"
#include "island/ui/scaled_shadow.h"
#include "island/ui/tree.h"
#include "island/views/composer_environment.h"
#include "island/views/draft/row_views.h"
#include "island/views/image_views.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

class IslandViewTest : public ComposerTest {
  protected:
    ui::Tree tree;
    std::unique_ptr<ui::Keyboard> keyboard;
    // What the card reports as drawn: where the panel takes clicks and, without a compositor, shows.
    ui::DrawnArea::Value area;

    void show(LensSource::Value lens = {}) {
        tree.setClock(clock);
        // Passes run when the test settles, as the host runs them on a later turn, never inside a change.
        tree.setOnStateChange([] {});
        keyboard = std::make_unique<ui::Keyboard>(tree, clock);
        composer->setShown(true);
        composer->islandPart().setOnScreen(true);
        // As the island's panel hosts it: the Composer's and the Store's parts in the environment.
        ui::Environment environment;
        putComposer(environment, *composer);
        putStore(environment, *store);
        environment.set<LensSource>(lens);
        composer->islandPart().setKeySigns("option", "Ctrl+Shift+2");
        tree.update(IslandView({}).onPreferenceChange<ui::DrawnArea>(
                        [this](const ui::DrawnArea::Value& value) { area = value; }),
                    {568, 680}, environment);
        settleView();
    }
    void settleView() {
        for (int i = 0; i < 4; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    ui::Inspection inspect() { return ui::Inspection(tree); }
    // Session s1 asks for permission, with one option: "Allow this".
    void askAllowThis() {
        deliver("agent_event",
                testing_store::event(
                    "e1", "s1",
                    {{"type", "permission_requested"},
                     {"requestId", "r1"},
                     {"toolName", "Bash"},
                     {"options",
                      QJsonArray{QJsonObject{{"id", "a"}, {"label", "Allow this"}, {"behavior", "once"}}}}}));
    }
    // Dictation recording, as the toggle starts it.
    void record() {
        server.on("start_transcription", Answer::null());
        server.on("transcription_level", Answer::ok(0.1));
        server.on("stop_transcription", Answer::ok(QJsonObject{{"kind", "empty"}}));
        begin(composer->toggleDictation());
        settleView();
        clock.advance(std::chrono::seconds(1));
        settleView();
        ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    }
    void stopRecording() {
        begin(composer->toggleDictation());
        settleView();
        clock.advance(std::chrono::seconds(1));
        settleView();
        ASSERT_EQ(composer->voicePart().dictation(), Dictation::idle);
    }
    // The camera's opacity as drawn: bright under the pointer.
    double cameraAlpha() {
        const auto camera = inspect().findSymbol("camera.viewfinder");
        return camera ? camera->color().alphaF() : -1;
    }
};

TEST_F(IslandViewTest, ANewTaskShowsNoHeaderAndTheFieldTakesTheKeysOnOpening) {
    start();
    show();
    EXPECT_TRUE(inspect().findSymbol("arrow.up.circle.fill")) << "the send button";
    EXPECT_TRUE(inspect().findSymbol("camera.viewfinder"));
    EXPECT_FALSE(inspect().findText("Ctrl+N New")) << "no title row without a session target";

    composer->opened();
    settleView();
    EXPECT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));
    for (const char* key : {"h", "i"}) {
        QKeyEvent press(QEvent::KeyPress, key[0] == 'h' ? Qt::Key_H : Qt::Key_I, Qt::NoModifier, key);
        keyboard->keyPress(press);
    }
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "hi");
}

// The panel makes its view when it first shows, after the opening was counted: the field has the keys.
TEST_F(IslandViewTest, TheFieldHasTheKeysWhenTheViewIsMadeOnTheFirstShow) {
    start();
    composer->opened();
    show();
    EXPECT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    keyboard->keyPress(press);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "h");
}

TEST_F(IslandViewTest, ASessionTargetShowsItsTitleRowOrTaskWhenTheIndexLacksIt) {
    start({session("s1", std::chrono::minutes(1))});
    composer->pick(Target::of({homeId, "s1"}));
    show();
    EXPECT_TRUE(inspect().findText("Ctrl+N New"));
    EXPECT_TRUE(inspect().findText("Ctrl+Esc")) << "not the key window yet";

    composer->pick(Target::of({homeId, "gone"}));
    settleView();
    EXPECT_TRUE(inspect().findText("Task"));
}

TEST_F(IslandViewTest, ATargetedSessionShowsItsTranscriptWhoseThumbnailOpensTheViewer) {
    start({session("s1", std::chrono::minutes(1))});
    const QJsonObject prompt{{"type", "user_message"},
                             {"text", "look at this"},
                             {"images", QJsonArray{QJsonObject{{"path", "/tmp/one.png"}}}}};
    server.on("get_session_by_id",
              Answer::ok(testing_store::page(QJsonArray{testing_store::event("u1", "s1", prompt)})));
    composer->pick(Target::of({homeId, "s1"}));
    show();
    ASSERT_TRUE(inspect().findText("look at this"));

    // The prompt's thumbnail: a 44-point square beside the bubble.
    std::optional<QRectF> thumbnail;
    {
        const ui::Inspection shown = inspect();
        for (const auto& node : shown.nodes()) {
            if (node.kind() == ui::NodeKind::frame && std::abs(node.frame().width() - 44) < 0.5 &&
                std::abs(node.frame().height() - 44) < 0.5)
                thumbnail = node.frame();
        }
    }
    ASSERT_TRUE(thumbnail);
    ui::PointerInput pointer(tree, clock);
    pointer.move(thumbnail->center());
    pointer.press(thumbnail->center());
    pointer.release(thumbnail->center());
    settleView();
    ASSERT_TRUE(composer->islandPart().viewing());
    EXPECT_EQ(composer->islandPart().viewing()->images.size(), 1u);
    EXPECT_EQ(composer->islandPart().viewing()->images[0].path, "/tmp/one.png");

    composer->escape();
    settleView();
    EXPECT_FALSE(composer->islandPart().viewing());
    composer->islandPart().setTranscript(false);
    settleView();
    clock.advance(std::chrono::seconds(1));  // it leaves with a quick fade
    settleView();
    EXPECT_FALSE(inspect().findText("look at this")) << "the transcript switch hides it";
}

TEST_F(IslandViewTest, RowsShowAsTextRowsFileRowsAndATileStrip) {
    start();
    show();
    Row f1 = Row::typed(""), f2 = Row::typed("");
    f1.file = "/nonexistent/one.txt";
    f2.file = "/nonexistent/two.txt";
    Row lone = Row::typed("");
    lone.file = "/nonexistent/three.txt";
    composer->setRows({Row::typed("first words"), f1, f2, Row::dictated("said words"), lone});
    settleView();
    ui::Inspection shown = inspect();
    ASSERT_TRUE(shown.findSymbol("text.cursor"));
    ASSERT_TRUE(shown.findSymbol("waveform"));
    // The two files in a row share one strip of tiles, side by side; the file after the dictated row stands
    // alone as a full-width row.
    const auto one = shown.findText("one.txt");
    const auto two = shown.findText("two.txt");
    const auto three = shown.findText("three.txt");
    ASSERT_TRUE(one && two && three);
    EXPECT_NEAR(one->frame().center().y(), two->frame().center().y(), 0.5) << "one strip";
    EXPECT_LT(one->frame().right(), two->frame().left());
    EXPECT_LT(one->frame().width(), fileTileWidth);
    EXPECT_GT(three->frame().top(), shown.findSymbol("waveform")->frame().bottom())
        << "after the dictated row";
    EXPECT_EQ(std::count_if(shown.nodes().begin(), shown.nodes().end(),
                            [](const ui::Inspected& node) { return node.symbol() == "doc"; }),
              3);
    // A remove button for each text row and the file row (a tile's shows under the pointer only).
    std::vector<ui::Inspected> removes;
    for (const auto& node : shown.nodes()) {
        if (node.tooltip() == "Remove" && node.symbol() == "xmark") removes.push_back(node);
    }
    ASSERT_EQ(removes.size(), 3u);

    // The lone file's button removes it and leaves the others.
    const auto loneRemove = std::find_if(removes.begin(), removes.end(), [&](const ui::Inspected& button) {
        return std::abs(button.frame().center().y() - three->frame().center().y()) < 10;
    });
    ASSERT_NE(loneRemove, removes.end());
    ui::PointerInput pointer(tree, clock);
    pointer.move(loneRemove->frame().center());
    pointer.press(loneRemove->frame().center());
    pointer.release(loneRemove->frame().center());
    settleView();
    std::vector<std::string> left;
    for (const Row& row : composer->draftPart().rows()) left.push_back(row.file.value_or(row.text));
    EXPECT_EQ(left, (std::vector<std::string>{"first words", "/nonexistent/one.txt", "/nonexistent/two.txt",
                                              "said words"}));
}

// A machine about to stop shows under the input while the island is shown (its pill waits for the island to
// hide): the first alert not dismissed, ticking, extended through the local server.
TEST_F(IslandViewTest, TheFirstBoatNotDismissedShowsItsLineUnderTheInputAndExtends) {
    start();
    show();
    const auto stopsIn = [this](std::chrono::seconds left) {
        return QString::fromStdString(internetDateTime(clock.now() + left, std::chrono::seconds(0)));
    };
    deliver(
        "boat_alerts",
        QJsonObject{{"alerts", QJsonArray{QJsonObject{{"server", "m1"},
                                                      {"name", "Builder"},
                                                      {"stopsAt", stopsIn(std::chrono::seconds(90))}},
                                          QJsonObject{{"server", "m2"},
                                                      {"name", "Runner"},
                                                      {"stopsAt", stopsIn(std::chrono::seconds(3600))}}}}});
    settleView();
    const auto line = inspect().findText("Builder stops in 01:30");
    ASSERT_TRUE(line);
    EXPECT_GT(line->frame().top(), inspect().findSymbol("arrow.up.circle.fill")->frame().bottom())
        << "under the input row";
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_TRUE(inspect().findText("Builder stops in 01:29"));

    ui::PointerInput pointer(tree, clock);
    const auto click = [&](const QString& text) {
        const auto found = inspect().findText(text);
        ASSERT_TRUE(found) << text.toStdString();
        pointer.move(found->frame().center());
        pointer.press(found->frame().center());
        pointer.release(found->frame().center());
        settleView();
    };
    click("Dismiss");
    EXPECT_FALSE(inspect().findText("Builder stops in 01:29"));
    ASSERT_TRUE(inspect().findText("Runner stops in 59:59")) << "the next boat not dismissed";

    server.on("extend_boat", Answer::hold());
    click("Extend");
    ASSERT_EQ(server.calls("extend_boat").size(), 1);
    EXPECT_EQ(server.calls("extend_boat")[0].args, (QJsonObject{{"id", "m2"}, {"minutes", 120}}));
    ASSERT_TRUE(inspect().findText("Extending…"));
    click("Extending…");
    EXPECT_EQ(server.calls("extend_boat").size(), 1) << "one extension at a time";
    server.reply(server.calls("extend_boat")[0], Answer::err("No credit left on this account."));
    settleView();
    EXPECT_TRUE(inspect().findText("No credit left on this account.")) << "the refusal, under the countdown";
    EXPECT_TRUE(inspect().findText("Extend"));

    click("Dismiss");
    const ui::Inspection gone = inspect();
    for (const auto& node : gone.nodes()) {
        EXPECT_FALSE(node.text().contains("stops in")) << node.text().toStdString();
    }
}

// A file dropped while the field has the keys (its row appearing above the field) leaves the keys there:
// what is typed next goes on in the field.
TEST_F(IslandViewTest, TheFieldKeepsTheKeysWhenTheFirstRowAppears) {
    start();
    show();
    composer->opened();
    settleView();
    Row file = Row::typed("");
    file.file = "/nonexistent/shot.png";
    composer->setRows({file});
    settleView();
    EXPECT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    keyboard->keyPress(press);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "h");
}

// In the expanded mode the large orb stands above the input row, which it never covers.
TEST_F(IslandViewTest, TheLargeOrbStandsAboveTheInputRow) {
    start();
    composer->islandPart().setMode(InputMode::compact);
    show();
    auto sendTop = [&] {
        const auto send = inspect().findSymbol("arrow.up.circle.fill");
        return send ? send->frame().top() : -1.0;
    };
    const double compactTop = sendTop();
    composer->islandPart().setMode(InputMode::expanded);
    settleView();
    EXPECT_GE(sendTop(), compactTop + 48) << "the 48-point orb above the row";
}

// The card's slot shows the Composer's ask card, with a peek under it while another task waits too.
TEST_F(IslandViewTest, AnAskTakesTheCardsSlotWithPeeksForTheOtherWaitingTasks) {
    start({session("s1", std::chrono::minutes(1)), session("s2", std::chrono::minutes(2))});
    show();
    auto peekWidths = [&] {
        std::vector<double> widths;
        ui::Inspection shown = inspect();
        for (const auto& shape : shown.findAll(ui::NodeKind::shape)) {
            const double width = shape.frame().width();
            if ((width == 492 || width == 464) && shape.frame().height() == 7) widths.push_back(width);
        }
        std::sort(widths.begin(), widths.end());
        widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
        return widths;
    };
    const QJsonObject allow{{"id", "a"}, {"label", "Allow this"}, {"behavior", "once"}};
    deliver("agent_event", testing_store::event("e1", "s1",
                                                {{"type", "permission_requested"},
                                                 {"requestId", "r1"},
                                                 {"toolName", "Bash"},
                                                 {"options", QJsonArray{allow}}}));
    settleView();
    EXPECT_TRUE(inspect().findText("Allow this"));
    EXPECT_TRUE(inspect().findText("Task s1"));
    EXPECT_FALSE(inspect().findSymbol("arrow.up.circle.fill")) << "the draft gives way";
    EXPECT_TRUE(peekWidths().empty()) << "one task waits: no peek";

    deliver("agent_event", testing_store::event("e2", "s2",
                                                {{"type", "permission_requested"},
                                                 {"requestId", "r2"},
                                                 {"toolName", "Bash"},
                                                 {"options", QJsonArray{allow}}}));
    settleView();
    EXPECT_EQ(peekWidths(), std::vector<double>{492});
    ASSERT_TRUE(inspect().findText("Allow this"));

    composer->dismissAsks(std::nullopt);
    settleView();
    EXPECT_FALSE(inspect().findText("Allow this"));
    EXPECT_TRUE(peekWidths().empty());
}

// The panel keeps the keyboard a moment after the island hides. A key then reaches no field: typed into the
// unseen card, it would hold the next ask back (a typed draft keeps asks out) without the user knowing.
TEST_F(IslandViewTest, AKeyWhileTheIslandHidesTypesNothingAndTheNextAskShows) {
    start({session("s1", std::chrono::minutes(1))});
    composer->opened();
    show();
    ASSERT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));

    composer->setShown(false);
    settleView();
    EXPECT_EQ(composer->islandPart().field(), std::nullopt);
    QKeyEvent stray(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
    keyboard->keyPress(stray);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "");

    askAllowThis();
    composer->setShown(true);
    composer->opened();
    settleView();
    EXPECT_TRUE(inspect().findText("Allow this"));

    // Shown again, the field has the keys back.
    composer->dismissAsks(std::nullopt);
    settleView();
    ASSERT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    keyboard->keyPress(typed);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "h");
}

QJsonObject permissionAsk(const char* requestId) {
    return {{"type", "permission_requested"},
            {"requestId", requestId},
            {"toolName", "Bash"},
            {"options", QJsonArray{QJsonObject{{"id", "a"}, {"label", "Allow this"}, {"behavior", "once"}}}}};
}

// An arriving ask closes the image viewer and takes the keys from the field, which has them again once the
// ask is gone.
TEST_F(IslandViewTest, AnArrivingAskClosesTheViewerAndTheFieldHasTheKeysOnceItGoes) {
    start({session("s1", std::chrono::minutes(1))});
    composer->opened();
    show();
    ImageRef picture;
    picture.path = "/tmp/one.png";
    composer->islandPart().setViewing(Viewing{{picture}, 0});
    settleView();
    ASSERT_TRUE(composer->islandPart().viewing());
    ASSERT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));

    deliver("agent_event", testing_store::event("e1", "s1", permissionAsk("r1")));
    settleView();
    ASSERT_TRUE(inspect().findText("Allow this"));
    EXPECT_FALSE(composer->islandPart().viewing()) << "the ask closed the viewer";
    EXPECT_EQ(composer->islandPart().field(), std::nullopt);
    QKeyEvent stray(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    keyboard->keyPress(stray);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "") << "no field has the keys under the ask";

    composer->dismissAsks(std::nullopt);
    settleView();
    ASSERT_FALSE(inspect().findText("Allow this"));
    EXPECT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    keyboard->keyPress(typed);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "h");
}

// An ask that goes while the island is hidden gives the field no keys: a key in the moment the hidden panel
// still has the keyboard must type nothing. The next opening gives them back.
TEST_F(IslandViewTest, AnAskGoingWhileTheIslandIsHiddenLeavesTheFieldWithoutTheKeys) {
    start({session("s1", std::chrono::minutes(1))});
    composer->opened();
    show();
    deliver("agent_event", testing_store::event("e1", "s1", permissionAsk("r1")));
    settleView();
    ASSERT_TRUE(inspect().findText("Allow this"));
    composer->setShown(false);
    settleView();

    composer->dismissAsks(std::nullopt);
    settleView();
    EXPECT_EQ(composer->islandPart().field(), std::nullopt);
    QKeyEvent stray(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, "2");
    keyboard->keyPress(stray);
    settleView();
    EXPECT_EQ(composer->typingPart().typing(), "");

    composer->setShown(true);
    composer->opened();
    settleView();
    EXPECT_EQ(composer->islandPart().field(), std::optional<Field>(Field::input));
}

// A keystroke notifies the typing part alone: the card's header, rows and orb keep their bodies and only the
// field and the send button (which reads whether there is anything to send) run again.
TEST_F(IslandViewTest, AKeystrokeRunsOnlyTheFieldAndTheSendButton) {
    start({session("s1", std::chrono::minutes(1))});
    composer->pick(Target::of({homeId, "s1"}));
    composer->opened();
    show();
    Row file = Row::typed("");
    file.file = "/nonexistent/one.txt";
    composer->setRows({Row::typed("first words"), file});
    settleView();
    ASSERT_TRUE(inspect().findText("Ctrl+N New"));
    const long atStart = tree.bodyRuns();
    ASSERT_GT(atStart, 20) << "the card's bodies";

    // The first key turns the field from empty to typed, which decides whether an ask may show: the card runs
    // again then. The keys after it do not.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, "h");
    keyboard->keyPress(first);
    settleView();
    for (auto [key, text] : {std::pair{Qt::Key_I, "i"}, std::pair{Qt::Key_Backspace, ""}}) {
        const long before = tree.bodyRuns();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        keyboard->keyPress(press);
        settleView();
        EXPECT_LE(tree.bodyRuns() - before, 3) << "the field's component, its text field and the send button";
    }
    EXPECT_EQ(composer->typingPart().typing(), "h");
}

// As the card grows in, its busy title's shimmer, its checks' spinner and its idle orb move on its opaque fill
// every frame: the shadow's blur, made from the card's alpha, is made once and drawn scaled.
TEST_F(IslandViewTest, TheCardsShadowIsBlurredAtMostOncePerShowWhileItsInsideMoves) {
    server.on("pr_marks", Answer::ok(QJsonArray{QJsonObject{{"number", 42},
                                                            {"headRefName", "fix/login-loop"},
                                                            {"isDraft", false},
                                                            {"state", "OPEN"},
                                                            {"checksState", "RUNNING"}}}));
    start({testing_store::with(
        testing_store::with(session("busy", std::chrono::minutes(1)), "status", "in_progress"), "branch",
        "fix/login-loop")});
    composer->pick(Target::of({homeId, "busy"}));
    composer->opened();
    show();
    constexpr double scale = 2;
    QImage image(QSize(568 * scale, 680 * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(std::chrono::milliseconds(16));
            island::settle();
            tree.refresh();
            tree.paintDamage(image, scale);
        }
    };
    frames(30);
    for (int show = 0; show < 3; ++show) {
        composer->setShown(false);
        frames(40);
        composer->setShown(true);
        const int before = ui::scaledBlursMade(tree);
        const QImage hidden = image.copy();
        frames(24);
        EXPECT_NE(image, hidden) << "show " << show << ": the card grew in";
        EXPECT_LE(ui::scaledBlursMade(tree) - before, 1) << "show " << show;
    }
    EXPECT_GE(ui::scaledBlursMade(tree), 1) << "the shadow was drawn scaled";
}

// The expanded card's large orb is the lens: while dictation records it looks through the grabber and window
// the shell puts in the environment, at the square behind the orb, and stops once dictation moves on.
TEST_F(IslandViewTest, TheLargeOrbLooksThroughTheShellsGrabberWhileDictationRecords) {
    class Grabs final : public orbs::ScreenGrabber {
      public:
        QImage grab(QScreen&, const QRect& rect) override {
            rects.push_back(rect);
            QImage picture(rect.size(), QImage::Format_RGB32);
            picture.fill(Qt::green);
            return picture;
        }
        std::vector<QRect> rects;
    } grabber;
    QWindow window;
    window.setGeometry(472, 0, 568, 680);
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    server.on("stop_transcription", Answer::ok(QJsonObject{{"kind", "empty"}}));
    show({&grabber, &window});
    ASSERT_EQ(composer->islandPart().mode(), InputMode::expanded);
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(grabber.rects.empty()) << "nothing is grabbed until dictation starts";

    begin(composer->toggleDictation());
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    ASSERT_FALSE(grabber.rects.empty()) << "the lens looks through the shell's grabber";
    const QRect square = grabber.rects.back();
    EXPECT_EQ(square.size(), QSize(96, 96)) << "the 80-point orb's square, a fifth wider";
    const QRect screen = window.screen()->geometry();
    EXPECT_EQ(square.x() + square.width() / 2 + screen.x(), 472 + 568 / 2)
        << "centred on the orb, in the card's middle";

    begin(composer->toggleDictation());
    settleView();
    ASSERT_NE(composer->voicePart().dictation(), Dictation::recording);
    const std::size_t grabs = grabber.rects.size();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_EQ(grabber.rects.size(), grabs) << "no grabs once dictation moved on";
}

// While dictation records in the expanded card, its fill and outline fade to nothing: the panel shows (and,
// without a compositor, is shaped to) the large orb and its pill alone, never the card's clear outline, which
// would stand black over the screen without a compositor. The card comes back when dictation stops.
TEST_F(IslandViewTest, WhileDictationRecordsExpandedOnlyTheOrbAndItsPillAreDrawn) {
    start();
    server.on("start_transcription", Answer::null());
    server.on("transcription_level", Answer::ok(0.1));
    server.on("stop_transcription", Answer::ok(QJsonObject{{"kind", "empty"}}));
    show();
    auto widest = [&] {
        double width = 0;
        for (const auto& part : area) width = std::max(width, part.rect.width());
        return width;
    };
    ASSERT_GE(widest(), 520) << "the card";

    begin(composer->toggleDictation());
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    ASSERT_EQ(composer->voicePart().dictation(), Dictation::recording);
    ASSERT_TRUE(composer->voicePart().drawHint()) << "the pill shows its hint";
    ASSERT_FALSE(area.empty());
    EXPECT_LT(widest(), 300) << "no card outline";
    // The glass of the 80-point orb, not its halo: without a compositor the halo would stand on black.
    const auto orb = std::find_if(area.begin(), area.end(), [](const ui::DrawnArea::Part& part) {
        return std::abs(part.rect.width() - 64) < 0.5 && std::abs(part.rect.height() - 64) < 0.5;
    });
    ASSERT_NE(orb, area.end()) << "the orb's glass";
    EXPECT_NEAR(orb->radius, 32, 0.5) << "a circle";
    EXPECT_NEAR(orb->rect.center().x(), 284, 0.5);
    const auto pill = std::find_if(area.begin(), area.end(), [&](const ui::DrawnArea::Part& part) {
        return &part != &*orb && part.rect.top() > orb->rect.top();
    });
    ASSERT_NE(pill, area.end()) << "the recording pill under it";
    EXPECT_NEAR(pill->radius, pill->rect.height() / 2, 0.5) << "a capsule";

    begin(composer->toggleDictation());
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_GE(widest(), 520) << "the card is back";
}

// The field's placeholder names the tap key, the camera's hint the capture key: both as the settings have
// them now, not as they were when the card was made.
TEST_F(IslandViewTest, ThePlaceholderAndTheCaptureHintFollowTheSettings) {
    start();
    show();
    // The placeholder is drawn, not inspected: the card as drawn with each tap key.
    const QImage withAlt = tree.render(1);
    composer->islandPart().setKeySigns("command", "Ctrl+Shift+2");
    settleView();
    EXPECT_NE(tree.render(1), withAlt) << "\"Super to speak\" in place of \"Alt to speak\"";
    composer->islandPart().setKeySigns("option", "Ctrl+Shift+2");
    settleView();
    EXPECT_EQ(tree.render(1), withAlt);

    ui::PointerInput pointer(tree, clock);
    pointer.move(inspect().findSymbol("camera.viewfinder")->frame().center());
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_TRUE(inspect().findText("Ctrl+Shift+2"));
    composer->islandPart().setKeySigns("option", "Super+4");
    settleView();
    EXPECT_FALSE(inspect().findText("Ctrl+Shift+2"));
    EXPECT_TRUE(inspect().findText("Super+4"));
    composer->islandPart().setKeySigns("option", std::nullopt);
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_FALSE(inspect().findText("Super+4")) << "no capture key, no hint";
}

// The compact card's recording bar: its camera brightens under the pointer; stopping dictation there takes
// the camera away without a leave, and the input row's camera must not stay bright with its hint.
TEST_F(IslandViewTest, TheRecordingBarsCameraBrightensAndLeavesNothingHoveredBehind) {
    start();
    composer->islandPart().setMode(InputMode::compact);
    show();
    ASSERT_NEAR(cameraAlpha(), 0.6, 0.01);
    record();
    ui::PointerInput pointer(tree, clock);
    // The bar shows its camera while the pointer is over the card.
    ASSERT_FALSE(area.empty());
    pointer.move(area.front().rect.center());
    settleView();
    const auto camera = inspect().findSymbol("camera.viewfinder");
    ASSERT_TRUE(camera) << "the bar's camera under the pointer over the card";
    pointer.move(camera->frame().center());
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_NEAR(cameraAlpha(), 0.8, 0.01) << "bright under the pointer";
    EXPECT_FALSE(inspect().findText("Ctrl+Shift+2")) << "no hint while recording";

    stopRecording();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_NEAR(cameraAlpha(), 0.6, 0.01) << "the input row's camera, not under the pointer";
    EXPECT_FALSE(inspect().findText("Ctrl+Shift+2"));
}

// While dictation records, the draft's items keep their place unseen and out of the pointer's way, and the
// rows keep the height they had though rows arrive; stopping brings them back and lets the card grow.
TEST_F(IslandViewTest, WhileRecordingTheDraftKeepsItsPlaceUnseenAndUntouched) {
    start();
    show();
    composer->setRows({Row::typed("first words")});
    settleView();
    // The text row, by its symbol (its words are a field's).
    const auto row = inspect().findSymbol("text.cursor");
    ASSERT_TRUE(row);
    const double rowOpacity = row->opacity();
    ASSERT_GT(rowOpacity, 0.9);
    const QRectF send = inspect().findSymbol("arrow.up.circle.fill")->frame();

    record();
    const auto during = inspect().findSymbol("text.cursor");
    ASSERT_TRUE(during) << "kept in the layout";
    EXPECT_EQ(during->opacity(), 0);
    EXPECT_TRUE(during->hitShape().isEmpty()) << "out of the pointer's way";
    EXPECT_EQ(inspect().findSymbol("arrow.up.circle.fill")->opacity(), 0) << "the input row too";
    // Words cut at a screenshot land while recording: the rows' area keeps its height.
    composer->setRows({Row::typed("first words"), Row::typed("more words"), Row::typed("and more")});
    settleView();
    EXPECT_EQ(inspect().findSymbol("arrow.up.circle.fill")->frame().top(), send.top())
        << "the input row stays where it was";

    stopRecording();
    clock.advance(std::chrono::seconds(1));
    settleView();
    EXPECT_GT(inspect().findSymbol("text.cursor")->opacity(), 0.9);
    EXPECT_GT(inspect().findSymbol("arrow.up.circle.fill")->frame().top(), send.top() + 20)
        << "the new rows take their place";
}

// Ctrl+F (the Composer's search counter) opens the task list with its search field focused; an ask card
// that takes the card's place while the list is open (ask cards first) has no list beside it.
TEST_F(IslandViewTest, CtrlFOpensTheTaskListWhichGivesWayToAnAsk) {
    start({session("s1", std::chrono::minutes(1)), session("s2", std::chrono::minutes(2))});
    composer->pick(Target::of({homeId, "s1"}));
    show();
    EXPECT_FALSE(inspect().findText("Task s2"));
    composer->targetsPart().openSearch();
    settleView();
    EXPECT_TRUE(composer->targetsPart().listShown());
    EXPECT_EQ(composer->islandPart().field(), std::optional<Field>(Field::search));
    ASSERT_TRUE(inspect().findText("Task s2")) << "the list";

    // The attention pill opened the island: ask cards go first, the open list notwithstanding.
    composer->asksPart().setCardsFirst(true);

    askAllowThis();
    settleView();
    clock.advance(std::chrono::seconds(1));
    settleView();
    ASSERT_TRUE(inspect().findText("Allow this"));
    EXPECT_FALSE(inspect().findText("Task s2")) << "no list beside the ask";
}

TEST(CardArea, TheBodyAndAtTheNotchEarsThatNeverReachPastTheirCurve) {
    const QRectF card(24, 0, 520, 100);
    EXPECT_EQ(cardArea(card, false), (ui::DrawnArea::Value{{card, 20}}));
    ui::DrawnArea::Value parts = cardArea(card, true);
    ASSERT_EQ(parts.size(), 14u);
    EXPECT_EQ(parts[0], (ui::DrawnArea::Part{card, 20}));
    EXPECT_EQ(parts[1], (ui::DrawnArea::Part{QRectF(24, 0, 520, 20), 0}))
        << "square top corners under the ears";
    parts.erase(parts.begin() + 1);
    // The top strip reaches nearly to the ear's tip, the lowest not past the body.
    EXPECT_NEAR(parts[1].rect.left(), 24 - 12 * std::pow(1 - std::sqrt(1 / 12.0), 2), 1e-9);
    EXPECT_GT(parts[1].rect.width(), 520 + 2 * 5);
    EXPECT_NEAR(parts[12].rect.width(), 520, 1e-9);
    for (size_t i = 1; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].rect.height(), 1);
        EXPECT_EQ(parts[i].rect.center().x(), card.center().x());
    }
}

}  // namespace
}  // namespace island::views
