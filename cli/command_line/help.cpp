/*
 * Turns command definitions into the usage line, the help text and the names by which errors refer
 * to arguments. render_help gathers the visible subcommands, arguments and options as rows;
 * add_section then sets each group out in two columns, or with the help below its entry, sending
 * help texts through wrap. Nothing is kept between calls: path and width come in as parameters,
 * and help_width is where the environment and the terminal are asked. The last command of the path
 * is the one described, so the path must not be empty.
 */
#include "cli/command_line/help.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "cli/command_line/chars.h"

namespace cli {
namespace {

constexpr std::size_t indent = 2;
constexpr std::size_t gap = 2;
constexpr std::size_t next_line_indent = 10;

// One row of a two-column section: what is typed, and what it does.
struct Row {
    StyledText left;
    // Columns taken by `left`, without the section's indent. It must match the text added, because
    // add_section pads by it.
    std::size_t left_width = 0;
    std::string help;
};

std::string value_placeholder(const ArgDef& arg) {
    return "<" + arg.value_name + ">";
}

// Angle brackets mark a required argument, square ones an optional one: a required, repeatable
// NUMBERS becomes "<NUMBERS>...".
std::string positional_display(const ArgDef& arg) {
    std::string text = arg.required ? "<" + arg.value_name + ">" : "[" + arg.value_name + "]";
    if (arg.multiple) text += "...";
    return text;
}

// Breaks text into lines of at most `width` columns at blanks; the first line may start at
// `first_column`, later ones are indented by `hanging`. Existing line breaks are kept.
std::string wrap(const std::string& text, std::size_t first_column, std::size_t hanging, std::size_t width) {
    std::string out;
    std::size_t column = first_column;
    std::size_t start = 0;
    bool line_start = true;
    // `<=` lets empty text, or the empty piece after a closing line break, run through once and
    // leave at the `break`.
    while (start <= text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::string line =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        std::size_t pos = 0;
        while (pos < line.size()) {
            // In a run of blanks the words come out empty and each still adds its blank below, so
            // leading and inner blanks survive. One blank at the end of a line is dropped.
            std::size_t end = line.find(' ', pos);
            if (end == std::string::npos) end = line.size();
            const std::string word = line.substr(pos, end - pos);
            const std::size_t length = display_width(word);
            // The 1 is the blank before the word. At width 100, "stop" after column 96 gives 101
            // and moves down, while a sum of 100 still fits. A word that starts a line is put down
            // whole, even if it is wider than the room.
            if (!line_start && column + 1 + length > width) {
                out += '\n';
                out.append(hanging, ' ');
                column = hanging;
                line_start = true;
            }
            if (!line_start) {
                out += ' ';
                ++column;
            }
            out += word;
            column += length;
            line_start = false;
            pos = end + 1;
        }
        if (newline == std::string::npos) break;
        out += '\n';
        // A blank line, or the end of the text, gets no indent, which would only leave trailing
        // blanks.
        if (newline + 1 < text.size() && text[newline + 1] != '\n') out.append(hanging, ' ');
        column = hanging;
        line_start = true;
        start = newline + 1;
    }
    return out;
}

std::string with_extras(const ArgDef& arg) {
    std::string help = arg.help;
    auto append = [&](const std::string& extra) {
        // Without a help text of its own, the bracketed note comes first and needs no blank before
        // it.
        if (!help.empty()) help += ' ';
        help += extra;
    };
    if (arg.default_value) append("[default: " + *arg.default_value + "]");
    const auto possible = possible_values(arg.kind);
    if (!possible.empty()) {
        std::string list;
        for (const auto& value : possible) list += (list.empty() ? "" : ", ") + value;
        append("[possible values: " + list + "]");
    }
    return help;
}

Row option_row(const ArgDef& arg) {
    Row row;
    if (arg.short_name != 0) {
        row.left.add(std::string("-") + arg.short_name, Style::literal).add(", ");
    } else {
        // Takes the place of "-x, ", so that long names line up with and without a short one.
        row.left.add("    ");
    }
    row.left.add("--" + arg.long_name, Style::literal);
    // 4 for the short name's place and 2 for the dashes. "--machine <NAME>" comes to 4 + 2 + 7,
    // then 1 + 6 for the placeholder: 20.
    std::size_t width = 4 + 2 + char_count(arg.long_name);
    if (arg.takes_value()) {
        const std::string placeholder = value_placeholder(arg);
        row.left.add(" ").add(placeholder, Style::placeholder);
        width += 1 + char_count(placeholder);
    }
    row.left_width = width;
    row.help = with_extras(arg);
    return row;
}

Row literal_row(const std::string& text, const std::string& help) {
    Row row;
    row.left.add(text, Style::literal);
    row.left_width = char_count(text);
    row.help = help;
    return row;
}

Row flag_row(char short_name, const std::string& long_name, const std::string& help) {
    Row row;
    row.left.add(std::string("-") + short_name, Style::literal)
        .add(", ")
        .add("--" + long_name, Style::literal);
    // size() counts bytes, which equals columns for the two names passed in, "help" and "version".
    row.left_width = 4 + 2 + long_name.size();
    row.help = help;
    return row;
}

// Rows in two columns, or, for the long help (and when the left column would leave too little room),
// each help text on lines of its own below its entry with a blank line between entries.
void add_section(StyledText& out, const std::string& heading, const std::vector<Row>& rows, std::size_t width,
                 bool long_form) {
    if (rows.empty()) return;
    out.add("\n").add(heading + ":", Style::header).add("\n");
    std::size_t longest = 0;
    for (const auto& row : rows) longest = std::max(longest, row.left_width);
    // A widest entry of 20 puts the help at 2 + 20 + 2 = 24. At width 100 the limit is 50 and the
    // help stays beside its entry; at width 40 the limit is 20 and it moves below.
    const std::size_t help_column = indent + longest + gap;
    const bool next_line = long_form || help_column > width / 2;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (next_line && i > 0) out.add("\n");
        out.add(std::string(indent, ' ')).add(row.left);
        if (row.help.empty()) {
            out.add("\n");
        } else if (next_line) {
            out.add("\n").add(std::string(next_line_indent, ' '));
            out.add(wrap(row.help, next_line_indent, next_line_indent, width)).add("\n");
        } else {
            // Cannot drop below `gap`, since `longest` is at least this row's width. "-h, --help"
            // (10) next to a widest entry of 20 gets 24 - 2 - 10 = 12 blanks.
            out.add(std::string(help_column - indent - row.left_width, ' '));
            out.add(wrap(row.help, help_column, help_column, width)).add("\n");
        }
    }
}

// A block of lines each broken to `width`: an indented line (one of a list) continues two columns in from
// its own text, a line of prose at the margin.
std::string wrap_block(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t newline = text.find('\n', start);
        const std::string line =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // A line without text gives npos, which min turns into the line's length. The text is
        // split here because wrap applies one hanging indent to all it is given, and each line
        // needs its own.
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        out += wrap(line, 0, indent == 0 ? 0 : indent + 2, width);
        if (newline == std::string::npos) return out;
        out += '\n';
        start = newline + 1;
    }
}

}  // namespace

