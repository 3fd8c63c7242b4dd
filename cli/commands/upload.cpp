/*
 * Sends files to an upload service through curl and prints a Markdown line for each one that
 * arrives. run_upload fetches the token and the address once, before the first file, so a problem
 * with either ends the command with nothing sent. For each file, upload_file checks the size, runs
 * curl and splits what it printed into a JSON body and an HTTP status. Failures travel as Error:
 * one raised for a file is noted and the next file still gets its turn, and a final Error reports
 * how many failed.
 */
#include "cli/commands/upload.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "cli/commands/output.h"
#include "cli/support/error.h"
#include "cli/support/json.h"
#include "cli/support/json_reader.h"
#include "cli/support/os_error.h"
#include "cli/support/process.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

// The maker's upload service, unless VORN_UPLOAD_URL names another.
constexpr std::string_view built_in_upload_address = "https://upload.vorn.dev";

// Both limits are whole multiples of 1048576, the unit size_in_mb divides by, so they print as "20
// MB" and "100 MB".
constexpr std::uint64_t image_limit = 20 * 1048576ULL;
constexpr std::uint64_t other_limit = 100 * 1048576ULL;

std::string trimmed(std::string_view text) {
    return std::string(trim_unicode_whitespace(text));
}

// The variable's value, trimmed, when it is set, valid UTF-8 and not blank.
std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    std::string text = trimmed(value);
    if (text.empty()) return std::nullopt;
    return text;
}

// Only A to Z change, whatever the locale, so the bytes of other UTF-8 letters pass through
// untouched.
std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The last component of `path` as a path library sees it: "." steps and trailing slashes do not count,
// and a path ending in ".." or naming the root has none.
std::optional<std::string> last_component(const std::string& path) {
    std::optional<std::string> last;
    std::size_t start = 0;
    // The bound includes path.size() so that the part after the last slash is visited even when
    // empty; start then becomes size + 1 and the loop ends. "a/b/./" gives "b".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") last = part;
        start = end + 1;
    }
    if (last == "..") return std::nullopt;
    return last;
}

// Goes by the name alone, without opening the file: "shot.PNG" gets 20 MB and "clip.mp4" 100 MB. A
// name whose only dot comes first, such as ".png", counts as having no extension and gets the
// larger limit.
std::uint64_t size_limit(const std::string& path) {
    const auto name = last_component(path);
    if (!name) return other_limit;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return other_limit;
    const std::string extension = ascii_lower(name->substr(dot + 1));
    for (const char* image : {"png", "jpg", "jpeg", "gif", "webp"}) {
        if (extension == image) return image_limit;
    }
    return other_limit;
}

// The scheme (lower case) and host of an address written "scheme://authority/...": no user part, no
// port, IPv6 without its brackets. Nothing for anything else: curl would guess a scheme for a bare
// "host:port" and mend "http:/host", so an address is taken only in the one form whose host can be read.
struct SchemeAndHost {
    std::string scheme;
    std::string host;
};
std::optional<SchemeAndHost> scheme_and_host(std::string_view address) {
    const std::size_t colon = address.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    SchemeAndHost parts{ascii_lower(std::string(address.substr(0, colon))), {}};
    for (const char c : parts.scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    // Blanks, controls and backslashes are read differently by different URL parsers.
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
    }
    std::string_view rest = address.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    std::string_view port;
    // Brackets are handled first because an IPv6 address holds colons itself, and the first of
    // them would be taken for the start of the port.
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parts.host = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return std::nullopt;
        port = rest.empty() ? rest : rest.substr(1);
    } else {
        const std::size_t port_colon = rest.find(':');
        parts.host = std::string(rest.substr(0, port_colon));
        if (port_colon != std::string_view::npos) port = rest.substr(port_colon + 1);
    }
    // An empty port passes, as in "host:". "host:80:90" leaves "80:90" as the port, and its colon
    // gets the address refused.
    for (const char c : port) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

