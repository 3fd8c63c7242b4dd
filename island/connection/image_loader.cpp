#include "island/connection/image_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkReply>
#include <cmath>

#include "island/connection/background.h"
#include "island/connection/http.h"

namespace island {

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kFileScheme = "file://";

std::string withoutFileScheme(std::string text) {
    if (text.starts_with(kFileScheme)) text.erase(0, kFileScheme.size());
    return text;
}

// Every byte but ASCII letters and digits percent-encoded: "/" gives %2F, a blank %20. (QUrl then writes the
// unreserved ".", "-", "_" and "~" plain again, which any server reads the same.)
QByteArray encodeAll(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(qsizetype(text.size()) * 3);
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            encoded.append(char(c));
        } else {
            encoded.append('%').append(hex[c >> 4]).append(hex[c & 15]);
        }
    }
    return encoded;
}

QNetworkRequest plainGet(const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(0);  // the loader's clock decides when to give up
    return request;
}

// The bytes of a data URL's payload: the text after its first comma (or all of it), as standard Base64.
std::optional<QByteArray> dataUrlBytes(const std::string& dataUrl) {
    std::string_view payload = dataUrl;
    if (const std::size_t comma = payload.find(','); comma != std::string_view::npos) {
        const std::string_view after = payload.substr(comma + 1);
        payload = after.empty() ? payload.substr(0, comma) : after;
    }
    if (payload.empty()) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(payload.data(), qsizetype(payload.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// The size of the picture in `bytes`, read from its header on a worker; nothing when the bytes are no picture
// a reader knows. A format whose header gives no size is decoded to learn it.
QCoro::Task<std::optional<QSize>> measureImage(QByteArray bytes) {
    auto measure = [bytes = std::move(bytes)]() mutable -> std::optional<QSize> {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        if (!reader.canRead()) return std::nullopt;
        if (const QSize size = reader.size(); size.isValid() && !size.isEmpty()) return size;
        const QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        return image.size();
    };
    co_return co_await onWorkerThread(std::move(measure));
}

// Images are decoded on a worker: a large screenshot would otherwise stall the event loop. A picture is decoded
// straight to the size it is drawn at (PNG and JPEG readers scale as they read), so a few megabytes of PNG on
// the wire cannot become gigabytes of pixels.
QCoro::Task<std::optional<QImage>> decodeImage(QByteArray bytes, QSize natural, QSize pixels) {
    auto decode = [bytes = std::move(bytes), natural, pixels]() mutable -> std::optional<QImage> {
        QImage image = ImageLoader::decode(std::move(bytes), natural, pixels);
        if (image.isNull()) return std::nullopt;
        return image;
    };
    Deferred<std::optional<QImage>> decoded = onWorkerThread(std::move(decode));
    co_return co_await std::move(decoded);
}

}  // namespace

ImageLoader::ImageLoader(Clock& clock, std::size_t capacity, qint64 fileLimit)
    : clock_(clock), largestFile_(fileLimit), cache_(capacity) {}

ImageLoader& ImageLoader::shared() {
    static auto* loader = new ImageLoader();
    return *loader;
}

std::optional<std::string> ImageLoader::key(const ImageRef& ref, const Connection* server) {
    const std::optional<PooledText>& address = ref.path ? ref.path : ref.url;
    if (!address) return std::nullopt;
    std::string id =
        server ? server->serverId().toString(QUuid::WithoutBraces).toUpper().toStdString() : std::string();
    return id.append("|").append(*address);
}

std::optional<QSize> ImageLoader::known(const ImageRef& ref, const Connection* server) const {
    const std::optional<std::string> k = key(ref, server);
    if (!k) return std::nullopt;
    return cache_.size(*k);
}

QImage ImageLoader::decode(QByteArray bytes, QSize natural, QSize pixels) {
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = decodedSize(natural, pixels);
    if (size.isValid() && size != natural) reader.setScaledSize(size);
    return reader.read();
}

QSize ImageLoader::decodedSize(QSize natural, QSize pixels) {
    QSize size = natural;
    if (natural.isValid() && pixels.isValid() && !pixels.isEmpty() &&
        (pixels.width() < natural.width() || pixels.height() < natural.height())) {
        size = natural.scaled(pixels, Qt::KeepAspectRatioByExpanding).boundedTo(natural);
    }
    if (!size.isValid()) return size;
    const double area = double(size.width()) * double(size.height());
    if (area > double(mostPixels)) {
        const double scale = std::sqrt(double(mostPixels) / area);
        size = QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
    }
    return size;
}

std::optional<QNetworkRequest> ImageLoader::request(const ImageRef& ref, const Connection* server) {
    std::string served;
    if (ref.path) {
        served = *ref.path;
    } else if (ref.url) {
        const QUrl web(QString::fromUtf8(ref.url->data(), qsizetype(ref.url->size())), QUrl::StrictMode);
        const QString scheme = web.scheme();
        if (web.isValid() && (scheme == "http" || scheme == "https" || scheme == "data"))
            return plainGet(web);
        served = *ref.url;  // a file URL or some other text: ask the server for it
    } else {
        return std::nullopt;
    }
    if (!server) return std::nullopt;

    std::optional<QUrl> url = httpURL(server->url());
    if (!url) return std::nullopt;
    QString path = url->path();
    if (path.endsWith('/')) path.chop(1);
    url->setPath(path + "/file");
    QByteArray query = "path=" + encodeAll(withoutFileScheme(served));
    if (server->via()) query += "&via=" + encodeAll(*server->via());
    url->setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url->isValid()) return std::nullopt;

    QNetworkRequest request = plainGet(*url);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(server->token()));
    return request;
}

