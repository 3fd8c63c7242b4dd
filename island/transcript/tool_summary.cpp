/*
 * Turns a tool call's name and JSON input into the short words a transcript shows for it. Fixed
 * rows map exact tool names to verbs, and a lookup map over those rows is built on first use.
 * Summaries probe the input for the first non-empty string among a ranked list of keys, shortening
 * it when it came from a path key. MCP names are instead split at double underscores and re-cased
 * by a small UTF-8 decoder and encoder. The shared state is the constant rows, the lookup map and
 * one locale, the latter two made on first use and then kept.
 */
#include "island/transcript/tool_summary.h"

#include <array>
#include <clocale>
#include <cwctype>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace island::transcript {
namespace {

using namespace std::string_view_literals;

// Names of one row, kept in static arrays so that the rows can point at them.
constexpr std::array readNames{"Read"sv, "read"sv, "read_file"sv};
constexpr std::array notebookReadNames{"NotebookRead"sv};
constexpr std::array editNames{"Edit"sv, "edit"sv, "edit_file"sv, "apply_patch"sv, "search_replace"sv};
constexpr std::array notebookEditNames{"NotebookEdit"sv};
constexpr std::array writeNames{"Write"sv, "write"sv, "write_file"sv};
constexpr std::array bashNames{"Bash"sv, "shell"sv, "bash"sv, "run_terminal_command"sv};
constexpr std::array powershellNames{"powershell"sv};
constexpr std::array outputNames{"BashOutput"sv, "get_command_or_subagent_output"sv};
constexpr std::array resultNames{"read_tool_result"sv};
constexpr std::array killShellNames{"KillShell"sv};
constexpr std::array searchNames{"Grep"sv, "Glob"sv, "grep"sv, "find"sv, "glob_files"sv, "grep_files"sv};
constexpr std::array fetchNames{"WebFetch"sv, "web_fetch"sv};
constexpr std::array webSearchNames{"WebSearch"sv, "web_search"sv, "search"sv};
constexpr std::array askNames{"AskUserQuestion"sv, "ask_user_question"sv};
constexpr std::array skillNames{"Skill"sv, "skill"sv};
constexpr std::array viewImageNames{"view_image"sv};
constexpr std::array listNames{"ls"sv, "list_dir"sv};
constexpr std::array subagentNames{"subagent"sv, "spawn_subagent"sv};
constexpr std::array capabilityNames{"capability_search"sv};
constexpr std::array todoNames{"todo_write"sv, "TodoWrite"sv};
constexpr std::array killNames{"kill_command_or_subagent"sv};
constexpr std::array monitorNames{"monitor"sv};
constexpr std::array searchToolNames{"search_tool"sv};
constexpr std::array useToolNames{"use_tool"sv};
constexpr std::array workflowNames{"workflow"sv};
constexpr std::array scheduleNames{"scheduler_create"sv};
constexpr std::array scheduleListNames{"scheduler_list"sv};
constexpr std::array unscheduleNames{"scheduler_delete"sv};
constexpr std::array enterPlanNames{"enter_plan_mode"sv};
constexpr std::array exitPlanNames{"exit_plan_mode"sv};

// Each row's `names` is a span over one of the arrays above, so those need static storage. The
// size is written out: a row added without raising 30 does not compile, while a count set too high
// leaves empty rows at the end.
const std::array<ToolVerbsRow, 30> rows{{
    {readNames, {"Reading", "Read", "file"}},
    {notebookReadNames, {"Reading", "Read", "notebook"}},
    {editNames, {"Editing", "Edited", "file"}},
    {notebookEditNames, {"Editing", "Edited", "notebook"}},
    {writeNames, {"Writing", "Wrote", "file"}},
    {bashNames, {"Bash", "Bash", "command"}},
    {powershellNames, {"PowerShell", "PowerShell", "command"}},
    {outputNames, {"Reading output", "Read output", "output"}},
    {resultNames, {"Reading output", "Read output", "result"}},
    {killShellNames, {"Killing shell", "Killed shell", "shell"}},
    {searchNames, {"Searching", "Searched", "pattern"}},
    {fetchNames, {"Fetching", "Fetched", "page"}},
    {webSearchNames, {"Searching web", "Searched web", "query"}},
    {askNames, {"Asking", "Asked", "question"}},
    {skillNames, {"Reading Skill", "Read Skill", "skill"}},
    {viewImageNames, {"Viewing", "Viewed", "image"}},
    {listNames, {"Listing", "Listed", "directory"}},
    {subagentNames, {"Delegating", "Delegated", "task"}},
    {capabilityNames, {"Searching", "Searched", "capability"}},
    {todoNames, {"Todo", "Todo", "todo list"}},
    {killNames, {"Stopping", "Stopped", "task"}},
    {monitorNames, {"Watching", "Watched", "command"}},
    {searchToolNames, {"Finding tool", "Found tool", "tool"}},
    {useToolNames, {"Running", "Ran", "tool"}},
    {workflowNames, {"Running workflow", "Ran workflow", "workflow"}},
    {scheduleNames, {"Scheduling", "Scheduled", "task"}},
    {scheduleListNames, {"Reading schedule", "Read schedule", "schedule"}},
    {unscheduleNames, {"Unscheduling", "Unscheduled", "task"}},
    {enterPlanNames, {"Entering plan mode", "Entered plan mode", "plan"}},
    {exitPlanNames, {"Presenting plan", "Presented plan", "plan"}},
}};

// A member of an object input whose value is a non-empty string.
const PooledText* usable(const JSON& input, std::string_view key) {
    const JSON::Object* object = input.ifObject();
    if (!object) return nullptr;
    auto found = object->find(key);
    if (found == object->end()) return nullptr;
    const PooledText* text = found->second.ifString();
    // An empty string counts as absent, which lets callers fall through to their next key: with
    // {"file_path": "", "path": "a"} the path found is "a".
    return text && !text->empty() ? text : nullptr;
}

// The order of `keys` is the priority; the order of members in the input plays no part.
std::optional<std::string> firstUsable(const JSON& input, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys)
        if (const PooledText* text = usable(input, key)) return text->str();
    return std::nullopt;
}

