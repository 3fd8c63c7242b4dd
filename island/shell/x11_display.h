#pragma once

#include <QByteArray>

namespace island {

// Whether an X11 display answers a connection (and lets this user connect).
bool x11DisplayAnswers(const QByteArray& display);

}  // namespace island
