#pragma once

// What every command handler shares: how it reads the desktop app's answer, and a few small texts.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/app/client.h"
#include "cli/app/response.h"
#include "cli/support/error.h"
#include "cli/support/json.h"

namespace cli {

// "the app answered "listed" to a different command — versions may disagree".
std::string wrong_answer_error(const Response& response);

// The one reply a request should get: that kind's members, or the app's own error message, or the
// wrong-answer message for anything else. Failures are thrown as `Error`.
template <class Expected>
Expected expect_reply(Response response) {
    if (auto* expected = std::get_if<Expected>(&response)) return std::move(*expected);
    if (auto* error = std::get_if<response::Error>(&response)) throw Error(error->message);
    throw Error(wrong_answer_error(response));
}

// Sends one request with `call_app` and reads its expected reply.
template <class Expected>
Expected ask_app(Request request) {
    return expect_reply<Expected>(call_app(std::move(request)));
}

// The bot of a `bot` reply.
BotSummary bot_from_reply(Response response);

// Reports a usage error the parser cannot see, in the parser's layout with the root's usage, and ends
// the process with status 2.
[[noreturn]] void exit_with_cli_error(const std::string& message,
                                      const std::vector<std::string_view>& command = {});

// The first line of `text` once the text is trimmed of white space at both ends, without its line end;
// empty when there is none.
std::string first_line(std::string_view text);

// The member `key` of an object, or null for anything else.
Json json_get(const Json& value, std::string_view key);

// The release tag of this build: "cli-v0.20.0".
std::string release_tag();

}  // namespace cli
