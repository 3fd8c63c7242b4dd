#pragma once

// Reading a file of a server's machine through its link: the image loader's second way to a picture.

#include <QUuid>
#include <optional>
#include <string>

#include "island/connection/image_loader.h"
#include "island/protocol/reader.h"
#include "island/store/requests.h"

namespace island {

class ServersPart;

// The answer of `read_file`: the file as a data URL.
struct FileBody {
    std::optional<std::string> dataUrl;

    static FileBody read(const Reader& r) { return {r.optional<std::string>("dataUrl")}; }
};

namespace request {

struct ReadFile {
    static constexpr auto cmd = "read_file";
    static constexpr Duration timeout = usualTimeout;
    using Reply = FileBody;
    std::string path;
    JSON::Object args() const { return {{"path", path}}; }
};

}  // namespace request

// Reads a file of `server`'s machine with `read_file` through the link the server has now, answering the
// file as a data URL; nothing without a link, once that link was replaced or the Store went, or when the
// server cannot give the file.
ImageLoader::ReadThrough fileReads(const ServersPart& servers, const QUuid& server);

}  // namespace island
