#pragma once

namespace island {

// The build a module belongs to, which the program checks before it uses one: the program's version.
inline constexpr const char* moduleBuild = VORN_MODULE_BUILD;
// The name under which each module exports its build (`extern "C"`).
inline constexpr const char* moduleBuildSymbol = "vorn_island_module_build";

}  // namespace island
