#include "island/protocol/writer.h"

#include <simdjson.h>

#include <QString>
#include <charconv>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// How many leading bytes of `text`, in whole blocks of 16, need no escaping: no control byte, quote or
// backslash. Plain text is passed over a block at a time, so a megabyte argument costs a scan rather than a
// branch per byte.
std::size_t plainBlocks(const char* text, std::size_t size) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1f);
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash));
        if (_mm_movemask_epi8(_mm_or_si128(control, special)) != 0) break;
    }
#else
    (void)text;
    (void)size;
#endif
    return i;
}

void writeValidString(std::string& out, std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < value.size()) {
        i += plainBlocks(value.data() + i, value.size() - i);
        if (i == value.size()) break;
        unsigned char c = static_cast<unsigned char>(value[i++]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(value, start, i - 1 - start);
        start = i;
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
            if (const std::int64_t* integer = value.ifInteger()) {
                writeInteger(out, *integer);
            } else {
                writeNumber(out, *value.ifNumber());
            }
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
