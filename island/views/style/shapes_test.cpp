// The shared item fill: what the pointer and a pick do to it.
#include "island/views/style/shapes.h"

#include <gtest/gtest.h>

namespace island::views::style {
namespace {

// A picked item keeps its fill under the pointer; hovering lifts only an unpicked one.
TEST(Style, APickedItemKeepsItsFillWhenHovered) {
    EXPECT_EQ(itemFillOpacity(true, true), itemFillOpacity(true, false));
    EXPECT_GT(itemFillOpacity(false, true), itemFillOpacity(false, false));
    EXPECT_GT(itemFillOpacity(true, false), itemFillOpacity(false, true));
}

}  // namespace
}  // namespace island::views::style
