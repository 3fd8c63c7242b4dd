#pragma once

#include <optional>
#include <string>

namespace cli {

// The user's home folder as bytes: $HOME when set and not empty, else the home directory of the real
// user's entry in the password database; nothing when neither gives a non-empty path.
std::optional<std::string> home_folder();

// `folder` joined with `name`, adding a separator only when `folder` does not already end in one.
std::string join_path(std::string folder, std::string_view name);

}  // namespace cli
