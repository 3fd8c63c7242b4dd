/*
 * Turns date texts into instants and back into UTC text; a text that readDate rejects leaves the
 * stamp at its unreadable default.
 */
#include "island/protocol/stamp.h"

#include <cstdio>

#include "island/protocol/dates.h"

namespace island {

Stamp::Stamp(std::string_view text) {
    if (auto time = readDate(text)) time_ = *time;
}

std::string Stamp::text() const {
    if (!readable()) return {};
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the fraction non-negative for instants before 1970.
    const auto whole = floor<seconds>(time_);
    std::string out = internetDateTime(whole, seconds(0));
    auto fraction = duration_cast<nanoseconds>(time_ - whole).count();
    if (fraction == 0) return out;
    char digits[16];
    // Nine padded digits keep the place value: 1 ns gives ".000000001", and 500 ms gives
    // ".500000000", trimmed to ".5".
    int length = std::snprintf(digits, sizeof digits, ".%09lld", static_cast<long long>(fraction));
    while (digits[length - 1] == '0') --length;
    out.insert(out.size() - 1, digits, std::size_t(length));  // before the "Z"
    return out;
}

Stamp Stamp::read(const Value& value) {
    return Stamp(value.toStringView());
}

}  // namespace island
