// The host rebuilds once a frame however many changes arrive, and repaints only when the picture changed.
#include "island/ui/host.h"

#include <gtest/gtest.h>

#include "island/ui/inspect.h"

namespace island::ui {
namespace {

TEST(Host, CoalescesChangesIntoOneRebuildPerFrame) {
    ManualClock clock;
    QObject model;
    QString shown = "one";
    Host host([&] { return Text(shown); }, clock);
    host.resize(100, 40);
    int initial = host.rebuildCount();
    host.observe(&model, &QObject::objectNameChanged);

    shown = "two";
    model.setObjectName("a");
    model.setObjectName("b");
    model.setObjectName("c");
    EXPECT_EQ(host.rebuildCount(), initial);
    clock.advance(Host::frameInterval);
    EXPECT_EQ(host.rebuildCount(), initial + 1);
    EXPECT_TRUE(Inspection(host.tree()).findText("two"));
    clock.advance(Host::frameInterval * 3);
    EXPECT_EQ(host.rebuildCount(), initial + 1);
}

TEST(Host, RepaintsOnlyWhenTheFrameChanges) {
    ManualClock clock;
    QString shown = "same";
    Host host([&] { return Text(shown); }, clock);
    host.resize(100, 40);
    host.rebuild();
    int repaints = host.repaintCount();
    host.rebuild();
    EXPECT_EQ(host.repaintCount(), repaints);
    shown = "different";
    host.rebuild();
    EXPECT_EQ(host.repaintCount(), repaints + 1);
}

TEST(Host, StateChangesScheduleARebuild) {
    ManualClock clock;
    std::function<void()> tap;
    Host host(
        [&] {
            return Component([&](Context& context) {
                State<bool> on = context.state(false);
                tap = [on] { on.set(!*on); };
                return Text(*on ? "on" : "off");
            });
        },
        clock);
    host.resize(100, 40);
    host.rebuild();
    tap();
    clock.advance(Host::frameInterval);
    EXPECT_TRUE(Inspection(host.tree()).findText("on"));
}

TEST(Host, IsAFramelessTranslucentWindow) {
    ManualClock clock;
    Host host([] { return EmptyView(); }, clock);
    EXPECT_TRUE(host.isWindow());
    EXPECT_TRUE(host.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(host.testAttribute(Qt::WA_TranslucentBackground));
}

}  // namespace
}  // namespace island::ui
