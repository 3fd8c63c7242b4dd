// Feeds arbitrary bytes through everything the tool does with a reply line once it has been received:
// the UTF-8 check, the empty-line check and reading a Response. Reading may fail only with JsonError;
// anything else, a crash or a sanitizer report is a bug. A reply that reads must also survive being
// written back as JSON and read again unchanged, and must have a debug text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/app/response.h"
#include "cli/support/json_reader.h"
#include "cli/support/json_writer.h"
#include "cli/support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cli;
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (!is_valid_utf8(line) || trim_unicode_whitespace(line).empty()) return 0;

    try {
        auto value = parse_json(line);
        if (!(parse_json(write_json(value)) == value)) std::abort();
        if (!(parse_json(write_json(value, JsonStyle::pretty)) == value)) std::abort();
    } catch (const JsonError&) {
    }

    Response response;
    try {
        response = read_response(line);
    } catch (const JsonError&) {
        return 0;
    }
    if (!(read_response(write_json(response_to_json(response))) == response)) std::abort();
    (void)fmt_response(response);
    return 0;
}
