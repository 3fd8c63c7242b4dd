#pragma once

// The verb language of `vorn browser`, parsed by the tool itself: a verb and the words after it, taken
// strictly from the front, become one `BrowserAction`. Each verb is one row of a table (its word, which
// options it allows, how its words are read), so a new verb is one row.

#include <stdexcept>

#include "cli/app/browser_action.h"
#include "cli/command_line/records.h"

namespace cli {

// A verb line the grammar refuses; its message is the text the user sees as a usage error.
class BrowserUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The action that `command`'s words and options ask for. Throws `BrowserUsageError` for a missing or
// unknown verb, an option the verb does not take, and any word missing, malformed or left over.
BrowserAction parse_browser_command(const args::browser::BrowserCommand& command);

}  // namespace cli
