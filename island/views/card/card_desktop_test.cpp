// The island card as a user meets it: the real vorn-island against the stand-in server and its sample scene,
// on the private desktop (scripts/desktop, with or without xcompmgr). It is shown over the session bus, typed
// into through XTest and sent with Return; the test reads the call the stand-in logged and the screen's
// pixels as the X server has them.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <optional>

#include "island/testing/desktop_island.h"

namespace island {
namespace {

// The root's colour while the tests run: not black, so a black margin around the card cannot pass for it.
constexpr QRgb rootColour = qRgb(0x3a, 0x6e, 0xa5);

// Whether a compositing manager owns its selection on screen 0.
bool compositorRuns() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 13, "_NET_WM_CM_S0"), nullptr);
    auto* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool runs = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(connection);
    return runs;
}

void paintRoot(QRgb colour) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t pixel = colour & 0xffffff;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

// The whole screen as the X server shows it (composited, when a compositor runs).
QImage screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool dark(QRgb pixel) {
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

// Where the card is on a screenshot: the columns where a row through its body is dark and differs from the
// screen before the island showed, and the last row down with such pixels between its sides.
struct Found {
    int left = -1, right = -1, bottom = -1;
    bool operator==(const Found&) const = default;
};

Found findCard(const QImage& shot, const QImage& before, int row) {
    auto drawn = [&](int x, int y) {
        return dark(shot.pixel(x, y)) && shot.pixel(x, y) != before.pixel(x, y);
    };
    Found found;
    for (int x = 0; x < shot.width(); ++x) {
        if (!drawn(x, row)) continue;
        if (found.left < 0) found.left = x;
        found.right = x;
    }
    if (found.left < 0) return found;
    for (int y = row; y < shot.height(); ++y) {
        bool any = false;
        for (int x = found.left; x <= found.right && !any; ++x) any = drawn(x, y);
        if (!any) break;
        found.bottom = y;
    }
    return found;
}

class CardOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(island.serve(readScene(VORN_SAMPLE_SCENE), QFileInfo(VORN_SAMPLE_SCENE).absoluteDir()), "");
        paintRoot(rootColour);
    }
    void TearDown() override {
        if (HasFailure()) island.printCalls();
    }

    // Starts the island; the card opens on the newest task once the index was read and its marks asked for.
    void launch() { ASSERT_EQ(island.launch(), ""); }
    void show() {
        ASSERT_EQ(island.show(), "");
        EXPECT_EQ(visibleIslandWindows().size(), 1) << "the island's panel alone";
    }
    std::optional<QJsonObject> logged(const QString& cmd) const {
        const auto found = island.logged(cmd);
        if (found.isEmpty()) return std::nullopt;
        return found.front();
    }
    // Waits until the card has grown in and stands still: the same place on screenshots over half a second
    // apart (a slow build, under the sanitizers, may draw no frame for a while in the middle of the growth).
    Found settledCard(const QImage& before) {
        Found last, now;
        int same = 0;
        pollUntil(
            [&] {
                now = findCard(screen(), before, cardRow);
                same = now.left >= 0 && now == last ? same + 1 : 0;
                last = now;
                return same >= 5;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(100));
        return now;
    }
    // The shown card once it stands still with the targeted session's page (its transcript) in it.
    Found shownCard(const QImage& before) {
        EXPECT_TRUE(pollUntil([&] { return logged("get_session_by_id").has_value(); }));
        return settledCard(before);
    }

    // A row through the card's body, below the ears.
    static constexpr int cardRow = 40;
    DesktopIsland island;
};

