#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line/help.h"
#include "cli/command_line/styled_text.h"

namespace cli {

// Everything the argument parser ends a run with: help and the version (standard output, status 0) and
// usage errors (standard error, status 2).
enum class ErrorKind {
    display_help,
    display_version,
    display_help_on_missing,  // a group given nothing: its help, as a usage error
    unknown_argument,
    invalid_subcommand,
    invalid_value,
    value_validation,
    invalid_utf8,
    missing_required_argument,
    missing_subcommand,
    argument_conflict,
    missing_value,
    unexpected_value,
};

class CliError : public std::exception {
  public:
    CliError(ErrorKind kind, StyledText output);

    ErrorKind kind() const { return kind_; }
    // The whole output, line feed included.
    const StyledText& output() const { return output_; }
    bool uses_stderr() const;
    int exit_code() const { return uses_stderr() ? 2 : 0; }

    // Writes the output to its stream, coloured when that stream allows it.
    void print() const;

    const char* what() const noexcept override { return plain_.c_str(); }

  private:
    ErrorKind kind_;
    StyledText output_;
    std::string plain_;
};

// A usage error in the layout users of modern tools know:
//   error: <message>
//   <context lines>
//
//     tip: <tip>
//
//   Usage: <usage of the command concerned>
//
//   For more information, try '--help'.
CliError usage_error(ErrorKind kind, const StyledText& message, const std::vector<StyledText>& context,
                     const std::vector<StyledText>& tips, const CommandPath& usage_path);

// The error `exit_with_cli_error` and the conversion of parse results report: the message with the
// root's usage, reported as an invalid value.
// With `command`, the words of a command below the root ({"browser"}), the usage is that command's.
CliError root_usage_error(ErrorKind kind, const std::string& message,
                          const std::vector<std::string_view>& command = {});

}  // namespace cli
