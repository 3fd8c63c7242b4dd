/*
 * Runs the transcript panel on a Store fed by scripted servers and checks the texts, images and
 * opacities in the view tree. A test scripts the answers first, then connects, then shows the
 * panel, because the load starts when the panel appears. Whatever happens after that, a click or a
 * delivered event, reaches the tree only through `settleView` or another refresh.
 */
#include "island/views/transcript/island_transcript.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "island/store/fake_image_links.h"
#include "island/store/store_fixture.h"
#include "island/testing/fake_server.h"
#include "island/ui/inspect.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"
#include "island/views/image_views.h"
#include "island/views/store_environment.h"

namespace island::views::transcript {
namespace {

using namespace testing_store;

QJsonObject user(const QString& text) {
    return {{"type", "user_message"}, {"text", text}};
}
QJsonObject done() {
    return {{"type", "turn_completed"}};
}

// `count` finished turns "prompt 1" ..., ids from `first`, with one answer each when `answers` (a turn
// without one is a prompt bubble alone, so that a few of them fit without scrolling).
QJsonArray turns(int first, int count, bool answers = true) {
    // `turns(4, 3, false)` gives u4, d4, u5, d5, u6, d6: a prompt and its completion for each
    // turn, in order.
    QJsonArray events;
    for (int i = first; i < first + count; ++i) {
        const QString n = QString::number(i);
        events.append(event("u" + n, "s", user("prompt " + n)));
        if (answers) events.append(event("a" + n, "s", said("answer " + n)));
        events.append(event("d" + n, "s", done()));
    }
    return events;
}

// Holds the tree and the pointer that clicks in it, and counts in `opened` how often the panel
// asked for the desktop app.
class IslandTranscriptTest : public StoreTest {
  protected:
    ui::Tree tree;
    std::unique_ptr<ui::PointerInput> pointer;
    int opened = 0;

    void TearDown() override {
        // The pointer works on the tree, so it goes first. The tree is then emptied before the
        // base tears down, as its views point into the Store.
        pointer.reset();
        tree.update(ui::EmptyView(), {520, 400});
        StoreTest::TearDown();
    }

