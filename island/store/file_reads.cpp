#include "island/store/file_reads.h"

#include "island/store/link.h"
#include "island/store/servers_part.h"

namespace island {

namespace {

QCoro::Task<std::optional<std::string>> readThrough(std::weak_ptr<Link> held, std::string path) {
    std::shared_ptr<Link> link = held.lock();
    if (!link) co_return std::nullopt;
    try {
        const request::ReadFile read{std::move(path)};
        // Nothing to outlive here: the call holds the link, and the loader that asked waits for the answer.
        const Alive always = std::make_shared<const bool>(true);
        const FileBody body = co_await Link::call(std::move(link), read, always);
        co_return body.dataUrl;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace

ImageLoader::ReadThrough fileReads(const ServersPart& servers, const QUuid& server) {
    // The link as it is now, held weakly: a replaced link, or one the Store took with it, reads nothing (the
    // views make a new reader when the servers part changes).
    return [link = std::weak_ptr<Link>(servers.connection(server))](std::string path) {
        return readThrough(link, std::move(path));
    };
}

}  // namespace island
