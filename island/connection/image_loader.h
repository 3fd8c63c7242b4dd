#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "island/connection/connection.h"
#include "island/connection/image_cache.h"
#include "island/protocol/agent_event.h"
#include "island/support/clock.h"
#include "island/support/deferred.h"

namespace island {

// Loads the images that transcripts refer to (`ImageRef`): a file on a server's machine, fetched over that
// server's HTTP side ("/file") and, failing that, read through its link by the `ReadThrough` its caller
// gives (the Store's typed `read_file`); or a picture on the web. One file is fetched once at a time however
// many views want it; the files stay in memory as they came, up to `ImageCache::defaultCapacity` bytes, the
// least recently used going first, so a picture can be decoded again at another size without a fetch. The
// loader keeps no decoded pixels: a view asks for the picture at the size it draws it and keeps that (see
// `ui::ImageBudget`). An image whose file is larger than `largestFile` fails without being read to its end.
// Nothing is kept on disk.
//
// The island uses one loader (`shared()`); tests make their own with a ManualClock. Main thread only.
class ImageLoader {
  public:
    // The most bytes an image's file may have.
    static constexpr qint64 largestFile = 64 << 20;
    // The most pixels an image is decoded with (the island's largest view of an image, a full-screen viewer on
    // a 2560 x 1600 screen): whatever size is asked for, a larger picture is decoded scaled down to it, its
    // shape kept, 16 MiB at most.
    static constexpr qint64 mostPixels = 2560 * 1600;

    explicit ImageLoader(Clock& clock = systemClock(), std::size_t capacity = ImageCache::defaultCapacity,
                         qint64 fileLimit = largestFile);

    static ImageLoader& shared();

    // Reads a file of the server's machine through its link: the file as a data URL, or nothing when it
    // cannot be had.
    using ReadThrough = std::function<QCoro::Task<std::optional<std::string>>(std::string path)>;

    // The picture's size in pixels, its file fetched and kept; nothing when it cannot be had now (no key, no
    // server, a refusal, bytes that are no image...). Nothing is not remembered: the next call tries again. A
    // file the server's HTTP side does not give is read through `read`, when there is one, for an absolute
    // path.
    QCoro::Task<std::optional<QSize>> measure(ImageRef ref, QPointer<Connection> server,
                                              ReadThrough read = {});

    // The picture decoded on a worker thread to cover `pixels` (its shape kept, never larger than the
    // picture, at most `mostPixels`); with no `pixels`, at its own size within that bound. Its file is
    // fetched again when it is no longer kept.
    QCoro::Task<std::optional<QImage>> load(ImageRef ref, QPointer<Connection> server, ReadThrough read = {},
                                            QSize pixels = {});

    // The size of the picture when it is known without a fetch, for a view's first layout.
    std::optional<QSize> known(const ImageRef& ref, const Connection* server) const;

    // Decodes `bytes`, a picture of `natural` pixels, at `decodedSize(natural, pixels)`, the reader scaling as
    // it reads; a null image when the bytes are no picture. For worker threads.
    static QImage decode(QByteArray bytes, QSize natural, QSize pixels);

    // The size a picture of `natural` pixels is decoded at for `pixels`: the smallest of its shape that covers
    // them, no larger than itself, at most `mostPixels`.
    static QSize decodedSize(QSize natural, QSize pixels);

    // The cache key: the server's id (upper-case UUID text, empty without a server), "|" and the path, else
    // the URL text; nothing without either. Every image is cached per server: two servers' "/tmp/shot.png"
    // (or "file:///tmp/shot.png") are different pictures.
    static std::optional<std::string> key(const ImageRef& ref, const Connection* server);

    // The GET that fetches the image: a web or data URL as it is, anything else as the server's "/file"
    // with the path and the link's "via" in the query and the server's token; nothing when neither works.
    static std::optional<QNetworkRequest> request(const ImageRef& ref, const Connection* server);

    // A view's schedule: up to four loads, after waits of 0, 2, 5 and 15 s. `loaded` gets the image and ends
    // it; `failed` is called after each attempt that gave nothing.
    QCoro::Task<> fetchWithRetries(ImageRef ref, QPointer<Connection> server,
                                   std::function<void(const QImage&)> loaded, std::function<void()> failed,
                                   ReadThrough read = {});

    std::size_t fileBytes() const { return cache_.bytes(); }

  private:
    QCoro::Task<std::optional<ImageCache::File>> file(ImageRef ref, QPointer<Connection> server,
                                                      ReadThrough read);
    QCoro::Task<std::optional<ImageCache::File>> fetch(ImageRef ref, QPointer<Connection> server,
                                                       ReadThrough read, std::string key);
    static QCoro::Task<std::optional<QByteArray>> readFile(ImageRef ref, QPointer<Connection> server,
                                                           ReadThrough read);

    Clock& clock_;
    qint64 largestFile_;
    // An image that changes on the server keeps its first form while its file stays in the cache.
    ImageCache cache_;
    std::unordered_map<std::string, Deferred<std::optional<ImageCache::File>>> loading_;
    // Its own manager, with no disk cache and no cookies kept beyond the process.
    QNetworkAccessManager network_;
};

}  // namespace island
