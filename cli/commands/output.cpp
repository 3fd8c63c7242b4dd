/*
 * Writes text for handlers and decides for each stream whether control characters must be made
 * visible first. `escape_controls` walks the text and asks `escaped_sequence` at each position how
 * many bytes to replace; the writing and formatting functions apply it only when `is_terminal`
 * says so. `flush_stdout` stands apart and remembers the first write failure for the whole
 * process.
 */
#include "cli/commands/output.h"

#include <unistd.h>

#include <cerrno>

namespace cli {
namespace {

// Each answer is fetched once, on the first call, so redirecting a descriptor later has no effect.
// A stream other than these two counts as no terminal.
bool is_terminal(std::FILE* stream) {
    static const bool out_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    static const bool err_is_terminal = ::isatty(STDERR_FILENO) == 1;
    return stream == stdout ? out_is_terminal : stream == stderr ? err_is_terminal : false;
}

// The length of the UTF-8 sequence at `i` when it encodes a character to escape, else 0.
std::size_t escaped_sequence(std::string_view text, std::size_t i, bool keep_line_breaks) {
    // Reads past the end give 0. The tests below need at least 0x80, so a sequence cut off at the
    // end never matches and is kept as it is.
    const auto byte = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    const unsigned char lead = byte(0);
    const bool line_break = lead == '\n' || lead == '\t';
    if ((lead < 0x20 && !(line_break && keep_line_breaks)) || lead == 0x7F) return 1;
    if (lead == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;                     // U+0080-U+009F
    if (lead == 0xE2 && byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) return 3;  // U+202A-U+202E
    if (lead == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;  // U+2066-U+2069
    return 0;
}

}  // namespace

std::string escape_controls(std::string_view text, bool keep_line_breaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = escaped_sequence(text, i, keep_line_breaks);
        const auto lead = static_cast<unsigned char>(text[i]);
        if (length == 0) {
            out.push_back(text[i++]);
        } else if (length == 1) {
            out += fmt::format("\\x{:02x}", lead);
            ++i;
        } else {
            char32_t code_point = length == 2 ? (lead & 0x1F) : (lead & 0x0F);
            for (std::size_t k = 1; k < length; ++k) {
                code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
            i += length;
        }
    }
    return out;
}

void write_shown(std::FILE* stream, std::string_view text) {
    if (is_terminal(stream)) {
        const std::string shown = escape_controls(text);
        std::fwrite(shown.data(), 1, shown.size(), stream);
    } else {
        std::fwrite(text.data(), 1, text.size(), stream);
    }
}

std::string shown_in(std::FILE* stream, std::string_view text) {
    return is_terminal(stream) ? escape_controls(text) : std::string(text);
}

int flush_stdout() {
    // The first failure is the one to report: once the stream holds its error flag, later flushes fail
    // without saying why.
    static int first_error = 0;
    // Cleared so that a stale value is not taken for the cause; if the stream reports failure and
    // `errno` is still 0, EIO stands in.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout) != 0) && first_error == 0) {
        first_error = errno != 0 ? errno : EIO;
    }
    return first_error;
}

std::string one_line(std::FILE* stream, std::string_view text) {
    return is_terminal(stream) ? escape_controls(text, false) : std::string(text);
}

}  // namespace cli
