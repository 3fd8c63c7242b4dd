/*
 * Checks the end of a flight against a table of shapes, each centred on the same target.
 */
#include "island/capture/fly.h"

#include <gtest/gtest.h>

namespace island::capture {
namespace {

TEST(Flight, EndsAtTheLargestSizeOfItsShapeWithinNinetySixBySeventyTwoPoints) {
    struct Case {
        const char* name;
        QRectF from;
        QSizeF size;
    };
    // The tall shot is held by its height: 72 / 900 is 0.08, so 300 becomes 24. In the last row
    // the height gives scale 1, so the width stays 0.5.
    const Case cases[] = {
        {"a wide shot", {0, 0, 1000, 500}, {96, 48}},
        {"a small square grows", {0, 0, 20, 20}, {72, 72}},
        {"a tall shot", {0, 0, 300, 900}, {24, 72}},
        {"half a point wide counts as one", {0, 0, 0.5, 72}, {0.5, 72}},
    };
    for (const auto& c : cases) {
        QRectF end = flightEnd(c.from, QPointF(500, 300));
        EXPECT_DOUBLE_EQ(end.width(), c.size.width()) << c.name;
        EXPECT_DOUBLE_EQ(end.height(), c.size.height()) << c.name;
        EXPECT_EQ(end.center(), QPointF(500, 300)) << c.name;
    }
}

}  // namespace
}  // namespace island::capture
