#pragma once

#include <string>
#include <string_view>

#include "cli/app/reply_rows.h"
#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn bot new|ls|send|rename|rm` and `vorn bot routine add|ls|pause|resume|rm|run`. Ids and rows go to
// standard output, confirmations to standard error.
void run_bot(BotSubcommand command);

// The hue in degrees of a --colour: one of the eight colour names (trimmed, any case) or a number. Throws
// `Error` naming the names otherwise.
double hue_from_colour(std::string_view colour);

// "Next run {}." with the routine's next run, or empty when it has none.
std::string next_run_text(const RoutineSummary& routine);

// The rows `bot ls` and `bot routine ls` print for one bot or routine, line feed included.
std::string bot_rows(const BotSummary& bot);
std::string routine_rows(const RoutineSummary& routine);

}  // namespace cli
