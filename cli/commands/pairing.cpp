#include "cli/commands/pairing.h"

#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "cli/support/utf8.h"

namespace cli {
namespace {

constexpr std::string_view fallback_name = "Vorn server";

// Bytes outside this set, `&`, `=` and `/` among them, are encoded, so none of them can end a
// query value early.
bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // Goes on searching after the inserted text, so a replacement is not searched again. `from`
    // must not be empty, as an empty string matches at every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The name, trimmed, when it is valid UTF-8 and not blank.
std::string usable_name(std::string_view name) {
    // An empty result tells `computer_name` to try its next source.
    if (!is_valid_utf8(name)) return {};
    return std::string(trim_unicode_whitespace(name));
}

std::string host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    // The buffer starts as zeros and the last byte is held back, so the name is terminated even if
    // it fills the rest.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

std::string percent_encode_byte(unsigned char byte) {
    if (is_unreserved(byte)) return std::string(1, static_cast<char>(byte));
    constexpr char hex[] = "0123456789ABCDEF";
    // The high four bits give the first digit and the low four the second: `/` is 0x2F and becomes
    // `%2F`.
    return {'%', hex[byte >> 4], hex[byte & 0xF]};
}

std::string percent_encode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) encoded += percent_encode_byte(static_cast<unsigned char>(c));
    return encoded;
}

std::string pairing_address(std::string_view public_address, std::string_view token, std::string_view name) {
    const std::string url = replace_all(std::string(public_address), "https://", "wss://");
    return "vorn://connect?url=" + percent_encode(url) + "&token=" + percent_encode(token) +
           "&name=" + percent_encode(name);
}

// Reads assignments line by line with shell-like quoting; empty means the key is absent or has no
// value. Quotes may open and close within a value: `KEY="a b"c # x` gives `a bc`.
std::string env_file_value(std::string_view content, std::string_view key) {
    std::string value;
    std::size_t line_start = 0;
    while (line_start < content.size()) {
        std::size_t line_end = content.find('\n', line_start);
        if (line_end == std::string_view::npos) line_end = content.size();
        std::string_view line = content.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // The key must be followed directly by `=`, so `KEY2=x` is not taken for `KEY`. The length
        // test comes first, as it keeps the index within the line.
        if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != '=') continue;
        // The last assignment wins, as when the file is read by a shell.
        value.clear();
        const std::string_view raw = line.substr(key.size() + 1);
        char quote = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            // Checked ahead of the backslash, because inside single quotes a backslash is an
            // ordinary character.
            if (quote == '\'') {
                if (c == '\'') {
                    quote = 0;
                } else {
                    value += c;
                }
            } else if (c == '\\' && i + 1 < raw.size()) {
                // Takes the next character literally, so an escaped quote or blank does not end
                // anything. A backslash at the very end has nothing to escape and is kept.
                value += raw[++i];
            } else if (quote == '"') {
                if (c == '"') {
                    quote = 0;
                } else {
                    value += c;
                }
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '#' || c == ' ' || c == '\t' || c == '\r') {
                break;  // an unquoted blank ends the value; what follows is a comment or nothing
            } else {
                value += c;
            }
        }
    }
    return value;
}

std::string computer_name(const std::string& machine_info) {
    std::ifstream file(machine_info, std::ios::binary);
    if (file) {
        const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::string pretty = usable_name(env_file_value(content, "PRETTY_HOSTNAME"));
        // A file without the key, or with a blank or invalid value, falls through to the host name
        // just as a file that can't be opened does.
        if (!pretty.empty()) return pretty;
    }
    std::string host = usable_name(host_name());
    return host.empty() ? std::string(fallback_name) : host;
}

}  // namespace cli
