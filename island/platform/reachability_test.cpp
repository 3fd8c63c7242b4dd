#include "island/platform/reachability.h"

#include <gtest/gtest.h>

namespace island {
namespace {

TEST(Reachability, SystemViewStartsUsable) {
    // Whatever backend loads here (none in a container), a fresh machine view must not claim the network
    // is down without a report saying so; the store starts online.
    NetworkReachability reachability;
    EXPECT_TRUE(reachability.reachable());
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
