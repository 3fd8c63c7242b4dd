#pragma once

#include <string>
#include <string_view>

namespace cli {

// Command-line words are raw bytes; these say whether they are text and make them printable.
bool is_valid_utf8(std::string_view bytes);

// The text with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace cli
