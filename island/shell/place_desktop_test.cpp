// Where the real vorn-island goes on the private desktop (scripts/desktop, under openbox and under i3) and
// which platform it takes: the bottom card above a dock, and X11 windows in a Wayland session.
#include <gtest/gtest.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdlib>
#include <cstring>

#include "island/testing/desktop_island.h"

// Rectangles in failure messages as x,y widthxheight.
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace island {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

// A bar of another client along the bottom of the screen, typed a dock and keeping its strip with a
// strut, as a desktop's panel does. i3 stacks it above its own bar.
class Dock {
  public:
    explicit Dock(int height) : connection_(xcb_connect(nullptr, nullptr)) {
        auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const int width = screen->width_in_pixels, bottom = screen->height_in_pixels;
        const std::uint32_t colour = 0x00c040;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0,
                          std::int16_t(bottom - height), std::uint16_t(width), std::uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &colour);
        // Where the user asked for it (USPosition, USSize), so a stacking manager keeps it at the edge.
        std::uint32_t hints[18] = {1 | 2, 0, std::uint32_t(bottom - height), std::uint32_t(width),
                                   std::uint32_t(height)};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        const xcb_atom_t dock = atom(connection_, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_,
                            atom(connection_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        const std::uint32_t strut[12] = {0, 0, 0, std::uint32_t(height),   0, 0, 0, 0,
                                         0, 0, 0, std::uint32_t(width - 1)};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_,
                            atom(connection_, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_map_window(connection_, window_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~Dock() { xcb_disconnect(connection_); }

    QString id() const { return QString::number(window_); }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_;
};

// Where a window takes clicks, on the screen: the island's panel takes them only on its card.
QRect inputArea(const QString& window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* reply = xcb_shape_get_rectangles_reply(
        connection, xcb_shape_get_rectangles(connection, window.toUInt(), XCB_SHAPE_SK_INPUT), nullptr);
    QRect area;
    if (reply) {
        const auto* rectangles = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            area |= QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    }
    std::free(reply);
    xcb_disconnect(connection);
    return area.translated(windowGeometry(window).topLeft());
}

// The window manager's name, as it gives it on its check window.
QString windowManager() {
    const QString check = runTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    const QString window = check.section("# ", 1).trimmed();
    return runTool("xprop", {"-id", window, "_NET_WM_NAME"}).section("= ", 1).trimmed();
}

class PlaceOnTheDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(island.serve(readScene(VORN_SAMPLE_SCENE), QFileInfo(VORN_SAMPLE_SCENE).absoluteDir()), "");
    }
    void TearDown() override {
        if (HasFailure()) island.printCalls();
    }
    void settings(const QJsonObject& values) {
        ASSERT_TRUE(QDir().mkpath(island.configFolder() + "/vorn-island"));
        QFile file(island.configFolder() + "/vorn-island/defaults.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(values).toJson());
    }
    // The island's shown panel, once its card stands still: the same input area over half a second.
    QRect settledCard() {
        QRect last, now;
        int same = 0;
        pollUntil(
            [&] {
                const QStringList shown = visibleIslandWindows();
                now = shown.size() == 1 ? inputArea(shown.front()) : QRect();
                same = !now.isEmpty() && now == last ? same + 1 : 0;
                last = now;
                return same >= 5;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(100));
        return now;
    }

    DesktopIsland island;
};

TEST_F(PlaceOnTheDesktop, TheBottomCardEndsAboveTheDock) {
    Dock dock(40);
    // i3 publishes no work area: the island reads the docks' struts itself.
    ASSERT_TRUE(pollUntil([&] { return windowGeometry(dock.id()).height() == 40; }));
    const QRect bar = windowGeometry(dock.id());
    settings({{"island.placement", "bottom"}});
    ASSERT_EQ(island.launch(), "");
    ASSERT_EQ(island.show(), "");
    const QRect card = settledCard();
    ASSERT_FALSE(card.isEmpty());
    EXPECT_LE(card.bottom(), bar.top() - 1)
        << "on " << windowManager().toStdString() << ": the card " << ::testing::PrintToString(card)
        << ", the dock " << ::testing::PrintToString(bar);
    // Right above it, not anywhere higher.
    EXPECT_GE(card.bottom(), bar.top() - 24) << ::testing::PrintToString(card);
    EXPECT_EQ(card.x() + card.width() / 2, 960) << ::testing::PrintToString(card);
}

TEST_F(PlaceOnTheDesktop, AWaylandPlatformInTheEnvironmentStillGivesX11Windows) {
    // A Wayland session with XWayland: both displays named and Qt asked for Wayland first, as users' own
    // environments often do. Only X11 lets the island place itself and float above other windows.
    for (const char* platform : {"wayland", "wayland;xcb"}) {
        SCOPED_TRACE(platform);
        DesktopIsland wayland;
        ASSERT_EQ(wayland.serve(readScene(VORN_SAMPLE_SCENE), QFileInfo(VORN_SAMPLE_SCENE).absoluteDir()),
                  "");
        wayland.setVariable("WAYLAND_DISPLAY", "wayland-none");
        wayland.setVariable("QT_QPA_PLATFORM", platform);
        ASSERT_EQ(wayland.launch(), "");
        ASSERT_EQ(wayland.show(), "");
        EXPECT_EQ(windowGeometry(visibleIslandWindows().front()).topLeft(), QPoint(676, 0));
    }
}

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    return island::desktopTestMain(argc, argv, "placement desktop tests");
}
