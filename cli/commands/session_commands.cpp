/*
 * Each subcommand's parsed arguments become one request to the app, and the typed reply decides
 * the words printed. run_session picks the handler by the command's alternative; actions answered
 * with a plain session share session_action and report_action, while commands with a reply of
 * their own word it themselves. Text for a script to read goes through out or print_json, and text
 * for a person through note. Functions that need a calling session look it up before ask_app, so a
 * missing one throws with nothing sent.
 */
#include "cli/commands/session_commands.h"

#include <fmt/format.h>

#include "cli/command_line/chars.h"
#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/session_context.h"
#include "cli/support/json_record.h"
#include "cli/support/json_writer.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

// `text` padded with blanks to `width` characters; a longer text is kept whole.
std::string pad(std::string_view text, std::size_t width) {
    std::string padded(text);
    // Counted in characters, not bytes, so that a title with multi-byte letters still fills the
    // right number of columns.
    const std::size_t length = char_count(text);
    // The comparison also guards the subtraction: both sizes are unsigned, so a 14-character
    // status in a 12-wide column would otherwise wrap to a huge count.
    if (length < width) padded.append(width - length, ' ');
    return padded;
}

// The first `chars` characters of `text`.
std::string_view cut(std::string_view text, std::size_t chars) {
    // The result points into the caller's text and must not outlive it. substr counts bytes, so
    // the character limit is converted first; cutting at the raw number could split a multi-byte
    // character.
    return text.substr(0, byte_length_of_chars(text, chars));
}

// The one line that confirms an action answered with the session.
void report_action(std::string_view action, const SessionSummary& session) {
    // A held action is confirmed by session id, not title. The machine name is optional, and the
    // fallback words keep the sentence whole without it.
    if (session.held) {
        note("{} {}. {} is not reachable, so it lands there once it is.\n", action, session.session_id,
             session.machine.value_or("its machine"));
    } else {
        note("{} \"{}\".\n", action, session.title);
    }
}

// Serves request kinds that are answered with response::Session. The title in the confirmation
// comes from that reply, so it is the one the app reports, not one typed on the command line.
template <class RequestKind>
void session_action(RequestKind request, std::string_view action) {
    report_action(action, ask_app<response::Session>(Request{std::move(request)}).session);
}

// Asking and changing use the same request: with neither a model nor an effort given, both fields
// go out unset and the reply tells what is in force.
void run_model(const args::session::ModelArgs& args) {
    const auto reply =
        ask_app<response::Model>(Request{request::SetModel{args.session_id, args.model, args.effort}});
    const std::string effort = reply.effort ? fmt::format(" at {} effort", *reply.effort) : std::string();
    const std::string subject = fmt::format("\"{}\"{}", reply.session.title, machine_suffix(reply.session));
    // This test must come first. A plain question is answered with `changed` false and would
    // otherwise be reported as "already set to".
    if (!args.model && !args.effort) {
        note("{} runs on {}{}.\n", subject, reply.model, effort);
    } else if (reply.changed) {
        note("{} moves to {}{} from its next turn.\n", subject, reply.model, effort);
    } else {
        note("{} is already set to {}{}.\n", subject, reply.model, effort);
    }
}

void run_merge_card(const args::session::SessionArg& args) {
    const std::string chat = calling_session("the card goes in its chat.");
    // Two sessions are involved: the caller, whose chat gets the card, comes first, and the
    // session the card is about second. Swapping them would still compile.
    const auto reply = ask_app<response::MergeCard>(Request{request::MergeCard{chat, args.session_id}});
    note("Posted a merge card for #{} \"{}\": {}\n", reply.number, reply.title, reply.url);
}

void run_issue_card(const args::session::IssueCardArgs& args) {
    const std::string chat = calling_session("the card goes in its chat.");
    const auto reply = ask_app<response::IssueCard>(
        Request{request::IssueCard{chat, args.repo, args.numbers, std::nullopt}});
    note("Posted an issue card:\n");
    for (const auto& issue : reply.issues) note("  {}\n", issue);
}

void run_react(const args::session::ReactArgs& args) {
    const auto chat = session_from_env();
    // The lookup is done here and not through calling_session because this command needs its own
    // wording for the failure.
    if (!chat) throw Error("run this from inside a bot's chat: the reaction goes on its user's message.");
    const auto reply = ask_app<response::Reacted>(Request{request::React{*chat, args.emoji}});
    // The emoji is taken from the reply, since the argument may be a name: "seen" comes back as 👀.
    note("Reacted {} to the user's message. End your turn without writing anything.\n", reply.emoji);
}

void run_need(const args::session::Need& args) {
    const std::string need = args.need.value_or("");
    // Trimming only chooses the wording. The text is sent as typed, so three blanks reach the app
    // as three blanks and are confirmed as cleared.
    const std::string_view action =
        trim_unicode_whitespace(need).empty() ? "Cleared the need line on" : "Set the need line on";
    session_action(request::SetNeed{args.session_id, need}, action);
}

}  // namespace

// The row has no newline; the caller adds it. The title is cut to 40 characters before one_line
// escapes it, so an escaped title can exceed 40 on a terminal; pad then keeps it whole and pushes
// the later columns right.
std::string session_row(const SessionSummary& session) {
    std::string row =
        fmt::format("{}  {} {}  {}", session.session_id, pad(session.status, 12),
                    pad(one_line(stdout, cut(session.title, 40)), 40), pad(session.branch.value_or("-"), 24));
    if (session.parent_session_id) row += fmt::format("  spawned by {}", *session.parent_session_id);
    if (session.hidden) row += "  hidden";
    return row + machine_suffix(session);
}

