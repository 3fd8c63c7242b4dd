/*
 * Tests the reading of class bytes and the front-app check separately, the second through a fake
 * that needs no window system.
 */
#include "island/shell/front_app.h"

#include <gtest/gtest.h>

#include <vector>

namespace island {
namespace {

// Returns whatever `front` holds at the time of the call, so a test can change the active window
// between checks.
class FakeFrontApp final : public FrontApp {
  public:
    std::optional<WindowClass> front;
    std::optional<WindowClass> frontClass() const override { return front; }
};

TEST(FrontApp, WindowClassReadsBothNulEndedTexts) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        std::optional<WindowClass> expected;
    };
    // The sv suffix keeps the NULs inside the texts; a view made from a plain literal would end at
    // the first one.
    const std::vector<Case> cases{
        {"com.tessik.vorn\0Com.tessik.vorn\0"sv, WindowClass{"com.tessik.vorn", "Com.tessik.vorn"}},
        {"xterm\0XTerm"sv, WindowClass{"xterm", "XTerm"}},  // the last NUL missing
        {"solo"sv, WindowClass{"solo", ""}},
        {"\0Name\0"sv, WindowClass{"", "Name"}},
        {""sv, std::nullopt},
        {"\0\0"sv, std::nullopt},
    };
    // The length serves as the label because the bytes hold NULs; it differs in each row, so it
    // names the one that failed.
    for (const auto& c : cases) EXPECT_EQ(windowClassFrom(c.bytes), c.expected) << c.bytes.size();
}

TEST(FrontApp, TheDesktopAppIsInFrontOnlyWhenTheActiveWindowCarriesItsIdentifier) {
    struct Case {
        std::optional<WindowClass> front;
        bool inFront;
    };
    // Either text may match, but only as a whole: "com.tessik.vorn.helper" merely begins with the
    // identifier and does not count.
    const std::vector<Case> cases{
        {WindowClass{"com.tessik.vorn", "Com.tessik.vorn"}, true},  // a toolkit that capitalises the class
        {WindowClass{"vorn", "com.tessik.vorn"}, true},
        {WindowClass{"COM.TESSIK.VORN", "Com.Tessik.Vorn"}, false},  // compared exactly
        {WindowClass{"com.tessik.vorn.helper", "Helper"}, false},
        {WindowClass{"firefox", "firefox"}, false},
        {std::nullopt, false},  // no active window
    };
    FakeFrontApp front;
    for (const auto& c : cases) {
        front.front = c.front;
        EXPECT_EQ(vornInFront(front), c.inFront) << (c.front ? c.front->instance : "none");
    }
}

}  // namespace
}  // namespace island
