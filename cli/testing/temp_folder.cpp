/*
 * Ties a uniquely named folder to an object's lifetime.
 */
#include "cli/testing/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "cli/support/error.h"
#include "cli/support/os_error.h"

namespace cli::testing {

TempFolder::TempFolder() {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/vorn-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw Error("could not create a temporary folder: " + os_error_text(errno));
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal doesn't throw from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace cli::testing