void run_session_new(const args::session::New& args) {
    request::CreateSession request;
    request.prompt = args.prompt;
    request.project_path = resolve_project(args.project);
    request.model = args.model;
    request.effort = args.effort;
    request.harness = args.harness;
    request.parent_session_id = session_from_env();
    request.base = args.base;
    request.title = args.title;
    request.issues = args.issues;
    // Left unset unless the flag is given, so it is sent as null and not false; `hidden` and
    // `no_worktree` are sent as true or false either way.
    if (args.fast) request.fast = true;
    request.hidden = args.hidden;
    request.no_worktree = args.no_worktree;

    const auto created = ask_app<response::Created>(Request{std::move(request)});
    const SessionSummary& session = created.session;
    out("{}\n", session.session_id);
    flush_stdout();  // the id first, should the notes below share its terminal
    const std::string place = session.worktree_name ? fmt::format(" in worktree {}", *session.worktree_name)
                                                    : fmt::format(" in {}, no worktree", session.cwd);
    std::string base;
    if (created.base_ref) {
        // Tells working on the named branch from branching off it: branch "feat" with base "feat"
        // gives ", on branch feat", while "vorn/s9" with "main" gives ", based on main". A session
        // without a branch compares unequal.
        const bool on_that_branch = session.branch == created.base_ref;
        base = fmt::format("{} {}", on_that_branch ? ", on branch" : ", based on", *created.base_ref);
    }
    // Each optional piece brings its own leading blank or comma, so an empty one leaves no gap.
    note("Started \"{}\"{}{}{}\n", session.title, machine_suffix(session), place, base);
    // An older app ignores these two flags; the session stays as it made it.
    if (args.no_worktree && session.worktree_name) {
        note(
            "This Vorn app does not know --no-worktree, so the session runs in a worktree. Update the Vorn app.\n");
    }
    if (args.hidden && !session.hidden) {
        note(
            "This Vorn app does not know --hidden, so the session shows in the sidebar. Update the Vorn app.\n");
    }
    if (created.warning) note("{}\n", *created.warning);
}

void run_session_ls(const args::session::Ls& args) {
    request::ListSessions request;
    request.all = args.all;
    request.project_path = resolve_project(args.project);
    request.parent_session_id = session_from_env();
    const auto listed = ask_app<response::Listed>(Request{std::move(request)});
    // Handled before the empty check, so that a script asking for JSON gets an empty array and not
    // a note.
    if (args.json) {
        print_json(to_json(listed.sessions));
        return;
    }
    if (listed.sessions.empty()) {
        note("No sessions.\n");
        return;
    }
    std::string rows;
    for (const auto& session : listed.sessions) rows += session_row(session) + "\n";
    out("{}", rows);
}

void run_session_send(const args::session::Send& args) {
    const auto sent = ask_app<response::Sent>(
        Request{request::SendMessage{args.session_id, args.prompt, session_from_env()}});
    if (sent.queued) {
        note("Queued — the session is mid-turn and will pick it up.\n");
    } else {
        note("Delivered.\n");
    }
}

// std::visit needs a handler for each alternative, so a subcommand added to the variant does not
// compile until it has a line here.
void run_session(SessionSubcommand command) {
    std::visit(overloaded{
                   [](const cmd::SessionNew& c) { run_session_new(c.args); },
                   [](const cmd::SessionLs& c) { run_session_ls(c.args); },
                   [](const cmd::SessionSend& c) { run_session_send(c.args); },
                   [](const cmd::SessionRename& c) {
                       session_action(request::RenameSession{c.args.session_id, c.args.title}, "Renamed it");
                   },
                   [](const cmd::SessionModel& c) { run_model(c.args); },
                   [](const cmd::SessionStop& c) {
                       session_action(request::StopSession{{c.args.session_id}}, "Stopped");
                   },
                   [](const cmd::SessionSettle& c) {
                       // Settling and unsettling are one request told apart by the first flag;
                       // set-aside and its reverse work the same way.
                       session_action(request::SettleSession{c.args.session_id, true, c.args.delete_worktree},
                                      c.args.delete_worktree ? "Settled, worktree deleted:" : "Settled");
                   },
                   [](const cmd::SessionUnsettle& c) {
                       session_action(request::SettleSession{c.args.session_id, false, false}, "Unsettled");
                   },
                   [](const cmd::SessionSetAside& c) {
                       session_action(request::SetAside{c.args.session_id, true}, "Set aside");
                   },
                   [](const cmd::SessionUnsetAside& c) {
                       session_action(request::SetAside{c.args.session_id, false}, "Brought back");
                   },
                   [](const cmd::SessionDetach& c) {
                       session_action(request::DetachSession{{c.args.session_id}}, "Detached");
                   },
                   [](const cmd::SessionAttach& c) {
                       session_action(request::AttachSession{c.args.session_id, c.args.bot}, "Attached");
                   },
                   [](const cmd::SessionMergeCard& c) { run_merge_card(c.args); },
                   [](const cmd::SessionIssueCard& c) { run_issue_card(c.args); },
                   [](const cmd::SessionNeed& c) { run_need(c.args); },
                   [](const cmd::SessionReact& c) { run_react(c.args); },
               },
               command);
}

}  // namespace cli