std::optional<std::string> pathField(const JSON& input) {
    return firstUsable(input, {"file_path", "path", "notebook_path", "target_file", "target_directory"});
}

// The last three non-empty pieces of `text` between slashes, the last first; fewer when it has fewer. Read
// from the end, as every call of a transcript asks this of its path.
struct LastPieces {
    // Views into the caller's text, valid only as long as that text is. Entries from `count` on
    // are empty.
    std::array<std::string_view, 3> pieces{};
    std::size_t count = 0;
};

// For "/a/b//c/" the trailing slash is dropped and "c" taken, then both slashes before it are
// skipped and "b" taken, then "a": the pieces are c, b, a and the count is 3.
LastPieces lastPieces(std::string_view text) {
    LastPieces out;
    std::size_t end = text.size();
    while (out.count < out.pieces.size()) {
        while (end > 0 && text[end - 1] == '/') --end;
        // Nothing but slashes was left. Stopping here also keeps `end - 1` below from wrapping
        // around at zero.
        if (end == 0) break;
        std::size_t slash = text.rfind('/', end - 1);
        std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        out.pieces[out.count++] = text.substr(start, end - start);
        end = start;
    }
    return out;
}

// Case mapping of every script, from the C library's built-in UTF-8 locale rather than the process's own,
// which may be plain ASCII.
locale_t unicodeCase() {
    // Made once, on the first call, and kept for the life of the process, so callers must not free
    // it.
    static const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return made;
}

// The code point of the UTF-8 character at `at` and its length; a broken byte stands for itself.
std::pair<char32_t, std::size_t> decodeAt(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = byte(at);
    // The lead byte tells the length; 0 marks a byte that cannot start a character, such as a
    // stray continuation byte.
    std::size_t length = b < 0x80             ? 1
                         : (b & 0xE0) == 0xC0 ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 0;
    // ASCII leaves here too. A character cut off by the end of the text counts as broken, which
    // keeps the loop below inside `s`.
    if (length == 1 || length == 0 || at + length > s.size()) return {b, 1};
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. For C3 A9 that gives 3, and the loop makes it 3 << 6 | 0x29 = 0xE9.
    char32_t point = b & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh:
        // C3 41 yields the broken C3 and then an intact "A".
        if ((byte(at + i) & 0xC0) != 0x80) return {b, 1};
        point = point << 6 | (byte(at + i) & 0x3F);
    }
    return {point, length};
}

// The inverse of decodeAt for whole characters: 0xE9 becomes C3 A9 again.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)),
            out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Runs of underscores and hyphens become one blank; then each blank-separated word gets an upper-case
// first letter and lower-case others, in any script.
std::string readable(std::string_view text) {
    // Two passes: "create__pull-request" is first joined to "create pull request", then cased to
    // "Create Pull Request".
    std::string joined;
    bool inRun = false;
    for (char c : text) {
        if (c == '_' || c == '-') {
            if (!inRun) joined += ' ';
            inRun = true;
        } else {
            joined += c;
            inRun = false;
        }
    }
    std::string out;
    out.reserve(joined.size());
    bool wordStart = true;
    for (std::size_t at = 0; at < joined.size();) {
        auto [c, length] = decodeAt(joined, at);
        // A whole character at or above 0x80 takes at least two bytes, so this pair can only come
        // from a broken byte.
        bool broken = length == 1 && c >= 0x80;
        if (broken) {
            // Copied raw, since encoding it would turn the single byte FF into the two bytes C3
            // BF.
            out += joined[at];
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Blanks already in the text are kept one for one; only underscores and hyphens are
            // collapsed.
            out += char(c);
            wordStart = true;
            at += length;
            continue;
        } else {
            auto wide = wint_t(c);
            appendUtf8(
                out, char32_t(wordStart ? towupper_l(wide, unicodeCase()) : towlower_l(wide, unicodeCase())));
        }
        // Whatever was written, even a digit or a broken byte, uses up the word's start: "3D"
        // becomes "3d".
        wordStart = false;
        at += length;
    }
    return out;
}

}  // namespace

