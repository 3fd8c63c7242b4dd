/*
 * Carries out the parsed server, login and logout commands. Service actions are handed on, and
 * pairing works from the server's stored address and token, while assistants and the org link go
 * through requests to the app at this machine's endpoint. Those replies pass through the same
 * checks: an error reply becomes an exception with the app's message, and a reply of the wrong
 * kind becomes an "unexpected answer". Login alone keeps asking, and it reads time only through
 * the clock it is given, so a test can drive the whole wait.
 */
#include "cli/commands/server_commands.h"

#include <fmt/format.h>

#include <thread>

#include "cli/app/client.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/pairing.h"
#include "cli/commands/qr_code.h"
#include "cli/service/service.h"
#include "cli/setup/setup.h"
#include "cli/support/error.h"

namespace cli {
namespace {

using service::dim;
using service::reset;

constexpr const char* no_home = "could not resolve your home directory";
constexpr auto poll_interval = std::chrono::seconds(2);
// How long the flow may outlast the code, so that an approval at its last moment is still seen.
constexpr std::uint64_t grace_seconds = 30;

// Our own text with its dim and reset sequences, written as it is. The desktop app's values placed in it
// go through `shown`, which escapes their control characters on a terminal as `out` does.
template <class... Args>
void print_styled(std::FILE* stream, fmt::format_string<Args...> format, Args&&... args) {
    fmt::print(stream, format, std::forward<Args>(args)...);
}

// Escapes for stdout in particular, so a value bound for another stream must go through `shown_in`
// with that stream.
std::string shown(std::string_view text) {
    return shown_in(stdout, text);
}

std::string this_machines_endpoint() {
    auto endpoint = resolve_endpoint();
    if (!endpoint) throw Error(no_home);
    return *endpoint;
}

[[noreturn]] void unexpected(const Response& reply) {
    throw Error("unexpected answer from the server: " + fmt_response(reply));
}

// Lets each reply other than an error through, so the caller still has to check that it got the
// kind it wanted.
void fail_on_error(const Response& reply) {
    if (const auto* error = std::get_if<response::Error>(&reply)) throw Error(error->message);
}

// One exchange with this machine's app that must be answered with `Expected` (or "error").
template <class Expected>
Expected exchange(const std::string& endpoint, Request request) {
    Response reply = send_request(endpoint, request);
    // Checked before the type, so that the app's own message is shown and not a dump of an
    // unexpected reply.
    fail_on_error(reply);
    if (auto* expected = std::get_if<Expected>(&reply)) return std::move(*expected);
    unexpected(reply);
}

}  // namespace

void run_server(ServerSubcommand command) {
    using service::ServiceAction;
    std::visit(overloaded{
                   [](cmd::ServerInstall& c) { setup::run_setup(c.args.tools); },
                   [](cmd::ServerStart&) { service::run_service_action(ServiceAction::start); },
                   [](cmd::ServerRun& c) { service::run_in_foreground(c.args.args); },
                   [](cmd::ServerStop&) { service::run_service_action(ServiceAction::stop); },
                   [](cmd::ServerStatus&) { service::run_service_action(ServiceAction::status); },
                   [](cmd::ServerTunnel& c) {
                       service::run_service_action(c.args.state == OnOff::on ? ServiceAction::tunnel_on
                                                                             : ServiceAction::tunnel_off);
                   },
                   [](cmd::ServerPair&) { pair_command(); },
                   [](cmd::ServerAssistant& c) { assistant_command(std::move(c.sub)); },
               },
               command);
}

// Builds the whole text before anything is printed: when the address is too long for a code,
// `encode_qr` throws and standard output stays empty.
std::string pair_text(const std::string& address) {
    return fmt::format(
        "{}\n\nPoint the iPhone's Camera at this, or scan it from Vorn's Add server.\n\n{}Anyone holding it can use this server.{}\n",
        draw_qr(encode_qr(address)), dim, reset);
}

void pair_command() {
    // The address is checked before the token, so with both absent the user is first told to turn
    // the tunnel on.
    const auto public_address = service::read_tunnel_url();
    if (!public_address)
        throw Error("the server has no public address yet. Turn it on: vorn server tunnel on");
    const std::string token = service::read_server_token();
    // The finished text goes in as an argument, not as the format, so braces in it would have no
    // meaning.
    print_styled(stdout, "{}", pair_text(pairing_address(*public_address, token, computer_name())));
}

void assistant_command(AssistantSubcommand command) {
    const std::string endpoint = this_machines_endpoint();
    // A list and a revocation are both answered with the assistants that remain, so the reply
    // alone can't tell whether "Signed out." is due.
    const bool revoking = std::holds_alternative<cmd::AssistantRevoke>(command);
    const Request request = std::visit(
        overloaded{
            [](cmd::AssistantAdd& c) {
                // Printed before the request goes out, because the answer may take a minute; on
                // stderr it stays apart from the URL and the code.
                print_styled(
                    stderr,
                    "{}Starting the public address if it is off. The first time takes about a minute.{}\n",
                    dim, reset);
                return Request{request::PairAssistant{c.args.read_only}};
            },
            [](cmd::AssistantLs&) { return Request{request::ListAssistants{}}; },
            [](cmd::AssistantRevoke& c) { return Request{request::RevokeAssistant{c.args.id}}; },
        },
        command);
    const Response reply = send_request(endpoint, request);
    fail_on_error(reply);
    // What is printed follows the answer, whichever subcommand asked.
    if (const auto* pairing = std::get_if<response::AssistantPairing>(&reply)) {
        // The minutes are a whole-number division: 600 seconds print as 10, and 59 print as 0.
        print_styled(
            stdout,
            "In Grok, Claude or ChatGPT, add a custom connector with this URL:\n\n   {}\n\n"
            "When it asks you to sign in, enter this code:\n\n   {}\n\n{}Good once, for {} minutes. {}{}\n",
            shown(pairing->url), shown(pairing->code), dim, pairing->expires_in_secs / 60,
            pairing->read_only
                ? "Read-only: it can list and read sessions."
                : "Full access: it can start, message and stop sessions, and answer their questions.",
            reset);
        return;
    }
    if (const auto* listed = std::get_if<response::Assistants>(&reply)) {
        if (revoking) note("Signed out.\n");
        if (listed->assistants.empty())
            out("No assistants connected. Connect one: vorn server assistant add\n");
        for (const auto& assistant : listed->assistants) {
            // Keeps the date of a timestamp: "2026-02-03T04:05:06Z" becomes "2026-02-03". Without
            // a "T", as in "never" or an empty value, `find` gives npos and the text stays whole.
            const std::string date = assistant.last_used.substr(0, assistant.last_used.find('T'));
            out("{}  {}  {}  last used {}\n", assistant.id, assistant.name, assistant.access, date);
        }
        return;
    }
    unexpected(reply);
}

response::LinkStatus query_link_status(const std::string& endpoint) {
    return exchange<response::LinkStatus>(endpoint, Request{request::LinkStatus{}});
}

PollClock system_poll_clock() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::steady_clock::duration wait) { std::this_thread::sleep_for(wait); }};
}

