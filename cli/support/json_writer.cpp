/*
 * Builds JSON text by appending to one string, in compact or pretty style. Two pieces of state
 * decide the punctuation: `empty_` has one flag per open container, true until something is
 * written in it, and `after_key_` marks that a member's value is due. Keys and values pass through
 * before_value, which writes the comma and line break they need. Callers must therefore pair each
 * begin with its end and follow each key with one value; value() does this for a whole Json tree.
 */
#include "cli/support/json_writer.h"

#include <fmt/format.h>

#include <cstdio>

#include "cli/support/number_text.h"

namespace cli {

void JsonWriter::new_line() {
    out_.push_back('\n');
    // Two spaces per open container, so the depth must be up to date before the call.
    out_.append(empty_.size() * 2, ' ');
}

void JsonWriter::before_value() {
    // The key has already written the comma and line break for this member, so its value only
    // clears the flag.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // A top-level value has no container around it and needs no punctuation; the return also keeps
    // back() from being called on an empty stack.
    if (empty_.empty()) return;
    // The flag is still true for the first entry, which gets no comma; clearing it makes later
    // entries start with one.
    if (!empty_.back()) out_.push_back(',');
    empty_.back() = false;
    if (style_ == JsonStyle::pretty) new_line();
}

JsonWriter& JsonWriter::begin_object() {
    before_value();
    out_.push_back('{');
    empty_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    out_.push_back('[');
    empty_.push_back(true);
    return *this;
}

void JsonWriter::close(char bracket) {
    // Requires an open container. The flag is read before the pop, and the pop comes before
    // new_line so that the bracket is indented one level less than the contents.
    bool was_empty = empty_.back();
    empty_.pop_back();
    // An empty container stays on one line, as {} or [].
    if (style_ == JsonStyle::pretty && !was_empty) new_line();
    out_.push_back(bracket);
}

JsonWriter& JsonWriter::end_object() {
    close('}');
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    before_value();
    quote(name);
    out_.append(style_ == JsonStyle::pretty ? ": " : ":");
    // Set only after before_value has run for the key itself; set earlier, it would suppress the
    // comma between members. In compact style the second member of {"a":1,"b":2} gets its comma
    // from the key, and the 2 adds none.
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    before_value();
    quote(text);
    return *this;
}

void JsonWriter::quote(std::string_view text) {
    out_.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // What --json prints may reach a terminal: the C1 controls (U+0080-U+009F, "\xC2\x80".."\xC2\x9F")
        // are escaped there like the C0 ones, so none of them acts on the terminal.
        if (style_ == JsonStyle::pretty && c == '\xC2' && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            fmt::format_to(std::back_inserter(out_), "\\u{:04x}", static_cast<unsigned char>(text[++i]));
            continue;
        }
        switch (c) {
            case '"':
                out_.append("\\\"");
                break;
            case '\\':
                out_.append("\\\\");
                break;
            case '\b':
                out_.append("\\b");
                break;
            case '\t':
                out_.append("\\t");
                break;
            case '\n':
                out_.append("\\n");
                break;
            case '\f':
                out_.append("\\f");
                break;
            case '\r':
                out_.append("\\r");
                break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative and
                // pass for controls. As unsigned they fall through to the else branch, so other
                // UTF-8 sequences are copied unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    fmt::format_to(std::back_inserter(out_), "\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out_.push_back(c);
                }
        }
    }
    out_.push_back('"');
}

JsonWriter& JsonWriter::boolean(bool flag) {
    before_value();
    out_.append(flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    out_.append("null");
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    before_value();
    out_.append(json_number_text(value));
    return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", value);
    return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", value);
    return *this;
}

// Does not call before_value itself, because the method chosen for each kind does; a second call
// would add a stray comma.
JsonWriter& JsonWriter::value(const Json& json) {
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                null();
            } else if constexpr (std::is_same_v<T, bool>) {
                boolean(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                string(v);
            } else if constexpr (std::is_same_v<T, Json::Array>) {
                begin_array();
                for (const auto& element : v) value(element);
                end_array();
            } else if constexpr (std::is_same_v<T, Json::Object>) {
                begin_object();
                // The chained call keeps each key directly ahead of its value, and value()
                // recurses for nested containers.
                for (const auto& [name, member] : v) key(name).value(member);
                end_object();
            } else {
                // Overload resolution picks the double, unsigned or signed version from the held
                // type, so large 64-bit integers are not routed through a double.
                number(v);
            }
        },
        json.value());
    return *this;
}

std::string write_json(const Json& json, JsonStyle style) {
    JsonWriter writer(style);
    writer.value(json);
    return writer.take();
}

void print_json(const Json& json) {
    // Pretty style also turns on the escaping of C1 controls in quote, which compact output does
    // not have.
    auto text = write_json(json, JsonStyle::pretty);
    // The writer ends at the last bracket or value, so the final line break is added here.
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace cli
