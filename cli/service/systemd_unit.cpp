/*
 * Builds the text of a systemd service unit from a few paths, or throws when one of them cannot be
 * expressed there. The checks and the log path's encoding come before any text is assembled, so a
 * refusal never leaves a partial unit. Two encodings are in play: the log path goes out bare,
 * while the program and the environment assignments go out as quoted words.
 */
#include "cli/service/systemd_unit.h"

#include <fmt/format.h>

#include "cli/support/error.h"
#include "cli/support/utf8.h"

namespace cli::service {
namespace {

[[noreturn]] void unwritable(std::string_view unit_path, std::string_view what) {
    throw Error(fmt::format("could not write {}: {} cannot be written in a systemd unit", unit_path, what));
}

// A path written bare after "append:": the manager expands specifiers there but knows no quoting and no
// escapes, so a control character cannot be written at all.
std::string bare_unit_path(std::string_view path, std::string_view unit_path) {
    std::string out;
    for (const char c : path) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) unwritable(unit_path, "a log path with a control character");
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

}  // namespace

std::string quoted_unit_word(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '%') {
            out += c;
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            // Always two hex digits, so a tab becomes \x09 and a following letter or digit cannot
            // be read as part of the escape.
            out += fmt::format("\\x{:02x}", byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string render_unit(const UnitSettings& settings, std::string_view unit_path) {
    // UTF-8 comes first because the later loops look at single bytes and would let a malformed
    // sequence through. The message uses a lossy copy so that it stays printable.
    for (const std::string* text : {&settings.serve_program, &settings.log_path, &settings.path}) {
        if (!is_valid_utf8(*text)) unwritable(unit_path, fmt::format("the path {}", utf8_lossy(*text)));
    }
    if (settings.vorn_home && !is_valid_utf8(*settings.vorn_home)) {
        unwritable(unit_path, fmt::format("VORN_HOME {}", utf8_lossy(*settings.vorn_home)));
    }
    // The manager refuses to start a program whose path holds a quote, a backslash or a control
    // character, however it is escaped.
    for (const char c : settings.serve_program) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\'' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            throw Error(fmt::format(
                "could not write {}: systemd cannot start a program whose path holds a quote, a backslash or a control character: {}. Move vorn and vorn-serve to another folder, or run the server yourself: vorn server run",
                unit_path, utf8_lossy(settings.serve_program)));
        }
    }
    const std::string log = bare_unit_path(settings.log_path, unit_path);
    std::string text =
        "[Unit]\n"
        "Description=Vorn server\n"
        "\n"
        "[Service]\n"
        "Type=exec\n";
    text += "ExecStart=" + quoted_unit_word(settings.serve_program) + "\n";
    text += "Restart=on-failure\n";
    text += "StandardOutput=append:" + log + "\n";
    text += "StandardError=append:" + log + "\n";
    // The quotes enclose the name as well as the value: Environment= splits on blanks, so a folder
    // such as "/My Tools" would otherwise end the assignment early.
    text += "Environment=" + quoted_unit_word("PATH=" + settings.path) + "\n";
    if (settings.vorn_home) {
        text += "Environment=" + quoted_unit_word("VORN_HOME=" + *settings.vorn_home) + "\n";
    }
    text +=
        "\n"
        "[Install]\n"
        "WantedBy=default.target\n";
    return text;
}

}  // namespace cli::service