    void show(QSizeF size = {520, 400}) { show(key("s"), size); }
    void show(const SessionKey& session, QSizeF size = {520, 400}) {
        tree.setClock(clock);
        // No redraw is scheduled on a state change; `settleView` refreshes the tree by hand.
        tree.setOnStateChange([] {});
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
        ui::Environment environment;
        // The panel finds its parts and loads only through this environment; without it the body
        // would return an empty view.
        putStore(environment, *store);
        tree.update(IslandTranscript(session, [this] { ++opened; }), size, environment);
        settleView();
    }
    void settleView() {
        // One round is not enough: a refresh may start a load or a deferred scroll whose effect
        // shows only after another settle and refresh.
        for (int i = 0; i < 6; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    ui::Inspection inspect() { return ui::Inspection(tree); }
    bool shows(const QString& text) { return inspect().findText(text).has_value(); }
    void click(const QString& text) {
        auto found = inspect().findText(text);
        // A failed assertion leaves only this helper, and the calling test goes on to its next
        // line.
        ASSERT_TRUE(found) << text.toStdString();
        const QPointF at = found->frame().center();
        pointer->move(at);
        pointer->press(at);
        pointer->release(at);
        settleView();
    }
};

TEST_F(IslandTranscriptTest, NothingHeldShowsNothing) {
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{})));
    startConnected();
    show();
    EXPECT_TRUE(inspect().findAll(ui::NodeKind::text).empty());
}

TEST_F(IslandTranscriptTest, ShowsTheNewestThreeAndRevealsTheRestWithoutAsking) {
    // Prompts without answers keep all five turns short enough for the plain column, the only form
    // with the "Show earlier" link.
    server.on("get_session_by_id", Answer::ok(page(turns(1, 5, false))));
    startConnected();
    show();
    for (int i : {3, 4, 5}) EXPECT_TRUE(shows(QString("prompt %1").arg(i))) << i;
    EXPECT_FALSE(shows("prompt 2"));
    // Taken after the panel has loaded, so that only requests caused by the click would raise the
    // number.
    const auto before = server.calls().size();
    click("Show earlier");
    EXPECT_TRUE(shows("prompt 1"));
    EXPECT_TRUE(shows("prompt 2"));
    // The count went from 3 to 6 with 5 turns held, and the page named nothing older, so the link
    // has no reason left.
    EXPECT_FALSE(shows("Show earlier")) << "nothing earlier is left";
    EXPECT_EQ(server.calls().size(), before) << "no server call";
}

TEST_F(IslandTranscriptTest, PagesOlderTurnsAndAFailedPageOffersRetryWithoutGrowing) {
    // All three held turns show at once, so the link can come only from the older events this page
    // points to.
    server.on("get_session_by_id", Answer::ok(page(turns(4, 3, false), 40)));
    startConnected();
    show();
    EXPECT_TRUE(shows("Show earlier")) << "the server holds older events";

    // Replaced before the click, as the request goes out while the click settles.
    server.on("get_session_page", Answer::err("Server went away."));
    click("Show earlier");
    ASSERT_EQ(server.calls("get_session_page").size(), 1u);
    EXPECT_TRUE(shows("Server went away.")) << "the failure line";
    EXPECT_TRUE(shows("Retry"));
    // The failure row takes the link's place, and Retry now runs the same paging.
    EXPECT_FALSE(shows("Show earlier"));

    // Turns 1 to 3 with nothing older behind them: six are held, the count becomes 6, and neither
    // the link nor the failure row remains.
    server.on("get_session_page", Answer::ok(page(turns(1, 3, false))));
    click("Retry");
    ASSERT_EQ(server.calls("get_session_page").size(), 2u);
    EXPECT_FALSE(shows("Server went away."));
    EXPECT_TRUE(shows("prompt 1")) << "three more turns: the count grew once, on success";
    EXPECT_FALSE(shows("Retry"));
}

TEST_F(IslandTranscriptTest, AnErrorShowsOnlyWhileNoTurnIsVisible) {
    server.on("get_session_by_id", Answer::err("Session not found."));
    startConnected();
    show();
    EXPECT_TRUE(shows("Session not found."));
    // Retry reads the whole session again and does not page, so the new answer is scripted for the
    // same command.
    server.on("get_session_by_id", Answer::ok(page(turns(1, 1))));
    click("Retry");
    EXPECT_TRUE(shows("answer 1"));
    EXPECT_FALSE(shows("Session not found."));
}

TEST_F(IslandTranscriptTest, ALiveTurnFollowsItsEventsAndASummaryOpensTheApp) {
    // The index must call the session in progress, or its open turn would be drawn settled.
    server.on("list_session_index_items", Answer::ok(QJsonArray{item("s", "in_progress")}));
    QJsonArray events = turns(1, 1);
    // A prompt with no completion after it leaves the second turn open, and so live.
    events.append(event("u2", "s", user("prompt 2")));
    server.on("get_session_by_id", Answer::ok(page(events)));
    startConnected();
    show();
    EXPECT_TRUE(shows("Working")) << "the live turn without a call";
    // The event arrives by push while the panel is showing, so the turn has to change without
    // another load.
    deliver("agent_event", event("t1", "s",
                                 {{"type", "tool_call_started"},
                                  {"callId", "k1"},
                                  {"name", "Read"},
                                  {"toolType", "read"},
                                  {"input", QJsonObject{{"file_path", "/src/app/main.cpp"}}}}));
    settleView();
    EXPECT_TRUE(shows("Reading"));
    EXPECT_FALSE(shows("Working"));
    deliver("agent_event", event("x2", "s", said("halfway there")));
    settleView();
    EXPECT_TRUE(shows("halfway there"));

    // Only the first turn is settled and has a summary line; its work is the single answer, hence
    // "1 message".
    click("1 message");
    EXPECT_EQ(opened, 1) << "the settled turn's summary line";
}

// A settled answer holding a table, at the bottom of a transcript too tall for the plain column: the
// scrolling form draws the cells' text, not only the table's border.
TEST_F(IslandTranscriptTest, ATableInTheScrollingFormDrawsItsCells) {
    QJsonArray events = turns(1, 2);
    events.append(event("u3", "s", user("prompt 3")));
    events.append(event(
        "a3", "s", said("Here is the summary.\n\n| File | Change |\n|--|--|\n| upload.cpp | retries |\n")));
    events.append(event("d3", "s", done()));
    server.on("get_session_by_id", Answer::ok(page(events)));
    startConnected();
    show({488, 240});
    ui::Inspection shown = inspect();
    // Makes sure that the form under test is the scrolling one; in the plain column the rest would
    // prove nothing about it.
    ASSERT_FALSE(shown.findAll(ui::NodeKind::scrollView).empty()) << "taller than the plain column";
    const QImage image = tree.render(2);
    for (const char* text : {"File", "upload.cpp", "retries"}) {
        auto cell = shown.findText(text);
        ASSERT_TRUE(cell) << text;
        // The cells belong to the last turn, so they lie within the height of 240 only if the view
        // starts at its bottom.
        ASSERT_LT(cell->frame().bottom(), 240) << text << ": scrolled into view at the bottom";
        // Finding the text proves only that the node exists. Counting light, mostly opaque pixels
        // inside its frame shows that it was painted.
        int bright = 0;
        // The image is rendered at twice the size, so the frame is doubled too: a cell at (10, 20)
        // starts at pixel (20, 40).
        const QRect pixels = QRectF(cell->frame().topLeft() * 2, cell->frame().size() * 2).toAlignedRect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) > 120) ++bright;
        EXPECT_GT(bright, 20) << text << " is drawn";
    }
}

