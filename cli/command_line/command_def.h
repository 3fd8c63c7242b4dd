#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_line/value_parsers.h"

namespace cli {

// One declared argument. Parsing, help, usage errors and completion scripts all read the same
// declaration, so what `vorn` accepts and what it documents cannot drift apart.
struct ArgDef {
    std::string id;          // snake_case; the key its values are read back by
    std::string long_name;   // without "--"; empty for a positional
    char short_name = 0;     // 0 for none
    std::string value_name;  // empty for a flag
    ValueKind kind = ValueKind::text;
    bool is_flag = false;
    bool multiple = false;  // a repeatable option, or a positional taking one or more words
    bool required = false;
    bool hidden = false;
    bool global = false;                  // also accepted on every command below the one declaring it
    bool allow_negative_numbers = false;  // "-200" is a value, not an option
    bool takes_rest = false;   // once it has a word, every later word is its value, options included
    char value_delimiter = 0;  // each value is split at this character
    std::optional<std::string> default_value;
    std::vector<std::string> hidden_aliases;  // further long spellings, never shown
    std::vector<std::string> conflicts_with;  // ids
    std::string help;

    bool is_positional() const { return long_name.empty() && short_name == 0; }
    bool takes_value() const { return !is_flag; }

    // Fluent setters for a new argument, so an argument set reads as a table.
    ArgDef&& set_required() && {
        required = true;
        return std::move(*this);
    }
    ArgDef&& set_hidden() && {
        hidden = true;
        return std::move(*this);
    }
    ArgDef&& set_global() && {
        global = true;
        return std::move(*this);
    }
    ArgDef&& set_multiple() && {
        multiple = true;
        return std::move(*this);
    }
    ArgDef&& set_kind(ValueKind k) && {
        kind = k;
        return std::move(*this);
    }
    ArgDef&& set_short(char c) && {
        short_name = c;
        return std::move(*this);
    }
    ArgDef&& set_long(std::string name) && {
        long_name = std::move(name);
        return std::move(*this);
    }
    ArgDef&& set_value_name(std::string name) && {
        value_name = std::move(name);
        return std::move(*this);
    }
    ArgDef&& alias(std::string name) && {
        hidden_aliases.push_back(std::move(name));
        return std::move(*this);
    }
    ArgDef&& conflicts(std::string other) && {
        conflicts_with.push_back(std::move(other));
        return std::move(*this);
    }
    ArgDef&& negative_numbers() && {
        allow_negative_numbers = true;
        return std::move(*this);
    }
    ArgDef&& rest() && {
        takes_rest = true;
        multiple = true;
        return std::move(*this);
    }
    ArgDef&& delimiter(char c) && {
        value_delimiter = c;
        return std::move(*this);
    }
    ArgDef&& default_to(std::string value) && {
        default_value = std::move(value);
        return std::move(*this);
    }
    ArgDef&& with_help(std::string text) && {
        help = std::move(text);
        return std::move(*this);
    }

    bool operator==(const ArgDef&) const = default;
};

// A positional taking one word; its value name is given, as the tables name it.
ArgDef positional(std::string id, std::string value_name);
// `--<id in kebab case> <VALUE>`, the value name the id in upper case.
ArgDef option(std::string id);
// `--<id in kebab case>`, no value.
ArgDef flag(std::string id);

// An argument set in declaration order, built by moving each argument in (an initializer list would copy).
template <class... Args>
std::vector<ArgDef> arg_set(Args&&... args) {
    std::vector<ArgDef> set;
    set.reserve(sizeof...(args));
    (set.push_back(std::forward<Args>(args)), ...);
    return set;
}

// One node of the command tree.
struct CommandDef {
    std::string name;
    std::string about;
    std::string long_about;  // shown by --help in place of `about` when set
    std::string after_help;
    std::string version;  // the root's alone
    bool hidden = false;
    bool subcommand_required = false;
    bool help_when_bare = false;          // given nothing at all, print help as a usage error
    bool args_block_subcommands = false;  // once one of its own arguments is matched, no subcommand follows
    std::vector<ArgDef> args;
    std::vector<CommandDef> subcommands;
    // Set on a command that is only named so far (`build_cli_outline`): given a command holding just its
    // name, about and hidden mark, gives the whole of it.
    CommandDef (*unbuilt)(CommandDef) = nullptr;

    // Builders. On a temporary they move it along, so that building the tree copies no subtree.
    CommandDef& add_args(std::vector<ArgDef> more) &;
    CommandDef&& add_args(std::vector<ArgDef> more) && { return std::move(add_args(std::move(more))); }
    CommandDef& add(CommandDef subcommand) &;
    CommandDef&& add(CommandDef subcommand) && { return std::move(add(std::move(subcommand))); }
    CommandDef& group() &;  // requires a subcommand, and bare prints its help
    CommandDef&& set_hidden() && {
        hidden = true;
        return std::move(*this);
    }
    CommandDef&& with_after_help(std::string text) && {
        after_help = std::move(text);
        return std::move(*this);
    }

    const CommandDef* find_subcommand(std::string_view word) const;
    CommandDef* find_subcommand(std::string_view word);
    const ArgDef* find_arg(std::string_view id) const;

    bool operator==(const CommandDef&) const = default;
};

CommandDef command(std::string_view name, std::string about = {});

}  // namespace cli