const ToolVerbs* toolVerbs(std::string_view name) {
    // The keys view string literals and the values point into `rows`, so a returned pointer stays
    // valid. `emplace` keeps the first entry, so a name listed in two rows would get the earlier
    // row's verbs.
    static const std::unordered_map<std::string_view, const ToolVerbs*> byName = [] {
        std::unordered_map<std::string_view, const ToolVerbs*> made;
        for (const ToolVerbsRow& row : rows)
            for (std::string_view n : row.names) made.emplace(n, &row.verbs);
        return made;
    }();
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

std::span<const ToolVerbsRow> toolVerbsRows() {
    return rows;
}

std::string shortenPath(std::string_view path) {
    LastPieces last = lastPieces(path);
    // Shortening needs three pieces. "/a/b/" has two and comes back whole, slashes included, while
    // "/a/b/c" becomes "b/c".
    if (last.count < 3) return std::string(path);
    std::string out;
    out.reserve(last.pieces[1].size() + 1 + last.pieces[0].size());
    out += last.pieces[1];
    out += '/';
    out += last.pieces[0];
    return out;
}

std::optional<std::string> toolArgument(const JSON& input) {
    // A path wins over a pattern here, the reverse of toolSummary: for {"path": "x/y/z",
    // "pattern": "foo"} this gives "y/z", and toolSummary gives "foo" for a tool without a rule of
    // its own.
    if (auto path = pathField(input)) return shortenPath(*path);
    return firstUsable(input, {"command", "pattern", "query", "url", "skill"});
}

std::optional<std::string> toolSummary(std::string_view name, std::string_view toolType, const JSON& input) {
    // The names tested first are final: when their one key is missing, the result is none and no
    // general key is tried. "Skill" and "skill" differ in case and read different members.
    if (name == "Skill") return firstUsable(input, {"skill"});
    if (name == "skill") {
        const PooledText* location = usable(input, "location");
        if (!location) return std::nullopt;
        LastPieces last = lastPieces(*location);
        // A location made only of slashes has no pieces to name.
        if (!last.count) return std::nullopt;
        return std::string(last.pieces[0]);
    }
    if (name == "use_tool") return firstUsable(input, {"tool_name"});

    // `usable` copes with an input that is not an object, but the direct `find` for "request"
    // below needs one.
    const JSON::Object* object = input.ifObject();
    if (!object) return std::nullopt;
    if (const PooledText* pattern = usable(input, "pattern")) return pattern->str();
    if (auto path = pathField(input)) return shortenPath(*path);
    // Once "request" is an object its answer stands, even when it is none; a "request" of another
    // kind is passed over.
    if (auto request = object->find("request"); request != object->end() && request->second.ifObject())
        return firstUsable(request->second, {"task", "query"});

    // A known type commits to its own keys: a "shell" call with a description but no command gives
    // none. Types not listed here reach the general keys at the end, where the description comes
    // first.
    if (toolType == "shell") return firstUsable(input, {"command"});
    if (toolType == "search") return firstUsable(input, {"query"});
    if (toolType == "web") return firstUsable(input, {"url", "query"});
    if (toolType == "subagent_spawn") return firstUsable(input, {"description", "subagent_type"});
    return firstUsable(input, {"description", "command", "query", "prompt"});
}

// "mcp__github__create_issue" splits into "mcp", "github" and "create_issue", giving "Github ·
// Create Issue". The first piece is not compared with anything.
std::optional<std::string> mcpSummary(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = name.find("__", start);
        if (end == std::string_view::npos) {
            parts.push_back(name.substr(start));
            break;
        }
        parts.push_back(name.substr(start, end - start));
        start = end + 2;
    }
    // Without both a server and a tool piece, as in "mcp__github" or a plain "Read", there is no
    // summary.
    if (parts.size() < 3) return std::nullopt;
    std::string tool(parts[2]);
    // A tool name may hold "__" itself, so the later pieces are put back: "mcp__s__a__b" has the
    // tool "a__b", shown as "A B".
    for (std::size_t i = 3; i < parts.size(); ++i) {
        tool += "__";
        tool += parts[i];
    }
    return readable(parts[1]) + " · " + readable(tool);
}

}  // namespace island::transcript
