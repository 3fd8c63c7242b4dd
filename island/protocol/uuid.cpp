#include "island/protocol/uuid.h"

#include <QByteArrayView>

namespace island {

std::string uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

QUuid ValueReader<QUuid>::read(const Value& value) {
    const std::string_view text = value.toStringView();
    // Exactly the 36-character form: QUuid would also take braces, which no server writes.
    const QUuid id = text.size() == 36 ? QUuid::fromString(QByteArrayView(text.data(), 36)) : QUuid();
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000") {
        throw DecodeError("not a UUID");
    }
    return id;
}

}  // namespace island