bool is_loopback(const std::string& host) {
    if (ascii_lower(host) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// One JSON value with white space around it, or null for anything else.
Json body_json(std::string_view body) {
    try {
        return parse_json(body);
    } catch (const std::exception&) {
        // With null in place of an exception, upload_file can go on and choose its message from
        // the status code when the body is not JSON, such as an HTML error page.
        return nullptr;
    }
}

// A missing member and one that is not a string both give null. The result is a pointer, not a
// copy, so the body has to stay alive while it is used.
const std::string* string_member(const Json& body, std::string_view key) {
    const Json* member = body.find(key);
    return member != nullptr ? member->get_if<std::string>() : nullptr;
}

// Brackets and line feeds are dropped from the label because they could break the Markdown link:
// "a[1].png" becomes "![a1.png](url)". When the reply's type starts with "video/", the "!" is left
// out and the line is a plain link instead of an image.
std::string markdown_line(const std::string& path, const std::string& url, const Json& body) {
    std::string label;
    if (const auto name = last_component(path)) {
        for (const char c : utf8_lossy(*name)) {
            if (c != '\n' && c != '[' && c != ']') label += c;
        }
    }
    // Reached when the path has no last component, or when nothing is left of the name, as with
    // "[]".
    if (label.empty()) label = "screenshot";
    const std::string* type = string_member(body, "type");
    const bool video = type != nullptr && type->starts_with("video/");
    return fmt::format("{}[{}]({})", video ? "" : "!", label, url);
}

// Turns an answer that brought no link into a message. Known status codes get fixed advice, and
// others show the service's own "error" text when there is one. A 200 without a "url" string ends
// up here too and is reported by its number.
std::string answer_failure(const std::string& code, const Json& body) {
    if (code == "401") {
        const std::string* error = string_member(body, "error");
        if (error != nullptr && *error == "github_token_invalid") {
            return "GitHub refused the token. Run `gh auth login`, or set GITHUB_TOKEN to a user's token";
        }
        return "the upload service wants a GitHub token";
    }
    if (code == "403") {
        return "uploads are for Vorn contributors: collaborators of orlavik/vorn and authors of an open pull request there. Open your PR first, then upload";
    }
    if (code == "413") {
        // The limit quoted is the one the service sends, not the one checked locally: 20971520
        // gives "over the 20 MB limit".
        const Json* max_bytes = body.find("max_bytes");
        const std::uint64_t* bytes = max_bytes != nullptr ? max_bytes->get_if<std::uint64_t>() : nullptr;
        if (bytes == nullptr) return "too large";
        return fmt::format("over the {} limit for this kind of file", size_in_mb(*bytes));
    }
    if (code == "415") return "not a png, jpg, gif, webp, mp4, webm or mov file";
    if (code == "429") return "too many uploads; each GitHub user gets 300 an hour. Try again later";
    if (code == "503") return "uploads are not set up on this service";
    if (const std::string* error = string_member(body, "error")) {
        return fmt::format("the upload service answered {}: {}", code, *error);
    }
    return fmt::format("the upload service answered {}", code);
}

}  // namespace

// Whole multiples print without a decimal, others with one: 20971520 gives "20 MB" and 1572864
// gives "1.5 MB".
std::string size_in_mb(std::uint64_t bytes) {
    if (bytes % 1048576 == 0) return fmt::format("{} MB", bytes / 1048576);
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1048576.0);
}

// GITHUB_TOKEN wins, and gh runs only when it is unset, blank or not UTF-8. An empty result from
// run_and_capture means gh could not be run, hence the advice to install it; a gh that ran but
// failed or printed nothing leads to the login advice. Trimming matters because gh ends its output
// with a line feed, which the last check would refuse. That check gives its character list an
// explicit length of 5, since the list ends in a NUL.
std::string github_token() {
    std::optional<std::string> token = environment_text("GITHUB_TOKEN");
    if (!token) {
        const auto gh = run_and_capture({"gh", "auth", "token"});
        if (!gh) throw Error("no GitHub token: set GITHUB_TOKEN, or install gh and run `gh auth login`");
        std::string printed = trimmed(utf8_lossy(gh->output));
        if (!gh->succeeded() || printed.empty()) {
            throw Error("no GitHub token: run `gh auth login`, or set GITHUB_TOKEN");
        }
        token = std::move(printed);
    }
    // The token is written inside double quotes on curl's configuration line: a quote or backslash would
    // change what curl reads, and a line break would start a configuration line of its own.
    if (token->find_first_of(std::string_view("\"\\\r\n\0", 5)) != std::string::npos) {
        throw Error(
            "the GitHub token holds a quote, a backslash or a line break, which no GitHub token has; check GITHUB_TOKEN or `gh auth token`");
    }
    return *token;
}

