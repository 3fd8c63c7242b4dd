/*
 * Carries out the draft subcommands, each as one request to the desktop app and one expected
 * reply. `ask_app` throws on an error or an unexpected reply, so nothing is printed unless the app
 * has answered as it should. Results go to standard output and remarks to standard error, which
 * lets a script capture an id alone.
 */
#include "cli/commands/draft_commands.h"

#include "cli/commands/helpers.h"
#include "cli/commands/output.h"
#include "cli/commands/overloaded.h"
#include "cli/commands/session_context.h"
#include "cli/support/json_record.h"
#include "cli/support/json_writer.h"

namespace cli {
namespace {

void run_new(const args::draft::NewDraft& args) {
    request::CreateDraft request;
    request.prompt = args.prompt;
    request.project_path = resolve_project(args.project);
    request.model = args.model;
    request.effort = args.effort;
    request.harness = args.harness;
    request.parent_session_id = session_from_env();
    // Set only when asked for; otherwise the member keeps its default instead of being given an
    // explicit false.
    if (args.fast) request.fast = true;
    request.base = args.base;
    const auto saved = ask_app<response::Draft>(Request{std::move(request)});
    out("{}\n", saved.draft.id);
    // Standard output may be buffered, so it is flushed to put the id ahead of the remark when
    // both go to the same place.
    flush_stdout();
    note("Saved a draft. It shows in the user's sidebar until started.\n");
}

void run_ls(const args::draft::DraftLs& args) {
    // Without --project every draft is listed: git is not asked which project this folder is.
    request::ListDrafts request;
    if (args.project) request.project_path = resolve_project(args.project);
    // Plain `draft ls` sends no path and `all` true; `--project p` sends the path and `all` false;
    // `--project p --all` sends both.
    request.all = args.all || !request.project_path;
    const auto listed = ask_app<response::Drafts>(Request{std::move(request)});
    // Tested before the empty case, so that --json prints JSON for an empty list too and not the
    // remark.
    if (args.json) {
        print_json(to_json(listed.drafts));
        return;
    }
    if (listed.drafts.empty()) {
        note("No drafts{}.\n", args.project ? " in that project" : "");
        return;
    }
    std::string rows;
    for (const auto& draft : listed.drafts) {
        // A draft `d1` that does not use a worktree gives `d1  h  m  [checkout]  Fix login`; with
        // one the mark is left out. Only the first line of the prompt is used, to keep one row per
        // draft.
        rows += fmt::format("{}  {}  {}{}  {}\n", draft.id, draft.harness, draft.model,
                            draft.use_worktree ? "" : "  [checkout]", first_line(draft.prompt));
    }
    out("{}", rows);
}

void run_rm(const args::draft::DraftRef& args) {
    // The reply holds the draft that was removed, so its prompt can still be quoted without asking
    // for it beforehand.
    const auto removed = ask_app<response::Draft>(Request{request::RemoveDraft{args.id}});
    note("Removed \"{}\".\n", first_line(removed.draft.prompt));
}

void run_start(const args::draft::DraftRef& args) {
    const auto created =
        ask_app<response::Created>(Request{request::StartDraft{args.id, session_from_env()}});
    const SessionSummary& session = created.session;
    out("{}\n", session.session_id);
    flush_stdout();
    // A session without a worktree name is reported as running in the project checkout. With
    // worktree `w1` and base `main` the remark ends in ` in worktree w1, based on main`; without a
    // base that last part is left out.
    const std::string place = session.worktree_name ? fmt::format(" in worktree {}", *session.worktree_name)
                                                    : std::string(" in the project checkout");
    const std::string base =
        created.base_ref ? fmt::format(", based on {}", *created.base_ref) : std::string();
    note("Started \"{}\"{}{}{}\n", session.title, machine_suffix(session), place, base);
}

}  // namespace

void run_draft(DraftSubcommand command) {
    std::visit(overloaded{
                   [](const cmd::DraftNew& c) { run_new(c.args); },
                   [](const cmd::DraftLs& c) { run_ls(c.args); },
                   [](const cmd::DraftRm& c) { run_rm(c.args); },
                   [](const cmd::DraftStart& c) { run_start(c.args); },
               },
               command);
}

}  // namespace cli
