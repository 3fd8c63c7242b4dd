/*
 * Models what a browser step or a port share sends to the app: one small struct for each kind,
 * gathered in variants so that a value has one kind at a time. A struct pairs a static tag with a
 * fields() table that ties wire keys to its members, though Get and Is carry no table. Steps that
 * act on an element hold a Locator, itself such a variant, as a nested value. All of it is plain
 * data without checks of its own, so ranges and sensible combinations are up to the code that
 * fills it in.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/support/json_record.h"

namespace cli {

// Requests and their parts are written from the same field tables as replies are read (json_record.h).
// Most members are written always, an empty optional as null; these few are left out when they hold
// nothing, false or no elements.
template <class Owner, class T>
constexpr Field<Owner, T> omitted_when_empty(std::string_view key, T Owner::*member) {
    // Owner and T are deduced from the member pointer, so an entry made here sits in a fields()
    // tuple just like one made by field(). The difference shows on the wire: with field() a false
    // bool goes out as false and an empty list as [], while here the key itself is missing.
    return field(key, member, Absent::none, Written::omitted_when_empty);
}

// The page element that a browser step acts on, tagged on the wire by "by".
namespace locator {
// First in the Locator variant, which makes it the default: Locator{} is a Target with an empty
// string. Putting another type first would change what an unset locator means.
struct Target {  // a selector or element reference as the user typed it
    // The tag is spelled out apart from the type's name, so renaming the struct leaves the wire
    // alone, while changing this string changes what the app receives.
    static constexpr std::string_view by = "target";
    std::string target{};
    // A member function's body is compiled once the struct is complete, so the table can point to
    // members wherever they are declared.
    static constexpr auto fields() { return std::tuple{field("target", &Target::target)}; }
};
// Role{.role = "button"} gives role "button", name null and exact false: a missing name is told
// apart from an empty one, and exact is written even when there is no name.
struct Role {
    static constexpr std::string_view by = "role";
    std::string role{};
    std::optional<std::string> name{};
    bool exact = false;
    static constexpr auto fields() {
        return std::tuple{
            field("role", &Role::role),
            field("name", &Role::name),
            field("exact", &Role::exact),
        };
    }
};
// From here to Title the structs share one shape, a string under a key spelled like the tag, plus
// exact. They stay separate types because the variant tells its alternatives apart by type, and
// the key changes along with the tag.
struct Text {
    static constexpr std::string_view by = "text";
    std::string text{};
    bool exact = false;
    static constexpr auto fields() {
        return std::tuple{
            field("text", &Text::text),
            field("exact", &Text::exact),
        };
    }
};
struct Label {
    static constexpr std::string_view by = "label";
    std::string label{};
    bool exact = false;
    static constexpr auto fields() {
        return std::tuple{
            field("label", &Label::label),
            field("exact", &Label::exact),
        };
    }
};
struct Placeholder {
    static constexpr std::string_view by = "placeholder";
    std::string placeholder{};
    bool exact = false;
    static constexpr auto fields() {
        return std::tuple{
            field("placeholder", &Placeholder::placeholder),
            field("exact", &Placeholder::exact),
        };
    }
};
struct Alt {
    static constexpr std::string_view by = "alt";
    std::string alt{};
    bool exact = false;
    static constexpr auto fields() {
        return std::tuple{
            field("alt", &Alt::alt),
            field("exact", &Alt::exact),
        };
    }
};
struct Title {
    static constexpr std::string_view by = "title";
    std::string title{};
    bool exact = false;
    static constexpr auto fields() {
        return std::tuple{
            field("title", &Title::title),
            field("exact", &Title::exact),
        };
    }
};
// Tag and key differ here: the value goes under "id" while "by" says "test_id".
struct TestId {
    static constexpr std::string_view by = "test_id";
    std::string id{};
    static constexpr auto fields() { return std::tuple{field("id", &TestId::id)}; }
};
// The selector is plain text, not a Locator: a Locator member would make the variant contain
// itself by value, which C++ does not allow. The index is signed, so a negative one can be
// carried, and nothing here limits it.
struct Nth {
    static constexpr std::string_view by = "nth";
    std::string selector{};
    std::int64_t index = 0;
    static constexpr auto fields() {
        return std::tuple{
            field("selector", &Nth::selector),
            field("index", &Nth::index),
        };
    }
};
}  // namespace locator

using Locator =
    std::variant<locator::Target, locator::Role, locator::Text, locator::Label, locator::Placeholder,
                 locator::Alt, locator::Title, locator::TestId, locator::Nth>;

// One browser step, tagged on the wire by its own member "action".
namespace browser {
// First in BrowserAction, so a default-constructed action is an Open with an empty url.
struct Open {
    static constexpr std::string_view action = "open";
    std::string url{};
    static constexpr auto fields() { return std::tuple{field("url", &Open::url)}; }
};
// A step without arguments needs neither members nor a table; which alternative the variant holds
// is the whole message.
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
    // Unset is written as null, which keeps "no address given" apart from an empty address.
    std::optional<std::string> url{};
    static constexpr auto fields() { return std::tuple{field("url", &TabNew::url)}; }
};
struct TabSwitch {
    static constexpr std::string_view action = "tab_switch";
    // Required, unlike the id in TabClose: a TabSwitch that nobody filled in names tab 0 and looks
    // the same as one that means it.
    std::int32_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &TabSwitch::id)}; }
};
struct TabClose {
    static constexpr std::string_view action = "tab_close";
    // Optional, so closing tab 0 and closing without naming a tab stay distinct: the first sends
    // 0, the second null.
    std::optional<std::int32_t> id{};
    static constexpr auto fields() { return std::tuple{field("id", &TabClose::id)}; }
};
struct Snapshot {
    static constexpr std::string_view action = "snapshot";
    bool interactive = false;
    bool compact = false;
    // Plain selector text rather than a Locator, so a snapshot cannot be narrowed by role, label
    // and the like.
    std::optional<std::string> selector{};
    static constexpr auto fields() {
        return std::tuple{
            field("interactive", &Snapshot::interactive),
            field("compact", &Snapshot::compact),
            field("selector", &Snapshot::selector),
        };
    }
};
struct Click {
    static constexpr std::string_view action = "click";
    // The locator becomes a value of its own under "at", with its tag "by" inside, so its keys
    // cannot collide with those of the step.
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &Click::at)}; }
};
struct DblClick {
    static constexpr std::string_view action = "dbl_click";
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &DblClick::at)}; }
};
struct Focus {
    static constexpr std::string_view action = "focus";
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &Focus::at)}; }
};
struct Hover {
    static constexpr std::string_view action = "hover";
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &Hover::at)}; }
};
// Nesting matters here, since both levels can have a "text": typing "Ada" into the element found
// by the text "Name" puts "Ada" in the step's own text and "Name" in the one under "at".
struct Type {
    static constexpr std::string_view action = "type";
    Locator at{};
    std::string text{};
    static constexpr auto fields() {
        return std::tuple{
            field("at", &Type::at),
            field("text", &Type::text),
        };
    }
};
// Same members as Type; only the action tag tells the app which of the two is wanted.
struct Fill {
    static constexpr std::string_view action = "fill";
    Locator at{};
    std::string text{};
    static constexpr auto fields() {
        return std::tuple{
            field("at", &Fill::at),
            field("text", &Fill::text),
        };
    }
};
// Carries no locator, so the step itself cannot say which element should get the key.
struct Press {
    static constexpr std::string_view action = "press";
    std::string key{};
    static constexpr auto fields() { return std::tuple{field("key", &Press::key)}; }
};
struct Check {
    static constexpr std::string_view action = "check";
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &Check::at)}; }
};
struct Uncheck {
    static constexpr std::string_view action = "uncheck";
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &Uncheck::at)}; }
};
struct Select {
    static constexpr std::string_view action = "select";
    Locator at{};
    std::string value{};
    static constexpr auto fields() {
        return std::tuple{
            field("at", &Select::at),
            field("value", &Select::value),
        };
    }
};
// The direction is free text and is not checked here. An amount that was never set goes out as 0,
// the same as an explicit zero.
struct Scroll {
    static constexpr std::string_view action = "scroll";
    std::string direction{};
    double amount = 0;
    static constexpr auto fields() {
        return std::tuple{
            field("direction", &Scroll::direction),
            field("amount", &Scroll::amount),
        };
    }
};
struct ScrollIntoView {
    static constexpr std::string_view action = "scroll_into_view";
    Locator at{};
    static constexpr auto fields() { return std::tuple{field("at", &ScrollIntoView::at)}; }
};
enum class GetKind { text, html, value, attr, title, url, count, box };
// Without a fields() table, a member added here is not picked up by being listed, as it is in the
// steps around it. The element is optional, so a kind can be asked for without naming one, whereas
// Is always holds a Locator.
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
    static constexpr auto fields() {
        return std::tuple{
            field("selector", &Wait::selector), field("ms", &Wait::ms),     field("url", &Wait::url),
            field("text", &Wait::text),         field("load", &Wait::load),
        };
    }
};
struct Screenshot {
    static constexpr std::string_view action = "screenshot";
    std::optional<std::string> path{};
    bool full = false;
    static constexpr auto fields() {
        return std::tuple{
            field("path", &Screenshot::path),
            field("full", &Screenshot::full),
        };
    }
};
struct Eval {
    static constexpr std::string_view action = "eval";
    std::string js{};
    static constexpr auto fields() { return std::tuple{field("js", &Eval::js)}; }
};
struct Console {
    static constexpr std::string_view action = "console";
};
struct Errors {
    static constexpr std::string_view action = "errors";
};
// Both sizes are written together, and a size left unset goes out as 0 rather than as null.
struct SetViewport {
    static constexpr std::string_view action = "set_viewport";
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    static constexpr auto fields() {
        return std::tuple{
            field("width", &SetViewport::width),
            field("height", &SetViewport::height),
        };
    }
};
struct SetDevice {
    static constexpr std::string_view action = "set_device";
    std::string name{};
    static constexpr auto fields() { return std::tuple{field("name", &SetDevice::name)}; }
};
struct Zoom {
    static constexpr std::string_view action = "zoom";
    std::uint32_t percent = 0;
    static constexpr auto fields() { return std::tuple{field("percent", &Zoom::percent)}; }
};
struct RecordStart {
    static constexpr std::string_view action = "record_start";
};
// The name is given when recording stops, not in RecordStart; without one, null is sent.
struct RecordStop {
    static constexpr std::string_view action = "record_stop";
    std::optional<std::string> name{};
    static constexpr auto fields() { return std::tuple{field("name", &RecordStop::name)}; }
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
    // Sixteen bits hold exactly the range of port numbers, so a larger number must be rejected
    // before it is stored here or it would be cut down: 65616 would become 80. Zero fits and is
    // not refused.
    std::uint16_t port = 0;
    static constexpr auto fields() { return std::tuple{field("port", &Start::port)}; }
};
// A share is named by its port, the same number that Start was given; neither struct holds another
// identifier.
struct Stop {
    static constexpr std::string_view verb = "stop";
    std::uint16_t port = 0;
    static constexpr auto fields() { return std::tuple{field("port", &Stop::port)}; }
};
struct List {
    static constexpr std::string_view verb = "list";
};
}  // namespace share

using ShareAction = std::variant<share::Start, share::Stop, share::List>;

}  // namespace cli
