/*
 * Gives each reply a typed value: one plain struct for each status, gathered in a variant, with
 * the wire form described by static members instead of hand-written parsing. read_response looks
 * up the status text, value-initializes the struct at that variant index and has it filled from
 * what fields() lists. Writing JSON and printing debug text visit the same variant and go by the
 * same descriptions, so a member must be in both the struct and its fields() to take part. A kind
 * must also be listed in ResponseKinds, or its status is unknown to the reader.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "cli/app/reply_rows.h"
#include "cli/support/json.h"
#include "cli/support/json_record.h"

namespace cli {

// The desktop app's answers, one type a kind, told apart on the wire by "status". Members are read by
// their snake_case keys; an optional member may be absent or null in the object form, but in the array
// form (status first, then every member in order) each member must stand in its place.
namespace response {

// Only session is required. An object with just that member reads with base_ref and warning empty,
// and so does one that gives both as null.
struct Created {
    SessionSummary session{};
    std::optional<std::string> base_ref{};
    std::optional<std::string> warning{};

    // Compared exactly with the decoded JSON string, so case counts: "Sent" does not name the kind
    // "sent". It must differ from the status of the other kinds, because the lookup returns the
    // first match and would never reach the second.
    static constexpr std::string_view status = "created";
    // Opens the debug text, as in "Created { session: ... }". The JSON form carries the status
    // instead.
    static constexpr std::string_view record_name = "Created";
    // Ends up in the length errors of the array form: ["created",{...}] fails with "invalid length
    // 1, expected struct variant Response::Created with 3 elements". The count leaves out the
    // status itself.
    static constexpr std::string_view record_expecting = "struct variant Response::Created";
    // The order of the entries is the order of the values in the array form, so
    // ["created",{...},null,"w"] puts "w" into warning. Swapping base_ref and warning would still
    // compile and read, but with the two texts exchanged. Absent governs reading and Written
    // governs writing: an empty base_ref is written as null, while an empty warning gets no key.
    static constexpr auto fields() {
        return std::tuple{
            field("session", &Created::session),
            field("base_ref", &Created::base_ref, Absent::none_in_object),
            field("warning", &Created::warning, Absent::none_in_object, Written::omitted_when_empty)};
    }
    // Comparing two Response values compares the kinds they hold, so a type without this operator
    // would make the whole variant impossible to compare.
    bool operator==(const Created&) const = default;
};

struct Listed {
    // Must be a JSON array. Null is refused with "invalid type: null, expected a sequence" and is
    // not taken as an empty list.
    std::vector<SessionSummary> sessions{};

    static constexpr std::string_view status = "listed";
    static constexpr std::string_view record_name = "Listed";
    static constexpr std::string_view record_expecting = "struct variant Response::Listed";
    static constexpr auto fields() { return std::tuple{field("sessions", &Listed::sessions)}; }
    bool operator==(const Listed&) const = default;
};

// The nested object follows the row type's own key style, projectPath and useWorktree, not the
// snake_case of the members declared in this header.
struct Draft {
    DraftSummary draft{};

    static constexpr std::string_view status = "draft";
    static constexpr std::string_view record_name = "Draft";
    static constexpr std::string_view record_expecting = "struct variant Response::Draft";
    static constexpr auto fields() { return std::tuple{field("draft", &Draft::draft)}; }
    bool operator==(const Draft&) const = default;
};

// An empty list is a valid answer: "drafts":[] reads equal to a default Drafts{}, so the reader
// raises no error when there is nothing to show.
struct Drafts {
    std::vector<DraftSummary> drafts{};

    static constexpr std::string_view status = "drafts";
    static constexpr std::string_view record_name = "Drafts";
    static constexpr std::string_view record_expecting = "struct variant Response::Drafts";
    static constexpr auto fields() { return std::tuple{field("drafts", &Drafts::drafts)}; }
    bool operator==(const Drafts&) const = default;
};

struct Linked {
    // Holds objects with identifier, title and url, whereas IssueCard uses the same key for plain
    // strings. The status picks the decoder before the key is looked at, so the two do not clash.
    std::vector<IssueLink> issues{};

    static constexpr std::string_view status = "linked";
    static constexpr std::string_view record_name = "Linked";
    static constexpr std::string_view record_expecting = "struct variant Response::Linked";
    static constexpr auto fields() { return std::tuple{field("issues", &Linked::issues)}; }
    bool operator==(const Linked&) const = default;
};

struct Sent {
    // Takes JSON true or false and nothing else: 1, null and "true" are all refused. The default
    // is no fallback for a missing key either, since {"status":"sent"} fails as a missing field.
    bool queued = false;

    static constexpr std::string_view status = "sent";
    static constexpr std::string_view record_name = "Sent";
    static constexpr std::string_view record_expecting = "struct variant Response::Sent";
    static constexpr auto fields() { return std::tuple{field("queued", &Sent::queued)}; }
    bool operator==(const Sent&) const = default;
};

struct Browser {
    std::string output{};
    // Kept as generic JSON without a check of its shape. Null counts as a value here, so
    // "data":null reads but leaving the key out fails. Nesting is counted from the outer object of
    // the reply, so 126 nested arrays fit here and 127 exceed the limit.
    Json data{};

    static constexpr std::string_view status = "browser";
    static constexpr std::string_view record_name = "Browser";
    static constexpr std::string_view record_expecting = "struct variant Response::Browser";
    static constexpr auto fields() {
        return std::tuple{field("output", &Browser::output), field("data", &Browser::data)};
    }
    bool operator==(const Browser&) const = default;
};

struct Video {
    // Plain text as received; reading the reply does not check that a file exists there.
    std::string path{};

    static constexpr std::string_view status = "video";
    static constexpr std::string_view record_name = "Video";
    static constexpr std::string_view record_expecting = "struct variant Response::Video";
    static constexpr auto fields() { return std::tuple{field("path", &Video::path)}; }
    bool operator==(const Video&) const = default;
};

struct MergeCard {
    // Covers the full unsigned 64-bit range, so 18446744073709551615 reads without loss. There is
    // no conversion: -1 is refused as an invalid value, 12.0 and "12" as the wrong type.
    std::uint64_t number = 0;
    std::string url{};
    std::string title{};

    static constexpr std::string_view status = "merge_card";
    static constexpr std::string_view record_name = "MergeCard";
    static constexpr std::string_view record_expecting = "struct variant Response::MergeCard";
    static constexpr auto fields() {
        return std::tuple{field("number", &MergeCard::number), field("url", &MergeCard::url),
                          field("title", &MergeCard::title)};
    }
    bool operator==(const MergeCard&) const = default;
};

struct Reacted {
    // Any string is accepted, so a caller cannot count on a single symbol.
    std::string emoji{};

    static constexpr std::string_view status = "reacted";
    static constexpr std::string_view record_name = "Reacted";
    static constexpr std::string_view record_expecting = "struct variant Response::Reacted";
    static constexpr auto fields() { return std::tuple{field("emoji", &Reacted::emoji)}; }
    bool operator==(const Reacted&) const = default;
};

struct IssueCard {
    // Elements must be strings such as "#1 posted". One object among them fails the whole reply
    // with "invalid type: map, expected a string".
    std::vector<std::string> issues{};

    static constexpr std::string_view status = "issue_card";
    static constexpr std::string_view record_name = "IssueCard";
    static constexpr std::string_view record_expecting = "struct variant Response::IssueCard";
    static constexpr auto fields() { return std::tuple{field("issues", &IssueCard::issues)}; }
    bool operator==(const IssueCard&) const = default;
};

struct Model {
    SessionSummary session{};
    std::string model{};
    // Empty for a missing key as well as for null, so the two cannot be told apart after reading;
    // both are written back as null.
    std::optional<std::string> effort{};
    bool changed = false;

    static constexpr std::string_view status = "model";
    static constexpr std::string_view record_name = "Model";
    static constexpr std::string_view record_expecting = "struct variant Response::Model";
    static constexpr auto fields() {
        return std::tuple{field("session", &Model::session), field("model", &Model::model),
                          field("effort", &Model::effort, Absent::none_in_object),
                          field("changed", &Model::changed)};
    }
    bool operator==(const Model&) const = default;
};

struct Shared {
    // A row that does not decode makes read_response throw, so a caller never gets a partly filled
    // list.
    std::vector<SharedPort> shares{};

    static constexpr std::string_view status = "shared";
    static constexpr std::string_view record_name = "Shared";
    static constexpr std::string_view record_expecting = "struct variant Response::Shared";
    static constexpr auto fields() { return std::tuple{field("shares", &Shared::shares)}; }
    bool operator==(const Shared&) const = default;
};

// Errors inside the nested object name the inner key alone: a session with just sessionId fails
// with a missing title, and the message does not mention the outer member.
struct Session {
    SessionSummary session{};

    static constexpr std::string_view status = "session";
    static constexpr std::string_view record_name = "Session";
    static constexpr std::string_view record_expecting = "struct variant Response::Session";
    static constexpr auto fields() { return std::tuple{field("session", &Session::session)}; }
    bool operator==(const Session&) const = default;
};

struct Server {
    ServerSummary server{};

    static constexpr std::string_view status = "server";
    static constexpr std::string_view record_name = "Server";
    static constexpr std::string_view record_expecting = "struct variant Response::Server";
    static constexpr auto fields() { return std::tuple{field("server", &Server::server)}; }
    bool operator==(const Server&) const = default;
};

// Statuses are compared whole, so "server" being the start of "servers" causes no confusion
// between this kind and Server.
struct Servers {
    std::vector<ServerSummary> servers{};

    static constexpr std::string_view status = "servers";
    static constexpr std::string_view record_name = "Servers";
    static constexpr std::string_view record_expecting = "struct variant Response::Servers";
    static constexpr auto fields() { return std::tuple{field("servers", &Servers::servers)}; }
    bool operator==(const Servers&) const = default;
};

struct RemoteAccess {
    bool on = false;

    // Separate from the type name: the wire says remote_access, the debug text RemoteAccess.
    // Renaming the struct leaves the protocol as it is, while changing this text breaks it.
    static constexpr std::string_view status = "remote_access";
    static constexpr std::string_view record_name = "RemoteAccess";
    static constexpr std::string_view record_expecting = "struct variant Response::RemoteAccess";
    static constexpr auto fields() { return std::tuple{field("on", &RemoteAccess::on)}; }
    bool operator==(const RemoteAccess&) const = default;
};

// Nothing ties the two members together on reading: on may be false while machines still holds
// names.
struct MachinesShared {
    bool on = false;
    std::vector<std::string> machines{};

    static constexpr std::string_view status = "machines_shared";
    static constexpr std::string_view record_name = "MachinesShared";
    static constexpr std::string_view record_expecting = "struct variant Response::MachinesShared";
    static constexpr auto fields() {
        return std::tuple{field("on", &MachinesShared::on), field("machines", &MachinesShared::machines)};
    }
    bool operator==(const MachinesShared&) const = default;
};

struct AssistantPairing {
    std::string url{};
    std::string code{};
    // A bare count with no time of receipt beside it, so a caller that wants a deadline has to
    // note the time itself.
    std::uint64_t expires_in_secs = 0;
    // Required, so after reading, false means that the reply said false and not that the key was
    // missing.
    bool read_only = false;

    static constexpr std::string_view status = "assistant_pairing";
    static constexpr std::string_view record_name = "AssistantPairing";
    static constexpr std::string_view record_expecting = "struct variant Response::AssistantPairing";
    static constexpr auto fields() {
        return std::tuple{field("url", &AssistantPairing::url), field("code", &AssistantPairing::code),
                          field("expires_in_secs", &AssistantPairing::expires_in_secs),
                          field("read_only", &AssistantPairing::read_only)};
    }
    bool operator==(const AssistantPairing&) const = default;
};

// The word stands twice in the reply with different parts: as the value of "status" it picks this
// type, as a key it is looked up in fields().
struct Assistants {
    std::vector<AssistantSummary> assistants{};

    static constexpr std::string_view status = "assistants";
    static constexpr std::string_view record_name = "Assistants";
    static constexpr std::string_view record_expecting = "struct variant Response::Assistants";
    static constexpr auto fields() { return std::tuple{field("assistants", &Assistants::assistants)}; }
    bool operator==(const Assistants&) const = default;
};

struct LinkPending {
    std::string url{};
    std::string short_url{};
    std::string code{};
    std::uint64_t expires_in_secs = 0;

    static constexpr std::string_view status = "link_pending";
    static constexpr std::string_view record_name = "LinkPending";
    static constexpr std::string_view record_expecting = "struct variant Response::LinkPending";
    // The first three entries are all strings, so in the array form a wrong order would not show
    // up as a type error; their places here are all that tells them apart.
    static constexpr auto fields() {
        return std::tuple{field("url", &LinkPending::url), field("short_url", &LinkPending::short_url),
                          field("code", &LinkPending::code),
                          field("expires_in_secs", &LinkPending::expires_in_secs)};
    }
    bool operator==(const LinkPending&) const = default;
};

// Only pending is required. {"status":"link_status","pending":true} reads with linked and error
// empty, while "linked":null without pending fails.
struct LinkStatus {
    std::optional<LinkedOrg> linked{};
    bool pending = false;
    // Part of an ordinary answer, unlike the Error kind, and it may be set together with linked
    // and pending.
    std::optional<std::string> error{};

    static constexpr std::string_view status = "link_status";
    static constexpr std::string_view record_name = "LinkStatus";
    static constexpr std::string_view record_expecting = "struct variant Response::LinkStatus";
    static constexpr auto fields() {
        return std::tuple{field("linked", &LinkStatus::linked, Absent::none_in_object),
                          field("pending", &LinkStatus::pending),
                          field("error", &LinkStatus::error, Absent::none_in_object)};
    }
    bool operator==(const LinkStatus&) const = default;
};

struct Unlinked {
    LinkedOrg org{};
    std::optional<std::string> warning{};

    static constexpr std::string_view status = "unlinked";
    static constexpr std::string_view record_name = "Unlinked";
    static constexpr std::string_view record_expecting = "struct variant Response::Unlinked";
    // warning may be missing on reading, as in Created, but with no Written argument an empty one
    // is written back as "warning":null.
    static constexpr auto fields() {
        return std::tuple{field("org", &Unlinked::org),
                          field("warning", &Unlinked::warning, Absent::none_in_object)};
    }
    bool operator==(const Unlinked&) const = default;
};

struct Bot {
    BotSummary bot{};

    static constexpr std::string_view status = "bot";
    static constexpr std::string_view record_name = "Bot";
    static constexpr std::string_view record_expecting = "struct variant Response::Bot";
    static constexpr auto fields() { return std::tuple{field("bot", &Bot::bot)}; }
    bool operator==(const Bot&) const = default;
};

struct Bots {
    std::vector<BotSummary> bots{};

    static constexpr std::string_view status = "bots";
    static constexpr std::string_view record_name = "Bots";
    static constexpr std::string_view record_expecting = "struct variant Response::Bots";
    static constexpr auto fields() { return std::tuple{field("bots", &Bots::bots)}; }
    bool operator==(const Bots&) const = default;
};

// Not read as a Sent with an extra member: the status selects this type's own decoder, which
// requires both bot and queued.
struct BotSent {
    BotSummary bot{};
    bool queued = false;

    static constexpr std::string_view status = "bot_sent";
    static constexpr std::string_view record_name = "BotSent";
    static constexpr std::string_view record_expecting = "struct variant Response::BotSent";
    static constexpr auto fields() {
        return std::tuple{field("bot", &BotSent::bot), field("queued", &BotSent::queued)};
    }
    bool operator==(const BotSent&) const = default;
};

struct Routine {
    RoutineSummary routine{};

    static constexpr std::string_view status = "routine";
    static constexpr std::string_view record_name = "Routine";
    static constexpr std::string_view record_expecting = "struct variant Response::Routine";
    static constexpr auto fields() { return std::tuple{field("routine", &Routine::routine)}; }
    bool operator==(const Routine&) const = default;
};

// Apart from Routine only by its status and key; the list may be empty.
struct Routines {
    std::vector<RoutineSummary> routines{};

    static constexpr std::string_view status = "routines";
    static constexpr std::string_view record_name = "Routines";
    static constexpr std::string_view record_expecting = "struct variant Response::Routines";
    static constexpr auto fields() { return std::tuple{field("routines", &Routines::routines)}; }
    bool operator==(const Routines&) const = default;
};

// An ordinary result to read_response, which returns it without throwing. JsonError is for text
// that cannot be read, so callers have to look for this kind themselves.
struct Error {
    std::string message{};

    static constexpr std::string_view status = "error";
    static constexpr std::string_view record_name = "Error";
    static constexpr std::string_view record_expecting = "struct variant Response::Error";
    static constexpr auto fields() { return std::tuple{field("message", &Error::message)}; }
    bool operator==(const Error&) const = default;
};

}  // namespace response

using ResponseKinds =
    std::variant<response::Created, response::Listed, response::Draft, response::Drafts, response::Linked,
                 response::Sent, response::Browser, response::Video, response::MergeCard, response::Reacted,
                 response::IssueCard, response::Model, response::Shared, response::Session, response::Server,
                 response::Servers, response::RemoteAccess, response::MachinesShared,
                 response::AssistantPairing, response::Assistants, response::LinkPending,
                 response::LinkStatus, response::Unlinked, response::Bot, response::Bots, response::BotSent,
                 response::Routine, response::Routines, response::Error>;

// The inherited constructors let a kind convert to a Response, which decode_kind relies on when it
// returns one. A default Response holds an empty Created, the first alternative. The order in
// ResponseKinds sets index(), the status and decoder tables and the list in the "unknown variant"
// message, so moving a kind changes all of them.
struct Response : ResponseKinds {
    using ResponseKinds::ResponseKinds;
};

// Reads one reply line: a JSON object (or array) whose "status" names the kind, followed by nothing but
// white space. Throws JsonError with the reader's message, which ends with where reading stopped.
Response read_response(std::string_view text);

// The reply's "status" text.
std::string_view response_status(const Response& response);

// The reply as a JSON object: "status" and then its members, for reports of an unexpected answer.
Json response_to_json(const Response& response);

// The reply's debug text: `Sent { queued: true }`.
std::string fmt_response(const Response& response);

}  // namespace cli
