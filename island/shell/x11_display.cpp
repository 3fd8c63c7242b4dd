/*
 * Opens a throwaway connection to test a display; xcb_connect returns an object even on failure,
 * so both outcomes disconnect it.
 */
#include "island/shell/x11_display.h"

#include <xcb/xcb.h>

namespace island {

bool x11DisplayAnswers(const QByteArray& display) {
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

}  // namespace island
