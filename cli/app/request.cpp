/*
 * Turns a `Request` into the one line of JSON that the app receives. `request_line` opens the
 * object and writes the version, then `write_request` visits the kind held, writes its tag and
 * hands it to `write_members`, which walks the kind's field table and calls the `put` overload for
 * each member's type. Kinds whose members don't fit a table have their own `write_members`
 * overloads. Nested actions and locators pass through the same steps under their own tag keys, and
 * a wrapped request calls `write_request` again.
 */
#include "cli/app/request.h"

#include <concepts>

namespace cli {
namespace {

using namespace request;

// Value writers: one per member type; records with a field table are written from it.
void put(JsonWriter& w, const std::string& text) {
    w.string(text);
}
void put(JsonWriter& w, bool flag) {
    w.boolean(flag);
}
void put(JsonWriter& w, double number) {
    w.number(number);
}
void put(JsonWriter& w, const Locator& locator) {
    write_locator(w, locator);
}
void put(JsonWriter& w, const BrowserAction& action) {
    write_browser_action(w, action);
}
void put(JsonWriter& w, const ShareAction& action) {
    write_share_action(w, action);
}
// Takes integers of each width, such as the `std::uint64_t` numbers of an issue card. Without it
// they would convert equally well to bool and to double, and the call would be ambiguous.
template <std::integral T>
requires(!std::same_as<T, bool>) void put(JsonWriter& w, T number) {
    w.number(number);
}
// Declared ahead of their bodies because these templates call one another: a vector of records
// needs the record writer, and a record may hold optionals or vectors. An overload in this unnamed
// namespace has to be declared before a template that is to find it.
template <class T>
void put(JsonWriter& w, const std::optional<T>& value);
template <class T>
void put(JsonWriter& w, const std::vector<T>& values);
template <class T>
requires requires {
    T::fields();
}
void put(JsonWriter& w, const T& record);

template <class T>
void put(JsonWriter& w, const std::optional<T>& value) {
    if (value) {
        put(w, *value);
    } else {
        w.null();
    }
}
template <class T>
void put(JsonWriter& w, const std::vector<T>& values) {
    w.begin_array();
    for (const auto& value : values) put(w, value);
    w.end_array();
}

template <class T>
void member(JsonWriter& w, std::string_view key, const T& value) {
    w.key(key);
    put(w, value);
}

// The members of a kind, step, locator or payload, in the order of its field table. Kinds that carry
// nothing but their tag have no table.
template <class T>
void write_members(JsonWriter& w, const T& record) {
    // Tested on the type, so a kind without a table compiles to nothing here and ends up with its
    // tag alone.
    if constexpr (requires { T::fields(); }) {
        for_each_field<T>([&](auto, const auto& field) {
            const auto& value = record.*field.member;
            // `holds_nothing` isn't defined for each member type. Where it doesn't apply, the
            // member is always written.
            if constexpr (requires { holds_nothing(value); }) {
                // The `return` leaves only the lambda, so this one field is skipped and the walk
                // goes on.
                if (field.written == Written::omitted_when_empty && holds_nothing(value)) return;
            }
            member(w, field.key, value);
        });
    }
}

template <class T>
requires requires {
    T::fields();
}
void put(JsonWriter& w, const T& record) {
    w.begin_object();
    write_members(w, record);
    w.end_object();
}

// --- the few members written by hand ----------------------------------------------------------------------

void write_members(JsonWriter& w, const OnMachine& r) {
    // Being an ordinary function, this is preferred to the template above for this type. It must
    // stay above `write_request`, or the visitor there would pick the template and write no
    // members.
    member(w, "machine", r.machine);
    w.key("request").begin_object();
    // The pointer must not be null; `on_machine` always sets it. The inner object starts with
    // `"cmd"` and has no `"v"` of its own, since only `request_line` writes that.
    write_request(w, *r.request);
    w.end_object();
}

// --- browser steps -----------------------------------------------------------------------------------------

std::string_view get_kind_text(browser::GetKind kind) {
    using enum browser::GetKind;
    switch (kind) {
        case text:
            return "text";
        case html:
            return "html";
        case value:
            return "value";
        case attr:
            return "attr";
        case title:
            return "title";
        case url:
            return "url";
        case count:
            return "count";
        case box:
            return "box";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new enumerator lacks a case.
    return "text";
}

std::string_view is_kind_text(browser::IsKind kind) {
    using enum browser::IsKind;
    switch (kind) {
        case visible:
            return "visible";
        case enabled:
            return "enabled";
        case checked:
            return "checked";
    }
    return "visible";
}

void write_members(JsonWriter& w, const browser::Get& s) {
    w.key("what").string(get_kind_text(s.what));
    // Only `attr` has a name to send, so the other kinds go from `what` straight to `at`.
    if (s.what == browser::GetKind::attr) member(w, "name", s.attribute);
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Is& s) {
    w.key("what").string(is_kind_text(s.what));
    member(w, "at", s.at);
}

}  // namespace

std::string_view request_tag(const Request& request) {
    return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::tag; }, request);
}

std::uint32_t request_version(const Request& request) {
    // Must come before the general lookup below, which knows only the static version. A
    // create_session without `base` gives 6 and with it 10; a base that is set but empty counts as
    // given.
    if (const auto* r = std::get_if<CreateSession>(&request); r && r->base) return 10;
    if (const auto* r = std::get_if<CreateDraft>(&request); r && r->base) return 10;
    if (const auto* r = std::get_if<SendToBot>(&request); r && r->ask) return 24;
    return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::version; }, request);
}

Request on_machine(std::string machine, Request request) {
    // Both arguments are moved, and the inner request goes to the heap as const, so copies of the
    // result share it.
    return OnMachine{.machine = std::move(machine),
                     .request = std::make_shared<const Request>(std::move(request))};
}

void write_request(JsonWriter& writer, const Request& request) {
    std::visit(
        [&writer](const auto& r) {
            // The tag comes from the static type of the kind, so the text can't disagree with the
            // members that follow.
            writer.key("cmd").string(std::decay_t<decltype(r)>::tag);
            write_members(writer, r);
        },
        request);
}

void write_share_action(JsonWriter& writer, const ShareAction& action) {
    std::visit(
        [&writer](const auto& a) {
            // Opens and closes its own object, unlike `write_request`, because an action stands as
            // the value of a key.
            writer.begin_object().key("verb").string(std::decay_t<decltype(a)>::verb);
            write_members(writer, a);
            writer.end_object();
        },
        action);
}

void write_browser_action(JsonWriter& writer, const BrowserAction& action) {
    std::visit(
        [&writer](const auto& a) {
            writer.begin_object().key("action").string(std::decay_t<decltype(a)>::action);
            write_members(writer, a);
            writer.end_object();
        },
        action);
}

void write_locator(JsonWriter& writer, const Locator& locator) {
    std::visit(
        [&writer](const auto& l) {
            writer.begin_object().key("by").string(std::decay_t<decltype(l)>::by);
            write_members(writer, l);
            writer.end_object();
        },
        locator);
}

std::string request_line(const Request& request) {
    JsonWriter writer;
    // The version has to be known before any member is written, as `"v"` comes first. RemoveDraft
    // with the id `d1` gives `{"v":7,"cmd":"remove_draft","id":"d1"}`.
    writer.begin_object().key("v").number(request_version(request));
    write_request(writer, request);
    writer.end_object();
    return writer.take() + "\n";
}

}  // namespace cli
