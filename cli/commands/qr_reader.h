#pragma once

// Test helper: reads a drawn QR code back as a camera would, so that tests can prove it scans.

#include <string>
#include <vector>

namespace cli::testing {

// The module rows of a half-block drawing, light as true: two a line, so one more than the code has when
// its row count is odd. Fails the running test on any character the drawing does not use.
std::vector<std::vector<bool>> read_drawing(const std::string& drawing);

// What zbar reads from the modules (light white, dark black, 4 pixels a module), as raw bytes.
std::vector<std::string> scan(const std::vector<std::vector<bool>>& modules);

// The texts of every code zbar finds in a drawing.
std::vector<std::string> scan_drawing(const std::string& drawing);

}  // namespace cli::testing
