#pragma once

namespace island {

// Whether the environment names a session bus to connect to: DBUS_SESSION_BUS_ADDRESS, or the bus socket in
// XDG_RUNTIME_DIR. Without one, libdbus would try to start a bus of its own (dbus-launch), so callers that
// only read from the desktop go without instead.
bool sessionBusPublished();

}  // namespace island
