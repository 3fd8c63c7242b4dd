/*
 * Builds styled text as a list of pieces, turns it into a string with or without ANSI escapes, and
 * decides from the environment and the descriptor whether colour is wanted. The choice is passed
 * to `render`, so the same text can serve a terminal and a pipe.
 */
#include "cli/command_line/styled_text.h"

#include <unistd.h>

#include <cstdlib>

namespace cli {
namespace {

std::string_view escape_for(Style style) {
    switch (style) {
        case Style::plain:
        case Style::placeholder:
            return "";
        case Style::header:
            return "\x1b[1m\x1b[4m";
        case Style::literal:
            return "\x1b[1m";
        case Style::error:
            return "\x1b[1m\x1b[31m";
        case Style::valid:
            return "\x1b[32m";
        case Style::invalid:
            return "\x1b[33m";
    }
    return "";
}

// Folds unset and empty into one empty view, so `NO_COLOR=` does not disable colour.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

StyledText& StyledText::add(std::string_view text, Style style) {
    if (text.empty()) return *this;
    // Merging equal neighbours means text added in two calls compares equal to the same text added
    // in one.
    if (!pieces_.empty() && pieces_.back().style == style) {
        pieces_.back().text.append(text);
    } else {
        pieces_.push_back({style, std::string(text)});
    }
    return *this;
}

StyledText& StyledText::add(const StyledText& other) {
    for (const auto& piece : other.pieces_) add(piece.text, piece.style);
    return *this;
}

std::string StyledText::render(bool color) const {
    std::string out;
    for (const auto& piece : pieces_) {
        const std::string_view escape = color ? escape_for(piece.style) : std::string_view{};
        out.append(escape);
        out.append(piece.text);
        // Resetting after each styled piece stops bold or underline from running into the next
        // one.
        if (!escape.empty()) out.append("\x1b[0m");
    }
    return out;
}

bool color_allowed(int fd) {
    if (!environment("NO_COLOR").empty()) return false;
    const std::string_view force = environment("CLICOLOR_FORCE");
    if (!force.empty() && force != "0") return true;
    const std::string_view clicolor = environment("CLICOLOR");
    if (clicolor == "0") return false;
    if (isatty(fd) == 0) return false;
    const std::string_view term = environment("TERM");
    // On a terminal, a non-empty `CLICOLOR` other than "0" allows colour even when `TERM` is
    // "dumb" or unset.
    return (!term.empty() && term != "dumb") || (!clicolor.empty() && clicolor != "0");
}

}  // namespace cli
