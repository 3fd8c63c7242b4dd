#pragma once

// The skill document that teaches coding agents to use the tool, and `vorn skill install`.

#include <string_view>

namespace cli::maintenance {

// The whole SKILL.md, as compiled into the tool (from skill.md beside this file).
std::string_view skill_text();

// Writes SKILL.md into ~/.claude/skills/vorn, ~/.codex/skills/vorn and ~/.agents/skills/vorn, in that
// order, saying on standard error where each went. Throws `Error` at the first failure; folders done
// before it keep their new file.
void skill_install();

}  // namespace cli::maintenance