std::chrono::steady_clock::time_point saturating_deadline(std::chrono::steady_clock::time_point now,
                                                          std::uint64_t seconds) {
    using std::chrono::steady_clock;
    const auto room = std::chrono::duration_cast<std::chrono::seconds>(steady_clock::time_point::max() - now);
    // The comparison is made unsigned, so a huge count is caught here and not turned negative by
    // the cast below. A negative room is tested first, since as an unsigned number it would look
    // enormous.
    if (room.count() < 0 || seconds >= static_cast<std::uint64_t>(room.count()))
        return steady_clock::time_point::max();
    return now + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

void login_command(const PollClock& clock) {
    const std::string endpoint = this_machines_endpoint();
    // Asked before the login starts, so this is the org linked up to now and can't be mistaken for
    // the result of this flow.
    const std::optional<LinkedOrg> linked_before = query_link_status(endpoint).linked;
    const auto pending = exchange<response::LinkPending>(endpoint, Request{request::Login{}});
    if (linked_before) {
        print_styled(stdout, "{}Linked to {} now. Approving in another org moves it there.{}\n\n", dim,
                     shown(linked_before->name), reset);
    }
    print_styled(stdout,
                 "Open this page and approve the code:\n\n   {}\n\nOr go to {} and enter {}.\n\n"
                 "{}Waiting for approval. The code is good for {} minutes.{}\n",
                 shown(pending.url), shown(pending.short_url), shown(pending.code), dim,
                 pending.expires_in_secs / 60, reset);
    flush_stdout();  // the page and the code, before the wait

    // The server may name any lifetime; a huge one waits until the clock's end rather than wrapping around.
    const std::uint64_t lifetime = pending.expires_in_secs > UINT64_MAX - grace_seconds
                                       ? UINT64_MAX
                                       : pending.expires_in_secs + grace_seconds;
    // Counted from after the code is printed. A code good for 0 seconds still gets the 30 of
    // grace, which is 15 polls.
    const auto deadline = saturating_deadline(clock.now(), lifetime);
    while (true) {
        // Tested before the sleep, not after it: a sleep that ends exactly on the deadline is
        // still followed by one last query.
        if (clock.now() >= deadline) throw Error("The code expired before anyone approved it.");
        clock.sleep(poll_interval);
        const response::LinkStatus status = query_link_status(endpoint);
        // Pending outranks the other members, so an org reported as linked during the wait does
        // not end it. Once it is false, an error is preferred to a link, and having neither means
        // the flow was dropped.
        if (status.pending) continue;
        if (status.error) throw Error(*status.error);
        if (status.linked) {
            out("Linked to {}.\n", status.linked->name);
            return;
        }
        throw Error("The link stopped before it finished.");
    }
}

void logout_command() {
    const std::string endpoint = this_machines_endpoint();
    const auto unlinked = exchange<response::Unlinked>(endpoint, Request{request::Logout{}});
    // The result goes to standard output and the warning to stderr, so a script reading the output
    // gets just the one line.
    out("Unlinked from {}.\n", unlinked.org.name);
    if (unlinked.warning) note("{}\n", *unlinked.warning);
}

}  // namespace cli
