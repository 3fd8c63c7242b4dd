/*
 * Puts the compiled-in skill text into one folder per agent under the user's home, replacing a
 * file already there. skill_install takes the agents in a fixed order, makes each folder and
 * passes the text to write_whole, whose errno it turns into an Error. Nothing is rolled back, so a
 * later run simply writes the earlier files again.
 */
#include "cli/maintenance/skill.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "cli/support/error.h"
#include "cli/support/home.h"
#include "cli/support/os_error.h"

namespace cli::maintenance {
namespace {

// Creates or replaces the whole file; the errno of the first failure, else 0.
int write_whole(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    while (!text.empty()) {
        // May take fewer bytes than asked, so the loop drops what was taken and offers the rest.
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            return error;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // A write error held back until now can still surface in close.
    return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace

void skill_install() {
    const auto home = home_folder();
    if (!home) throw Error("could not resolve your home directory");
    for (const char* agent : {".claude", ".codex", ".agents"}) {
        const std::string folder = join_path(join_path(*home, agent), "skills/vorn");
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw Error(fmt::format("could not create {}: {}", folder, os_error_text(error.value())));
        const std::string file = join_path(folder, "SKILL.md");
        if (const int failure = write_whole(file, skill_text()); failure != 0) {
            throw Error(fmt::format("could not write {}: {}", file, os_error_text(failure)));
        }
        std::fputs(fmt::format("Installed the vorn skill to {}\n", file).c_str(), stderr);
    }
}

}  // namespace cli::maintenance
