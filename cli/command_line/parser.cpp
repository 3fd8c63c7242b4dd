/*
 * Turns the words of a command line into a tree of Matches, or throws a CliError that says why it
 * cannot. parse_args makes a Parser for one run: run() feeds words to step(), which sorts them
 * into options, subcommands and positionals, and finish() then checks the whole chain of commands
 * and fills in defaults. Each command on the chain has a Level, and the last one is the current
 * one. Values pass through record_word() and record() into the Matches of the command that
 * declares the argument. Help and the version end the run, through show(), at the word that asks
 * for them.
 */
#include "cli/command_line/parser.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <functional>

#include "cli/command_line/cli_error.h"
#include "cli/command_line/help.h"
#include "cli/command_line/suggest.h"
#include "cli/support/number_text.h"
#include "cli/support/utf8.h"

namespace cli {
namespace {

bool starts_with(const std::string& word, std::string_view prefix) {
    return word.rfind(prefix, 0) == 0;
}

// Only whether the word reads as a number matters, so the value is dropped. step() uses this to
// let a word such as -5 fill a slot that allows negative numbers.
bool looks_like_number(const std::string& word) {
    double number = 0;
    return read_double(word, number) == std::errc{};
}

// The quote marks stay unstyled; only the text between them takes the style.
StyledText quoted(const std::string& text, Style style) {
    return StyledText().add("'").add(text, style).add("'");
}

// One command of the chain being parsed.
struct Level {
    // Neither pointer owns anything. The definition lives in the caller's tree or in built_, the
    // Matches in root_matches_ or below it.
    const CommandDef* cmd;
    Matches* matches;
    std::vector<const ArgDef*> positionals;
    std::size_t next_positional = 0;  // the slot the next positional word goes to
    // Once set, later words can no longer name a subcommand of this command.
    bool positional_taken = false;
    bool matched_any = false;       // any argument matched while this command was the current one
    std::vector<std::string> seen;  // ids of this command's own arguments, in the order first given
};

// An argument usable at the current level, with the matches it is recorded in.
struct Found {
    // Null when find_option() matched nothing; the other two are then null as well.
    const ArgDef* arg = nullptr;
    Matches* owner = nullptr;
    // Points into levels_, so it holds only until the next push_level(), which may move the
    // elements.
    Level* owner_level = nullptr;
};

// Good for one run: run() moves the result out, and nothing is reset afterwards. The argument
// vector is kept by reference and must outlive the parser.
class Parser {
  public:
    Parser(const CommandDef& root, const std::vector<std::string>& args, void (*shown)(const CliError&))
        : args_(args), shown_(shown) {
        // levels_ has at least this one entry from here on, since nothing is ever popped;
        // current() relies on that.
        push_level(root, root_matches_);
    }

    Matches run() {
        // Word 0 is the program name and is skipped. next_value_for() also moves index_, past a
        // value it takes, so that the loop does not read that word a second time.
        for (index_ = 1; index_ < args_.size(); ++index_) step(args_[index_]);
        finish();
        // A plain return would try to copy a member, and Matches cannot be copied because it holds
        // a unique_ptr.
        return std::move(root_matches_);
    }

  private:
    Level& current() { return levels_.back(); }

    CommandPath path() const {
        CommandPath out;
        for (const auto& level : levels_) out.push_back(level.cmd);
        return out;
    }

    // Makes `cmd` the current command. Pointers to it and to its arguments are kept, so both
    // references must stay valid for the rest of the parse.
    void push_level(const CommandDef& cmd, Matches& matches) {
        Level level{&cmd, &matches, {}, 0, false, false, {}};
        for (const auto& arg : cmd.args) {
            if (arg.is_positional()) level.positionals.push_back(&arg);
        }
        levels_.push_back(std::move(level));
    }

    // Null when the command has no positionals or all its slots are filled. A `multiple` slot is
    // never moved past, so it stays open to the end of the line.
    const ArgDef* open_positional() {
        Level& level = current();
        return level.next_positional < level.positionals.size() ? level.positionals[level.next_positional]
                                                                : nullptr;
    }

    // With args_block_subcommands, any argument given at this level rules subcommands out, even an
    // option declared by a command above: after `share --machine studio`, the word `start` is read
    // as a positional.
    bool can_take_subcommand() {
        Level& level = current();
        return !level.cmd->subcommands.empty() && !level.positional_taken && !after_dashdash_ &&
               !(level.cmd->args_block_subcommands && level.matched_any);
    }

