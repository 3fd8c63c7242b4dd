// The new-session bar and its drop-downs, the agents' logos, and the card's menu and file drops.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include "island/composer/composer_fixture.h"
#include "island/ui/drawn_area.h"
#include "island/ui/inspect.h"
#include "island/ui/menu.h"
#include "island/ui/pointer.h"
#include "island/ui/tree.h"
#include "island/views/card/island_view.h"
#include "island/views/composer_environment.h"
#include "island/views/menus/agent_glyph.h"
#include "island/views/menus/card_menu.h"
#include "island/views/menus/new_session_bar.h"
#include "island/views/store_environment.h"

namespace island::views {
namespace {

// Turns rows into strings with " *" behind each checked one, so a single comparison covers the
// titles, their order and the checks.
QStringList titles(const std::vector<DropRow>& rows) {
    QStringList shown;
    for (const DropRow& row : rows) shown << row.title + (row.on ? " *" : "");
    return shown;
}

class MenusTest : public ComposerTest {
  protected:
    // Lays a view out by itself in an empty environment. That is enough for the bar, which gets
    // its parts as arguments; the island view is tested in a full tree instead.
    ui::Inspection inspect(const ui::View& view, QSizeF size) {
        ui::Environment environment;
        return ui::Inspection(view.colorScheme(ui::ColorScheme::dark), size, environment);
    }
};

// The stance drop-down offers the stances the harness honours, in menu order, and checks the one it
// will use for the picked stance; the stance button reads the same.
TEST_F(MenusTest, StanceRowsFollowTheHarness) {
    start();
    struct Case {
        std::string harness;
        std::string stance;
        QStringList rows;
        QString button;
    };
    // "codex" and "grok" have no "Plan" row, so a picked "plan" falls back to "Ask every time" in
    // both the rows and the button. "pi" has no rows at all, yet its label still reads "Bypass
    // permissions".
    const Case cases[] = {
        {"claude_code", "plan", {"Bypass permissions", "Ask every time", "Plan *", "Auto"}, "Plan"},
        {"codex", "plan", {"Bypass permissions", "Ask every time *", "Auto"}, "Ask every time"},
        {"grok", "auto", {"Bypass permissions", "Ask every time", "Auto *"}, "Auto"},
        {"grok", "plan", {"Bypass permissions", "Ask every time *", "Auto"}, "Ask every time"},
        {"pi", "auto", {}, "Bypass permissions"},
    };
    for (const Case& c : cases) {
        // The picks part carries its state from case to case, so every case sets both the harness
        // and the stance.
        composer->picksPart().setHarness(c.harness);
        composer->picksPart().setStance(c.stance);
        EXPECT_EQ(titles(dropRows(composer->picksPart(), MenuID::stance)), c.rows)
            << c.harness << " " << c.stance;
        EXPECT_EQ(stanceLabel(c.harness, c.stance), c.button) << c.harness << " " << c.stance;
    }

    composer->picksPart().setOpenMenu(MenuID::stance);
    composer->picksPart().setHarness("codex");
    // Index 2 is "Auto" here because "codex" has no "Plan" row; with "claude_code" the same index
    // would be "Plan".
    dropRows(composer->picksPart(), MenuID::stance)[2].action();
    EXPECT_EQ(composer->picksPart().stance(), "auto");
    EXPECT_EQ(composer->picksPart().openMenu(), std::nullopt) << "a chosen row closes the drop-down";
}

TEST_F(MenusTest, TheBarShowsItsKeyHintsOnlyWhenTheyFit) {
    start();
    composer->picksPart().setHarness("claude_code");
    // Builds a fresh bar for each width and answers only whether the hint text was laid out.
    const auto hints = [&](double width) {
        return bool(inspect(NewSessionBar(composer->picksPart(), composer->islandPart().keyed()), {width, 40})
                        .findText("↑↓ Tasks"));
    };
    EXPECT_TRUE(hints(900));
    EXPECT_FALSE(hints(420));
    ui::Inspection narrow =
        inspect(NewSessionBar(composer->picksPart(), composer->islandPart().keyed()), {420, 40});
    // At 420 points the hints are gone, but the model, project, worktree and stance items must all
    // remain.
    for (const char* item : {"Default", "Project", "Worktree", "Auto"}) {
        EXPECT_TRUE(narrow.findText(item)) << item << ": only the hints go";
    }
}

TEST_F(MenusTest, BeforeAnyPickTheBarReadsDefaultProjectAndAWorktreeAndPiHasNoStance) {
    start();
    // "pi" is chosen because it offers no stances, so the bar has to leave the whole stance button
    // out.
    composer->picksPart().setHarness("pi");
    ui::Inspection bar =
        inspect(NewSessionBar(composer->picksPart(), composer->islandPart().keyed()), {900, 40});
    EXPECT_TRUE(bar.findText("Default"));
    EXPECT_TRUE(bar.findText("Project"));
    EXPECT_TRUE(composer->picksPart().worktree());
    // This is the very label stanceLabel gives for "pi", so its absence shows that the button is
    // missing and not merely reading something else.
    EXPECT_FALSE(bar.findText("Bypass permissions")) << "pi offers no stance";
    EXPECT_FALSE(bar.findText("Auto"));
    // No project has been loaded at this point, so the drop-down has no rows and the bar falls
    // back to the word "Project".
    EXPECT_TRUE(dropRows(composer->picksPart(), MenuID::project).empty());
}

// The name is the last part of the path: "/work/app-2" gives "app-2". The remote is inserted only
// when given, so a project without one lacks the key altogether.
QJsonObject project(const QString& path, const QString& lastSelected, std::optional<QString> remote = {}) {
    QJsonObject p{{"path", path}, {"name", path.section('/', -1)}, {"lastSelected", lastSelected}};
    if (remote) p.insert("remote", *remote);
    return p;
}

// The same project in two folders on this machine: the machine item is a button naming the picked
// folder, its rows the two full paths; the project drop-down checks the picked project's group.
TEST_F(MenusTest, ProjectAndMachineRowsFollowTheGroups) {
    // The first two folders share a remote and so form one group; "lib" has none and stands alone.
    server.on("list_projects",
              Answer::ok(QJsonArray{project("/work/app", "2026-01-02T00:00:00Z", "git@x:app"),
                                    project("/work/app-2", "2026-01-03T00:00:00Z", "git@x:app"),
                                    project("/work/lib", "2026-01-01T00:00:00Z")}));
    start();
    server.on("agent_availability", Answer::ok(QJsonArray{}));
    ASSERT_TRUE(finish(composer->loadPicks()));
    // "/work/app-2" has the latest lastSelected of the three, so it is the checkout in use before
    // anything is chosen.
    ASSERT_EQ(composer->picksPart().checkout()->project.path, "/work/app-2");

    // The group reads "app" although the picked folder is "app-2"; the folders themselves are told
    // apart only in the machine rows.
    EXPECT_EQ(titles(dropRows(composer->picksPart(), MenuID::project)), (QStringList{"app *", "lib"}));
    EXPECT_EQ(titles(dropRows(composer->picksPart(), MenuID::machine)),
              (QStringList{"/work/app", "/work/app-2 *"}));
    ui::Inspection bar =
        inspect(NewSessionBar(composer->picksPart(), composer->islandPart().keyed()), {900, 40});
    EXPECT_TRUE(bar.findText("app-2")) << "the machine item names the picked folder";

    // Row 1 is "lib". Choosing it has to move the checkout as well as the check mark, and the
    // machine rows must switch to the new group.
    dropRows(composer->picksPart(), MenuID::project)[1].action();
    EXPECT_EQ(composer->picksPart().checkout()->project.path, "/work/lib");
    EXPECT_EQ(titles(dropRows(composer->picksPart(), MenuID::project)), (QStringList{"app", "lib *"}));
    // A group with a single folder still gives one machine row, and it is checked.
    EXPECT_EQ(titles(dropRows(composer->picksPart(), MenuID::machine)), (QStringList{"/work/lib *"}));
}

QJsonObject agent(const QString& harness) {
    return {{"harness", harness}, {"available", true}, {"label", harness}, {"reason", ""}};
}

// The id serves as the label too, so a test can find a model's row by its id.
QJsonObject model(const QString& id, QJsonArray efforts) {
    return {{"id", id}, {"label", id}, {"efforts", efforts}, {"supportsFast", false}};
}

// The island view with a new task's bar, its drop-downs opened by their buttons.
class DropDowns : public ComposerTest {
  protected:
    ui::Tree tree;
    std::unique_ptr<ui::PointerInput> pointer;

