/*
 * Turns a verb line into one action by pulling words from a single cursor, so the order of the
 * calls on that cursor is the grammar. The entry point takes the verb, checks the given options
 * against it, and for `find` first builds a locator and takes a second verb. The verb's table row
 * then supplies the function that reads the remaining words, and whatever that function leaves
 * over is refused. Failures throw from one helper, so a partly read action does not reach the
 * caller.
 */
#include "cli/commands/browser_grammar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "cli/command_line/browser_verb_list.h"
#include "cli/support/number_text.h"

namespace cli {
namespace {

using Command = args::browser::BrowserCommand;

constexpr std::string_view find_usage =
    "find <role|text|label|placeholder|alt|title|testid|first|last|nth> <value> <verb> [arg]";
constexpr std::string_view get_usage = "get <text|html|value|attr|title|url|count|box> [target]";
constexpr std::string_view set_usage = "set viewport <w> <h>, or set device <name>";

// Being noreturn is what lets `record` and `set` end on a refusal without a return value, and lets
// callers dereference an optional straight after testing it.
[[noreturn]] void refuse(std::string message) {
    throw BrowserUsageError(std::move(message));
}

// The words after the verb, taken one at a time from the front; the grammar never looks ahead.
class Words {
  public:
    explicit Words(const std::vector<std::string>& words) : words_(words) {}

    std::optional<std::string> next() {
        // Running out is not an error here and leaves the position alone, so a reading can ask for
        // an optional word and get nullopt however often it asks.
        if (at_ == words_.size()) return std::nullopt;
        return words_[at_++];
    }

    // The next word; without one the line fails with `usage`.
    std::string need(std::string_view usage) {
        auto word = next();
        if (!word) refuse(std::string(usage));
        // The word is already a copy made by `next`, so moving it out does not disturb the
        // command's own vector.
        return std::move(*word);
    }

