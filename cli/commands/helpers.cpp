/*
 * Small shared pieces behind the command handlers: the text for an unexpected reply, which
 * `expect_reply` throws, a way to end with a usage error from inside a handler, and helpers for
 * text and JSON.
 */
#include "cli/commands/helpers.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "cli/command_line/cli_error.h"
#include "cli/command_line/tree.h"
#include "cli/commands/output.h"
#include "cli/support/json_writer.h"
#include "cli/support/utf8.h"

namespace cli {

std::string wrong_answer_error(const Response& response) {
    std::string status;
    try {
        // Writing the status as JSON is what puts the quotes around it in the message.
        status = write_json(json_get(response_to_json(response), "status"));
    } catch (const std::exception&) {
        // The placeholder stays empty; the rest of the message still says what went wrong.
    }
    return fmt::format("the app answered {} to a different command — versions may disagree", status);
}

BotSummary bot_from_reply(Response response) {
    return expect_reply<response::Bot>(std::move(response)).bot;
}

void exit_with_cli_error(const std::string& message, const std::vector<std::string_view>& command) {
    // Anything already printed goes out before the error text.
    flush_stdout();
    root_usage_error(ErrorKind::invalid_value, message, command).print();
    std::exit(2);
}

std::string first_line(std::string_view text) {
    const std::string_view trimmed = trim_unicode_whitespace(text);
    std::string_view line = trimmed.substr(0, trimmed.find('\n'));
    // Cutting at `\n` leaves the `\r` of a Windows line end: `one\r\ntwo` gives `one\r`, then
    // `one`.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
}

Json json_get(const Json& value, std::string_view key) {
    const Json* member = value.find(key);
    return member == nullptr ? Json() : *member;
}

std::string release_tag() {
    return fmt::format("cli-v{}", vorn_version);
}

}  // namespace cli
