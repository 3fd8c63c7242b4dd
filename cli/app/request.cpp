#include "cli/app/request.h"

#include <concepts>

namespace cli {
namespace {

using namespace request;

// Kinds, steps and actions that carry nothing but their tag.
template <class Kind>
requires std::is_empty_v<Kind>
void write_members(JsonWriter&, const Kind&) {}

// Value writers: one per member type, so that each kind below only lists its keys.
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
void put(JsonWriter& w, const IssueEntry& issue);
template <std::integral T>
requires(!std::same_as<T, bool>) void put(JsonWriter& w, T number) {
    w.number(number);
}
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

// The few members that are left out instead of written null or false.
void member_if_given(JsonWriter& w, std::string_view key, const std::optional<std::string>& value) {
    if (value) member(w, key, *value);
}
void member_if_true(JsonWriter& w, std::string_view key, bool flag) {
    if (flag) member(w, key, true);
}

void put(JsonWriter& w, const IssueEntry& issue) {
    w.begin_object();
    member(w, "identifier", issue.identifier);
    member(w, "title", issue.title);
    member(w, "url", issue.url);
    w.end_object();
}

// --- requests ----------------------------------------------------------------------------------------------

void write_members(JsonWriter& w, const ListFilter& r) {
    member(w, "all", r.all);
    member(w, "projectPath", r.project_path);
    member(w, "parentSessionId", r.parent_session_id);
}
void write_members(JsonWriter& w, const SessionRef& r) {
    member(w, "sessionId", r.session_id);
}
void write_members(JsonWriter& w, const RoutineRef& r) {
    member(w, "routine", r.routine);
    member(w, "fromSessionId", r.from_session_id);
}
void write_members(JsonWriter& w, const MediaFile& r) {
    member(w, "sessionId", r.session_id);
    member(w, "path", r.path);
    member_if_given(w, "name", r.name);
}

void write_members(JsonWriter& w, const CreateSession& r) {
    member(w, "prompt", r.prompt);
    member(w, "projectPath", r.project_path);
    member(w, "model", r.model);
    member(w, "effort", r.effort);
    member(w, "harness", r.harness);
    member(w, "parentSessionId", r.parent_session_id);
    member(w, "base", r.base);
    member_if_true(w, "baseAsBranch", r.base_as_branch);
    member(w, "title", r.title);
    member(w, "issues", r.issues);
    member(w, "fast", r.fast);
    member(w, "hidden", r.hidden);
    member(w, "noWorktree", r.no_worktree);
}
void write_members(JsonWriter& w, const SendMessage& r) {
    member(w, "sessionId", r.session_id);
    member(w, "prompt", r.prompt);
    member(w, "fromSessionId", r.from_session_id);
}
void write_members(JsonWriter& w, const LinkIssues& r) {
    member(w, "sessionId", r.session_id);
    member(w, "issues", r.issues);
    member(w, "unlink", r.unlink);
}
void write_members(JsonWriter& w, const Browser& r) {
    member(w, "sessionId", r.session_id);
    member(w, "action", r.action);
}
void write_members(JsonWriter& w, const CreateDraft& r) {
    member(w, "prompt", r.prompt);
    member(w, "projectPath", r.project_path);
    member(w, "model", r.model);
    member(w, "effort", r.effort);
    member(w, "harness", r.harness);
    member(w, "parentSessionId", r.parent_session_id);
    member(w, "fast", r.fast);
    member(w, "base", r.base);
    member_if_true(w, "baseAsBranch", r.base_as_branch);
}
void write_members(JsonWriter& w, const RemoveDraft& r) {
    member(w, "id", r.id);
}
void write_members(JsonWriter& w, const StartDraft& r) {
    member(w, "id", r.id);
    member(w, "parentSessionId", r.parent_session_id);
}
void write_members(JsonWriter& w, const Share& r) {
    member(w, "sessionId", r.session_id);
    member(w, "action", r.action);
}
void write_members(JsonWriter& w, const AddServer& r) {
    member(w, "name", r.name);
    member(w, "address", r.address);
    member(w, "token", r.token);
}
void write_members(JsonWriter& w, const RemoveServer& r) {
    member(w, "name", r.name);
}
void write_members(JsonWriter& w, const RenameServer& r) {
    member(w, "name", r.name);
    member(w, "newName", r.new_name);
}
void write_members(JsonWriter& w, const SetServerOn& r) {
    member(w, "name", r.name);
    member(w, "on", r.on);
}
void write_members(JsonWriter& w, const RenameSession& r) {
    member(w, "sessionId", r.session_id);
    member(w, "title", r.title);
}
void write_members(JsonWriter& w, const SettleSession& r) {
    member(w, "sessionId", r.session_id);
    member(w, "settled", r.settled);
    member(w, "deleteWorktree", r.delete_worktree);
}
void write_members(JsonWriter& w, const SetAside& r) {
    member(w, "sessionId", r.session_id);
    member(w, "aside", r.aside);
}
void write_members(JsonWriter& w, const SetRemoteAccess& r) {
    member(w, "on", r.on);
}
void write_members(JsonWriter& w, const OnMachine& r) {
    member(w, "machine", r.machine);
    w.key("request").begin_object();
    write_request(w, *r.request);
    w.end_object();
}
void write_members(JsonWriter& w, const ShareMachines& r) {
    member(w, "on", r.on);
}
void write_members(JsonWriter& w, const PairAssistant& r) {
    member(w, "readOnly", r.read_only);
}
void write_members(JsonWriter& w, const RevokeAssistant& r) {
    member(w, "id", r.id);
}
void write_members(JsonWriter& w, const CreateBot& r) {
    member(w, "name", r.name);
    member(w, "shape", r.shape);
    member(w, "hue", r.hue);
}
void write_members(JsonWriter& w, const RenameBot& r) {
    member(w, "bot", r.bot);
    member(w, "name", r.name);
}
void write_members(JsonWriter& w, const RemoveBot& r) {
    member(w, "bot", r.bot);
}
void write_members(JsonWriter& w, const SendToBot& r) {
    member(w, "bot", r.bot);
    member(w, "prompt", r.prompt);
    member(w, "fromSessionId", r.from_session_id);
    member_if_true(w, "ask", r.ask);
}
void write_members(JsonWriter& w, const MergeCard& r) {
    member(w, "sessionId", r.session_id);
    member(w, "taskSessionId", r.task_session_id);
}
void write_members(JsonWriter& w, const SetNeed& r) {
    member(w, "sessionId", r.session_id);
    member(w, "need", r.need);
}
void write_members(JsonWriter& w, const React& r) {
    member(w, "sessionId", r.session_id);
    member(w, "emoji", r.emoji);
}
void write_members(JsonWriter& w, const SetModel& r) {
    member(w, "sessionId", r.session_id);
    member(w, "model", r.model);
    member(w, "effort", r.effort);
}
void write_members(JsonWriter& w, const AddRoutine& r) {
    member(w, "bot", r.bot);
    member(w, "fromSessionId", r.from_session_id);
    member(w, "name", r.name);
    member(w, "prompt", r.prompt);
    member(w, "every", r.every);
    member(w, "at", r.at);
    member(w, "days", r.days);
    member(w, "check", r.check);
}
void write_members(JsonWriter& w, const ListRoutines& r) {
    member(w, "bot", r.bot);
    member(w, "fromSessionId", r.from_session_id);
}
void write_members(JsonWriter& w, const SetRoutinePaused& r) {
    member(w, "routine", r.routine);
    member(w, "paused", r.paused);
    member(w, "fromSessionId", r.from_session_id);
}
void write_members(JsonWriter& w, const AttachSession& r) {
    member(w, "sessionId", r.session_id);
    member(w, "bot", r.bot);
}
void write_members(JsonWriter& w, const IssueCard& r) {
    member(w, "sessionId", r.session_id);
    member(w, "repo", r.repo);
    member(w, "numbers", r.numbers);
    member_if_given(w, "title", r.title);
}

// --- locators ----------------------------------------------------------------------------------------------

void write_members(JsonWriter& w, const locator::Target& l) {
    member(w, "target", l.target);
}
void write_members(JsonWriter& w, const locator::Role& l) {
    member(w, "role", l.role);
    member(w, "name", l.name);
    member(w, "exact", l.exact);
}
void write_members(JsonWriter& w, const locator::Text& l) {
    member(w, "text", l.text);
    member(w, "exact", l.exact);
}
void write_members(JsonWriter& w, const locator::Label& l) {
    member(w, "label", l.label);
    member(w, "exact", l.exact);
}
void write_members(JsonWriter& w, const locator::Placeholder& l) {
    member(w, "placeholder", l.placeholder);
    member(w, "exact", l.exact);
}
void write_members(JsonWriter& w, const locator::Alt& l) {
    member(w, "alt", l.alt);
    member(w, "exact", l.exact);
}
void write_members(JsonWriter& w, const locator::Title& l) {
    member(w, "title", l.title);
    member(w, "exact", l.exact);
}
void write_members(JsonWriter& w, const locator::TestId& l) {
    member(w, "id", l.id);
}
void write_members(JsonWriter& w, const locator::Nth& l) {
    member(w, "selector", l.selector);
    member(w, "index", l.index);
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

void write_members(JsonWriter& w, const browser::Click& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::DblClick& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Focus& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Hover& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Check& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Uncheck& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::ScrollIntoView& s) {
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Open& s) {
    member(w, "url", s.url);
}
void write_members(JsonWriter& w, const browser::TabNew& s) {
    member(w, "url", s.url);
}
void write_members(JsonWriter& w, const browser::TabSwitch& s) {
    member(w, "id", s.id);
}
void write_members(JsonWriter& w, const browser::TabClose& s) {
    member(w, "id", s.id);
}
void write_members(JsonWriter& w, const browser::Snapshot& s) {
    member(w, "interactive", s.interactive);
    member(w, "compact", s.compact);
    member(w, "selector", s.selector);
}
void write_members(JsonWriter& w, const browser::Type& s) {
    member(w, "at", s.at);
    member(w, "text", s.text);
}
void write_members(JsonWriter& w, const browser::Fill& s) {
    member(w, "at", s.at);
    member(w, "text", s.text);
}
void write_members(JsonWriter& w, const browser::Press& s) {
    member(w, "key", s.key);
}
void write_members(JsonWriter& w, const browser::Select& s) {
    member(w, "at", s.at);
    member(w, "value", s.value);
}
void write_members(JsonWriter& w, const browser::Scroll& s) {
    member(w, "direction", s.direction);
    member(w, "amount", s.amount);
}
void write_members(JsonWriter& w, const browser::Get& s) {
    w.key("what").string(get_kind_text(s.what));
    if (s.what == browser::GetKind::attr) member(w, "name", s.attribute);
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Is& s) {
    w.key("what").string(is_kind_text(s.what));
    member(w, "at", s.at);
}
void write_members(JsonWriter& w, const browser::Wait& s) {
    member(w, "selector", s.selector);
    member(w, "ms", s.ms);
    member(w, "url", s.url);
    member(w, "text", s.text);
    member(w, "load", s.load);
}
void write_members(JsonWriter& w, const browser::Screenshot& s) {
    member(w, "path", s.path);
    member(w, "full", s.full);
}
void write_members(JsonWriter& w, const browser::Eval& s) {
    member(w, "js", s.js);
}
void write_members(JsonWriter& w, const browser::SetViewport& s) {
    member(w, "width", s.width);
    member(w, "height", s.height);
}
void write_members(JsonWriter& w, const browser::SetDevice& s) {
    member(w, "name", s.name);
}
void write_members(JsonWriter& w, const browser::Zoom& s) {
    member(w, "percent", s.percent);
}
void write_members(JsonWriter& w, const browser::RecordStop& s) {
    member(w, "name", s.name);
}

// --- shared ports
// --------------------------------------------------------------------------------------------

void write_members(JsonWriter& w, const share::Start& s) {
    member(w, "port", s.port);
}
void write_members(JsonWriter& w, const share::Stop& s) {
    member(w, "port", s.port);
}

}  // namespace

std::string_view request_tag(const Request& request) {
    return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::tag; }, request);
}

std::uint32_t request_version(const Request& request) {
    if (const auto* r = std::get_if<CreateSession>(&request); r && r->base) return 10;
    if (const auto* r = std::get_if<CreateDraft>(&request); r && r->base) return 10;
    if (const auto* r = std::get_if<SendToBot>(&request); r && r->ask) return 24;
    return std::visit([](const auto& r) { return std::decay_t<decltype(r)>::version; }, request);
}

Request on_machine(std::string machine, Request request) {
    return OnMachine{.machine = std::move(machine),
                     .request = std::make_shared<const Request>(std::move(request))};
}

void write_request(JsonWriter& writer, const Request& request) {
    std::visit(
        [&writer](const auto& r) {
            writer.key("cmd").string(std::decay_t<decltype(r)>::tag);
            write_members(writer, r);
        },
        request);
}

void write_share_action(JsonWriter& writer, const ShareAction& action) {
    std::visit(
        [&writer](const auto& a) {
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
    writer.begin_object().key("v").number(request_version(request));
    write_request(writer, request);
    writer.end_object();
    return writer.take() + "\n";
}

}  // namespace cli
