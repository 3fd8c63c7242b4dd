#pragma once

#include <xcb/xcb.h>

namespace island {

// Qt's own X11 connection; none off X11 (the offscreen platform answers the X11 interface too, without one).
xcb_connection_t* qtX11Connection();

}  // namespace island
