/*
 * Checks the shared helpers, the --machine rule and the layout of session rows by calling the
 * functions directly, without starting the binary or a fake app. Replies and commands are built in
 * memory, so a failure here points at the function itself and not at parsing or transport.
 */
#include "cli/commands/helpers.h"

#include <gtest/gtest.h>

#include "cli/commands/entry.h"
#include "cli/commands/session_commands.h"

namespace cli {
namespace {

TEST(FirstLine, IsTheFirstNonBlankLineWithoutItsEnd) {
    // The whole text is trimmed first, which drops the blank lines and the leading spaces. The cut
    // then leaves `hello world  \r`, and only the `\r` is removed, so the two spaces at the end
    // stay.
    EXPECT_EQ(first_line("\n\n  hello world  \r\nsecond"), "hello world  ");
    EXPECT_EQ(first_line("one\r\ntwo"), "one");
    EXPECT_EQ(first_line("only"), "only");
    EXPECT_EQ(first_line(" \t\n "), "");
    EXPECT_EQ(first_line(""), "");
}

TEST(JsonGet, GivesTheMemberOrNull) {
    const Json object(Json::Object{{"status", Json("listed")}, {"n", Json(3)}});
    EXPECT_EQ(json_get(object, "status"), Json("listed"));
    EXPECT_TRUE(json_get(object, "missing").is_null());
    // An array that contains the text "status" has no members, so the lookup gives null rather
    // than an error.
    EXPECT_TRUE(json_get(Json(Json::Array{Json("status")}), "status").is_null());
    EXPECT_TRUE(json_get(Json(), "status").is_null());
}

TEST(ReleaseTag, NamesThisBuild) {
    // The version is written out, so this line has to change together with `vorn_version`.
    EXPECT_EQ(release_tag(), "cli-v0.20.0");
}

TEST(Replies, TheExpectedKindPassesAndEveryOtherFails) {
    EXPECT_TRUE(expect_reply<response::Sent>(Response{response::Sent{true}}).queued);
    try {
        expect_reply<response::Session>(Response{response::Listed{}});
        // Reached only if nothing was thrown. `FAIL` returns from the test and does not throw, so
        // the catch below cannot swallow it.
        FAIL() << "a listed reply was taken for a session";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "the app answered \"listed\" to a different command — versions may disagree");
    }
    try {
        expect_reply<response::Session>(Response{response::Error{"no such session"}});
        FAIL() << "an error reply was taken for a session";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "no such session");
    }
    response::Bot bot;
    bot.bot.name = "scout";
    EXPECT_EQ(bot_from_reply(Response{bot}).name, "scout");
    EXPECT_THROW(bot_from_reply(Response{response::Bots{}}), Error);
}

// Builds `bot routine add` with or without --bot, the one difference that decides whether
// --machine is refused for it.
CliCommand routine_add(std::optional<std::string> bot) {
    args::bot::AddArgs args;
    args.name = "n";
    args.prompt = "p";
    args.bot = std::move(bot);
    return cmd::Bot{cmd::BotRoutine{cmd::RoutineAdd{args}}};
}

TEST(MachineOption, GoesOnlyWithCommandsThatRunOnAMachine) {
    const std::string elsewhere = "--machine takes session, draft, issue, browser, share and bot commands";
    EXPECT_EQ(machine_refusal(cmd::Session{cmd::SessionLs{}}), std::nullopt);
    EXPECT_EQ(machine_refusal(cmd::Ls{}), std::nullopt);
    EXPECT_EQ(machine_refusal(cmd::New{}), std::nullopt);
    EXPECT_EQ(machine_refusal(cmd::Share{}), std::nullopt);
    EXPECT_EQ(machine_refusal(cmd::Bot{cmd::BotRoutine{cmd::RoutineLs{}}}), std::nullopt);
    EXPECT_EQ(machine_refusal(routine_add("scout")), std::nullopt);
    EXPECT_EQ(
        machine_refusal(routine_add(std::nullopt)),
        "routine add with --machine needs --bot: without it the routine goes to the calling bot, which is on this machine");
    // These commands all end in the catch-all branch of `machine_refusal`. The variant index is
    // printed on failure because the message alone would not tell which command it was.
    for (const CliCommand& refused : std::vector<CliCommand>{
             cmd::Video{}, cmd::Image{}, cmd::Upload{}, cmd::Machine{}, cmd::Server{}, cmd::Login{},
             cmd::Logout{}, cmd::Update{}, cmd::Skill{}, cmd::Completion{}, cmd::Setup{}, cmd::Serve{},
             cmd::Service{ServiceMode::start}, cmd::Tunnel{}}) {
        EXPECT_EQ(machine_refusal(refused), elsewhere) << refused.index();
    }
}

// Sets only the members that every row below needs; branch, parent, machine and the hidden mark
// keep their defaults until a test sets them.
SessionSummary row(std::string id, std::string status, std::string title) {
    SessionSummary session;
    session.session_id = std::move(id);
    session.status = std::move(status);
    session.title = std::move(title);
    return session;
}

// The status is padded to 12 columns, the title to 40 and the branch to 24, with `-` for no
// branch. `waiting-on-user` has 15 characters and is not cut, so that row is three columns longer.
TEST(SessionRows, KeepTheirColumnsCountedInCharacters) {
    SessionSummary plain = row("a1", "running", "Fix login");
    plain.branch = "fix-login";
    EXPECT_EQ(session_row(plain),
              "a1  running      Fix login                                 fix-login               ");

    // A long title is cut at 40 characters; a long status pushes the rest of the row along.
    SessionSummary long_one = row("b2", "waiting-on-user", std::string(50, 't'));
    EXPECT_EQ(session_row(long_one),
              "b2  waiting-on-user " + std::string(40, 't') + "  -" + std::string(23, ' '));

    // Characters, not bytes: "é" and "✅" each take one column.
    SessionSummary accented = row("c3", "idle", "Café ✅");
    accented.parent_session_id = "p9";
    accented.hidden = true;
    accented.machine = "studio";
    // `Café ✅` is 6 characters and gets 34 spaces to reach 40; counting its bytes would give
    // fewer. The optional remarks follow the padded branch, the parent first and then the hidden
    // mark and the machine.
    EXPECT_EQ(session_row(accented), "c3  idle         Café ✅" + std::string(34, ' ') + "  -" +
                                         std::string(23, ' ') + "  spawned by p9  hidden on studio");
}

}  // namespace
}  // namespace cli
