#pragma once

#include <optional>
#include <string_view>

namespace island::transcript {

// Whether a failed call's output tells of an everyday miss (a path that is not there, a search that found
// nothing, a command refused by the sandbox) rather than a real failure, so that it is not drawn as one.
// Tool output is untrusted and can run to megabytes: this reads it once, front to back, with no pattern
// engine.
bool isRoutineError(std::optional<std::string_view> output);

// The same with the wide scan of this processor (where it has one) or the portable one, so that tests check
// both give the same answers.
bool isRoutineError(std::string_view output, bool wide);

}  // namespace island::transcript
