#include <fmt/format.h>

#include "cli/command_line/cli_command.h"

namespace cli {
namespace {

ConversionError missing_argument(const std::string& id) {
    return {ConversionError::Kind::missing_argument,
            "the following required argument was not provided: " + id};
}

ConversionError invalid_subcommand(const std::string& name) {
    return {ConversionError::Kind::invalid_subcommand,
            fmt::format("the subcommand '{}' wasn't recognized", name)};
}

std::pair<std::string, Matches> require_subcommand(Matches& matches) {
    auto sub = matches.take_subcommand();
    if (!sub) {
        throw ConversionError{ConversionError::Kind::missing_subcommand,
                              "a subcommand is required but one was not provided"};
    }
    return std::move(*sub);
}

// One field of a record, moved out of the matches by the field's type: a value is required (a flag
// always has one), an optional may be absent, a list takes every value given.
template <class T>
void take(Matches& matches, const std::string& id, T& out) {
    auto value = matches.take_one<T>(id);
    if (!value) throw missing_argument(id);
    out = std::move(*value);
}
template <class T>
void take(Matches& matches, const std::string& id, std::optional<T>& out) {
    out = matches.take_one<T>(id);
}
template <class T>
void take(Matches& matches, const std::string& id, std::vector<T>& out) {
    out = matches.take_all<T>(id);
}

template <class Record>
Record read_record(Matches& matches) {
    Record record{};
    for_each_field<Record>(
        [&](auto, const auto& field) { take(matches, std::string(field.key), record.*field.member); });
    return record;
}

template <class Command>
Command read_command(Matches& matches);

// The alternative of `Subcommands` whose name was chosen, read from that subcommand's matches.
template <class Subcommands, std::size_t I = 0>
Subcommands read_chosen(const std::string& name, Matches& matches) {
    if constexpr (I == std::variant_size_v<Subcommands>) {
        throw invalid_subcommand(name);
    } else {
        using Command = std::variant_alternative_t<I, Subcommands>;
        if (name == Command::name) return read_command<Command>(matches);
        return read_chosen<Subcommands, I + 1>(name, matches);
    }
}

template <class Subcommands>
Subcommands read_subcommand(Matches& matches) {
    auto [name, sub] = require_subcommand(matches);
    return read_chosen<Subcommands>(name, sub);
}

// A command holds its record (`args`), the choice of its subcommands (`sub`) or nothing; the two whose
// shape is their own have readers below.
template <class Command>
Command read_command(Matches& matches) {
    if constexpr (requires { &Command::args; }) {
        return Command{read_record<decltype(Command::args)>(matches)};
    } else if constexpr (requires { &Command::sub; }) {
        return Command{read_subcommand<decltype(Command::sub)>(matches)};
    } else {
        return Command{};
    }
}

// `share` takes a port of its own or a subcommand, or neither.
template <>
cmd::Share read_command<cmd::Share>(Matches& matches) {
    args::share::ShareArgs args;
    args.port = matches.take_one<std::uint16_t>("port");
    args.session = matches.take_one<std::string>("session");
    if (auto sub = matches.take_subcommand()) {
        args.subcommand = read_chosen<ShareSubcommand>(sub->first, sub->second);
    }
    return {std::move(args)};
}

// The hidden `service` names the mode of the background service by its subcommand.
template <>
cmd::Service read_command<cmd::Service>(Matches& matches) {
    auto [name, sub] = require_subcommand(matches);
    if (name == "start") return {ServiceMode::start};
    if (name == "status") return {ServiceMode::status};
    if (name == "uninstall") return {ServiceMode::uninstall};
    if (name == "tunnel") {
        const auto state = read_record<args::server::Tunnel>(sub).state;
        return {state == OnOff::on ? ServiceMode::tunnel_on : ServiceMode::tunnel_off};
    }
    throw invalid_subcommand(name);
}

}  // namespace

CliCommand command_from_matches(Matches& matches) {
    return read_subcommand<CliCommand>(matches);
}

}  // namespace cli
