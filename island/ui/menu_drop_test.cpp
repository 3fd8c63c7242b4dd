// Context menus become real Qt menus; drags and drops reach the views' sources and destinations.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QDropEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include "island/ui/host.h"
#include "island/ui/inspect.h"
#include "island/ui/menu.h"
#include "island/ui/pointer.h"

namespace island::ui {
namespace {

// The card's menu: two inline pickers, a divider, a toggle, a divider, a button.
struct CardMenu {
    int placement = 0;
    int layout = 1;
    bool transcript = false;
    int quits = 0;

    std::vector<MenuItem> items() {
        return {MenuPicker{"Position",
                           {"Top", "Bottom"},
                           Binding<int>([this] { return placement; }, [this](int v) { placement = v; })},
                MenuPicker{"Layout",
                           {"Compact", "Expanded"},
                           Binding<int>([this] { return layout; }, [this](int v) { layout = v; })},
                MenuDivider{},
                MenuToggle{"Show Messages",
                           Binding<bool>([this] { return transcript; }, [this](bool v) { transcript = v; })},
                MenuDivider{},
                MenuButton{"Quit Vorn Island", [this] { ++quits; }}};
    }
};

QAction* actionNamed(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text && !action->isSeparator()) return action;
    }
    return nullptr;
}

TEST(Menu, InlinePickersTogglesAndDividersBecomeQtActions) {
    CardMenu card;
    std::unique_ptr<QMenu> menu(makeMenu(card.items()));
    QStringList shown;
    for (QAction* action : menu->actions()) {
        shown << (action->isSeparator() ? (action->text().isEmpty() ? "---" : "[" + action->text() + "]")
                                        : action->text() + (action->isChecked() ? " *" : ""));
    }
    EXPECT_EQ(shown, (QStringList{"[Position]", "Top *", "Bottom", "[Layout]", "Compact", "Expanded *", "---",
                                  "Show Messages", "---", "Quit Vorn Island"}));

    actionNamed(*menu, "Bottom")->trigger();
    EXPECT_EQ(card.placement, 1);
    EXPECT_TRUE(actionNamed(*menu, "Bottom")->isChecked());
    EXPECT_FALSE(actionNamed(*menu, "Top")->isChecked()) << "a picker's options are exclusive";
    actionNamed(*menu, "Show Messages")->trigger();
    EXPECT_TRUE(card.transcript);
    actionNamed(*menu, "Quit Vorn Island")->trigger();
    EXPECT_EQ(card.quits, 1);
}

TEST(Menu, TheInnermostViewWithAMenuOpensIt) {
    ManualClock clock;
    Tree tree;
    View view = VStack({.spacing = 0}, {View(Color::red()).frame(100, 50).contextMenu([] {
                                            return std::vector<MenuItem>{MenuButton{"Row", {}}};
                                        }),
                                        View(Color::blue()).frame(100, 50)})
                    .contextMenu([] {
                        return std::vector<MenuItem>{MenuButton{"Card", {}}};
                    });
    tree.update(view, {100, 100});
    PointerInput input(tree, clock);
    auto title = [&](QPointF point) {
        auto items = input.contextMenuAt(point);
        return items ? std::get<MenuButton>(items->front()).title : QString();
    };
    EXPECT_EQ(title({50, 20}), "Row");
    EXPECT_EQ(title({50, 80}), "Card");
}

// The real menu and the tooltips of a window take the island's dark scheme and its face, as the black
// card they open over; Qt's default is light.
TEST(Menu, MenusAndTooltipsAreDarkInTheIslandsFace) {
    CardMenu card;
    std::unique_ptr<QMenu> menu(makeMenu(card.items()));
    menu->adjustSize();
    const QImage picture = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    int dark = 0, bright = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int lightness = QColor(picture.pixel(x, y)).lightness();
            dark += lightness < 64;
            bright += lightness > 192;
        }
    }
    const int pixels = picture.width() * picture.height();
    EXPECT_GT(dark, pixels * 3 / 4) << "a dark fill";
    EXPECT_GT(bright, 0) << "light text on it";
    EXPECT_EQ(menu->font().family(), Font::system(13).qfont().family());

    ManualClock clock;
    Host host([] { return View(Color::black()).help("Scroll to bottom"); }, clock);
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightness(), 64);
    EXPECT_GT(QToolTip::palette().color(QPalette::ToolTipText).lightness(), 192);
    EXPECT_EQ(QToolTip::font().family(), Font::system(13).qfont().family());
}

// A right press on the window, as the window system delivers it, pops up a real QMenu whose actions write
// through the bindings; a right press where no view has a menu pops up none.
TEST(Menu, ARightClickOnTheHostPopsUpAQtMenu) {
    ManualClock clock;
    CardMenu model;
    Host host(
        [&] {
            return VStack({.spacing = 0},
                          {View(Color::red()).frame(100, 40).contextMenu([&] { return model.items(); }),
                           View(Color::blue()).frame(100, 40)});
        },
        clock);
    host.resize(100, 80);
    host.show();
    host.rebuild();
    auto rightPress = [&](QPointF point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, host.mapToGlobal(point), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(host.windowHandle(), &press);
        QMenu* shown = nullptr;
        for (QMenu* menu : host.findChildren<QMenu*>()) {
            if (menu->isVisible()) shown = menu;
        }
        return shown;
    };
    EXPECT_FALSE(rightPress({50, 60})) << "no view there has a menu";
    QMenu* menu = rightPress({50, 20});
    ASSERT_TRUE(menu);
    QAction* expanded = actionNamed(*menu, "Expanded");
    ASSERT_TRUE(expanded);
    EXPECT_TRUE(expanded->isChecked());
    actionNamed(*menu, "Show Messages")->trigger();
    actionNamed(*menu, "Bottom")->trigger();
    EXPECT_TRUE(model.transcript);
    EXPECT_EQ(model.placement, 1);
    menu->close();
}

