#pragma once

#include "cli/command_line/cli_command.h"

namespace cli {

// `vorn video add` and `vorn image add`: file a video or a screenshot on this machine with the desktop
// app so the session's chat plays or shows it, and print the path the app answers with. The session is
// checked first, then the file is made absolute and link-free (it must exist); nothing is sent before.
void run_video(VideoSubcommand command);
void run_image(ImageSubcommand command);

}  // namespace cli
