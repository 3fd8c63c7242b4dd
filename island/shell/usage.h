#pragma once

#include <QByteArray>
#include <optional>
#include <string_view>
#include <vector>

namespace island {

// What the program prints instead of starting, and the status it leaves with.
struct Leaving {
    QByteArray text;     // ends with a line feed
    bool error = false;  // standard error rather than standard output
    int status = 0;
};

// The island takes no arguments but --help and --version, which print and leave without a display; any
// other is refused in one line with status 2. Nothing when the island is to start. `arguments` leaves out
// the program's own name.
std::optional<Leaving> leavingFor(const std::vector<std::string_view>& arguments, std::string_view version);

}  // namespace island
