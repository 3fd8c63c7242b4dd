/*
 * Builds parser errors as styled text and prints them. The text is rendered with or without colour
 * to suit its stream, and a plain copy serves what(). root_usage_error finds a command in a fresh
 * tree and hands its path to usage_error for the layout.
 */
#include "cli/command_line/cli_error.h"

#include <unistd.h>

#include <cstdio>

#include "cli/command_line/tree.h"

namespace cli {

// plain_ reads output_, not the moved parameter, so output_ must stay declared first.
CliError::CliError(ErrorKind kind, StyledText output)
    : kind_(kind), output_(std::move(output)), plain_(output_.plain()) {}

bool CliError::uses_stderr() const {
    return kind_ != ErrorKind::display_help && kind_ != ErrorKind::display_version;
}

void CliError::print() const {
    const int fd = uses_stderr() ? STDERR_FILENO : STDOUT_FILENO;
    std::FILE* stream = uses_stderr() ? stderr : stdout;
    const std::string text = output_.render(color_allowed(fd));
    std::fwrite(text.data(), 1, text.size(), stream);
}

CliError usage_error(ErrorKind kind, const StyledText& message, const std::vector<StyledText>& context,
                     const std::vector<StyledText>& tips, const CommandPath& usage_path) {
    StyledText out;
    out.add("error:", Style::error).add(" ").add(message).add("\n");
    for (const auto& line : context) out.add(line).add("\n");
    if (!tips.empty()) {
        out.add("\n");
        for (const auto& tip : tips) out.add("  ").add("tip:", Style::valid).add(" ").add(tip).add("\n");
    }
    out.add("\n").add("Usage:", Style::header).add(" ").add(render_usage(usage_path)).add("\n");
    out.add("\nFor more information, try '").add("--help", Style::literal).add("'.\n");
    return CliError(kind, std::move(out));
}

CliError root_usage_error(ErrorKind kind, const std::string& message,
                          const std::vector<std::string_view>& command) {
    // The path points into this local tree, so the usage has to be rendered before returning.
    const CommandDef root = build_cli();
    CommandPath path{&root};
    for (const auto word : command) {
        // A word that is not found is skipped, leaving the usage at the last command found.
        if (const CommandDef* sub = path.back()->find_subcommand(word)) path.push_back(sub);
    }
    return usage_error(kind, StyledText().add(message), {}, {}, path);
}

}  // namespace cli