TEST_F(CardOnTheDesktop, TypedTextIsSentToTheTargetTaskAndTheCardHangsDarkAtTheTopCentre) {
    const bool composited = compositorRuns();
    ASSERT_NO_FATAL_FAILURE(launch());
    const QImage before = screen();
    ASSERT_NO_FATAL_FAILURE(show());

    // The card grows out of the top edge: 520 points wide, centred on the 1920-pixel screen, dark.
    Found card = shownCard(before);
    // What is measured below is this screenshot's: the card found on it is the one measured.
    QImage shot = screen();
    for (int tries = 0; tries < 5 && findCard(shot, before, cardRow) != card; ++tries) {
        card = settledCard(before);
        shot = screen();
    }
    ASSERT_GE(card.left, 0) << "no card on the screen";
    EXPECT_NEAR(card.left, 960 - 260, 2);
    EXPECT_NEAR(card.right, 960 + 260 - 1, 2);
    EXPECT_GT(card.bottom, 80) << "the title row and the input row";
    EXPECT_LT(card.bottom, 400);
    for (int y : {0, 1, cardRow, card.bottom - 22}) {
        EXPECT_TRUE(dark(shot.pixel(card.left + 3, y))) << "left side at y " << y;
        EXPECT_TRUE(dark(shot.pixel(card.right - 3, y))) << "right side at y " << y;
    }
    // At the top edge the ears flare out beyond the sides.
    EXPECT_TRUE(dark(shot.pixel(card.left - 6, 0)));
    EXPECT_TRUE(dark(shot.pixel(card.right + 6, 0)));

    // Around the card the root shows: beyond the ears and the shadow it is the root as it was; without a
    // compositor right up to the outline (a clear window there would read black), with one the card's
    // shadow darkens the root just below it.
    const QRect panel(960 - 284, 0, 568, 680);
    const QRect drawn(card.left - 12, 0, card.right - card.left + 1 + 24, card.bottom + 2);
    const int reach = composited ? 30 : 0;
    int differs = 0;
    for (int y = panel.top(); y <= panel.bottom(); y += 2) {
        for (int x = panel.left(); x <= panel.right(); x += 2) {
            if (drawn.adjusted(-reach, -reach, reach, reach).contains(x, y)) continue;
            if (shot.pixel(x, y) != before.pixel(x, y)) ++differs;
        }
    }
    EXPECT_EQ(differs, 0) << "pixels of the panel outside the card that are not the root";
    if (composited) {
        const QRgb below = shot.pixel(960, card.bottom + 6), root = before.pixel(960, card.bottom + 6);
        EXPECT_LT(qGray(below), qGray(root)) << "the card's shadow";
        EXPECT_GT(qGray(below), 0) << "a shadow, not a black margin";
    } else {
        EXPECT_EQ(before.pixel(960, 500), rootColour) << "the root painted for the test";
        for (QPoint p : {QPoint(card.left - 2, cardRow), QPoint(card.right + 2, cardRow),
                         QPoint(960, card.bottom + 3), QPoint(card.left + 30, card.bottom + 2)}) {
            EXPECT_EQ(shot.pixel(p), rootColour) << "just outside the card at " << p.x() << "," << p.y();
        }
    }

    // Typed and sent with Return: one send_msg to the task the card shows, with the typed prompt.
    runTool("xdotool", {"type", "--delay", "15", "hello there"});
    runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(pollUntil([&] { return logged("send_msg").has_value(); }));
    const QJsonObject args = logged("send_msg")->value("args").toObject();
    EXPECT_EQ(args.value("prompt").toString(), "hello there");
    EXPECT_EQ(args.value("sessionId").toString(), "s-fix-login");
    EXPECT_EQ(args.value("isNewSession").toBool(true), false);
    EXPECT_EQ(args.value("device").toString(), "island");
}

// A machine about to stop while the island is shown: the card grows by the boat line, whose countdown
// ticks, and its Extend (the brightest text, at the line's end) sends one extension.
TEST_F(CardOnTheDesktop, ABoatAlertWhileShownShowsItsTickingLineWhoseExtendSendsOneCall) {
    ASSERT_NO_FATAL_FAILURE(launch());
    const QImage before = screen();
    ASSERT_NO_FATAL_FAILURE(show());
    const Found card = shownCard(before);
    ASSERT_GE(card.left, 0) << "no card on the screen";

    const QString stop = QDateTime::currentDateTimeUtc().addSecs(30 * 60).toString(Qt::ISODate);
    ASSERT_EQ(
        island.standIn().control(
            {{"push", "boat_alerts"},
             {"payload",
              QJsonObject{{"alerts", QJsonArray{QJsonObject{
                                         {"server", "m1"}, {"name", "build-box"}, {"stopsAt", stop}}}}}}}),
        "");
    Found grown;
    ASSERT_TRUE(pollUntil([&] {
        grown = settledCard(before);
        return grown.bottom > card.bottom + 10;
    })) << "the card grows by the boat line";
    // The line: the rows the card grew by.
    const QRect line(card.left, card.bottom - 8, card.right - card.left + 1, grown.bottom - card.bottom + 8);
    const QImage first = screen().copy(line);
    EXPECT_TRUE(pollUntil([&] { return screen().copy(line) != first; }, std::chrono::seconds(3)))
        << "the countdown ticks";

    // Extend is the line's last text, drawn white: the rightmost bright pixels of the line.
    const QImage shot = screen().copy(line);
    int right = -1, top = shot.height(), bottom = -1;
    for (int x = shot.width() - 1; x >= 0 && right < 0; --x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (qGray(shot.pixel(x, y)) > 200) right = x;
        }
    }
    ASSERT_GE(right, 0) << "no bright text on the line";
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = std::max(0, right - 30); x <= right; ++x) {
            if (qGray(shot.pixel(x, y)) > 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const QPoint extend = line.topLeft() + QPoint(right - 10, (top + bottom) / 2);
    runTool("xdotool", {"mousemove", QString::number(extend.x()), QString::number(extend.y()), "click", "1"});
    ASSERT_TRUE(pollUntil([&] { return !island.logged("extend_boat").isEmpty(); }))
        << "clicked at " << extend.x() << "," << extend.y() << " on the line from y " << line.top() << " to "
        << line.bottom() << " (the card's bottom was " << card.bottom << ")";
    linger(std::chrono::milliseconds(500));
    const auto calls = island.logged("extend_boat");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.front().value("args").toObject(), (QJsonObject{{"id", "m1"}, {"minutes", 120}}));
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "card desktop tests");
}
