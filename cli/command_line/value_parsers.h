#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

// The STATE of `machine share`, `server tunnel` and `service tunnel`.
enum class OnOff { on, off };

// The shells `completion` writes scripts for.
enum class Shell { bash, elvish, fish, powershell, zsh };

std::string_view to_string(OnOff value);
std::string_view to_string(Shell value);

// What one command-line word is read as. Channel stays text: "stable" or "beta".
enum class ValueKind { text, path, issue_number, port, on_off, shell, channel };

// One parsed value; flags are bools.
using Value =
    std::variant<bool, std::string, std::filesystem::path, std::uint64_t, std::uint16_t, OnOff, Shell>;

// Why a word was refused. `invalid_utf8` carries nothing more; `validation` a cause that follows the
// parser's "invalid value" line; `not_possible` the words that would have been accepted.
struct ValueError {
    enum class Kind { invalid_utf8, validation, not_possible };
    Kind kind;
    std::string cause;
    std::vector<std::string> possible;
};

using ParsedValue = std::variant<Value, ValueError>;

// Reads one raw word as the given kind.
ParsedValue parse_value(ValueKind kind, std::string_view word);

// The words an enumerated kind accepts, in the order help and errors list them; empty for other kinds.
std::vector<std::string> possible_values(ValueKind kind);

// An issue number: leading "#"s dropped, then an unsigned 64-bit decimal with an optional "+".
ParsedValue parse_issue_number(std::string_view word);

// A port: a signed decimal that must lie in 0..=65535.
ParsedValue parse_port(std::string_view word);

}  // namespace cli
