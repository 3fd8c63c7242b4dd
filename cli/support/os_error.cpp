/*
 * Looks the code up in std::system_category and appends the number itself.
 */
#include "cli/support/os_error.h"

#include <fmt/format.h>

#include <system_error>

namespace cli {

std::string os_error_text(int code) {
    return fmt::format("{} (os error {})", std::system_category().message(code), code);
}

}  // namespace cli