    // The order of the tests decides what a word means: rest of the line, then `--`, then options,
    // then subcommands, and a positional when nothing else fits.
    void step(const std::string& word) {
        if (rest_mode_) return take_positional(word);
        if (!after_dashdash_) {
            // Only the first `--` is dropped. A second one skips this block and is taken as a
            // positional.
            if (word == "--") {
                after_dashdash_ = true;
                return;
            }
            const ArgDef* slot = open_positional();
            // When the open slot takes the rest of the line, an unknown option is its first word
            // and not an error. Options known here are still recognised until that first word has
            // been taken.
            const bool hyphen_value = slot != nullptr && slot->takes_rest;
            if (starts_with(word, "--")) {
                if (take_long(word, hyphen_value)) return;
                return take_positional(word);
            }
            // A lone `-` is no option; it goes on to the subcommand and positional steps.
            if (word.size() > 1 && word[0] == '-') {
                // Has to come before take_short(), which would read the `5` of `-5` as an option
                // letter.
                if (slot != nullptr && slot->allow_negative_numbers && looks_like_number(word)) {
                    return take_positional(word);
                }
                if (take_short(word, hyphen_value)) return;
                return take_positional(word);
            }
        }
        if (can_take_subcommand()) {
            if (const CommandDef* sub = reached(current().cmd->find_subcommand(word))) {
                auto matches = std::make_unique<Matches>();
                // Taken before the unique_ptr is moved away. The move hands over the pointer and
                // leaves the object where it is, so the reference stays good.
                Matches& sub_matches = *matches;
                current().matches->set_subcommand(sub->name, std::move(matches));
                push_level(*sub, sub_matches);
                return;
            }
            // Tested after the lookup, so a declared subcommand called `help` would win.
            // show_help_of() does not return.
            if (word == "help") show_help_of(index_ + 1);
        }
        take_positional(word);
    }

    // Looks an option up on the current command, then among the global options of the commands above.
    Found find_option(const std::function<bool(const ArgDef&)>& matches) {
        // Goes from the current command up to the root, so an option declared further down hides a
        // global one of the same name above. The value is filed with the command that declares the
        // option, wherever on the line it was given.
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
            for (const auto& arg : level->cmd->args) {
                if (arg.is_positional()) continue;
                if (level != levels_.rbegin() && !arg.global) continue;
                if (matches(arg)) return {&arg, level->matches, &*level};
            }
        }
        return {};
    }

    // The names find_option() could match from here, less the hidden ones, so that no tip gives a
    // hidden option away. `--help` and `--version` are recognised by name in take_long() and have
    // to be added by hand.
    std::vector<std::string> visible_long_names() {
        std::vector<std::string> names;
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
            for (const auto& arg : level->cmd->args) {
                if (arg.is_positional() || arg.hidden) continue;
                if (level != levels_.rbegin() && !arg.global) continue;
                names.push_back("--" + arg.long_name);
            }
        }
        names.push_back("--help");
        if (levels_.size() == 1 && !levels_[0].cmd->version.empty()) names.push_back("--version");
        return names;
    }