std::string upload_address() {
    std::string address = environment_text("VORN_UPLOAD_URL").value_or(std::string(built_in_upload_address));
    while (address.ends_with('/')) address.pop_back();
    address += '/';
    const auto parts = scheme_and_host(address);
    const bool safe =
        parts && (parts->scheme == "https" || (parts->scheme == "http" && is_loopback(parts->host)));
    if (!safe) {
        throw Error(
            "VORN_UPLOAD_URL must be an https:// address: over http:// the GitHub token would travel in the clear (only this machine's own address may use http://)");
    }
    return address;
}

std::string upload_file(const std::filesystem::path& file, const std::string& token,
                        const std::string& address) {
    const std::string& path = file.native();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) throw Error(os_error_text(errno));
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file of exactly the limit passes. At 22020096 bytes a png is refused before curl starts,
    // with "21 MB is over the 20 MB limit".
    if (const std::uint64_t limit = size_limit(path); size > limit) {
        throw Error(fmt::format("{} is over the {} limit", size_in_mb(size), size_in_mb(limit)));
    }

    // "@-" would have curl read the data from its standard input, which holds the token's line: a file
    // named "-" is named through its folder instead.
    const std::string data = "@" + (path == "-" ? std::string("./-") : path);
    int start_error = 0;
    // The token goes in through standard input (-K -) because command line arguments show up in
    // process listings. --data-binary sends the bytes unchanged, where -d would strip line breaks.
    // -w adds a line feed and the status code after the body. Without --fail, curl also exits with
    // success for an HTTP error, so the body explaining it can still be read.
    const auto curl = run_and_capture(
        {"curl", "-sS", "-X", "POST", "-K", "-", "-H", "Content-Type: application/octet-stream", "-w",
         "\n%{http_code}", "--data-binary", data, address},
        CaptureOptions{.capture_error = true,
                       .input = fmt::format("header = \"Authorization: Bearer {}\"\n", token)},
        &start_error);
    if (!curl) {
        if (start_error == ENOENT || start_error == EACCES)
            throw Error("curl is missing; install it and try again");
        throw Error(os_error_text(start_error));
    }
    if (curl->io_error != 0) throw Error(os_error_text(curl->io_error));
    // This covers curl's own failures, such as a host that cannot be reached. Its "curl: " prefix
    // is removed because run_upload puts its own in front of the message.
    if (!curl->succeeded()) {
        const std::string said = utf8_lossy(curl->error_output);
        std::string text(trim_unicode_whitespace(said));
        while (text.starts_with("curl: ")) text.erase(0, 6);
        if (text.empty()) text = "curl failed (" + exit_status_text(*curl) + ")";
        throw Error(text);
    }

    const std::string output = utf8_lossy(curl->output);
    // The body may hold line feeds of its own, so the split is at the last one, which -w wrote: a
    // body of two lines followed by 200 still gives both lines as the body and "200" as the code.
    const std::size_t last_line_feed = output.rfind('\n');
    const std::string body =
        last_line_feed == std::string::npos ? std::string() : output.substr(0, last_line_feed);
    const std::string code = trimmed(
        last_line_feed == std::string::npos ? output : std::string_view(output).substr(last_line_feed + 1));
    const Json reply = body_json(body);
    if (code == "200") {
        if (const std::string* url = string_member(reply, "url")) return markdown_line(path, *url, reply);
    }
    throw Error(answer_failure(code, reply));
}

// Files go up one at a time in the order given. Only an Error lets the loop continue; an exception
// of another type leaves it at once.
void run_upload(const std::vector<std::filesystem::path>& files) {
    const std::string token = github_token();
    const std::string address = upload_address();
    std::size_t failures = 0;
    for (const auto& file : files) {
        try {
            const std::string line = upload_file(file, token, address);
            out("{}\n", line);
            flush_stdout();  // each line as soon as its file is up: uploads are slow
        } catch (const Error& error) {
            ++failures;
            note("vorn: {}: {}\n", file.native(), error.message());
        }
    }
    // Thrown after the loop, so the links of files that did arrive are already printed when the
    // command fails, for example with "1 of 3 uploads failed".
    if (failures > 0) throw Error(fmt::format("{} of {} uploads failed", failures, files.size()));
}

}  // namespace cli
