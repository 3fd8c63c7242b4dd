#pragma once

#include <string>
#include <string_view>

namespace cli {

// Text in double quotes as the debug text of a reply shows it: quotes and backslashes escaped, \t \r \n
// \0 by name, other control characters as \u{hex}.
std::string debug_quoted(std::string_view text);

}  // namespace cli
