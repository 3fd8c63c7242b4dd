/*
 * Keeps a private X connection that turns key input into callbacks. The constructor connects,
 * finds the root window, asks for raw events and hooks the socket to the Qt event loop; if
 * connecting fails, connection_ stays null and the other methods do nothing. Grabs go to the
 * server in four lock variants and are remembered by key code and modifiers, which is how an
 * arriving press finds its keysym again. Events are drained by readEvents and sorted by handle,
 * whichever of the notifier or the timer started the read.
 */
#include "island/shell/x11_keys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <QTimer>
#include <cstdlib>

namespace island {

namespace {

constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
// The server matches a grab's modifiers exactly, so each lock state needs its own grab. Control
// (4) is grabbed as 4, 6, 20 and 22.
constexpr std::uint16_t lockVariants[] = {0, capsLock, numLock, capsLock | numLock};

}  // namespace

X11Keys::X11Keys(bool connect) {
    if (!connect) return;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The server lists its screens in order, and screenNumber is the one the display name selects;
    // its root window is where the grabs and raw events are asked for.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
    selectRawEvents();
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    xcb_flush(connection_);
}

X11Keys::~X11Keys() {
    if (!connection_) return;
    // The notifier watches the connection's file descriptor, which xcb_disconnect closes, so it
    // has to go first. The symbol table also belongs to the connection and is freed before it.
    notifier_.reset();
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
}

void X11Keys::selectRawEvents() {
    auto* extension = xcb_get_extension_data(connection_, &xcb_input_id);
    if (!extension || !extension->present) return;
    // XInput 2 expects a client to announce its version before using other requests. A reply of
    // 2.1 is refused, 2.2 or 3.0 is accepted, and a missing reply counts as too old.
    auto version =
        xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 2), nullptr);
    bool recent = version && (version->major_version > 2 ||
                              (version->major_version == 2 && version->minor_version >= 2));
    std::free(version);
    if (!recent) return;
    xinputOpcode_ = extension->major_opcode;
    // The request expects the mask words directly behind the header, so the two sit together in
    // one struct. The 1 in the header is the mask's length in 32-bit words.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
             XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                 XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // One selection with every raw event: a second one on the root window would replace the first.
    auto* error = xcb_request_check(connection_,
                                    xcb_input_xi_select_events_checked(connection_, root_, 1, &select.head));
    // Only an accepted selection sets this; otherwise handle ignores generic events and the grabs
    // still work.
    rawKeys_ = error == nullptr;
    std::free(error);
}

std::vector<std::uint32_t> X11Keys::keycodesOf(std::uint32_t keysym) {
    std::vector<std::uint32_t> keycodes;
    if (!connection_) return keycodes;
    xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols_, keysym);
    // The list xcb allocates ends with XCB_NO_SYMBOL, and is null when no key has the keysym,
    // which gives an empty result.
    for (auto* code = found; code && *code != XCB_NO_SYMBOL; ++code) keycodes.push_back(*code);
    std::free(found);
    return keycodes;
}

bool X11Keys::grab(std::uint32_t keysym, std::uint16_t modifiers) {
    auto keycodes = keycodesOf(keysym);
    if (keycodes.empty()) return false;
    // The first key code is the one the keyboard types the keysym with.
    xcb_keycode_t keycode = xcb_keycode_t(keycodes.front());
    // All four requests are sent before the first check, so waiting for their outcome need not
    // cost a round trip apiece.
    std::vector<xcb_void_cookie_t> cookies;
    for (auto locks : lockVariants) {
        cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, modifiers | locks, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool taken = false;
    // Goes through every cookie even after a failure, since each error is a separate allocation to
    // free.
    for (auto cookie : cookies) {
        if (auto* error = xcb_request_check(connection_, cookie)) {
            // BadAccess: another client holds the combination.
            taken = true;
            std::free(error);
        }
    }
    if (taken) {
        // A grab we did get would still steal the key for a hot key that does not work.
        for (auto locks : lockVariants) xcb_ungrab_key(connection_, keycode, root_, modifiers | locks);
        xcb_flush(connection_);
    } else {
        // Stored without the lock bits, because handle strips them before it looks the pair up.
        grabs_[{keycode, modifiers}] = keysym;
    }
    // Checking the grabs may have queued events behind the replies; read them on the next turn.
    QTimer::singleShot(0, this, [this] { readEvents(); });
    return !taken;
}

// Searches the recorded grabs instead of asking for the keysym's key codes again, so the key code
// released is the one that was grabbed, even if the keyboard mapping has changed since. Without a
// connection grabs_ is empty and the loop does nothing.
void X11Keys::ungrab(std::uint32_t keysym, std::uint16_t modifiers) {
    for (auto it = grabs_.begin(); it != grabs_.end();) {
        if (it->second == keysym && it->first.second == modifiers) {
            for (auto locks : lockVariants) {
                xcb_ungrab_key(connection_, xcb_keycode_t(it->first.first), root_, modifiers | locks);
            }
            it = grabs_.erase(it);
        } else {
            ++it;
        }
    }
    if (connection_) xcb_flush(connection_);
}

void X11Keys::readEvents() {
    if (!connection_) return;
    // Drains the queue completely: events xcb has already taken off the socket would not wake the
    // notifier again. Each event is freed after handle, which must not keep pointers into it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        handle(event);
        std::free(event);
    }
}

void X11Keys::handle(const void* raw) {
    auto* event = static_cast<const xcb_generic_event_t*>(raw);
    // The top bit only marks events sent by another client through SendEvent; the rest is the
    // type.
    std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        // Key events come here only while one of our grabs holds the keyboard, and then the server gives
        // this connection no raw events for it: these are the raw input of that moment, releases included.
        auto* key = static_cast<const xcb_key_press_event_t*>(raw);
        const bool pressed = type == XCB_KEY_PRESS;
        if (onRawKey) onRawKey(key->detail, key->time, pressed);
        if (!pressed) return;
        // Drops the lock bits and, with 0xff, the mouse button bits above the modifiers. Control
        // with both locks on arrives as 22 and becomes 4, the value grab stored.
        std::uint16_t modifiers = key->state & ~(capsLock | numLock) & 0xff;
        auto found = grabs_.find({key->detail, modifiers});
        if (found != grabs_.end() && onHotKey) onHotKey(found->second, modifiers);
    } else if (type == XCB_MAPPING_NOTIFY) {
        xcb_refresh_keyboard_mapping(symbols_,
                                     static_cast<xcb_mapping_notify_event_t*>(const_cast<void*>(raw)));
    } else if (type == XCB_GE_GENERIC && rawKeys_) {
        auto* generic = static_cast<const xcb_ge_generic_event_t*>(raw);
        // Event type numbers have meaning only within one extension, so the opcode is checked
        // before them.
        if (generic->extension != xinputOpcode_) return;
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS ||
            generic->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            auto* key = static_cast<const xcb_input_raw_key_press_event_t*>(raw);
            if (onRawKey) onRawKey(key->detail, key->time, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
        } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            if (onRawButton) onRawButton();
        }
    }
}

}  // namespace island
