#pragma once

#include <string>

namespace cli {

// The system's wording of an errno value followed by " (os error N)", as every message that reports an
// operating-system failure shows it.
std::string os_error_text(int code);

}  // namespace cli
