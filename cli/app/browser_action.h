#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cli {

// The page element that a browser step acts on, tagged on the wire by "by".
namespace locator {
struct Target {  // a selector or element reference as the user typed it
    static constexpr std::string_view by = "target";
    std::string target{};
};
struct Role {
    static constexpr std::string_view by = "role";
    std::string role{};
    std::optional<std::string> name{};
    bool exact = false;
};
struct Text {
    static constexpr std::string_view by = "text";
    std::string text{};
    bool exact = false;
};
struct Label {
    static constexpr std::string_view by = "label";
    std::string label{};
    bool exact = false;
};
struct Placeholder {
    static constexpr std::string_view by = "placeholder";
    std::string placeholder{};
    bool exact = false;
};
struct Alt {
    static constexpr std::string_view by = "alt";
    std::string alt{};
    bool exact = false;
};
struct Title {
    static constexpr std::string_view by = "title";
    std::string title{};
    bool exact = false;
};
struct TestId {
    static constexpr std::string_view by = "test_id";
    std::string id{};
};
struct Nth {
    static constexpr std::string_view by = "nth";
    std::string selector{};
    std::int64_t index = 0;
};
}  // namespace locator

using Locator =
    std::variant<locator::Target, locator::Role, locator::Text, locator::Label, locator::Placeholder,
                 locator::Alt, locator::Title, locator::TestId, locator::Nth>;

// One browser step, tagged on the wire by its own member "action".
namespace browser {
struct Open {
    static constexpr std::string_view action = "open";
    std::string url{};
};
struct Back {
    static constexpr std::string_view action = "back";
};
struct Forward {
    static constexpr std::string_view action = "forward";
};
struct Reload {
    static constexpr std::string_view action = "reload";
};
struct Close {
    static constexpr std::string_view action = "close";
};
struct Tabs {
    static constexpr std::string_view action = "tabs";
};
struct TabNew {
    static constexpr std::string_view action = "tab_new";
    std::optional<std::string> url{};
};
struct TabSwitch {
    static constexpr std::string_view action = "tab_switch";
    std::int32_t id = 0;
};
struct TabClose {
    static constexpr std::string_view action = "tab_close";
    std::optional<std::int32_t> id{};
};
struct Snapshot {
    static constexpr std::string_view action = "snapshot";
    bool interactive = false;
    bool compact = false;
    std::optional<std::string> selector{};
};
struct Click {
    static constexpr std::string_view action = "click";
    Locator at{};
};
struct DblClick {
    static constexpr std::string_view action = "dbl_click";
    Locator at{};
};
struct Focus {
    static constexpr std::string_view action = "focus";
    Locator at{};
};
struct Hover {
    static constexpr std::string_view action = "hover";
    Locator at{};
};
struct Type {
    static constexpr std::string_view action = "type";
    Locator at{};
    std::string text{};
};
struct Fill {
    static constexpr std::string_view action = "fill";
    Locator at{};
    std::string text{};
};
struct Press {
    static constexpr std::string_view action = "press";
    std::string key{};
};
struct Check {
    static constexpr std::string_view action = "check";
    Locator at{};
};
struct Uncheck {
    static constexpr std::string_view action = "uncheck";
    Locator at{};
};
struct Select {
    static constexpr std::string_view action = "select";
    Locator at{};
    std::string value{};
};
struct Scroll {
    static constexpr std::string_view action = "scroll";
    std::string direction{};
    double amount = 0;
};
struct ScrollIntoView {
    static constexpr std::string_view action = "scroll_into_view";
    Locator at{};
};
enum class GetKind { text, html, value, attr, title, url, count, box };
struct Get {
    static constexpr std::string_view action = "get";
    GetKind what = GetKind::text;
    std::string attribute{};  // the attribute's name; sent only with GetKind::attr
    std::optional<Locator> at{};
};
enum class IsKind { visible, enabled, checked };
struct Is {
    static constexpr std::string_view action = "is";
    IsKind what = IsKind::visible;
    Locator at{};
};
struct Wait {
    static constexpr std::string_view action = "wait";
    std::optional<std::string> selector{};
    std::optional<std::uint64_t> ms{};
    std::optional<std::string> url{};
    std::optional<std::string> text{};
    std::optional<std::string> load{};
};
struct Screenshot {
    static constexpr std::string_view action = "screenshot";
    std::optional<std::string> path{};
    bool full = false;
};
struct Eval {
    static constexpr std::string_view action = "eval";
    std::string js{};
};
struct Console {
    static constexpr std::string_view action = "console";
};
struct Errors {
    static constexpr std::string_view action = "errors";
};
struct SetViewport {
    static constexpr std::string_view action = "set_viewport";
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct SetDevice {
    static constexpr std::string_view action = "set_device";
    std::string name{};
};
struct Zoom {
    static constexpr std::string_view action = "zoom";
    std::uint32_t percent = 0;
};
struct RecordStart {
    static constexpr std::string_view action = "record_start";
};
struct RecordStop {
    static constexpr std::string_view action = "record_stop";
    std::optional<std::string> name{};
};
}  // namespace browser

using BrowserAction =
    std::variant<browser::Open, browser::Back, browser::Forward, browser::Reload, browser::Close,
                 browser::Tabs, browser::TabNew, browser::TabSwitch, browser::TabClose, browser::Snapshot,
                 browser::Click, browser::DblClick, browser::Focus, browser::Hover, browser::Type,
                 browser::Fill, browser::Press, browser::Check, browser::Uncheck, browser::Select,
                 browser::Scroll, browser::ScrollIntoView, browser::Get, browser::Is, browser::Wait,
                 browser::Screenshot, browser::Eval, browser::Console, browser::Errors, browser::SetViewport,
                 browser::SetDevice, browser::Zoom, browser::RecordStart, browser::RecordStop>;

// A port shared from a session, tagged on the wire by "verb".
namespace share {
struct Start {
    static constexpr std::string_view verb = "start";
    std::uint16_t port = 0;
};
struct Stop {
    static constexpr std::string_view verb = "stop";
    std::uint16_t port = 0;
};
struct List {
    static constexpr std::string_view verb = "list";
};
}  // namespace share

using ShareAction = std::variant<share::Start, share::Stop, share::List>;

}  // namespace cli