TEST_F(IslandTranscriptTest, QueuedMessagesShowDimmedUnderTheTurns) {
    // With no turns at all, the bubble must appear on the strength of the queue alone.
    server.on("get_session_by_id", Answer::ok(page(QJsonArray{})));
    startConnected();
    show();
    // The text is left empty, so the label falls back to the two paths.
    deliver("queue_changed",
            QJsonObject{
                {"sessionId", "s"},
                {"queued", QJsonArray{QJsonObject{
                               {"id", "q1"}, {"text", ""}, {"attachmentPaths", QJsonArray{"/a", "/b"}}}}}});
    settleView();
    auto bubble = inspect().findText("2 attachments");
    ASSERT_TRUE(bubble);
    EXPECT_NEAR(bubble->opacity(), 0.55, 0.01);
}

// The session's server is linked anew (a new token) after its transcript showed, and only the new link can
// load images: the pictures then load through it, without the transcript itself changing.
TEST_F(IslandTranscriptTest, ImagesLoadThroughALinkMadeAfterTheTranscriptShowed) {
    // Serves only the picture. The session itself comes from `other`, so a request counted here
    // can only be for an image.
    FakeServer files;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    files.onHttp("/file", FakeServer::HttpAnswer{200, png, "image/png"});

    const QUuid otherId = QUuid::createUuid();
    // A connection of its own to the file server, made ready before the panel shows and handed out
    // only later as the new link's way to images.
    Connection images(otherId, files.address(), "t2", clock);
    images.connect();
    ASSERT_TRUE(pumpUntil([&] { return images.connected(); }));

    ScriptedServer other;
    other.on("list_session_index_items", Answer::ok(QJsonArray{item("s")}));
    for (const char* cmd : {"list_projects", "list_bots", "pr_marks"})
        other.on(cmd, Answer::ok(QJsonArray{}));
    other.on("bot_previews", Answer::ok(QJsonObject{}));
    // The picture belongs to the prompt, so its bubble is what has to load it.
    QJsonObject look = user("look");
    look.insert("images", QJsonArray{QJsonObject{{"path", "/tmp/shot.png"}, {"mimeType", "image/png"}}});
    other.on("get_session_by_id",
             Answer::ok(page(QJsonArray{event("u1", "s", look), event("a1", "s", said("seen")),
                                        event("d1", "s", done())})));
    startConnected();
    const Server studio{otherId, "Studio", other.address(), true, std::nullopt};
    store->follow({{studio, other.address(), "t1"}});
    settle();
    show(SessionKey{otherId, "s"});
    ASSERT_TRUE(shows("seen"));
    // Refreshes on every poll, since an image that arrives shows up in the tree only after a
    // refresh.
    auto loaded = [&] {
        tree.refresh();
        return !inspect().findAll(ui::NodeKind::image).empty();
    };
    EXPECT_FALSE(loaded()) << "the first link loads no images";

    // Has to come before the second `follow`, so that the new link can already serve images when
    // it is made.
    serveImagesThrough(other, &images);
    // A re-read of the transcript waits: nothing but the link changes.
    other.on("get_session_by_id", Answer::hold());
    // Same server and address as before; only the token differs, from t1 to t2, and that is what
    // calls for a new link.
    store->follow({{studio, other.address(), "t2"}});
    settleView();
    EXPECT_TRUE(pumpUntil(loaded)) << "the picture loads through the new link";
    // One request in all: the first link did not reach the file server, and the new one fetched
    // the picture once.
    EXPECT_EQ(files.httpRequests().size(), 1u);
}

}  // namespace
}  // namespace island::views::transcript
