// Feeds arbitrary bytes through everything the island does with an inbound frame: the header, the
// handshake's answer, replies and every event payload. Reading may fail only with DecodeError (or
// VornError for a reply's "err"); anything else, a crash or a sanitizer report is a bug. Values that read
// must also survive a write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "island/protocol/dates.h"
#include "island/protocol/frames.h"
#include "island/protocol/json.h"
#include "island/protocol/reader.h"

namespace island {
namespace {

template <typename T>
void tryRead(std::string_view bytes) {
    try {
        (void)decode<T>(bytes);
    } catch (const DecodeError&) {
    } catch (const VornError&) {
    }
}

void checkJSONRoundTrip(std::string_view bytes) {
    JSON value;
    try {
        value = decode<JSON>(bytes);
    } catch (const DecodeError&) {
        return;
    }
    std::string written = value.write();
    JSON back = decode<JSON>(written);
    if (!(back == value) || hashValue(back) != hashValue(value) || back.write() != written) std::abort();
    (void)value.message();
}

}  // namespace
}  // namespace island

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace island;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    try {
        Head head = decode<Head>(bytes);
        if (head.err) (void)head.err->message();
    } catch (const DecodeError&) {
    }
    tryRead<Welcome>(bytes);
    tryRead<Reply<JSON>>(bytes);
    tryRead<Reply<std::optional<std::string>>>(bytes);
    tryRead<EventFrame<JSON>>(bytes);
    checkJSONRoundTrip(bytes);
    (void)parseDate(bytes);
    return 0;
}
