#include "island/protocol/json.h"

#include <QString>
#include <algorithm>

#include "island/protocol/hashing.h"
#include "island/protocol/writer.h"

namespace island {

namespace {

// The integer as a double, when the double holds exactly that integer.
std::optional<double> exactly(std::int64_t integer) {
    const double number = double(integer);
    // 2^63 is the first double past the largest integer; converting it back would overflow.
    if (number >= 9223372036854775808.0) return std::nullopt;
    if (std::int64_t(number) != integer) return std::nullopt;
    return number;
}

}  // namespace

std::optional<double> JSON::ifNumber() const {
    if (const double* number = std::get_if<double>(&value_)) return *number;
    if (const std::int64_t* integer = ifInteger()) return double(*integer);
    return std::nullopt;
}

bool JSON::operator==(const JSON& other) const {
    // A number equals another by its exact value, whichever form each one has.
    const std::int64_t* integer = ifInteger();
    const std::int64_t* otherInteger = other.ifInteger();
    if (integer && !otherInteger && other.value_.index() == std::size_t(Kind::number)) {
        return exactly(*integer) == std::get<double>(other.value_);
    }
    if (otherInteger && !integer && value_.index() == std::size_t(Kind::number)) {
        return exactly(*otherInteger) == std::get<double>(value_);
    }
    // double's own == already makes 0 and -0 equal; the rest is the variant's structural comparison.
    return value_ == other.value_;
}

std::string JSON::write() const {
    std::string out;
    text::writeJSON(out, *this);
    return out;
}

std::string JSON::message() const {
    if (const PooledText* text = ifString()) return text->str();
    try {
        return write();  // written text is valid UTF-8 already: the writer replaces invalid sequences
    } catch (const EncodeError&) {
        return {};
    }
}

void JSONObject::settle() {
    const auto before = [](const value_type& a, const value_type& b) {
        return std::string_view(a.first) < std::string_view(b.first);
    };
    if (entries_.size() <= 16) {
        // A tool's input has a handful of keys: sorted in place, with no buffer (std::stable_sort takes one).
        for (std::size_t i = 1; i < entries_.size(); ++i) {
            if (!before(entries_[i], entries_[i - 1])) continue;
            value_type entry = std::move(entries_[i]);
            std::size_t j = i;
            for (; j > 0 && before(entry, entries_[j - 1]); --j) entries_[j] = std::move(entries_[j - 1]);
            entries_[j] = std::move(entry);
        }
    } else {
        std::stable_sort(entries_.begin(), entries_.end(), before);
    }
    const auto sameKey = [](const value_type& a, const value_type& b) { return a.first == b.first; };
    entries_.erase(std::unique(entries_.begin(), entries_.end(), sameKey), entries_.end());
}

std::size_t hashValue(const JSONObject& object) {
    std::size_t seed = object.size();
    for (const auto& [key, value] : object) {
        seed = hashCombine(seed, detail::hashOne(key));
        seed = hashCombine(seed, hashValue(value));
    }
    return seed;
}

std::size_t hashValue(const JSON& value) {
    std::size_t kind = std::size_t(value.kind());
    switch (value.kind()) {
        case JSON::Kind::null:
            return hashOf(kind);
        case JSON::Kind::boolean:
            return hashOf(kind, *value.ifBool());
        case JSON::Kind::number:
            // An integer that a double can hold hashes as that double, as it compares; any other integer
            // equals no double.
            if (const std::int64_t* integer = value.ifInteger()) {
                if (std::optional<double> number = exactly(*integer)) return hashOf(kind, *number);
                return hashOf(kind, *integer);
            }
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
