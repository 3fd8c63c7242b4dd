/*
 * Turns an `issue link` or `issue unlink` command line into one request to the desktop app and
 * prints the issues that come back. Both subcommands take the same path and differ only in the
 * `unlink` flag. The session is settled first, since a leading session id has to leave the word
 * list before the rest can be read as issues. The checks on the words and options all come before
 * the request, so a refused line changes nothing.
 */
#include "cli/commands/issue_commands.h"

#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/session_context.h"

namespace cli {
namespace {

void run_issue_link(const args::issue::IssueLinkArgs& args, bool unlink) {
    std::vector<std::string> words = args.session_and_issues;
    // Only the shape decides: `link ZEM-53` keeps ZEM-53 as an issue, while a session named `s1`
    // has to come through --session or the environment.
    const bool first_is_session = !words.empty() && looks_like_session_id(words.front());
    if (args.session && first_is_session)
        throw Error("name the session once: --session, or before the issues");
    std::optional<std::string> session;
    if (first_is_session) {
        session = words.front();
        words.erase(words.begin());
    } else {
        session = args.session ? args.session : session_from_env();
    }
    if (!session) {
        throw Error(
            "no session named, and VORN_SESSION_ID is not set: name the session, as printed by `vorn session ls`");
    }
    if (words.empty()) throw Error("name at least one issue, like ZEM-53");
    if (words.size() > 1 && (args.title || args.url)) {
        throw Error("--title and --url describe one issue, so name one");
    }

    request::LinkIssues request{.session_id = *session, .issues = {}, .unlink = unlink};
    // The check above lets title and url through only with a single word, so no second issue can
    // get the wrong ones.
    for (auto& word : words) request.issues.push_back({std::move(word), args.title, args.url});
    const auto linked = ask_app<response::Linked>(Request{std::move(request)});
    if (linked.issues.empty()) {
        note("No issues on this session.\n");
        return;
    }
    std::string lines;
    for (const auto& issue : linked.issues) {
        lines += fmt::format("{}: {}  {}\n", issue.identifier, one_line(stdout, issue.title), issue.url);
    }
    out("{}", lines);
}

}  // namespace

bool looks_like_session_id(std::string_view text) {
    if (text.size() != 36) return false;
    constexpr std::size_t dashes[] = {8, 13, 18, 23};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash_here = std::find(std::begin(dashes), std::end(dashes), i) != std::end(dashes);
        const char c = text[i];
        // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (dash_here ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

void run_issue(IssueSubcommand command) {
    std::visit(overloaded{
                   [](const cmd::IssueLink& c) { run_issue_link(c.args, false); },
                   [](const cmd::IssueUnlink& c) { run_issue_link(c.args, true); },
               },
               command);
}

}  // namespace cli