    void SetUp() override {
        ComposerTest::SetUp();
        server.on("list_projects", Answer::ok(QJsonArray{project("/work/app", "2026-01-02T00:00:00Z")}));
        start();
        server.on("agent_availability", Answer::ok(QJsonArray{agent("claude_code"), agent("codex")}));
        // The three models cover the cases of a row: "opus" is in use and has efforts, "haiku" has
        // none, and "sonnet" has efforts but is not in use. Only "sonnet" offers "max", so a
        // picked "max" cannot have come from "opus".
        server.on("list_models", Answer::ok(QJsonArray{model("opus", {"low", "high"}), model("haiku", {}),
                                                       model("sonnet", {"low", "max"})}));
        // The card's picks task loads only for a new-session target, so the target must be set
        // before the view first settles.
        composer->pick(Target::newSession());
        composer->picksPart().setHarness("claude_code");
        // The tree and the pointer share the fixture's clock, so a test decides how far an
        // animation has run by advancing it.
        tree.setClock(clock);
        // No window waits for a redraw here; settleView refreshes the tree by hand.
        tree.setOnStateChange([] {});
        pointer = std::make_unique<ui::PointerInput>(tree, clock);
        composer->setShown(true);
        composer->islandPart().setOnScreen(true);
        ui::Environment environment;
        putComposer(environment, *composer);
        putStore(environment, *store);
        // The size is the whole panel, not just the card, because a drop-down's catcher covers all
        // of it. Each report of drawn areas is copied into `area` for the tests to read.
        tree.update(IslandView({}).onPreferenceChange<ui::DrawnArea>(
                        [this](const ui::DrawnArea::Value& parts) { area = parts; }),
                    {568, 680}, environment);
        settleView();
    }
    void TearDown() override {
        // The pointer was made on the tree and the fixture's clock, so it goes before the base
        // fixture is torn down.
        pointer.reset();
        ComposerTest::TearDown();
    }
    // Alternates pending work with a refresh, since a refresh can start a task whose result needs
    // another refresh to show. Six rounds are a fixed number, not a wait for a condition.
    void settleView() {
        for (int i = 0; i < 6; ++i) {
            island::settle();
            tree.refresh();
        }
    }
    // The parts of the latest report, each with its rectangle and whether it is drawn; a new
    // report replaces the whole list.
    ui::DrawnArea::Value area;
    // Made anew for each lookup, so that it reads the tree as it stands after the last refresh.
    ui::Inspection inspect() { return ui::Inspection(tree); }
    // Presses and releases at one point, then settles, so a test can check the result of the tap
    // at once.
    void tap(QPointF point) {
        pointer->press(point);
        pointer->release(point);
        settleView();
    }
    // A text that is not found records a failure and gives an empty rectangle, so the test goes on
    // instead of stopping here.
    QRectF frameOf(const QString& text) {
        auto found = inspect().findText(text);
        EXPECT_TRUE(found) << text.toStdString();
        return found ? found->frame() : QRectF();
    }
};

// The card loads a new task's picks as it shows; the bar then names the project and the model, and a
// button opens its drop-down 6 points below itself; a tap anywhere else only closes it.
TEST_F(DropDowns, AButtonOpensItsDropDownBelowItAndATapElsewhereClosesIt) {
    ASSERT_EQ(composer->picksPart().checkout()->project.path, "/work/app")
        << "the picks were loaded for the new task";
    ASSERT_TRUE(inspect().findText("app"));
    const QRectF stance = frameOf("Auto");
    tap(stance.center());
    ASSERT_EQ(composer->picksPart().openMenu(), std::optional<MenuID>(MenuID::stance));
    const QRectF first = frameOf("Bypass permissions");
    // The 6 is the gap below the button and the 4 the card's padding. Both frames are those of
    // texts, not of the button and the card, so the tolerance of 8 takes in the text's inset
    // within its 26-point row.
    EXPECT_NEAR(first.top(), stance.bottom() + 6 + 4, 8) << "the card's top 6 points below the button";
    EXPECT_TRUE(inspect().findText("Plan"));

    // The catcher lies over the whole view, the bar included: a press on another button only closes.
    tap(frameOf("app").center());
    EXPECT_EQ(composer->picksPart().openMenu(), std::nullopt);
    EXPECT_FALSE(inspect().findText("Bypass permissions"));
    // The same point now opens the project drop-down, which shows that the first press was taken
    // by the catcher and that the bar's button does work.
    tap(frameOf("app").center());
    EXPECT_EQ(composer->picksPart().openMenu(), std::optional<MenuID>(MenuID::project));
}

// An open drop-down takes clicks over the whole panel, but only the island's card and the drop-down card
// are drawn: without a compositor the catcher would otherwise stand black over the screen.
TEST_F(DropDowns, TheCatcherTakesClicksWithoutBeingDrawn) {
    tap(frameOf("Auto").center());
    ASSERT_EQ(composer->picksPart().openMenu(), std::optional<MenuID>(MenuID::stance));
    // The panel's full size, as given to the tree in SetUp.
    const QRectF whole(0, 0, 568, 680);
    // Two things are checked in one pass: some part that is not drawn covers the whole panel, and
    // no drawn part does.
    bool catches = false;
    for (const auto& part : area) {
        if (!part.drawn) catches = catches || part.rect.contains(whole);
        if (part.drawn) EXPECT_FALSE(part.rect.contains(whole)) << "the catcher is not drawn";
    }
    EXPECT_TRUE(catches) << "the whole panel takes clicks";
    // The row's text stands for the card's place: a drawn part has to contain it, or the drop-down
    // would take clicks without being seen.
    const QRectF option = frameOf("Bypass permissions");
    bool cardDrawn = false;
    for (const auto& part : area) cardDrawn = cardDrawn || (part.drawn && part.rect.contains(option));
    EXPECT_TRUE(cardDrawn) << "the drop-down card is drawn";
}

// The model drop-down shows the harness track and the models; the pointer over a model with efforts shows
// their card beside it, and an effort of a model not in use picks both.
TEST_F(DropDowns, TheEffortCardFollowsThePointerAndAnEffortPicksItsModelToo) {
    ASSERT_EQ(composer->picksPart().modelId(), "opus");
    tap(frameOf("opus").center());
    ASSERT_EQ(composer->picksPart().openMenu(), std::optional<MenuID>(MenuID::model));
    // The rows name the effort each model would use: opus its "High", sonnet its last, "Max".
    EXPECT_TRUE(inspect().findSymbol("checkmark")) << "the model in use";
    // "Low" is an effort of both "opus" and "sonnet", but their rows name "High" and "Max". The
    // text can therefore only come from an effort card, which makes it the sign of one in this
    // test.
    EXPECT_FALSE(inspect().findText("Low")) << "no effort card before the pointer is over a model";

    // "haiku" comes first, while no effort card has been opened yet, so a missing "Low" cannot be
    // a card that was just closed.
    pointer->move(frameOf("haiku").center());
    settleView();
    EXPECT_FALSE(inspect().findText("Low")) << "a model without efforts has no card";

    // Measured before the effort card opens and used for the checks of its place, as well as for
    // the pointer's next move.
    const QRectF sonnet = frameOf("sonnet");
    pointer->move(sonnet.center());
    settleView();
    const QRectF low = frameOf("Low");
    EXPECT_GT(low.left(), sonnet.right()) << "beside the model card";
    // Text is compared with text. The tolerance leaves room for the effort card's own padding,
    // which sets its first row a little lower than the model's row.
    EXPECT_NEAR(low.top(), sonnet.top(), 8) << "level with the row under the pointer";

    // The pointer leaving the rows for the card's padding leaves the card where it is.
    pointer->move(QPointF(sonnet.left() - 2, sonnet.bottom() + 6));
    settleView();
    EXPECT_TRUE(inspect().findText("Low"));

    // The card's "Max" (right of the row's own).
    QRectF max;
    // "Max" is shown twice, in the row of "sonnet" and in its effort card. The search keeps the
    // match with the largest left edge, starting from the empty rectangle's 0.
    for (const auto& node : inspect().findAll(ui::NodeKind::text)) {
        if (node.text() == "Max" && node.frame().left() > max.left()) max = node.frame();
    }
    tap(max.center());
    EXPECT_EQ(composer->picksPart().modelId(), "sonnet");
    // The effort is stored under its model's id, so the one tap has to set both the model and this
    // entry.
    EXPECT_EQ(composer->picksPart().effortPicks().at("sonnet"), "max");
    EXPECT_EQ(composer->picksPart().openMenu(), std::nullopt);
}

// Switching the messages on swells the card and springs it back; switching them off dips it; the same for
// the layout.
TEST_F(DropDowns, SwitchingTheLayoutOrTheMessagesPulsesTheCard) {
    using namespace std::chrono_literals;
    // The card's scale shows in the frames of its contents, so the width of any text in it
    // measures the pulse: at a scale of 1.04 it is 4 percent wider than at rest.
    const auto width = [&] { return frameOf("Worktree").width(); };
    const double rest = width();
    struct Case {
        const char* what;
        std::function<void()> change;
        bool grows;
    };
    // The order matters. The card starts expanded with its messages on, so each step really
    // changes a value; setting one it already has would give the change handlers nothing to react
    // to.
    const Case cases[] = {
        {"messages off", [&] { composer->islandPart().setTranscript(false); }, false},
        {"messages on", [&] { composer->islandPart().setTranscript(true); }, true},
        {"compact", [&] { composer->islandPart().setMode(InputMode::compact); }, false},
        {"expanded", [&] { composer->islandPart().setMode(InputMode::expanded); }, true},
    };
    for (const Case& c : cases) {
        c.change();
        settleView();
        // The outward keyframe lasts 0.14 seconds, so after 120 milliseconds the card is still on
        // its way out. The checks ask for 1 percent, a quarter of the full 4, and so do not depend
        // on the spring's exact curve.
        clock.advance(120ms);
        tree.refresh();
        const double mid = width();
        if (c.grows)
            EXPECT_GT(mid, rest * 1.01) << c.what;
        else
            EXPECT_LT(mid, rest * 0.99) << c.what;
        // Out and back take 0.14 + 0.4 = 0.54 seconds, so two seconds later the pulse is over and
        // the next case starts from rest.
        clock.advance(2s);
        tree.refresh();
        EXPECT_NEAR(width(), rest, 0.01) << c.what << ": springs back";
    }
}

TEST(AgentGlyph, MarksAreSvgDocumentsOfTheirPathsAndAnUnknownHarnessBorrowsOne) {
    // The mark of "pi" has two paths, which shows that each path gets an element of its own and
    // that each element repeats the fill rule.
    EXPECT_EQ(
        agentSvg("pi"),
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 800\"><path fill-rule=\"evenodd\" d=\"" +
            QByteArray::fromStdString(agentMarks().at("pi").paths[0]) +
            "\"/><path fill-rule=\"evenodd\" d=\"" +
            QByteArray::fromStdString(agentMarks().at("pi").paths[1]) + "\"/></svg>");
    // "opencode" has no mark, so it stands for an unknown harness.
    EXPECT_EQ(agentSvg("opencode"), agentSvg("claude_code"));
    // Read once and kept under the name asked for.
    EXPECT_EQ(&agentImage("opencode"), &agentImage("opencode"));
    // The two images draw the same mark but are separate entries, since the cache goes by the name
    // asked for and not by the mark found.
    EXPECT_NE(&agentImage("opencode"), &agentImage("claude_code"));
    EXPECT_EQ(agentImage("codex").node(), agentImage("codex").node());
}

// Renders a view off screen at four pixels a point, so a 14-point glyph gives a 56 by 56 image.
QImage drawn(const ui::View& view, QSizeF size, double scale = 4) {
    ui::Tree tree;
    tree.update(view.colorScheme(ui::ColorScheme::dark), size);
    QImage image(int(size.width() * scale), int(size.height() * scale), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels. Clearing them first means that any alpha found later
    // was drawn by the view.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    tree.draw(painter);
    return image;
}

// Gives the smallest rectangle around the pixels that are more than half opaque, which leaves out
// the faint ones of smoothed edges. An image without such pixels gives an empty rectangle.
QRect inkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The bolt's box starts at x 166.241 and is 155.861 by 156: shifted to the frame's left edge and stretched to
// fill the 14-point square; every logo keeps that frame.
TEST(AgentGlyph, AWideBoxIsStretchedToTheSquareAndTinted) {
    const QImage fx = drawn(AgentGlyph("fx"), {14, 14});
    const QRect ink = inkBounds(fx);
    ASSERT_FALSE(ink.isEmpty());
    // In pixels the ink runs from about 0.18 * 56 = 10 to 0.84 * 56 = 47 across, but over the full
    // height from 0 to 55, the last of 56 rows. The bolt is narrower than its box, so its sides do
    // not touch the frame.
    EXPECT_NEAR(ink.left(), 0.18 * 56, 3);
    EXPECT_NEAR(ink.right(), 0.84 * 56, 3);
    EXPECT_NEAR(ink.top(), 0, 2);
    EXPECT_NEAR(ink.bottom(), 55, 2);

    const QImage claude = drawn(AgentGlyph("claude_code"), {14, 14});
    // The middle of the 56-pixel image, which the mark covers. The expected orange is about 217,
    // 119 and 87 out of 255.
    const QColor centre = claude.pixelColor(28, 28);
    EXPECT_NEAR(centre.redF(), 0.851, 0.02);
    EXPECT_NEAR(centre.greenF(), 0.467, 0.02);
    EXPECT_NEAR(centre.blueF(), 0.341, 0.02);
    // "opencode" borrows the same shape, so this pixel is covered too and a difference in colour
    // can only come from the tint.
    const QColor other = drawn(AgentGlyph("opencode"), {14, 14}).pixelColor(28, 28);
    EXPECT_NE(other.rgb(), centre.rgb()) << "a harness without a mark is drawn in the secondary style";

    // Neither the larger font nor the 100-point area may change the logo's size, as they would for
    // a symbol that follows its text.
    ui::Inspection glyph(AgentGlyph("grok").font(ui::Font::system(30)), {100, 100});
    EXPECT_EQ(glyph.nodes().front().frame().size(), QSizeF(14, 14));
}

class CardDrops : public ComposerTest {
  protected:
    // The folder and everything made in it are removed when the fixture is destroyed.
    QTemporaryDir folder;
    QString path(const char* name) const { return folder.path() + "/" + name; }
    QUrl file(const char* name) const { return QUrl::fromLocalFile(path(name)); }
};

// Only regular files that can be read become rows: a FIFO would hold the island up when its row is drawn
// or sent, a socket cannot be read, /dev/zero never ends, and folders and web addresses are no files.
TEST_F(CardDrops, OnlyReadableRegularFilesBecomeRows) {
    start();
    QFile png(path("shot.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("png");
    png.close();
    // Opened and closed without a write: an empty file is still a regular file and has to be kept.
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    // The mode lets the owner read the FIFO, so it is turned away for its kind and not for its
    // permissions.
    ASSERT_EQ(::mkfifo(path("pipe.png").toUtf8().constData(), 0600), 0);
    // Binding the socket is enough to create its entry in the folder; nothing needs to listen on
    // it.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = path("socket").toUtf8();
    // The path is copied without its terminator, which the zeroed `address` supplies.
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    QDir().mkpath(path("folder"));

    composer->setNotice("Couldn't send.");
    // The two files to be kept stand first and last with five refused entries between them, so the
    // result shows both that the five are skipped and that the drop order survives.
    const QList<QUrl> urls{file("shot.png"),
                           file("folder"),
                           file("pipe.png"),
                           file("socket"),
                           QUrl::fromLocalFile("/dev/zero"),
                           QUrl("https://example.com/a.png"),
                           file("notes.txt")};
    EXPECT_TRUE(dropFiles(composer->draftPart(), composer->islandPart(), urls));
    ::close(listener);
    ASSERT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_EQ(composer->draftPart().rows()[0].file, path("shot.png").toStdString());
    EXPECT_EQ(composer->draftPart().rows()[1].file, path("notes.txt").toStdString());
    // A dropped row carries its file alone: no text, not marked as said and not pending.
    for (const Row& row : composer->draftPart().rows()) {
        EXPECT_EQ(row.text, "");
        EXPECT_FALSE(row.said);
        EXPECT_FALSE(row.pending);
    }
    EXPECT_EQ(composer->islandPart().notice(), std::nullopt);

    // The first drop cleared the notice, so it is set again to show that a refused drop clears it
    // as well.
    composer->setNotice("Couldn't send.");
    EXPECT_FALSE(dropFiles(composer->draftPart(), composer->islandPart(), {file("folder"), file("pipe.png")}))
        << "nothing kept: refused";
    // The two rows of the first drop are still there: a refused drop neither adds nor removes any.
    EXPECT_EQ(composer->draftPart().rows().size(), 2u);
    EXPECT_EQ(composer->islandPart().notice(), std::nullopt) << "every drop clears the notice";
}

// Section headings are separators that carry a text, so they are passed over in favour of real
// actions. Gives null when no action has the text.
QAction* actionNamed(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text && !action->isSeparator()) return action;
    }
    return nullptr;
}

TEST_F(CardDrops, TheMenuSetsPlacementLayoutAndTranscriptAndQuitsThroughTheGuard) {
    start();
    int quits = 0;
    // The test owns the menu, and its quit action only counts, so pressing it does not end the
    // test program.
    std::unique_ptr<QMenu> menu(ui::makeMenu(cardMenu(composer->islandPart(), [&] { ++quits; })));
    QStringList shown;
    for (QAction* action : menu->actions()) {
        // Writes a heading in brackets, a plain divider as dashes and a checked action with a
        // star, so one list shows the menu's order, groups and starting values together.
        shown << (action->isSeparator() ? (action->text().isEmpty() ? "---" : "[" + action->text() + "]")
                                        : action->text() + (action->isChecked() ? " *" : ""));
    }
    EXPECT_EQ(shown, (QStringList{"[Position]", "Top *", "Bottom", "[Layout]", "Compact", "Expanded *", "---",
                                  "Show Messages *", "---", "Quit Vorn Island"}));
    // Each of these starts on the other value: the placement is at the top, the layout expanded
    // and the messages shown. Every trigger therefore has a visible effect, and "Show Messages"
    // turns them off.
    actionNamed(*menu, "Bottom")->trigger();
    actionNamed(*menu, "Compact")->trigger();
    actionNamed(*menu, "Show Messages")->trigger();
    EXPECT_EQ(composer->islandPart().placement(), Placement::bottom);
    // The placement must also reach the stored defaults, and under its name instead of its index.
    EXPECT_EQ(defaults.string(keys::placement), "bottom");
    EXPECT_EQ(composer->islandPart().mode(), InputMode::compact);
    EXPECT_FALSE(composer->islandPart().transcript());
    // Checked before the last action, so that a quit run by one of the settings would not be
    // mistaken for the one that follows.
    EXPECT_EQ(quits, 0);
    actionNamed(*menu, "Quit Vorn Island")->trigger();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace island::views
