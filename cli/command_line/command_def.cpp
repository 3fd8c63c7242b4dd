/*
 * Provides the pieces from which the command tree is built and searched. Free functions create
 * arguments and commands, deriving an option's visible names from its id. Members then append to a
 * command, or look up a direct child or argument by exact name and give null when there is none.
 */
#include "cli/command_line/command_def.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

namespace cli {
namespace {

std::string kebab(std::string id) {
    std::replace(id.begin(), id.end(), '_', '-');
    return id;
}

std::string upper(std::string id) {
    // std::toupper is undefined for most negative values, which a plain char may hold, hence the
    // cast.
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

}  // namespace

ArgDef positional(std::string id, std::string value_name) {
    ArgDef arg;
    arg.id = std::move(id);
    arg.value_name = std::move(value_name);
    return arg;
}

ArgDef option(std::string id) {
    ArgDef arg;
    // token_file gives --token-file and TOKEN_FILE; id moves last because both are derived from
    // it.
    arg.long_name = kebab(id);
    arg.value_name = upper(id);
    arg.id = std::move(id);
    return arg;
}

ArgDef flag(std::string id) {
    ArgDef arg;
    arg.long_name = kebab(id);
    arg.is_flag = true;
    arg.id = std::move(id);
    return arg;
}

CommandDef command(std::string_view name, std::string about) {
    CommandDef def;
    def.name = std::string(name);
    def.about = std::move(about);
    return def;
}

CommandDef& CommandDef::add_args(std::vector<ArgDef> more) & {
    args.insert(args.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return *this;
}

CommandDef& CommandDef::add(CommandDef subcommand) & {
    subcommands.push_back(std::move(subcommand));
    return *this;
}

CommandDef& CommandDef::group() & {
    subcommand_required = true;
    help_when_bare = true;
    return *this;
}

// The pointer goes into the subcommands vector, so adding another can invalidate it.
const CommandDef* CommandDef::find_subcommand(std::string_view word) const {
    for (const auto& sub : subcommands) {
        if (sub.name == word) return &sub;
    }
    return nullptr;
}

CommandDef* CommandDef::find_subcommand(std::string_view word) {
    // as_const selects the const overload; without it this would call itself.
    return const_cast<CommandDef*>(std::as_const(*this).find_subcommand(word));
}

const ArgDef* CommandDef::find_arg(std::string_view id) const {
    for (const auto& arg : args) {
        if (arg.id == id) return &arg;
    }
    return nullptr;
}

}  // namespace cli