// Rows that take plain text (a reorder) inside a card that takes files.
struct DropBoard {
    std::vector<std::string> log;
    View view() {
        auto row = [this](std::string name) {
            return View(Color::gray())
                .frame(100, 30)
                .draggable(QString::fromStdString(name))
                .dropDestination(
                    DropKind::text,
                    [this, name](const DropItems& items, QPointF) {
                        log.push_back(items.texts.front().toStdString() + " onto " + name);
                        return true;
                    },
                    [this, name](bool on) { log.push_back(name + (on ? " targeted" : " untargeted")); });
        };
        return VStack({.spacing = 0}, {row("a"), row("b"), View(Color::black()).frame(100, 40)})
            .dropDestination(
                DropKind::urls,
                [this](const DropItems& items, QPointF) {
                    log.push_back("files " + std::to_string(items.urls.size()));
                    return true;
                },
                [this](bool on) { log.push_back(on ? "card targeted" : "card untargeted"); });
    }
};

TEST(Drops, TargetingFollowsThePointerAndADropGoesToTheTarget) {
    ManualClock clock;
    DropBoard board;
    Tree tree;
    tree.update(board.view(), {100, 100});
    PointerInput input(tree, clock);
    DropItems text{.texts = {"b"}, .urls = {}};
    EXPECT_TRUE(input.dragMove({50, 10}, text));
    EXPECT_TRUE(input.dragMove({50, 12}, text));
    EXPECT_FALSE(input.dragMove({50, 80}, text)) << "the card takes files only";
    EXPECT_TRUE(input.drop({50, 40}, text));
    DropItems files{.texts = {},
                    .urls = {QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.png")}};
    EXPECT_TRUE(input.dragMove({50, 10}, files));
    input.dragLeave();
    EXPECT_EQ(board.log, (std::vector<std::string>{"a targeted", "a untargeted", "b targeted", "b onto b",
                                                   "b untargeted", "card targeted", "card untargeted"}));
}

TEST(Drops, ADragSourceStartsAPlatformDragPastTheStartDistance) {
    ManualClock clock;
    DropBoard board;
    Tree tree;
    tree.update(board.view(), {100, 100});
    PointerInput input(tree, clock);
    std::vector<QString> started;
    input.setOnStartDrag([&](const QString& text) { started.push_back(text); });
    input.press({50, 45});
    input.move({50, 47});
    EXPECT_TRUE(started.empty());
    input.move({50, 52});
    EXPECT_EQ(started, std::vector<QString>{"b"});
}

// Drags `data` from another application into a host of the board and drops it at `at`: whether the host
// took the drag as it entered and the drop.
std::pair<bool, bool> dropFromOutside(DropBoard& board, const QMimeData& data, QPoint at) {
    ManualClock clock;
    Host host([&] { return board.view(); }, clock);
    host.resize(100, 100);
    host.rebuild();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

TEST(Drops, TheHostTakesFileDropsFromOtherApplications) {
    DropBoard board;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/report.pdf")});
    EXPECT_EQ(dropFromOutside(board, data, {50, 80}), std::make_pair(true, true));
    EXPECT_EQ(board.log, (std::vector<std::string>{"card targeted", "files 1", "card untargeted"}));
}

// File managers send a file's path as plain text beside its URL: dropped onto a row that takes text (a
// reorder), the files still go to the card that takes them.
TEST(Drops, FilesDroppedOntoATextTargetGoToTheFileTargetAroundIt) {
    DropBoard board;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/report.pdf")});
    data.setText("/tmp/report.pdf");
    EXPECT_EQ(dropFromOutside(board, data, {50, 10}), std::make_pair(true, true));
    EXPECT_EQ(board.log, (std::vector<std::string>{"card targeted", "files 1", "card untargeted"}));
}

// The popups' face is set in the window's pixels. The menu style draws an item at the face's size in points
// as the face's own device reads it: a face bound to the text layout's 72-dpi device drew a 96-dpi window's
// items a third larger than they were measured, cut to "Show…ages".
TEST(Menu, MenuItemsAreDrawnAtThePopupFacesSize) {
    const QFont face = popupFont();
    EXPECT_EQ(face.family(), Font::system(13).qfont().family());
    // As the style draws an item on a window of the screen: the face's points as the face itself reads them.
    QFont item = face;
    item.setPointSizeF(QFontInfo(face).pointSizeF());
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    QImage window(10, 10, QImage::Format_ARGB32_Premultiplied);
    window.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    window.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    EXPECT_EQ(QFontInfo(QFont(face, &window)).pixelSize(), 13);
    EXPECT_EQ(QFontInfo(QFont(item, &window)).pixelSize(), 13) << dpi << " dpi";
}

}  // namespace
}  // namespace island::ui
