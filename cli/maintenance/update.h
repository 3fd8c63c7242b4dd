#pragma once

// `vorn update`: runs the maker's install script, which replaces this binary by the newest release.

#include <optional>
#include <string>

namespace cli::maintenance {

// The shell program that fetches the install script (its address arrives as $0) into a temporary file
// and runs it. Downloads go over HTTPS alone, with the downloaders' certificate checks on.
extern const char* const update_script;

// Runs the install script with VORN_INSTALL_DIR, VORN_UPDATING, VORN_CHANNEL and (unless forced or
// unknown) VORN_CURRENT_VERSION, on the tool's own terminal; afterwards warns on standard error when the
// background server still runs a vorn-serve that the update replaced. Throws `Error` on failure.
void update(bool force, const std::optional<std::string>& channel);

}  // namespace cli::maintenance
