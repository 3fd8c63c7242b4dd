#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace island {

// The island's own line to the X server, beside Qt's: system-wide hot keys grabbed on the root window
// and raw key events (XInput 2) for the lone-modifier tap, both heard whichever window has the focus.
// Its events are read on the main thread through a socket notifier; nothing here blocks beyond a round
// trip to the local X server.
class X11Keys : public QObject {
    Q_OBJECT
  public:
    // Connects to $DISPLAY when `connect` is set; `connected()` says whether that worked.
    explicit X11Keys(bool connect = true);
    ~X11Keys() override;

    bool connected() const { return connection_ != nullptr; }
    // Whether the server delivers raw key events (XInput 2.2 or later).
    bool hearsRawKeys() const { return rawKeys_; }

    // Grabs the key with these X modifiers, whatever the state of Caps Lock and Num Lock. False when
    // another client holds any of the four grabs (then none is kept) or the keysym has no key.
    bool grab(std::uint32_t keysym, std::uint16_t modifiers);
    void ungrab(std::uint32_t keysym, std::uint16_t modifiers);

    // The key codes that produce a keysym on this keyboard.
    std::vector<std::uint32_t> keycodesOf(std::uint32_t keysym);

    // Called on the press of a grabbed key, with its keysym and modifiers as grabbed.
    std::function<void(std::uint32_t keysym, std::uint16_t modifiers)> onHotKey;
    // Raw input: every key press and release (with the server's timestamp) and every button press. While a
    // grab of ours is active its key events stand in for the raw ones the server then withholds, so a press
    // may be reported twice; every release is reported at least once.
    std::function<void(std::uint32_t keycode, std::uint32_t time, bool pressed)> onRawKey;
    std::function<void()> onRawButton;

  private:
    void readEvents();
    void handle(const void* event);
    void selectRawEvents();

    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* symbols_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    bool rawKeys_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Grabbed key code and modifiers to the keysym asked for.
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint32_t> grabs_;
};

}  // namespace island
