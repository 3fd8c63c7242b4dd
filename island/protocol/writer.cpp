#include "island/protocol/writer.h"

#include <simdjson.h>

#include <QString>
#include <charconv>
#include <cmath>

namespace island::text {

void writeNull(std::string& out) {
    out += "null";
}

void writeBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void writeInteger(std::string& out, std::int64_t value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void writeNumber(std::string& out, double value) {
    if (!std::isfinite(value)) throw EncodeError("a number that is not finite cannot be written as JSON");
    // std::round rounds halves away from zero; a value it gives back unchanged is integral.
    if (std::round(value) == value && std::fabs(value) < 1e15) {
        writeInteger(out, std::int64_t(value));
        return;
    }
    // The shortest text that reads back to the value. Large magnitudes take the exponent form: the plain
    // form of 2.5e19 would be a run of digits that readers take for an integer too large to hold.
    char buffer[32];
    auto format = std::fabs(value) >= 1e15 ? std::chars_format::scientific : std::chars_format::general;
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr;
    out.append(buffer, end);
}

namespace {

void writeValidString(std::string& out, std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(value, start, i - start);
        start = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    out.append(value, start);
    out += '"';
}

}  // namespace

void writeString(std::string& out, std::string_view value) {
    if (simdjson::validate_utf8(value.data(), value.size())) {
        writeValidString(out, value);
    } else {
        QByteArray repaired = QString::fromUtf8(value.data(), qsizetype(value.size())).toUtf8();
        writeValidString(out, std::string_view(repaired.constData(), std::size_t(repaired.size())));
    }
}

void writeJSON(std::string& out, const JSON& value) {
    switch (value.kind()) {
        case JSON::Kind::null:
            writeNull(out);
            return;
        case JSON::Kind::boolean:
            writeBool(out, *value.ifBool());
            return;
        case JSON::Kind::number:
            writeNumber(out, *value.ifNumber());
            return;
        case JSON::Kind::string:
            writeString(out, *value.ifString());
            return;
        case JSON::Kind::array: {
            out += '[';
            bool first = true;
            for (const JSON& element : *value.ifArray()) {
                if (!first) out += ',';
                first = false;
                writeJSON(out, element);
            }
            out += ']';
            return;
        }
        case JSON::Kind::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, element] : *value.ifObject()) {
                if (!first) out += ',';
                first = false;
                writeString(out, key);
                out += ':';
                writeJSON(out, element);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace island::text