    // Returns false only when the option is unknown and `hyphen_value` is set; the caller then
    // takes the word as a positional. Otherwise the option is recorded or an error thrown.
    bool take_long(const std::string& word, bool hyphen_value) {
        const std::size_t equals = word.find('=');
        // For `--port=-1` the sign is at 6, so the name is the 4 characters from 2, `port`, and
        // the attached value is `-1`. An empty value, as in `--port=`, still counts as attached,
        // and the next word is left alone.
        const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const std::optional<std::string> attached =
            equals == std::string::npos ? std::nullopt : std::optional(word.substr(equals + 1));
        // Acts at once, before later words are read and before finish() looks for required
        // arguments, so `session attach --help` works without `--bot`.
        if (name == "help") show_help(true);
        if (name == "version" && levels_.size() == 1 && !current().cmd->version.empty()) show_version();

        const Found found = find_option([&](const ArgDef& arg) {
            return arg.long_name == name || std::find(arg.hidden_aliases.begin(), arg.hidden_aliases.end(),
                                                      name) != arg.hidden_aliases.end();
        });
        if (found.arg == nullptr) {
            if (hyphen_value) return false;
            // The part from `=` on is left out of the message; without an `=` the count is npos
            // and the whole word is kept.
            const std::string shown = utf8_lossy(word.substr(0, equals));
            std::vector<StyledText> tips;
            if (const auto similar = closest_match(shown, visible_long_names())) {
                tips.push_back(
                    StyledText().add("a similar argument exists: ").add(quoted(*similar, Style::valid)));
            } else {
                tips.push_back(as_value_tip(shown));
            }
            throw_unexpected(shown, tips);
        }
        const ArgDef& arg = *found.arg;
        if (arg.is_flag) {
            if (attached) {
                const CommandPath usage = path();
                throw usage_error(ErrorKind::unexpected_value,
                                  StyledText()
                                      .add("unexpected value ")
                                      .add(quoted(utf8_lossy(*attached), Style::invalid))
                                      .add(" for ")
                                      .add(quoted(arg_display(arg), Style::literal))
                                      .add(" found; no more were expected"),
                                  {}, {}, usage);
            }
            record(found, Value{true});
            return true;
        }
        record_word(found, attached ? *attached : next_value_for(arg));
        return true;
    }

    // Reads a bundle letter by letter. Flags may follow one another, and the first option that
    // needs a value takes what is left of the word, or the next word when nothing is left.
    bool take_short(const std::string& word, bool hyphen_value) {
        for (std::size_t i = 1; i < word.size(); ++i) {
            const char letter = word[i];
            if (letter == 'h') show_help(false);
            if (letter == 'V' && levels_.size() == 1 && !current().cmd->version.empty()) show_version();
            const Found found = find_option([&](const ArgDef& arg) { return arg.short_name == letter; });
            if (found.arg == nullptr) {
                // Only the first letter can turn the word into a positional. After that, flags
                // from the same word have already been recorded, so an unknown letter is an error.
                if (i == 1 && hyphen_value) return false;
                const std::string shown = utf8_lossy(std::string("-") + letter);
                throw_unexpected(shown, {as_value_tip(shown)});
            }
            if (found.arg->is_flag) {
                record(found, Value{true});
                continue;
            }
            std::string rest = word.substr(i + 1);
            // Makes `-x=5` and `-x5` give the same value for an option `x`.
            if (starts_with(rest, "=")) rest.erase(0, 1);
            record_word(found, rest.empty() ? next_value_for(*found.arg) : rest);
            return true;
        }
        return true;
    }

    // The word after an option that needs a value; a word that looks like another option is not taken.
    std::string next_value_for(const ArgDef& arg) {
        if (index_ + 1 < args_.size()) {
            const std::string& next = args_[index_ + 1];
            // A lone `-` and an empty word are accepted as values. A negative number is not, so it
            // has to be attached with `=`.
            if (!(next.size() > 1 && next[0] == '-')) {
                ++index_;
                return next;
            }
        }
        std::vector<StyledText> context;
        const auto possible = possible_values(arg.kind);
        if (!possible.empty()) context.push_back(possible_values_line(possible));
        const CommandPath usage = path();
        throw usage_error(ErrorKind::missing_value,
                          StyledText()
                              .add("a value is required for ")
                              .add(quoted(arg_display(arg), Style::literal))
                              .add(" but none was supplied"),
                          context, {}, usage);
    }

    void take_positional(const std::string& word) {
        const ArgDef* slot = open_positional();
        if (slot == nullptr) {
            const std::string shown = utf8_lossy(word);
            // With no slot open, a word that could still have been a subcommand is reported as a
            // misspelt one; otherwise it is one argument too many.
            if (!current().cmd->subcommands.empty() && !current().positional_taken && !after_dashdash_) {
                std::vector<std::string> names;
                for (const auto& sub : current().cmd->subcommands) {
                    if (!sub.hidden) names.push_back(sub.name);
                }
                std::vector<StyledText> tips;
                if (const auto similar = closest_match(shown, names)) {
                    tips.push_back(StyledText()
                                       .add("a similar subcommand exists: ")
                                       .add(quoted(*similar, Style::valid)));
                }
                const CommandPath usage = path();
                throw usage_error(
                    ErrorKind::invalid_subcommand,
                    StyledText().add("unrecognized subcommand ").add(quoted(shown, Style::invalid)), {}, tips,
                    usage);
            }
            std::vector<StyledText> tips;
            // After `--` a word that begins with a hyphen can get here as well. A plain extra
            // word, such as `third` in `video add a.mov name third`, gets no tip.
            if (!shown.empty() && shown[0] == '-') tips.push_back(as_value_tip(shown));
            throw_unexpected(shown, tips);
        }
        Level& level = current();
        level.positional_taken = true;
        record_word({slot, level.matches, &level}, word);
        if (slot->takes_rest) rest_mode_ = true;
        // A slot for several values stays open: in `issue-card o/r 12 13` the first word moves on
        // to the second slot, which then takes both numbers.
        if (!slot->multiple) ++level.next_positional;
    }

