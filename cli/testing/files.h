#pragma once

#include <sys/types.h>

#include <string>

namespace cli::testing {

// The whole content of the file at `path`, byte for byte; empty when it cannot be read.
std::string read_whole(const std::string& path);

// Writes a stub program (usually a shell script) at `path`, creating its folders, and marks it `mode`.
void write_program(const std::string& path, const std::string& text, mode_t mode = 0755);

}  // namespace cli::testing
