#pragma once

#include <QUuid>
#include <string>

#include "island/protocol/reader.h"
#include "island/protocol/writer.h"

namespace island {

// A UUID's canonical text as servers and the keychain spell it: 36 upper-case characters with hyphens.
std::string uuidText(const QUuid& id);

// On the wire a UUID is its canonical text; reading accepts either letter case.
template <>
struct ValueReader<QUuid> {
    static QUuid read(const Value& value);
};

template <>
struct ValueWriter<QUuid> {
    static void write(std::string& out, const QUuid& id) { text::writeString(out, uuidText(id)); }
};

}  // namespace island
