#include "island/platform/reachability.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(Reachability, SystemViewStartsUsable) {
    // Whatever backend loads here (none in a container), a fresh machine view must not claim the network
    // is down without a report saying so; the store starts online.
    NetworkReachability reachability;
    EXPECT_TRUE(reachability.reachable());
    std::vector<bool> reports;
    QObject::connect(&reachability, &Reachability::updated, [&](bool up) { reports.push_back(up); });
    reachability.start();
    reachability.start();
    // A backend that loaded may say the path is down; then once, and the view agrees with it.
    EXPECT_LE(reports.size(), 1u);
    EXPECT_EQ(reachability.reachable(), reports.empty() || reports.front());
}

TEST(Reachability, FakeReportsEveryUpdate) {
    FakeReachability reachability;
    std::vector<bool> reports;
    QObject::connect(&reachability, &Reachability::updated, [&](bool up) { reports.push_back(up); });
    reachability.report(false);
    reachability.report(false);
    reachability.report(true);
    EXPECT_EQ(reports, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(reachability.reachable());
}

}  // namespace
}  // namespace island
