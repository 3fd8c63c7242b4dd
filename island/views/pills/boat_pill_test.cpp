/*
 * Checks the countdown, the extension choices and the refusal text of the boat pill. Pure
 * functions are tested with tables; the rest goes through a fixture that hosts a pill on a manual
 * clock and records each extension asked for and each dismissal. Showing another pill in the same
 * host stands for a new model reaching a live view, so state kept between two shows is part of
 * what is tested.
 */
#include "island/views/pills/boat_pill.h"

#include <gtest/gtest.h>

#include "island/protocol/dates.h"
#include "island/views/pills/pill_test_support.h"

namespace island::views {
namespace {

using namespace std::chrono_literals;
using testing::Hosted;

// The ISO 8601 text of `now` moved by `by`, whole seconds, UTC.
std::string at(WallTime now, std::chrono::seconds by) {
    return internetDateTime(now + by, 0s);
}

TEST(BoatExtendChoices, LabelsExtensionsInHoursAndMinutes) {
    // One case for each path through the label: no part, minutes alone, hours alone, both, and the
    // largest extension.
    const std::pair<int, const char*> cases[] = {{0, ""},     {30, "30m"},     {60, "1h"},     {90, "1h 30m"},
                                                 {120, "2h"}, {150, "2h 30m"}, {43200, "720h"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(extendLabel(minutes), text) << minutes;
}

TEST(BoatPill, TheCountdownTurnsRedInTheLastTwoMinutes) {
    // A manual clock gives one fixed moment for every case, so the edge at 120 s does not depend
    // on how long the test takes.
    const WallTime now = ManualClock().now();
    struct Case {
        const char* name;
        std::optional<std::string> stopsAt;
        bool urgent;
    };
    // The first two cases pin the inclusive limit from both sides. The last two have no usable
    // time, and both must give false.
    const Case cases[] = {
        {"121 s away", at(now, 121s), false},
        {"120 s away", at(now, 120s), true},
        {"at the stop", at(now, 0s), true},
        {"past", at(now, -300s), true},
        {"fractional seconds", internetDateTime(now + 60s + 250ms, 0s), true},
        {"no stop time", std::nullopt, false},
        {"unreadable", std::string("soon"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countdownUrgent(BoatAlert{"m1", "Builder", c.stopsAt}, now), c.urgent) << c.name;
    }
}

class BoatPillTest : public ::testing::Test {
  protected:
    Hosted host;
    std::vector<int> extended;
    int dismissed = 0;

    // Its callbacks write to the fixture, so the counts carry on across several shows within one
    // test.
    ui::View pill(std::optional<std::string> stopsAt, bool extending = false,
                  std::optional<std::string> refused = std::nullopt) {
        return BoatPill({.notch = true,
                         .alert = {"m1", "Builder", std::move(stopsAt)},
                         .refused = std::move(refused),
                         .extending = extending,
                         .extend = [this](int minutes) { extended.push_back(minutes); },
                         .dismiss = [this] { ++dismissed; }});
    }
    // Dereferences the search result unchecked, so the text must be on screen when this is called.
    QColor colourOf(const QString& text) { return host.inspect().findText(text)->color(); }
    bool enabled(std::string_view symbol) { return !host.inspect().findSymbol(symbol)->isDisabled(); }
};

TEST_F(BoatPillTest, TheCountdownTicksEachSecondAndNeverGoesNegative) {
    // Starting at 122 s lets two ticks cross the limit: 02:02 and 02:01 come before it, 02:00 is
    // the first red one.
    host.show(pill(at(host.clock.now(), 122s)));
    EXPECT_TRUE(host.inspect().findText("Builder stops in"));
    EXPECT_TRUE(host.inspect().findText("02:02"));
    EXPECT_EQ(colourOf("02:02").rgb(), QColor(Qt::white).rgb());
    host.advance(1s);
    EXPECT_TRUE(host.inspect().findText("02:01"));
    host.advance(1s);
    EXPECT_TRUE(host.inspect().findText("02:00"));
    EXPECT_NE(colourOf("02:00").rgb(), QColor(Qt::white).rgb()) << "red from two minutes on";
    // Runs far past the stop; the digits hold at zero and do not count below it.
    host.advance(10min);
    EXPECT_TRUE(host.inspect().findText("00:00"));

    // With no stop time the digits are also 00:00, so the colour is what tells this apart from a
    // machine whose time has run out.
    host.show(pill(std::nullopt));
    EXPECT_TRUE(host.inspect().findText("00:00"));
    EXPECT_EQ(colourOf("00:00").rgb(), QColor(Qt::white).rgb()) << "no stop time: white";
}

// A shown pill ticking each second draws again only where its digits are.
TEST_F(BoatPillTest, ATickDamagesOnlyTheDigits) {
    host.show(pill(at(host.clock.now(), 3600s)));
    // An hour reads as 60:00, since minutes are not carried into hours. The frame is taken before
    // the tick, to compare with what that tick redraws.
    const QRectF digits = host.inspect().findText("60:00")->frame();
    host.clock.advance(1s);
    host.tree.refresh();
    ASSERT_TRUE(host.inspect().findText("59:59"));
    const QRectF damaged = host.tree.damage().boundingRect();
    EXPECT_FALSE(damaged.isEmpty());
    // Two points of slack on each side leave room for edges drawn just outside the text's frame.
    EXPECT_TRUE(digits.adjusted(-2, -2, 2, 2).contains(damaged))
        << "damage " << damaged.x() << "," << damaged.y() << " " << damaged.width() << "x"
        << damaged.height();
}

TEST_F(BoatPillTest, StepsOfThirtyMinutesBetweenThirtyMinutesAndSevenHundredTwentyHours) {
    host.show(pill(std::nullopt));
    EXPECT_TRUE(host.inspect().findText("2h"));
    // Three presses go 120, 90, 60, 30 and stop at the lower limit.
    for (int i = 0; i < 3; ++i) host.click(host.inspect().findSymbol("minus")->frame().center());
    EXPECT_TRUE(host.inspect().findText("30m"));
    EXPECT_FALSE(enabled("minus"));
    // A press on the disabled button must change nothing; the extension sent below confirms that
    // the value is still 30.
    host.click(host.inspect().findSymbol("minus")->frame().center());
    EXPECT_TRUE(host.inspect().findText("30m")) << "no lower";
    host.click("Extend");
    EXPECT_EQ(extended, std::vector<int>{30});

    // From 30 it takes 43200 / 30 - 1 = 1439 presses to reach 43200. The assertion inside the loop
    // also shows that the button does not go dead early.
    for (int i = 0; i < 43200 / 30 - 1; ++i) {
        ASSERT_TRUE(enabled("plus")) << i;
        host.click(host.inspect().findSymbol("plus")->frame().center());
    }
    EXPECT_TRUE(host.inspect().findText("720h"));
    EXPECT_FALSE(enabled("plus"));
    EXPECT_TRUE(enabled("minus"));
}

TEST_F(BoatPillTest, WhileExtendingNothingButDismissReacts) {
    host.show(pill(std::nullopt, true));
    EXPECT_TRUE(host.inspect().findText("Extending…"));
    EXPECT_FALSE(enabled("minus"));
    EXPECT_FALSE(enabled("plus"));
    // The button is found by its changed label; pressing it must send nothing, as `extended` stays
    // empty.
    host.click("Extending…");
    EXPECT_TRUE(extended.empty());
    host.click("Dismiss");
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(host.inspect().findText("Dismiss")->tooltip(),
              "Hide this warning. It comes back if the stop time changes.");

    // The minutes chosen stay when the extension ends.
    host.show(pill(std::nullopt, false));
    // One press takes the untouched 120 to 150. The two shows after it switch extending on and
    // off, and the 150 sent at the end proves that the state lived through both.
    host.click(host.inspect().findSymbol("plus")->frame().center());
    host.show(pill(std::nullopt, true));
    host.show(pill(std::nullopt, false));
    host.click("Extend");
    EXPECT_EQ(extended, std::vector<int>{150});
}

TEST_F(BoatPillTest, ARefusalWrapsWithinThreeHundredPoints) {
    const std::string why =
        "The machine could not be extended because the account has run out of credit for "
        "this month; add credit and try again.";
    host.show(pill(std::nullopt, false, why));
    const auto text = host.inspect().findText(QString::fromStdString(why));
    ASSERT_TRUE(text);
    // Width, height and truncation are checked together: a text cut to one line would meet the
    // width limit as well.
    EXPECT_LE(text->frame().width(), 300);
    EXPECT_GT(text->frame().height(), 20) << "on more than one line";
    EXPECT_FALSE(text->isTruncated());
}

TEST(BoatExtendChoices, WithoutDismissThereIsNoDismissButton) {
    // An empty callback, not a flag, is what leaves the button out; Extend must still be there.
    ui::Inspection row(
        BoatExtendChoices({.size = 13, .extending = false, .extend = [](int) {}, .dismiss = {}}), {400, 40});
    EXPECT_FALSE(row.findText("Dismiss"));
    EXPECT_TRUE(row.findText("Extend"));
}

}  // namespace
}  // namespace island::views
