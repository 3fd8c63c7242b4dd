/*
 * Defines the commands as plain structs and joins them in one variant, so that code can fill in a
 * struct and pass it to `request_line` without knowing the wire format. A kind's static `tag` and
 * `version` and its `fields()` table are all that the writer needs, so a new kind takes a struct
 * and an entry in `RequestKinds`, plus a hand-written overload only if its members don't fit a
 * table. Values aren't checked on the way: what is filled in is what gets written. Copies are
 * independent except for the request inside an `OnMachine`, which they share.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/app/browser_action.h"
#include "cli/support/json_writer.h"

namespace cli {

// Declared early because `OnMachine` points to a `Request`, while the variant behind `Request` can
// be formed only after `OnMachine` is complete.
struct Request;

// The tool's messages to the desktop app, one type a command. Each carries its wire tag and the protocol
// version that the app needs to understand it. Members are written in declaration order under their
// camelCase keys, as each kind's field table lists them; an optional member that holds nothing is written
// null unless its table says `omitted_when_empty`.
namespace request {

// Payloads that several commands share, written by the same code whatever the tag.
struct ListFilter {
    // All three keys are written even when nothing is set:
    // `"all":false,"projectPath":null,"parentSessionId":null`.
    bool all = false;
    // None and an empty string differ on the wire: the first is written as null, the second as
    // `""`.
    std::optional<std::string> project_path{};
    std::optional<std::string> parent_session_id{};
    static constexpr auto fields() {
        // The member pointers belong to ListFilter but work on any kind derived from it, which is
        // how those kinds get by without a table of their own.
        return std::tuple{
            field("all", &ListFilter::all),
            field("projectPath", &ListFilter::project_path),
            field("parentSessionId", &ListFilter::parent_session_id),
        };
    }
};
// Used as a base and not as a member, so `sessionId` stands beside `cmd` in the request and not in
// a nested object.
struct SessionRef {
    std::string session_id{};
    static constexpr auto fields() { return std::tuple{field("sessionId", &SessionRef::session_id)}; }
};
// Changing this payload changes each kind that derives from it, although their versions are set
// separately.
struct RoutineRef {
    std::string routine{};
    std::optional<std::string> from_session_id{};
    static constexpr auto fields() {
        return std::tuple{
            field("routine", &RoutineRef::routine),
            field("fromSessionId", &RoutineRef::from_session_id),
        };
    }
};
struct MediaFile {
    std::string session_id{};
    std::string path{};
    std::optional<std::string> name{};  // left out when absent
    static constexpr auto fields() {
        // With no name, the members end at `path`; there is no `"name":null`.
        return std::tuple{
            field("sessionId", &MediaFile::session_id),
            field("path", &MediaFile::path),
            omitted_when_empty("name", &MediaFile::name),
        };
    }
};

// An element of a list inside a request and not a request itself, hence no tag or version. An
// entry with only an identifier is written as `{"identifier":"A-1","title":null,"url":null}`.
struct IssueEntry {
    std::string identifier{};
    std::optional<std::string> title{};
    std::optional<std::string> url{};
    static constexpr auto fields() {
        return std::tuple{
            field("identifier", &IssueEntry::identifier),
            field("title", &IssueEntry::title),
            field("url", &IssueEntry::url),
        };
    }
};

// Of the thirteen entries in the table only `baseAsBranch` can be missing from the output, so a
// request with just a prompt still writes twelve keys, most of them null or false.
struct CreateSession {
    static constexpr std::string_view tag = "create_session";
    static constexpr std::uint32_t version = 6;  // 10 when `base` is given
    std::string prompt{};
    std::optional<std::string> project_path{};
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    std::optional<std::string> harness{};
    std::optional<std::string> parent_session_id{};
    // Setting this raises the version from 6 to 10. `request_version` asks whether the optional is
    // set and not whether the text is empty, so it should stay none when no base is meant.
    std::optional<std::string> base{};
    // Doesn't raise the version by itself; only `base` does.
    bool base_as_branch = false;  // written only when true
    std::optional<std::string> title{};
    // Bare strings, unlike the entries with title and URL in LinkIssues. An empty list is written
    // as `[]`, not null.
    std::vector<std::string> issues{};
    // Has three states: none is written as null, so leaving the choice open stays distinct from an
    // explicit false.
    std::optional<bool> fast{};
    bool hidden = false;
    bool no_worktree = false;
    static constexpr auto fields() {
        return std::tuple{
            field("prompt", &CreateSession::prompt),
            field("projectPath", &CreateSession::project_path),
            field("model", &CreateSession::model),
            field("effort", &CreateSession::effort),
            field("harness", &CreateSession::harness),
            field("parentSessionId", &CreateSession::parent_session_id),
            field("base", &CreateSession::base),
            omitted_when_empty("baseAsBranch", &CreateSession::base_as_branch),
            field("title", &CreateSession::title),
            field("issues", &CreateSession::issues),
            field("fast", &CreateSession::fast),
            field("hidden", &CreateSession::hidden),
            field("noWorktree", &CreateSession::no_worktree),
        };
    }
};
// The members live in the base, so a designated initialiser can't name them directly. They take
// inner braces, as in `ListSessions{{.all = true}}`.
struct ListSessions : ListFilter {
    static constexpr std::string_view tag = "list_sessions";
    static constexpr std::uint32_t version = 6;
};
// Without a sender the line still carries the key:
// `{"v":6,"cmd":"send_message","sessionId":"s","prompt":"p","fromSessionId":null}`.
struct SendMessage {
    static constexpr std::string_view tag = "send_message";
    static constexpr std::uint32_t version = 6;
    std::string session_id{};
    std::string prompt{};
    std::optional<std::string> from_session_id{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &SendMessage::session_id),
            field("prompt", &SendMessage::prompt),
            field("fromSessionId", &SendMessage::from_session_id),
        };
    }
};
struct LinkIssues {
    static constexpr std::string_view tag = "link_issues";
    static constexpr std::uint32_t version = 6;
    std::string session_id{};
    // Each entry is written as an object through its own table, in the order of the vector;
    // duplicates aren't removed.
    std::vector<IssueEntry> issues{};
    // Written whether true or false, so one kind serves for both directions.
    bool unlink = false;
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &LinkIssues::session_id),
            field("issues", &LinkIssues::issues),
            field("unlink", &LinkIssues::unlink),
        };
    }
};
// The key `action` occurs at two levels: here it names the nested object, and inside that object
// it names the step.
struct Browser {
    static constexpr std::string_view tag = "browser";
    static constexpr std::uint32_t version = 6;
    std::string session_id{};
    BrowserAction action{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &Browser::session_id),
            field("action", &Browser::action),
        };
    }
};
// Same members as AddImage; only the tag and the version differ. Without a name the line is
// `{"v":13,"cmd":"add_video","sessionId":"s","path":"/p"}`.
struct AddVideo : MediaFile {
    static constexpr std::string_view tag = "add_video";
    static constexpr std::uint32_t version = 13;
};
// Close to CreateSession but not the same: `fast` comes before `base`, and `title`, `issues`,
// `hidden` and `noWorktree` don't exist here. Copy between the two by member name, not by
// position.
struct CreateDraft {
    static constexpr std::string_view tag = "create_draft";
    static constexpr std::uint32_t version = 7;  // 10 when `base` is given
    std::string prompt{};
    std::optional<std::string> project_path{};
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    std::optional<std::string> harness{};
    std::optional<std::string> parent_session_id{};
    std::optional<bool> fast{};
    // As for a session, a base that is set raises the version, here from 7 to 10.
    std::optional<std::string> base{};
    bool base_as_branch = false;  // written only when true
    static constexpr auto fields() {
        return std::tuple{
            field("prompt", &CreateDraft::prompt),
            field("projectPath", &CreateDraft::project_path),
            field("model", &CreateDraft::model),
            field("effort", &CreateDraft::effort),
            field("harness", &CreateDraft::harness),
            field("parentSessionId", &CreateDraft::parent_session_id),
            field("fast", &CreateDraft::fast),
            field("base", &CreateDraft::base),
            omitted_when_empty("baseAsBranch", &CreateDraft::base_as_branch),
        };
    }
};
// Same payload as ListSessions. A member added to the shared filter appears in both, and in
// ListShares too.
struct ListDrafts : ListFilter {
    static constexpr std::string_view tag = "list_drafts";
    static constexpr std::uint32_t version = 7;
};
struct RemoveDraft {
    static constexpr std::string_view tag = "remove_draft";
    static constexpr std::uint32_t version = 7;
    std::string id{};
    static constexpr auto fields() { return std::tuple{field("id", &RemoveDraft::id)}; }
};
// `parentSessionId` is written as null when unset, so the line always has both members.
struct StartDraft {
    static constexpr std::string_view tag = "start_draft";
    static constexpr std::uint32_t version = 7;
    std::string id{};
    std::optional<std::string> parent_session_id{};
    static constexpr auto fields() {
        return std::tuple{
            field("id", &StartDraft::id),
            field("parentSessionId", &StartDraft::parent_session_id),
        };
    }
};
// The action becomes a nested object that starts with `"verb"`, as in
// `{"v":8,"cmd":"share","sessionId":"s","action":{"verb":...}}`.
struct Share {
    static constexpr std::string_view tag = "share";
    static constexpr std::uint32_t version = 8;
    std::string session_id{};
    ShareAction action{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &Share::session_id),
            field("action", &Share::action),
        };
    }
};
struct AddServer {
    static constexpr std::string_view tag = "add_server";
    static constexpr std::uint32_t version = 9;
    std::string name{};
    std::string address{};
    // None is written as `"token":null`; the key is not left out.
    std::optional<std::string> token{};
    static constexpr auto fields() {
        return std::tuple{
            field("name", &AddServer::name),
            field("address", &AddServer::address),
            field("token", &AddServer::token),
        };
    }
};
// Has neither members nor a table, so the whole line is `{"v":9,"cmd":"list_servers"}`.
struct ListServers {
    static constexpr std::string_view tag = "list_servers";
    static constexpr std::uint32_t version = 9;
};
struct RemoveServer {
    static constexpr std::string_view tag = "remove_server";
    static constexpr std::uint32_t version = 9;
    std::string name{};
    static constexpr auto fields() { return std::tuple{field("name", &RemoveServer::name)}; }
};
// Both members are strings, so the compiler won't notice if they are swapped. Naming them in the
// initialiser keeps them apart.
struct RenameServer {
    static constexpr std::string_view tag = "rename_server";
    static constexpr std::uint32_t version = 9;
    std::string name{};
    std::string new_name{};
    static constexpr auto fields() {
        return std::tuple{
            field("name", &RenameServer::name),
            field("newName", &RenameServer::new_name),
        };
    }
};
struct SetServerOn {
    static constexpr std::string_view tag = "set_server_on";
    static constexpr std::uint32_t version = 9;
    std::string name{};
    // Defaults to false, and false is written, so a request on which this was never set reads as a
    // request for off.
    bool on = false;
    static constexpr auto fields() {
        return std::tuple{
            field("name", &SetServerOn::name),
            field("on", &SetServerOn::on),
        };
    }
};
// An empty title is written as `""`; nothing here turns it into null or refuses it.
struct RenameSession {
    static constexpr std::string_view tag = "rename_session";
    static constexpr std::uint32_t version = 10;
    std::string session_id{};
    std::string title{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &RenameSession::session_id),
            field("title", &RenameSession::title),
        };
    }
};
// Takes its table from SessionRef, so the line is `{"v":10,"cmd":"stop_session","sessionId":"s"}`.
struct StopSession : SessionRef {
    static constexpr std::string_view tag = "stop_session";
    static constexpr std::uint32_t version = 10;
};
struct SettleSession {
    static constexpr std::string_view tag = "settle_session";
    static constexpr std::uint32_t version = 10;
    std::string session_id{};
    bool settled = false;
    // Independent of `settled`: each of the four combinations can be written, and both flags are
    // always present.
    bool delete_worktree = false;
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &SettleSession::session_id),
            field("settled", &SettleSession::settled),
            field("deleteWorktree", &SettleSession::delete_worktree),
        };
    }
};
struct SetAside {
    static constexpr std::string_view tag = "set_aside";
    static constexpr std::uint32_t version = 10;
    std::string session_id{};
    // The wanted state and not a toggle, so both true and false are sent explicitly.
    bool aside = false;
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &SetAside::session_id),
            field("aside", &SetAside::aside),
        };
    }
};
// Needs version 10, though ListSessions with the same members needs only 6: versions belong to the
// command and not to the payload.
struct ListShares : ListFilter {
    static constexpr std::string_view tag = "list_shares";
    static constexpr std::uint32_t version = 10;
};
struct SetRemoteAccess {
    static constexpr std::string_view tag = "set_remote_access";
    static constexpr std::uint32_t version = 11;
    // Always written, so turning off is the explicit `"on":false` and not a missing key.
    bool on = false;
    static constexpr auto fields() { return std::tuple{field("on", &SetRemoteAccess::on)}; }
};
// Runs `request` on another machine that the desktop app reaches. Never nested.
struct OnMachine {
    // Has no `fields()` table because the inner request isn't a plain value. A `write_members`
    // overload in request.cpp writes it; without that overload the generic writer would send the
    // tag alone. A new member here must be added there by hand.
    static constexpr std::string_view tag = "on_machine";
    static constexpr std::uint32_t version = 12;
    std::string machine{};
    // A pointer because a variant can't contain itself, and const because copies of this request
    // share the same inner one. It must be set before writing, which `on_machine` sees to. A
    // wrapped stop_session is written as
    // `"machine":"studio","request":{"cmd":"stop_session","sessionId":"s"}`.
    std::shared_ptr<const Request> request{};
};
// Has the same single member as SetRemoteAccess but a type of its own, since the type is what
// selects the tag.
struct ShareMachines {
    static constexpr std::string_view tag = "share_machines";
    static constexpr std::uint32_t version = 14;
    bool on = false;
    static constexpr auto fields() { return std::tuple{field("on", &ShareMachines::on)}; }
};
struct PairAssistant {
    static constexpr std::string_view tag = "pair_assistant";
    static constexpr std::uint32_t version = 15;
    // Written in both states, so the default sends `"readOnly":false`.
    bool read_only = false;
    static constexpr auto fields() { return std::tuple{field("readOnly", &PairAssistant::read_only)}; }
};
struct ListAssistants {
    static constexpr std::string_view tag = "list_assistants";
    static constexpr std::uint32_t version = 15;
};
// `id` is a plain string, so an empty one is written as it is; the caller has to supply a real
// one.
struct RevokeAssistant {
    static constexpr std::string_view tag = "revoke_assistant";
    static constexpr std::uint32_t version = 15;
    std::string id{};
    static constexpr auto fields() { return std::tuple{field("id", &RevokeAssistant::id)}; }
};
// Sends nothing but version and tag, like LinkStatus and Logout: `{"v":16,"cmd":"login"}`.
struct Login {
    static constexpr std::string_view tag = "login";
    static constexpr std::uint32_t version = 16;
};
struct LinkStatus {
    static constexpr std::string_view tag = "link_status";
    static constexpr std::uint32_t version = 16;
};
struct Logout {
    static constexpr std::string_view tag = "logout";
    static constexpr std::uint32_t version = 16;
};
struct CreateBot {
    static constexpr std::string_view tag = "create_bot";
    static constexpr std::uint32_t version = 17;
    std::string name{};
    std::optional<std::string> shape{};
    // Optional so that 0, a valid hue, stays distinct from no choice: 0 is written as a number and
    // none as null.
    std::optional<double> hue{};
    static constexpr auto fields() {
        return std::tuple{
            field("name", &CreateBot::name),
            field("shape", &CreateBot::shape),
            field("hue", &CreateBot::hue),
        };
    }
};
struct ListBots {
    static constexpr std::string_view tag = "list_bots";
    static constexpr std::uint32_t version = 17;
};
// Both members are strings: `bot` is written first and `name` second, whatever text they hold.
struct RenameBot {
    static constexpr std::string_view tag = "rename_bot";
    static constexpr std::uint32_t version = 17;
    std::string bot{};
    std::string name{};
    static constexpr auto fields() {
        return std::tuple{
            field("bot", &RenameBot::bot),
            field("name", &RenameBot::name),
        };
    }
};
struct RemoveBot {
    static constexpr std::string_view tag = "remove_bot";
    static constexpr std::uint32_t version = 17;
    std::string bot{};
    static constexpr auto fields() { return std::tuple{field("bot", &RemoveBot::bot)}; }
};
// The usual line has no `ask` and goes out as version 17. With `ask` set, `"ask":true` is added at
// the end and the version becomes 24, so an app that only knows 17 still gets the plain form.
struct SendToBot {
    static constexpr std::string_view tag = "send_to_bot";
    static constexpr std::uint32_t version = 17;  // 24 when `ask` is true
    std::string bot{};
    std::string prompt{};
    std::optional<std::string> from_session_id{};
    // The same flag decides both the key and the version, so the two can't disagree.
    bool ask = false;  // written only when true
    static constexpr auto fields() {
        return std::tuple{
            field("bot", &SendToBot::bot),
            field("prompt", &SendToBot::prompt),
            field("fromSessionId", &SendToBot::from_session_id),
            omitted_when_empty("ask", &SendToBot::ask),
        };
    }
};
// Carries two session ids of the same type. They differ only by key, so fill them by name.
struct MergeCard {
    static constexpr std::string_view tag = "merge_card";
    static constexpr std::uint32_t version = 18;
    std::string session_id{};
    std::string task_session_id{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &MergeCard::session_id),
            field("taskSessionId", &MergeCard::task_session_id),
        };
    }
};
struct SetNeed {
    static constexpr std::string_view tag = "set_need";
    static constexpr std::uint32_t version = 19;
    std::string session_id{};
    // Not optional: an empty text is written as `"need":""` and never dropped.
    std::string need{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &SetNeed::session_id),
            field("need", &SetNeed::need),
        };
    }
};
// The emoji travels as an ordinary string; neither its content nor its length is checked here.
struct React {
    static constexpr std::string_view tag = "react";
    static constexpr std::uint32_t version = 20;
    std::string session_id{};
    std::string emoji{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &React::session_id),
            field("emoji", &React::emoji),
        };
    }
};
// Needs version 21 where AddVideo needs 13, although both write the same members from the same
// table.
struct AddImage : MediaFile {
    static constexpr std::string_view tag = "add_image";
    static constexpr std::uint32_t version = 21;
};
struct SetModel {
    static constexpr std::string_view tag = "set_model";
    static constexpr std::uint32_t version = 22;
    std::string session_id{};
    // Model and effort are separate optionals and each is written as null when unset, so changing
    // just one still sends the other key.
    std::optional<std::string> model{};
    std::optional<std::string> effort{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &SetModel::session_id),
            field("model", &SetModel::model),
            field("effort", &SetModel::effort),
        };
    }
};
struct AddRoutine {
    static constexpr std::string_view tag = "add_routine";
    static constexpr std::uint32_t version = 23;
    // `bot` and `from_session_id` are both optional, and nothing here demands one of them; unset
    // ones are written as null.
    std::optional<std::string> bot{};
    std::optional<std::string> from_session_id{};
    std::string name{};
    std::string prompt{};
    // `every`, `at` and `days` are independent as far as this type goes. Which combinations make
    // sense has to be settled before the request is built, as the writer passes on whatever is
    // set.
    std::optional<std::string> every{};
    std::optional<std::string> at{};
    std::optional<std::string> days{};
    std::optional<std::string> check{};
    static constexpr auto fields() {
        // The table is laid out in two columns but reads across: `bot`, `fromSessionId`, `name`,
        // `prompt`, `every`, `at`, `days`, `check`. That is the order on the wire.
        return std::tuple{
            field("bot", &AddRoutine::bot),     field("fromSessionId", &AddRoutine::from_session_id),
            field("name", &AddRoutine::name),   field("prompt", &AddRoutine::prompt),
            field("every", &AddRoutine::every), field("at", &AddRoutine::at),
            field("days", &AddRoutine::days),   field("check", &AddRoutine::check),
        };
    }
};
// With neither member set, the line still carries both keys as null.
struct ListRoutines {
    static constexpr std::string_view tag = "list_routines";
    static constexpr std::uint32_t version = 23;
    std::optional<std::string> bot{};
    std::optional<std::string> from_session_id{};
    static constexpr auto fields() {
        return std::tuple{
            field("bot", &ListRoutines::bot),
            field("fromSessionId", &ListRoutines::from_session_id),
        };
    }
};
// Repeats the members of RoutineRef and doesn't derive from it, because `paused` stands between
// them in the written order.
struct SetRoutinePaused {
    static constexpr std::string_view tag = "set_routine_paused";
    static constexpr std::uint32_t version = 23;
    std::string routine{};
    bool paused = false;
    std::optional<std::string> from_session_id{};
    static constexpr auto fields() {
        return std::tuple{
            field("routine", &SetRoutinePaused::routine),
            field("paused", &SetRoutinePaused::paused),
            field("fromSessionId", &SetRoutinePaused::from_session_id),
        };
    }
};
// Differs from RunRoutine in the tag alone: same base, same members and same version. The type
// chosen by the caller is all that separates the two.
struct RemoveRoutine : RoutineRef {
    static constexpr std::string_view tag = "remove_routine";
    static constexpr std::uint32_t version = 23;
};
struct RunRoutine : RoutineRef {
    static constexpr std::string_view tag = "run_routine";
    static constexpr std::uint32_t version = 23;
};
// Carries the session only, whereas AttachSession also names a bot.
struct DetachSession : SessionRef {
    static constexpr std::string_view tag = "detach_session";
    static constexpr std::uint32_t version = 25;
};
// Both ids are required strings with no none state, so an unset one goes out as `""`.
struct AttachSession {
    static constexpr std::string_view tag = "attach_session";
    static constexpr std::uint32_t version = 26;
    std::string session_id{};
    std::string bot{};
    static constexpr auto fields() {
        return std::tuple{
            field("sessionId", &AttachSession::session_id),
            field("bot", &AttachSession::bot),
        };
    }
};
struct IssueCard {
    static constexpr std::string_view tag = "issue_card";
    static constexpr std::uint32_t version = 27;
    std::string session_id{};
    std::string repo{};
    // Written as a JSON array of plain integers in the given order, for example `[12,15]`; an
    // empty list gives `[]`.
    std::vector<std::uint64_t> numbers{};
    std::optional<std::string> title{};  // left out when absent
    static constexpr auto fields() {
        // `title` is last and may be left out, so a card without one ends with its numbers.
        return std::tuple{
            field("sessionId", &IssueCard::session_id),
            field("repo", &IssueCard::repo),
            field("numbers", &IssueCard::numbers),
            omitted_when_empty("title", &IssueCard::title),
        };
    }
};

}  // namespace request

using RequestKinds =
    std::variant<request::CreateSession, request::ListSessions, request::SendMessage, request::LinkIssues,
                 request::Browser, request::AddVideo, request::CreateDraft, request::ListDrafts,
                 request::RemoveDraft, request::StartDraft, request::Share, request::AddServer,
                 request::ListServers, request::RemoveServer, request::RenameServer, request::SetServerOn,
                 request::RenameSession, request::StopSession, request::SettleSession, request::SetAside,
                 request::ListShares, request::SetRemoteAccess, request::OnMachine, request::ShareMachines,
                 request::PairAssistant, request::ListAssistants, request::RevokeAssistant, request::Login,
                 request::LinkStatus, request::Logout, request::CreateBot, request::ListBots,
                 request::RenameBot, request::RemoveBot, request::SendToBot, request::MergeCard,
                 request::SetNeed, request::React, request::AddImage, request::SetModel, request::AddRoutine,
                 request::ListRoutines, request::SetRoutinePaused, request::RemoveRoutine,
                 request::RunRoutine, request::DetachSession, request::AttachSession, request::IssueCard>;

// A class and not an alias, because only a class can be declared ahead for `OnMachine`. The
// inherited constructors let any kind convert to a Request directly, and std::visit and
// std::get_if still see the variant underneath. A default Request holds an empty CreateSession,
// the first kind in the list.
struct Request : RequestKinds {
    using RequestKinds::RequestKinds;
};

// The tag of the request's kind ("stop_session").
std::string_view request_tag(const Request& request);

// The protocol version the desktop app needs for this request.
std::uint32_t request_version(const Request& request);

// `request` wrapped to run on `machine`.
Request on_machine(std::string machine, Request request);

// Writes the request's members, beginning with "cmd", into an object the caller has opened.
void write_request(JsonWriter& writer, const Request& request);
// Unlike `write_request`, this and the next two write a complete object with their own braces, so
// call them where a value is expected, such as right after a key.
void write_share_action(JsonWriter& writer, const ShareAction& action);
void write_browser_action(JsonWriter& writer, const BrowserAction& action);
void write_locator(JsonWriter& writer, const Locator& locator);

// The line sent to the desktop app: compact JSON with "v" first, then "cmd", then the members, and a line
// feed.
std::string request_line(const Request& request);

}  // namespace cli
