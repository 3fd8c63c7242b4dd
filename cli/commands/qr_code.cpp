#include "cli/commands/qr_code.h"

#include <dlfcn.h>
#include <qrencode.h>

#include <cerrno>

#include "cli/support/error.h"
#include "cli/support/os_error.h"

namespace cli {
namespace {

// libqrencode is opened only when a code is drawn: linking it would make the loader map it on every
// call of the tool, and only `server pair` needs it.
struct QrEncoder {
    decltype(&QRcode_encodeString) encode_string = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const QrEncoder& qr_encoder() {
    static const QrEncoder encoder = [] {
        void* library = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) throw Error(std::string("could not load the QR code encoder: ") + dlerror());
        QrEncoder loaded;
        loaded.encode_string =
            reinterpret_cast<decltype(&QRcode_encodeString)>(dlsym(library, "QRcode_encodeString"));
        loaded.free = reinterpret_cast<decltype(&QRcode_free)>(dlsym(library, "QRcode_free"));
        if (loaded.encode_string == nullptr || loaded.free == nullptr) {
            throw Error("could not load the QR code encoder: libqrencode.so.4 lacks QRcode_encodeString");
        }
        return loaded;
    }();
    return encoder;
}

constexpr int quiet_zone = 4;

}  // namespace

QrCode encode_qr(std::string_view data) {
    const QrEncoder& encoder = qr_encoder();
    // The encoder takes a C string; the text is copied so that it ends in a NUL, and a NUL inside would
    // cut it short, so one is refused rather than silently dropping the rest.
    const std::string text(data);
    if (text.find('\0') != std::string::npos) throw Error("a QR code of this tool cannot hold a NUL byte");
    // Version 0 asks for the smallest version; QR_MODE_8 keeps every byte outside the numeric and
    // alphanumeric sets as it is (no Kanji guessing); case matters.
    // The encoder says why it failed in errno: the program's own, as it shares the one C library.
    errno = 0;
    QRcode* symbol = encoder.encode_string(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (symbol == nullptr) {
        if (errno == ERANGE) throw Error("data too long");
        throw Error(os_error_text(errno));
    }
    QrCode code;
    code.version = symbol->version;
    code.width = symbol->width;
    code.dark.resize(static_cast<std::size_t>(symbol->width) * static_cast<std::size_t>(symbol->width));
    for (std::size_t i = 0; i < code.dark.size(); ++i) code.dark[i] = (symbol->data[i] & 1) != 0;
    encoder.free(symbol);
    return code;
}

std::string draw_qr(const QrCode& code) {
    const int size = code.width + 2 * quiet_zone;
    auto light = [&](int x, int y) {
        x -= quiet_zone;
        y -= quiet_zone;
        if (x < 0 || y < 0 || x >= code.width || y >= code.width) return true;
        return !code.is_dark(x, y);
    };
    std::string drawing;
    drawing.reserve(static_cast<std::size_t>(size * (size + 1) / 2 * 3 + size));
    for (int y = 0; y < size; y += 2) {
        if (y > 0) drawing += '\n';
        for (int x = 0; x < size; ++x) {
            const bool top = light(x, y);
            const bool bottom = y + 1 < size ? light(x, y + 1) : false;
            if (top && bottom) {
                drawing += "█";
            } else if (top) {
                drawing += "▀";
            } else if (bottom) {
                drawing += "▄";
            } else {
                drawing += ' ';
            }
        }
    }
    return drawing;
}

}  // namespace cli