    void record_word(const Found& found, const std::string& word) {
        const ArgDef& arg = *found.arg;
        std::vector<std::string> pieces;
        // With ',' as the delimiter, `a,,b` gives three pieces, the middle one empty, and each is
        // parsed on its own. An error therefore names the piece at fault and not the whole word.
        if (arg.value_delimiter != 0) {
            std::size_t start = 0;
            while (true) {
                const std::size_t end = word.find(arg.value_delimiter, start);
                pieces.push_back(
                    word.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else {
            pieces.push_back(word);
        }
        for (const auto& piece : pieces) {
            ParsedValue parsed = parse_value(arg.kind, piece);
            if (auto* error = std::get_if<ValueError>(&parsed)) throw value_error(arg, piece, *error);
            // The address comparison is false for the first piece and true for the later ones, so
            // only the first is checked as a possible repeat.
            record(found, std::get<Value>(std::move(parsed)), &pieces.front() != &piece);
        }
    }

    // All given values are stored here. `same_occurrence` marks further pieces of one word, which
    // must not count as giving the argument twice: `a,b` is accepted for a single-use option, but
    // a second use of that option is refused.
    void record(const Found& found, Value value, bool same_occurrence = false) {
        const ArgDef& arg = *found.arg;
        if (!same_occurrence && !arg.multiple && found.owner->contains(arg.id)) {
            const CommandPath usage = path();
            throw usage_error(ErrorKind::argument_conflict,
                              StyledText()
                                  .add("the argument ")
                                  .add(quoted(arg_display(arg), Style::literal))
                                  .add(" cannot be used multiple times"),
                              {}, {}, usage);
        }
        Level& owner_level = *found.owner_level;
        // Each id is entered once, at its first use, because check_conflicts() names arguments in
        // this order.
        if (std::find(owner_level.seen.begin(), owner_level.seen.end(), arg.id) == owner_level.seen.end()) {
            owner_level.seen.push_back(arg.id);
        }
        found.owner->add(arg.id, std::move(value));
        // Set on the current command and not on the owner: can_take_subcommand() and finish() ask
        // whether anything was given at this point of the chain.
        current().matched_any = true;
    }

    // Returns the error instead of throwing it, so the throw stays visible in record_word().
    CliError value_error(const ArgDef& arg, const std::string& word, const ValueError& error) {
        const CommandPath usage = path();
        switch (error.kind) {
            case ValueError::Kind::invalid_utf8:
                return usage_error(ErrorKind::invalid_utf8,
                                   StyledText().add("invalid UTF-8 was detected in one or more arguments"),
                                   {}, {}, usage);
            case ValueError::Kind::validation:
                return usage_error(ErrorKind::value_validation,
                                   StyledText()
                                       .add("invalid value ")
                                       .add(quoted(word, Style::invalid))
                                       .add(" for ")
                                       .add(quoted(arg_display(arg), Style::literal))
                                       .add(": " + error.cause),
                                   {}, {}, usage);
            // A word outside a fixed set of values is handled below the switch, where the message
            // also lists the choices and may suggest a close one.
            case ValueError::Kind::not_possible:
                break;
        }
        const std::string shown = utf8_lossy(word);
        std::vector<StyledText> tips;
        if (const auto similar = closest_match(shown, error.possible)) {
            tips.push_back(StyledText().add("a similar value exists: ").add(quoted(*similar, Style::valid)));
        }
        return usage_error(ErrorKind::invalid_value,
                           StyledText()
                               .add("invalid value ")
                               .add(quoted(shown, Style::invalid))
                               .add(" for ")
                               .add(quoted(arg_display(arg), Style::literal)),
                           {possible_values_line(error.possible)}, tips, usage);
    }

    static StyledText possible_values_line(const std::vector<std::string>& possible) {
        StyledText line;
        line.add("  [possible values: ");
        for (std::size_t i = 0; i < possible.size(); ++i) {
            if (i > 0) line.add(", ");
            line.add(possible[i], Style::valid);
        }
        return line.add("]");
    }

    static StyledText as_value_tip(const std::string& shown) {
        return StyledText()
            .add("to pass ")
            .add(quoted(shown, Style::valid))
            .add(" as a value, use ")
            .add(quoted("-- " + shown, Style::valid));
    }

    [[noreturn]] void throw_unexpected(const std::string& shown, const std::vector<StyledText>& tips) {
        const CommandPath usage = path();
        throw usage_error(
            ErrorKind::unknown_argument,
            StyledText().add("unexpected argument ").add(quoted(shown, Style::invalid)).add(" found"), {},
            tips, usage);
    }

    // The command `sub` names, whole: a command of an outline is built the first time it is reached, and
    // lives as long as the parse.
    const CommandDef* reached(const CommandDef* sub) {
        // A definition with `unbuilt` set is only a stub. unbuilt() is given a fresh definition
        // with the stub's name, description and hidden mark, and returns it filled in.
        if (sub == nullptr || sub->unbuilt == nullptr) return sub;
        CommandDef named = command(sub->name, sub->about);
        named.hidden = sub->hidden;
        // Adding to the end of a deque leaves references to its other elements valid. levels_
        // keeps such pointers, so a vector, which moves its elements when it grows, would not do.
        return &built_.emplace_back(sub->unbuilt(std::move(named)));
    }

    // Help or the version: the end of a run that went well.
    [[noreturn]] void show(CliError shown) {
        // The handler is expected to end the run. If it returns, or there is none, the outcome is
        // thrown like an error, so control never goes back to the parse.
        if (shown_ != nullptr) shown_(shown);
        throw shown;
    }

    [[noreturn]] void show_help(bool long_help) {
        show(CliError(ErrorKind::display_help, render_help(path(), long_help, help_width())));
    }

    [[noreturn]] void show_version() {
        const CommandDef& root = *levels_.front().cmd;
        show(CliError(ErrorKind::display_version, StyledText().add(root.name + " " + root.version + "\n")));
    }

    // `vorn help session new`: the long help of the command the words name.
    [[noreturn]] void show_help_of(std::size_t first_word) {
        // Starts from the commands already entered, so `session help new` and `help session new`
        // reach the same page. With no words after `help`, the current command is shown.
        CommandPath target = path();
        for (std::size_t i = first_word; i < args_.size(); ++i) {
            const CommandDef* sub = reached(target.back()->find_subcommand(args_[i]));
            if (sub == nullptr) {
                const std::string shown = utf8_lossy(args_[i]);
                std::vector<std::string> names;
                for (const auto& candidate : target.back()->subcommands) {
                    if (!candidate.hidden) names.push_back(candidate.name);
                }
                std::vector<StyledText> tips;
                if (const auto similar = closest_match(shown, names)) {
                    tips.push_back(StyledText()
                                       .add("a similar subcommand exists: ")
                                       .add(quoted(*similar, Style::valid)));
                }
                // The usage line is that of the last command that was found: for `help nope`, the
                // root.
                throw usage_error(
                    ErrorKind::invalid_subcommand,
                    StyledText().add("unrecognized subcommand ").add(quoted(shown, Style::invalid)), {}, tips,
                    target);
            }
            target.push_back(sub);
        }
        show(CliError(ErrorKind::display_help, render_help(target, true, help_width())));
    }

    // Runs after the last word, for what can be judged only once the whole line is known.
    void finish() {
        Level& leaf = current();
        const CommandDef& cmd = *leaf.cmd;
        const CommandPath usage = path();
        // matched_any belongs to the last command alone, so arguments given before its name do not
        // keep its help from being shown.
        if (cmd.help_when_bare && !leaf.matched_any) {
            throw CliError(ErrorKind::display_help_on_missing, render_help(usage, false, help_width()));
        }
        // The last command still needs a subcommand, so none was chosen; a chosen one would be the
        // last itself.
        if (cmd.subcommand_required) {
            StyledText names;
            names.add("  [subcommands: ");
            bool first = true;
            for (const auto& sub : cmd.subcommands) {
                if (sub.hidden) continue;
                if (!first) names.add(", ");
                names.add(sub.name, Style::valid);
                first = false;
            }
            names.add("]");
            std::string chain;
            for (const CommandDef* node : usage) chain += (chain.empty() ? "" : " ") + node->name;
            throw usage_error(ErrorKind::missing_subcommand,
                              StyledText()
                                  .add(quoted(chain, Style::invalid))
                                  .add(" requires a subcommand but one was not provided"),
                              {names}, {}, usage);
        }
        // From the root down, so a mistake in an outer command is reported first. Defaults come
        // last at each level: the required check looks for recorded values, and a default already
        // in place would pass for one the user gave.
        for (auto& level : levels_) {
            check_conflicts(level);
            check_required(level);
            apply_defaults(level);
        }
    }

    void check_conflicts(const Level& level) {
        // `seen` holds only what was on the line, in order, so of two conflicting arguments the
        // earlier one becomes `arg` and is named first.
        for (const auto& id : level.seen) {
            const ArgDef* arg = level.cmd->find_arg(id);
            for (const auto& other_id : level.seen) {
                const ArgDef* other = level.cmd->find_arg(other_id);
                if (other == arg) continue;
                // It is enough that one of the two lists the other, so a conflict need not be
                // declared on both sides.
                const bool conflict =
                    std::count(arg->conflicts_with.begin(), arg->conflicts_with.end(), other_id) > 0 ||
                    std::count(other->conflicts_with.begin(), other->conflicts_with.end(), id) > 0;
                if (!conflict) continue;
                // The usage line stops at the command that declares the arguments, even when
                // subcommands follow it.
                CommandPath usage;
                for (const auto& node : levels_) {
                    usage.push_back(node.cmd);
                    if (&node == &level) break;
                }
                throw usage_error(ErrorKind::argument_conflict,
                                  StyledText()
                                      .add("the argument ")
                                      .add(quoted(arg_display(*arg), Style::invalid))
                                      .add(" cannot be used with ")
                                      .add(quoted(arg_display(*other), Style::literal)),
                                  {}, {}, usage);
            }
        }
    }

    // Gathers all the missing arguments in declared order before throwing, so that one run names
    // them all.
    void check_required(const Level& level) {
        std::vector<StyledText> missing;
        for (const auto& arg : level.cmd->args) {
            if (arg.required && !level.matches->contains(arg.id)) {
                missing.push_back(StyledText().add("  ").add(arg_display(arg), Style::valid));
            }
        }
        if (missing.empty()) return;
        CommandPath usage;
        for (const auto& node : levels_) {
            usage.push_back(node.cmd);
            if (&node == &level) break;
        }
        throw usage_error(ErrorKind::missing_required_argument,
                          StyledText().add("the following required arguments were not provided:"), missing,
                          {}, usage);
    }

    void apply_defaults(const Level& level) {
        for (const auto& arg : level.cmd->args) {
            if (level.matches->contains(arg.id)) continue;
            // Absent flags are recorded as false, so every flag can be read back.
            if (arg.is_flag) level.matches->add(arg.id, Value{false});
            if (!arg.default_value) continue;
            // A default passes through the same parser as a typed word. std::get throws
            // std::bad_variant_access if that parser refuses it, so the default text must be a
            // value the argument accepts.
            ParsedValue parsed = parse_value(arg.kind, *arg.default_value);
            level.matches->add(arg.id, std::get<Value>(std::move(parsed)));
        }
    }

    const std::vector<std::string>& args_;
    void (*shown_)(const CliError&);
    std::deque<CommandDef> built_;  // the commands of an outline built so far; levels_ points into it
    Matches root_matches_;
    // The chain from the root to the current command; it only grows.
    std::vector<Level> levels_;
    std::size_t index_ = 1;
    bool after_dashdash_ = false;
    // Set once a takes_rest slot has received its first word; from then on even `--` and `-h` are
    // plain values.
    bool rest_mode_ = false;
};

}  // namespace

// `args` includes the program name as its first word. `shown` may be null; help and the version
// are then thrown as CliError, just as usage errors are.
Matches parse_args(const CommandDef& root, const std::vector<std::string>& args,
                   void (*shown)(const CliError&)) {
    return Parser(root, args, shown).run();
}

}  // namespace cli
