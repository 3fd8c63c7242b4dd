#include "island/protocol/json.h"

#include <QString>

#include "island/protocol/hashing.h"
#include "island/protocol/writer.h"

namespace island {

bool JSON::operator==(const JSON& other) const {
    // double's own == already makes 0 and -0 equal; the rest is the variant's structural comparison.
    return value_ == other.value_;
}

std::string JSON::write() const {
    std::string out;
    text::writeJSON(out, *this);
    return out;
}

std::string JSON::message() const {
    if (const std::string* text = ifString()) return *text;
    try {
        return write();  // written text is valid UTF-8 already: the writer replaces invalid sequences
    } catch (const EncodeError&) {
        return {};
    }
}

std::size_t hashValue(const JSON& value) {
    std::size_t kind = std::size_t(value.kind());
    switch (value.kind()) {
        case JSON::Kind::null:
            return hashOf(kind);
        case JSON::Kind::boolean:
            return hashOf(kind, *value.ifBool());
        case JSON::Kind::number:
            return hashOf(kind, *value.ifNumber());
        case JSON::Kind::string:
            return hashOf(kind, *value.ifString());
        case JSON::Kind::array:
            return hashOf(kind, *value.ifArray());
        case JSON::Kind::object:
            return hashOf(kind, *value.ifObject());
    }
    return 0;
}

}  // namespace island