std::size_t help_width() {
    std::size_t width = 0;
    // A value that is no number reads as 0 and is treated like an unset variable.
    if (const char* columns = std::getenv("COLUMNS")) width = std::strtoul(columns, nullptr, 10);
    if (width == 0) {
        winsize size{};
        // Fails when the output is a pipe or a file; width then stays 0 and the maximum is used.
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) width = size.ws_col;
    }
    if (width == 0 || width > max_help_width) width = max_help_width;
    return width;
}

std::string arg_display(const ArgDef& arg) {
    if (arg.is_positional()) return positional_display(arg);
    std::string text = "--" + arg.long_name;
    if (arg.takes_value()) text += " " + value_placeholder(arg);
    return text;
}

StyledText render_usage(const CommandPath& path) {
    const CommandDef& cmd = *path.back();
    StyledText out;
    std::string names;
    for (const CommandDef* node : path) names += (names.empty() ? "" : " ") + node->name;
    out.add(names, Style::literal).add(" [OPTIONS]", Style::placeholder);
    for (const auto& arg : cmd.args) {
        // Required options are spelled out, as "[OPTIONS]" alone would suggest they can be left
        // off.
        if (arg.hidden || arg.is_positional() || !arg.required) continue;
        out.add(" ").add("--" + arg.long_name, Style::literal);
        if (arg.takes_value()) out.add(" " + value_placeholder(arg), Style::placeholder);
    }
    for (const auto& arg : cmd.args) {
        if (arg.hidden || !arg.is_positional()) continue;
        out.add(" " + positional_display(arg), Style::placeholder);
    }
    if (!cmd.subcommands.empty()) {
        out.add(cmd.subcommand_required ? " <COMMAND>" : " [COMMAND]", Style::placeholder);
    }
    return out;
}

StyledText render_help(const CommandPath& path, bool long_help, std::size_t width) {
    const CommandDef& cmd = *path.back();
    StyledText out;

    const std::string& about = long_help && !cmd.long_about.empty() ? cmd.long_about : cmd.about;
    if (!about.empty()) out.add(wrap(about, 0, 0, width)).add("\n\n");
    out.add("Usage:", Style::header).add(" ").add(render_usage(path)).add("\n");

    if (!cmd.subcommands.empty()) {
        std::vector<Row> rows;
        for (const auto& sub : cmd.subcommands) {
            if (!sub.hidden) rows.push_back(literal_row(sub.name, sub.about));
        }
        rows.push_back(literal_row("help", "Print this message or the help of the given subcommand(s)"));
        // Commands keep the short layout even for --help; their help moves below only when the
        // width is too small.
        add_section(out, "Commands", rows, width, false);
    }

    std::vector<Row> arguments;
    for (const auto& arg : cmd.args) {
        if (arg.hidden || !arg.is_positional()) continue;
        Row row;
        const std::string display = positional_display(arg);
        row.left.add(display, Style::placeholder);
        row.left_width = char_count(display);
        row.help = with_extras(arg);
        arguments.push_back(std::move(row));
    }
    add_section(out, "Arguments", arguments, width, long_help);

    std::vector<Row> options;
    for (const auto& arg : cmd.args) {
        if (!arg.hidden && !arg.is_positional()) options.push_back(option_row(arg));
    }
    // Stops before the last command: its own options are already listed, and its global ones would
    // show twice.
    for (std::size_t level = 0; level + 1 < path.size(); ++level) {
        for (const auto& arg : path[level]->args) {
            if (arg.global && !arg.hidden) options.push_back(option_row(arg));
        }
    }
    options.push_back(
        flag_row('h', "help",
                 long_help ? "Print help (see a summary with '-h')" : "Print help (see more with '--help')"));
    if (!cmd.version.empty()) options.push_back(flag_row('V', "version", "Print version"));
    add_section(out, "Options", options, width, long_help);

    if (!cmd.after_help.empty()) out.add("\n").add(wrap_block(cmd.after_help, width)).add("\n");
    return out;
}

}  // namespace cli