QCoro::Task<std::optional<QSize>> ImageLoader::measure(ImageRef ref, QPointer<Connection> server,
                                                       ReadThrough read) {
    const std::optional<ImageCache::File> found = co_await file(std::move(ref), server, std::move(read));
    if (!found) co_return std::nullopt;
    co_return found->size;
}

QCoro::Task<std::optional<QImage>> ImageLoader::load(ImageRef ref, QPointer<Connection> server,
                                                     ReadThrough read, QSize pixels) {
    std::optional<ImageCache::File> found = co_await file(std::move(ref), server, std::move(read));
    if (!found) co_return std::nullopt;
    co_return co_await decodeImage(std::move(found->bytes), found->size, pixels);
}

QCoro::Task<std::optional<ImageCache::File>> ImageLoader::file(ImageRef ref, QPointer<Connection> server,
                                                               ReadThrough read) {
    const std::optional<std::string> k = key(ref, server.data());
    if (!k) co_return std::nullopt;
    if (std::optional<ImageCache::File> hit = cache_.find(*k)) co_return hit;
    if (const auto running = loading_.find(*k); running != loading_.end()) {
        // Someone is fetching this file already: wait for their result.
        Deferred<std::optional<ImageCache::File>> joined = running->second;
        co_return co_await joined;
    }
    Deferred<std::optional<ImageCache::File>> result;
    loading_.emplace(*k, result);
    std::optional<ImageCache::File> found = co_await fetch(ref, server, std::move(read), *k);
    loading_.erase(*k);
    result.resolve(found);
    co_return found;
}

QCoro::Task<std::optional<ImageCache::File>> ImageLoader::fetch(ImageRef ref, QPointer<Connection> server,
                                                                ReadThrough read, std::string key) {
    if (std::optional<QNetworkRequest> get = request(ref, server.data())) {
        // An image's bytes beyond the bound are not worth reading.
        const HttpResult answer = co_await finish(network_.get(*get), clock_, largestFile_);
        // A data URL has no status to check; an HTTP answer must be 200.
        if (!answer.failure && answer.status.value_or(200) == 200) {
            if (std::optional<QSize> size = co_await measureImage(answer.body)) {
                ImageCache::File file{answer.body, *size};
                cache_.insert(key, file);
                co_return file;
            }
        }
        // Too large to keep: asking for it again another way would not change that.
        if (answer.failure == tooLargeAnswer) co_return std::nullopt;
    }
    if (std::optional<QByteArray> bytes = co_await readFile(ref, server, std::move(read))) {
        if (bytes->size() > largestFile_) co_return std::nullopt;
        if (std::optional<QSize> size = co_await measureImage(*bytes)) {
            ImageCache::File file{std::move(*bytes), *size};
            cache_.insert(key, file);
            co_return file;
        }
    }
    co_return std::nullopt;
}

// The second way to a server's file: through its link, for absolute paths only. A server is still needed,
// as the image is kept under its id.
QCoro::Task<std::optional<QByteArray>> ImageLoader::readFile(ImageRef ref, QPointer<Connection> server,
                                                             ReadThrough read) {
    if (!server || !read) co_return std::nullopt;
    const std::optional<PooledText> named = ref.path ? ref.path : ref.url;
    if (!named) co_return std::nullopt;
    const std::string path = withoutFileScheme(named->str());
    if (!path.starts_with('/')) co_return std::nullopt;
    try {
        const std::optional<std::string> dataUrl = co_await read(path);
        if (!dataUrl) co_return std::nullopt;
        co_return dataUrlBytes(*dataUrl);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> ImageLoader::fetchWithRetries(ImageRef ref, QPointer<Connection> server,
                                            std::function<void(const QImage&)> loaded,
                                            std::function<void()> failed, ReadThrough read) {
    for (const Duration wait : {Duration(0s), Duration(2s), Duration(5s), Duration(15s)}) {
        if (wait > Duration::zero()) co_await clock_.sleep(wait);
        if (std::optional<QImage> image = co_await load(ref, server, read)) {
            loaded(*image);
            co_return;
        }
        failed();
    }
}

}  // namespace island
