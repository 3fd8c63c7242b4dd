#pragma once

#include <QString>

#include "island/protocol/keys.h"

namespace island::views {

// A session's rows, cards and transcript keep their state across rebuilds by this text. The "/" keeps two
// keys apart whose server and id would otherwise join into the same text.
inline QString sessionIdentity(const SessionKey& key) {
    return key.server.toString() + "/" + QString::fromStdString(key.id);
}

}  // namespace island::views