  private:
    // Held by reference: the vector has to outlive the cursor, as `command.words` does in
    // `parse_browser_command`.
    const std::vector<std::string>& words_;
    std::size_t at_ = 0;
};

// What a verb's reading sees besides its words: the options, the locator `find` built, the verb as typed.
struct Context {
    // The members refer to the caller's objects, and `parse_verb` passes the context as a
    // temporary, so a reading must copy what it wants to keep.
    const Command& command;
    const std::optional<Locator>& found;
    std::string_view verb;
};

// The element a verb acts on: `find`'s locator, else the next word as a target.
Locator target(Words& words, const Context& context) {
    // No word is consumed in this case. `fill #q x` takes `#q` as target and `x` as text, while
    // after `find label Email` the line `fill x` takes `x` as text at once.
    if (context.found) return *context.found;
    // The usage is made from the verb as typed, so the shared readings name the right one: `text`
    // alone fails with `text <target>`.
    return locator::Target{words.need(fmt::format("{} <target>", context.verb))};
}

std::int32_t parse_tab_id(const std::string& word) {
    // The range is that of the result type, so the cast below cannot lose bits: -1 passes, while
    // 2147483648, one past the maximum, is refused.
    const auto id =
        read_signed(word, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!id) refuse(fmt::format("{} is not a tab id; `vorn browser tab` lists them", word));
    return static_cast<std::int32_t>(*id);
}

std::uint32_t need_number(Words& words) {
    const auto word = words.next();
    // A missing word and a malformed or too large one both end as nullopt and get the same
    // refusal. The 32-bit limit keeps the cast exact.
    const auto number = word ? read_unsigned(*word, std::numeric_limits<std::uint32_t>::max()) : std::nullopt;
    if (!number) refuse("set viewport <width> <height>");
    return static_cast<std::uint32_t>(*number);
}

// A usage text as a template argument, so that the rows below can name it.
template <std::size_t N>
struct Usage {
    // A string literal cannot be a template argument itself, but a class with a public array can.
    // N counts the closing null, which `view` drops: `open <url>` has N = 11 and a view of 10
    // characters.
    char text[N];
    constexpr Usage(const char (&usage)[N]) { std::copy_n(usage, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// --- how the words of a verb are read: the shapes most verbs share, then the verbs with rules of their own

using Reading = BrowserAction (*)(Words&, const Context&);

// Takes no words, so anything typed after such a verb is left for `parse_verb` to refuse. A
// locator from `find` goes unused.
template <class Step>
BrowserAction bare(Words&, const Context&) {
    return Step{};
}

template <class Step>
BrowserAction on_target(Words& words, const Context& context) {
    return Step{.at = target(words, context)};
}

// `member` points at the field to fill, which lets one function serve `open`, `press` and `eval`.
// The context is ignored, so `find testid save open about:blank` opens the page and drops the
// locator.
template <class Step, auto member, Usage usage>
BrowserAction one_word(Words& words, const Context&) {
    Step step;
    step.*member = words.need(usage.view());
    return step;
}

template <class Step, auto member, Usage usage>
BrowserAction target_and_word(Words& words, const Context& context) {
    Step step;
    // The target has to be read before the word, since both come off the same cursor and are told
    // apart by position alone.
    step.at = target(words, context);
    step.*member = words.need(usage.view());
    return step;
}

// The short forms `text` and `count` insist on a target through `target()`, whereas `get` accepts
// a line without one.
template <browser::GetKind what>
BrowserAction get_of_target(Words& words, const Context& context) {
    return browser::Get{.what = what, .attribute = {}, .at = target(words, context)};
}

template <browser::IsKind what>
BrowserAction is_of_target(Words& words, const Context& context) {
    return browser::Is{.what = what, .at = target(words, context)};
}

BrowserAction tab(Words& words, const Context&) {
    const auto word = words.next();
    if (!word) return browser::Tabs{};
    // The keywords are tried before the number, so just the words left over have to be tab ids. A
    // bare `tab new` carries no url.
    if (*word == "new") return browser::TabNew{.url = words.next()};
    if (*word == "close") {
        const auto id = words.next();
        // An absent id stays nullopt, but a present one must parse: `tab close x` is refused
        // instead of being treated as a plain close.
        return browser::TabClose{.id = id ? std::optional(parse_tab_id(*id)) : std::nullopt};
    }
    return browser::TabSwitch{.id = parse_tab_id(*word)};
}

BrowserAction snapshot(Words&, const Context& context) {
    const Command& c = context.command;
    return browser::Snapshot{.interactive = c.interactive, .compact = c.compact, .selector = c.selector};
}

BrowserAction scroll(Words& words, const Context&) {
    // The direction is passed on unchecked, so `scroll sideways` parses. The amount of 500 stands
    // unless a second word replaces it, and that word may be negative.
    browser::Scroll step{.direction = words.need("scroll <up|down|left|right> [pixels]"), .amount = 500.0};
    if (const auto pixels = words.next()) {
        const auto amount = read_float(*pixels);
        if (!amount) refuse("scroll <direction> [pixels]");
        step.amount = *amount;
    }
    return step;
}

BrowserAction get(Words& words, const Context& context) {
    using enum browser::GetKind;
    constexpr std::pair<std::string_view, browser::GetKind> kinds[] = {
        {"text", text}, {"html", html},   {"value", value}, {"title", title},
        {"url", url},   {"count", count}, {"box", box},
    };
    const std::string what = words.need(get_usage);
    // Handled apart from the table because `attr` needs two words, target then name. After `find
    // first a` the target is known, so `get attr href` reads just the name.
    if (what == "attr") {
        browser::Get step{.what = attr, .attribute = {}, .at = std::nullopt};
        step.at =
            context.found ? *context.found : Locator{locator::Target{words.need("get attr <target> <name>")}};
        step.attribute = words.need("get attr <target> <name>");
        return step;
    }
    const auto* kind =
        std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return k.first == what; });
    if (kind == std::end(kinds)) refuse(fmt::format("get {}? {}", what, get_usage));
    // The target is optional for the kinds in the table: `get title` leaves `at` empty.
    browser::Get step{.what = kind->second, .attribute = {}, .at = context.found};
    // A word is taken only when `find` gave no locator; otherwise it stays on the cursor and is
    // refused as unexpected.
    if (!step.at) {
        if (auto word = words.next()) step.at = locator::Target{std::move(*word)};
    }
    return step;
}

BrowserAction is(Words& words, const Context& context) {
    using enum browser::IsKind;
    const std::string what = words.need("is <visible|enabled|checked> <target>");
    browser::Is step;
    if (what == "visible") {
        step.what = visible;
    } else if (what == "enabled") {
        step.what = enabled;
    } else if (what == "checked") {
        step.what = checked;
    } else {
        // This branch does not return, so `what` is set whenever the target is read.
        refuse(fmt::format("is {}? visible, enabled or checked", what));
    }
    step.at = context.found ? *context.found : Locator{locator::Target{words.need("is <what> <target>")}};
    return step;
}

BrowserAction wait(Words& words, const Context& context) {
    const Command& c = context.command;
    browser::Wait step{
        .selector = std::nullopt, .ms = std::nullopt, .url = c.url, .text = c.text, .load = c.load};
    if (auto word = words.next()) {
        // One word serves two meanings, decided by whether it reads as an unsigned whole number:
        // `1500` becomes milliseconds, while `#done`, `-5` and `1.5` become selectors. With no
        // word, both stay empty and the options alone describe the wait.
        if (const auto ms = read_unsigned(*word, std::numeric_limits<std::uint64_t>::max())) {
            step.ms = *ms;
        } else {
            step.selector = std::move(*word);
        }
    }
    return step;
}

BrowserAction screenshot(Words& words, const Context& context) {
    return browser::Screenshot{.path = words.next(), .full = context.command.full};
}

BrowserAction record(Words& words, const Context&) {
    const std::string what = words.need("record <start|stop [name]>");
    // No name is read here, so `record start demo` is refused for its extra word, while `record
    // stop demo` keeps it.
    if (what == "start") return browser::RecordStart{};
    if (what == "stop") return browser::RecordStop{.name = words.next()};
    refuse(fmt::format("record {}? start or stop", what));
}

BrowserAction set(Words& words, const Context&) {
    const std::string what = words.need(set_usage);
    if (what == "viewport") {
        // The width leaves the cursor first, then the height; swapping the two reads would swap
        // the sizes.
        const std::uint32_t width = need_number(words);
        return browser::SetViewport{.width = width, .height = need_number(words)};
    }
    if (what == "device") return browser::SetDevice{.name = words.need("set device <name>")};
    refuse(std::string(set_usage));
}

BrowserAction zoom(Words& words, const Context&) {
    std::string percent = words.need("zoom <percent|reset>");
    if (percent == "reset") return browser::Zoom{.percent = 100};
    // Drops a single percent sign: `150%` reads as 150, but `150%%` leaves `150%`, which is not a
    // number. The empty test comes first because `back()` on an empty string is undefined.
    if (!percent.empty() && percent.back() == '%') percent.pop_back();
    const auto number = read_unsigned(percent, std::numeric_limits<std::uint32_t>::max());
    if (!number) refuse("zoom <percent|reset>");
    return browser::Zoom{.percent = static_cast<std::uint32_t>(*number)};
}

// --- options that only some verbs take --------------------------------------------------------------------

enum Option : unsigned {
    none = 0,
    interactive = 1 << 0,
    compact = 1 << 1,
    selector = 1 << 2,
    name = 1 << 3,
    exact = 1 << 4,
    url = 1 << 5,
    text = 1 << 6,
    load = 1 << 7,
    full = 1 << 8,
};

// In the order they are checked.
struct OptionRule {
    std::string_view spelling;
    Option option;
    bool (*given)(const Command&);
};
// The lambdas capture nothing, so they convert to function pointers and the table can be
// constexpr. The order decides which option is named when several are wrong: `click -i --full`
// complains about `-i`.
constexpr OptionRule option_rules[] = {
    {"-i", interactive, [](const Command& c) { return c.interactive; }},
    {"-c", compact, [](const Command& c) { return c.compact; }},
    {"-s", selector, [](const Command& c) { return c.selector.has_value(); }},
    {"--name", name, [](const Command& c) { return c.name.has_value(); }},
    {"--exact", exact, [](const Command& c) { return c.exact; }},
    {"--url", url, [](const Command& c) { return c.url.has_value(); }},
    {"--text", text, [](const Command& c) { return c.text.has_value(); }},
    {"--load", load, [](const Command& c) { return c.load.has_value(); }},
    {"--full", full, [](const Command& c) { return c.full; }},
};

// --- the verbs --------------------------------------------------------------------------------------------

struct Verb {
    std::string_view word;
    Reading read;
    unsigned options = none;  // the options it allows
};

using namespace browser;
// Words match exactly, so `Back` is unknown. `find` has no row, which means a second `find` after
// a locator is refused like an unknown verb.
constexpr Verb verbs[] = {
    {"open", one_word<Open, &Open::url, "open <url>">},
    {"back", bare<Back>},
    {"forward", bare<Forward>},
    {"reload", bare<Reload>},
    {"close", bare<Close>},
    {"tab", tab},
    {"snapshot", snapshot, interactive | compact | selector},
    {"click", on_target<Click>},
    {"dblclick", on_target<DblClick>},
    {"focus", on_target<Focus>},
    {"hover", on_target<Hover>},
    {"check", on_target<Check>},
    {"uncheck", on_target<Uncheck>},
    {"scrollintoview", on_target<ScrollIntoView>},
    {"type", target_and_word<Type, &Type::text, "type <target> <text>">},
    {"fill", target_and_word<Fill, &Fill::text, "fill <target> <text>">},
    {"select", target_and_word<Select, &Select::value, "select <target> <value>">},
    {"text", get_of_target<GetKind::text>},
    {"count", get_of_target<GetKind::count>},
    {"visible", is_of_target<IsKind::visible>},
    {"press", one_word<Press, &Press::key, "press <key>">},
    {"scroll", scroll},
    {"get", get},
    {"is", is},
    {"wait", wait, url | text | load},
    {"screenshot", screenshot, full},
    {"eval", one_word<Eval, &Eval::js, "eval <js>">},
    {"console", bare<Console>},
    {"errors", bare<Errors>},
    {"record", record},
    {"set", set},
    {"zoom", zoom},
};

// `find` builds a locator and hands the verb after it to the table.
constexpr unsigned find_options = name | exact;

// The pointer leads into the static table and stays valid; an unknown word gives nullptr, which
// callers must test.
const Verb* verb_named(std::string_view word) {
    const auto* verb =
        std::find_if(std::begin(verbs), std::end(verbs), [&](const Verb& v) { return v.word == word; });
    return verb == std::end(verbs) ? nullptr : verb;
}

void check_options(const Command& command, std::string_view verb) {
    // An unknown verb keeps this empty set, so `jump -i` is refused for its option before the verb
    // itself is looked at.
    unsigned allowed = none;
    if (verb == "find") {
        allowed = find_options;
    } else if (const Verb* known = verb_named(verb)) {
        allowed = known->options;
    }
    for (const auto& rule : option_rules) {
        // For `snapshot` the allowed bits are 1 + 2 + 4 = 7; `--full` is 256, and 7 & 256 is 0, so
        // it is refused.
        if (rule.given(command) && (allowed & rule.option) == 0) {
            refuse(fmt::format("browser {} takes no {}", verb, rule.spelling));
        }
    }
}

Locator find_locator(Words& words, const Command& command) {
    const std::string kind = words.need(find_usage);
    // Read before the kind is checked, so `find shape` alone gets the general usage and `find
    // shape x` gets the message naming `shape`. For `nth` this word is the index, and the selector
    // follows it.
    std::string value = words.need(find_usage);
    // `--name` is carried by the role locator alone; with the other kinds it is accepted and has
    // no effect on the result.
    if (kind == "role") return locator::Role{.role = value, .name = command.name, .exact = command.exact};
    if (kind == "text") return locator::Text{.text = value, .exact = command.exact};
    if (kind == "label") return locator::Label{.label = value, .exact = command.exact};
    if (kind == "placeholder") return locator::Placeholder{.placeholder = value, .exact = command.exact};
    if (kind == "alt") return locator::Alt{.alt = value, .exact = command.exact};
    if (kind == "title") return locator::Title{.title = value, .exact = command.exact};
    if (kind == "testid") return locator::TestId{.id = value};
    if (kind == "first") return locator::Nth{.selector = value, .index = 0};
    if (kind == "last") return locator::Nth{.selector = value, .index = -1};
    if (kind == "nth") {
        const auto index = read_signed(value, std::numeric_limits<std::int64_t>::min(),
                                       std::numeric_limits<std::int64_t>::max());
        if (!index) refuse("find nth <index> <selector> <verb>");
        // The index is signed, so `find nth -1 li` builds the same locator as `find last li`.
        return locator::Nth{.selector = words.need(find_usage), .index = *index};
    }
    refuse(fmt::format("find {}? {}", kind, find_usage));
}

BrowserAction parse_verb(std::string_view verb, Words& words, const std::optional<Locator>& found,
                         const Command& command) {
    const Verb* known = verb_named(verb);
    if (known == nullptr) refuse(fmt::format("browser {}? {}", verb, browser_verb_list));
    BrowserAction action = known->read(words, Context{command, found, verb});
    // Has to come after the reading, which alone knows how many words its verb takes.
    if (const auto extra = words.next()) refuse(fmt::format("browser {}: unexpected `{}`", verb, *extra));
    return action;
}

}  // namespace

BrowserAction parse_browser_command(const Command& command) {
    Words words(command.words);
    const auto verb = words.next();
    if (!verb) refuse(std::string(browser_verb_list));
    // Runs before more words are taken and sees the outer verb. So `find text x wait --url u` is
    // refused, although `wait` by itself allows `--url`.
    check_options(command, *verb);
    if (*verb != "find") return parse_verb(*verb, words, std::nullopt, command);
    const std::optional<Locator> found = find_locator(words, command);
    // Kept in a named string because `parse_verb` and the context hold views of it.
    const std::string inner = words.need(find_usage);
    return parse_verb(inner, words, found, command);
}

}  // namespace cli
