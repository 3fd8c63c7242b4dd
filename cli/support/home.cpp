/*
 * Finds the user's home folder and joins paths as plain byte strings, without checking that they
 * exist.
 */
#include "cli/support/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace cli {

std::optional<std::string> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return std::string(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is reported as success with `found` null, so both are tested. The entry's
    // strings live in `buffer` and are copied before it goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
    return std::string(found->pw_dir);
}

std::string join_path(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    folder.append(name);
    return folder;
}

}  // namespace cli
