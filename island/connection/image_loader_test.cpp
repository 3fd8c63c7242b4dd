/*
 * Runs the image loader against a fake server and a hand-driven clock, and judges it by the
 * pictures that come back and by how many requests and link reads they cost. A typical test
 * scripts the HTTP answer and, where it matters, the answer of a read through the link, then
 * spawns a coroutine that stores its result in an optional and pumps the event loop until that is
 * filled. Answers have to be scripted before the load that meets them. Time moves only by
 * `clock.advance`, so timeouts and retry waits take no real time, but network replies still need
 * pumping.
 */
#include "island/connection/image_loader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonObject>

#include "island/support/spawn.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

using namespace std::chrono_literals;

namespace island {
namespace {

// PNG is lossless, so tests can compare a decoded pixel with the fill colour exactly. The default
// 3 x 2 is not square, which would show up a width and height that had been swapped.
QByteArray png(QColor color, QSize size = {3, 2}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sets only the path, so the loader has no URL to turn to; `atUrl` does the reverse.
ImageRef atPath(std::string path) {
    return {std::move(path), std::nullopt, std::nullopt};
}
ImageRef atUrl(std::string url) {
    return {std::nullopt, std::move(url), std::nullopt};
}

class ImageLoaderTest : public testing::Test {
  protected:
    void SetUp() override {
        // The space in the name is deliberate: the request test expects it in the query as
        // "mac%20mini".
        link->setVia("mac mini");
        link->connect();
        // A fatal failure here makes gtest skip the test body, so no test runs on a link that is
        // not connected.
        ASSERT_TRUE(pumpUntil([&] { return link->connected(); }));
    }

    // The link's side of reading a file, as the test scripts it: the paths asked for, and the answer.
    static QCoro::Task<std::optional<std::string>> answerRead(ImageLoaderTest* test, std::string path) {
        // The fixture comes in as a parameter, not a capture: a coroutine's parameters live in its
        // own frame, while a lambda's captures would go with the lambda, perhaps before the task
        // is done.
        test->reads.push_back(path);
        co_return test->readAnswer(path);
    }
    ImageLoader::ReadThrough read() {
        return [this](std::string path) { return answerRead(this, std::move(path)); };
    }
    static std::string dataUrl(const QByteArray& bytes) {
        return "data:image/png;base64," + bytes.toBase64().toStdString();
    }

    // Runs one load to its end.
    std::optional<QImage> loadNow(const ImageRef& ref, Connection* server) {
        // The outer optional tells that the load has ended, the inner one whether it gave an
        // image. A load that ends with nothing is thus told apart from one still running.
        std::optional<std::optional<QImage>> result;
        spawn([&, server = QPointer<Connection>(server)]() -> QCoro::Task<> {
            result = co_await loader.load(ref, server, read());
        });
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        // If the pump gave up, the failure is already recorded above and the caller just sees no
        // image.
        return result.value_or(std::nullopt);
    }

    int fileRequests() const { return int(server.httpRequests().size()); }

    // Members are built in this order and destroyed in reverse: the loader keeps a reference to
    // the clock, and the link needs the server's address, so both clock and server come before
    // their users.
    ManualClock clock;
    ImageLoader loader{clock};
    FakeServer server;
    // The base address ends in a slash, yet the tests script "/base/file": joining the two must
    // not double the slash.
    std::unique_ptr<Connection> link =
        std::make_unique<Connection>(QUuid::createUuid(), server.address() + "/base/", "secret", clock);
    const QByteArray red = png(Qt::red);
    std::vector<std::string> reads;
    // Unless a test scripts it, a read through the link gives nothing, though its path is still
    // noted in `reads`.
    std::function<std::optional<std::string>(const std::string&)> readAnswer = [](const std::string&) {
        return std::optional<std::string>();
    };
};

TEST_F(ImageLoaderTest, KeysNameTheServerAndTheAddress) {
    Connection other(QUuid::createUuid(), server.address(), "secret", clock);
    const std::string id = link->serverId().toString(QUuid::WithoutBraces).toUpper().toStdString();
    EXPECT_EQ(ImageLoader::key(atPath("/tmp/a.png"), link.get()), id + "|/tmp/a.png");
    EXPECT_EQ(ImageLoader::key(atPath("/tmp/a.png"), nullptr), "|/tmp/a.png");
    EXPECT_EQ(ImageLoader::key(atUrl("file:///tmp/a.png"), link.get()), id + "|file:///tmp/a.png");
    for (const ImageRef& ref :
         {atPath("/tmp/a.png"), atUrl("file:///tmp/a.png"), atUrl("https://x.test/a")}) {
        // Even a web URL, the same picture from anywhere, gets a key for each server.
        EXPECT_NE(ImageLoader::key(ref, &other), ImageLoader::key(ref, link.get()));
    }
    // With both a path and a URL given, the path makes the key.
    EXPECT_EQ(ImageLoader::key(ImageRef{"/p.png", "https://x.test/a.png", "image/png"}, nullptr), "|/p.png");
    EXPECT_EQ(ImageLoader::key(ImageRef{}, link.get()), std::nullopt);
}

// Both loads use the same URL text and the same loader. Were the server left out of the key, the
// second would get the first one's red picture from memory.
TEST_F(ImageLoaderTest, TwoServersFileUrlsAreTwoPictures) {
    FakeServer second;
    Connection secondLink(QUuid::createUuid(), second.address(), "secret", clock);
    secondLink.connect();
    ASSERT_TRUE(pumpUntil([&] { return secondLink.connected(); }));
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red, "image/png"});
    second.onHttp("/file", FakeServer::HttpAnswer{200, png(Qt::blue), "image/png"});
    const auto first = loadNow(atUrl("file:///tmp/shot.png"), link.get());
    const auto other = loadNow(atUrl("file:///tmp/shot.png"), &secondLink);
    ASSERT_TRUE(first && other);
    EXPECT_EQ(first->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(other->pixelColor(0, 0), QColor(Qt::blue));
}

TEST(ImageCacheTest, KeepsAtMostItsCapacityOfFilesLettingTheLeastRecentlyUsedGo) {
    // The bytes are no picture and the size is made up: the cache takes the size it is given and
    // does not decode.
    const ImageCache::File file{QByteArray(1024, 'x'), {4000, 3000}};
    ImageCache cache(3 * 1024);
    cache.insert("a", file);
    cache.insert("b", file);
    cache.insert("c", file);
    EXPECT_TRUE(cache.find("a"));  // now the most recently used
    cache.insert("d", file);
    EXPECT_FALSE(cache.find("b"));
    // These lookups count as uses too, and none of the three files is the worse for it: the cache
    // is exactly full with 3 x 1024 bytes.
    EXPECT_TRUE(cache.find("a") && cache.find("c") && cache.find("d"));
    EXPECT_EQ(cache.bytes(), 3u * 1024);
    EXPECT_EQ(cache.size("b"), QSize(4000, 3000)) << "the size of a picture whose file went stays known";

    // Counted twice, "a" would bring the total to 4 KiB and push another file out, leaving fewer
    // than three.
    cache.insert("a", file);  // replacing counts the bytes once
    EXPECT_EQ(cache.files(), 3u);
    cache.insert("huge", {QByteArray(4 * 1024, 'x'), {1, 1}});  // larger than the whole cache: not kept
    EXPECT_FALSE(cache.find("huge"));
    EXPECT_EQ(cache.size("huge"), QSize(1, 1));
    EXPECT_EQ(cache.files(), 3u);
    EXPECT_EQ(cache.size("never"), std::nullopt);
}

TEST_F(ImageLoaderTest, KeptFilesStayWithinTheCacheCapacity) {
    // Room for exactly two files, so the third one fetched must push out the first.
    ImageLoader small(clock, 2 * std::size_t(red.size()));
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red, "image/png"});
    for (const char* path : {"/a.png", "/b.png", "/c.png"}) {
        std::optional<std::optional<QSize>> result;
        spawn([&]() -> QCoro::Task<> { result = co_await small.measure(atPath(path), link.get()); });
        ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, QSize(3, 2));
    }
    EXPECT_EQ(small.fileBytes(), 2 * std::size_t(red.size()));
    // The first file went: decoding it again fetches it again; the last one is decoded from memory.
    for (const char* path : {"/c.png", "/a.png"}) {
        std::optional<std::optional<QImage>> result;
        spawn([&]() -> QCoro::Task<> { result = co_await small.load(atPath(path), link.get()); });
        ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(*result);
    }
    // Three fetches to measure the files, none for "/c.png", which is still kept, and one more for
    // "/a.png".
    EXPECT_EQ(fileRequests(), 4);
}

TEST_F(ImageLoaderTest, AFileLargerThanTheBoundFailsWithoutBeingReadThrough) {
    // A real picture followed by more bytes than the bound: the decoder would take it.
    const qint64 largest = 256 * 1024;
    ImageLoader small(clock, ImageCache::defaultCapacity, largest);
    // The picture's own bytes come on top of `largest`, so the body is over the bound by the size
    // of the small PNG.
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red + QByteArray(largest, '\0'), "image/png"});
    // A read would succeed if it were tried, so getting no image below shows that an oversized
    // file ends the load.
    readAnswer = [&](const std::string&) { return dataUrl(red); };
    std::optional<std::optional<QImage>> result;
    spawn([&]() -> QCoro::Task<> { result = co_await small.load(atPath("/big.png"), link.get(), read()); });
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(reads.empty());  // nor asked for another way

    // Within the bound, the same picture loads.
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red + QByteArray(1024, '\0'), "image/png"});
    result.reset();
    spawn([&]() -> QCoro::Task<> { result = co_await small.load(atPath("/fits.png"), link.get()); });
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(ImageLoaderTest, RequestsGoToTheServersFileOrStraightToTheWeb) {
    struct Case {
        ImageRef ref;
        bool withServer;
        std::optional<QString> url;  // nothing: no request
        bool authorized;
    };
    // Everything but letters and digits is encoded; QUrl writes the unreserved ".", "-", "_" and "~" plain,
    // which means the same to any server.
    const QString file = QString::fromStdString(server.httpAddress()) + "/base/file?path=";
    // A file URL is sent as its plain path, a relative path goes to the server unchanged, and a
    // path wins over a URL beside it. Without a server only the web and data URLs could be
    // fetched.
    const Case cases[] = {
        {atPath("/tmp/a b.png"), true, file + "%2Ftmp%2Fa%20b.png&via=mac%20mini", true},
        {atUrl("file:///tmp/a.png"), true, file + "%2Ftmp%2Fa.png&via=mac%20mini", true},
        {atPath("shots/b.png"), true, file + "shots%2Fb.png&via=mac%20mini", true},
        {ImageRef{"/p.png", "https://x.test/a.png", std::nullopt}, true, file + "%2Fp.png&via=mac%20mini",
         true},
        {atUrl("https://x.test/a.png?s=1"), true, "https://x.test/a.png?s=1", false},
        {atUrl("data:image/png;base64,AAAA"), false, "data:image/png;base64,AAAA", false},
        {atPath("/tmp/a.png"), false, std::nullopt, false},
        {ImageRef{}, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto request = ImageLoader::request(c.ref, c.withServer ? link.get() : nullptr);
        ASSERT_EQ(request.has_value(), c.url.has_value()) << c.url.value_or("none").toStdString();
        if (!request) continue;
        EXPECT_EQ(request->url().toString(QUrl::FullyEncoded).toStdString(), c.url->toStdString());
        // `rawHeader` gives an empty array for a header that is not set, so this also checks that
        // the server's token is not sent to a web address.
        EXPECT_EQ(request->rawHeader("Authorization"), c.authorized ? "Bearer secret" : "");
    }
    // The link's wss becomes https with the port kept. No "via" was set on this link, so the query
    // holds the path alone.
    Connection secure(QUuid::createUuid(), "wss://host.test:9443", "t", clock);
    EXPECT_EQ(ImageLoader::request(atPath("/a"), &secure)->url().toString(QUrl::FullyEncoded),
              "https://host.test:9443/file?path=%2Fa");
}

TEST_F(ImageLoaderTest, FetchesOverHttpOnceAndKeepsTheImage) {
    server.requireToken("secret");
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red, "image/png"});
    const auto first = loadNow(atPath("/tmp/a.png"), link.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(server.httpRequests()[0].query.queryItemValue("path", QUrl::FullyDecoded), "/tmp/a.png");
    EXPECT_EQ(loader.known(atPath("/tmp/a.png"), link.get()), QSize(3, 2));

    EXPECT_TRUE(loadNow(atPath("/tmp/a.png"), link.get()));
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_TRUE(reads.empty());
}

// The event loop runs only in the pump, so no answer can arrive before the three loads are
// spawned, and none of them can be served from a finished fetch.
TEST_F(ImageLoaderTest, SimultaneousLoadsShareOneFetch) {
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red, "image/png"});
    int images = 0;
    for (int view = 0; view < 3; ++view) {
        spawn([&]() -> QCoro::Task<> {
            if (co_await loader.load(atPath("/tmp/a.png"), link.get())) ++images;
        });
    }
    ASSERT_TRUE(pumpUntil([&] { return images == 3; }));
    EXPECT_EQ(fileRequests(), 1);
}

TEST_F(ImageLoaderTest, FallsBackToReadingTheFileThroughTheLink) {
    server.onHttp("/base/file", FakeServer::HttpAnswer{404, "no"});
    readAnswer = [&](const std::string&) { return dataUrl(red); };
    ASSERT_TRUE(loadNow(atPath("/tmp/a.png"), link.get()));
    EXPECT_EQ(reads, std::vector<std::string>{"/tmp/a.png"});

    // Cached under the same key: the next view needs no request at all.
    EXPECT_TRUE(loadNow(atPath("/tmp/a.png"), link.get()));
    // One HTTP request and one read cover both loads so far: bytes that came through the link are
    // kept like those from HTTP.
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_EQ(reads.size(), 1u);

    // A file URL is read the same way, as its path.
    EXPECT_TRUE(loadNow(atUrl("file:///tmp/b.png"), link.get()));
    EXPECT_EQ(reads, (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"}));
}

TEST_F(ImageLoaderTest, ReadFileAnswersThatGiveNoImage) {
    server.onHttp("/base/file", FakeServer::HttpAnswer{500, "broken"});
    struct Case {
        std::optional<std::string> answer;
        bool image;
    };
    const Case cases[] = {
        {red.toBase64().toStdString(), true},  // no comma
        {"data:image/png;base64,@@@", false},
        {"", false},
        {std::nullopt, false},                   // the server could not give it
        {"data:text/plain;base64,aGk=", false},  // not an image
    };
    int n = 0;
    for (const Case& c : cases) {
        readAnswer = [&](const std::string&) { return c.answer; };
        // A fresh path for each case, "/tmp/0.png" to "/tmp/4.png": the first case succeeds and is
        // kept, and under one shared path the later ones would be answered from memory.
        const std::string path = "/tmp/" + std::to_string(n++) + ".png";
        EXPECT_EQ(loadNow(atPath(path), link.get()).has_value(), c.image) << path;
    }
}

TEST_F(ImageLoaderTest, RelativePathsAndWebUrlsHaveNoSecondWay) {
    server.onHttp("/base/file", FakeServer::HttpAnswer{404, "no"});
    EXPECT_FALSE(loadNow(atPath("shots/a.png"), link.get()));
    EXPECT_FALSE(loadNow(atPath("/tmp/a.png"), nullptr));  // no server: neither GET nor a read
    // The one request is the relative path's; the load without a server sent none.
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_TRUE(reads.empty());

    // A failure is not remembered.
    EXPECT_FALSE(loadNow(atPath("shots/a.png"), link.get()));
    EXPECT_EQ(fileRequests(), 2);
}

TEST_F(ImageLoaderTest, DataUrlsLoadWithoutAServer) {
    const std::string url = "data:image/png;base64," + red.toBase64().toStdString();
    const auto image = loadNow(atUrl(url), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(3, 2));
    EXPECT_EQ(fileRequests(), 0);
}

TEST_F(ImageLoaderTest, APictureIsDecodedAtTheSizeAskedForItsShapeKeptAndNeverLarger) {
    // A few kilobytes of PNG on the wire that would be 46 MiB of pixels decoded whole.
    const ImageRef wide = atUrl(dataUrl(png(Qt::blue, {6000, 2000})));
    struct Case {
        const char* name;
        QSize asked, decoded;
    };
    // To cover 88 x 88 the height decides: 88 / 2000 = 0.044, and 6000 x 0.044 = 264. The whole
    // picture has 12,000,000 pixels against a bound of 4,096,000, so each side shrinks by the
    // square root of their ratio, about 0.584, to 3505 x 1168, or 4,093,840 pixels.
    const Case cases[] = {
        {"a thumbnail", {88, 88}, {264, 88}},  // covering the square, as a filled thumbnail draws it
        {"a line of a message", {600, 200}, {600, 200}},
        {"nothing asked: its own size within the bound", {}, {3505, 1168}},
        {"larger than the bound", {6000, 2000}, {3505, 1168}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QImage>> result;
        spawn([&]() -> QCoro::Task<> { result = co_await loader.load(wide, nullptr, {}, c.asked); });
        ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(*result);
        EXPECT_EQ((*result)->size(), c.decoded);
        EXPECT_LE(qint64((*result)->width()) * (*result)->height(), ImageLoader::mostPixels);
        EXPECT_EQ((*result)->pixelColor(10, 10), QColor(Qt::blue));
    }
    // A small picture asked for larger is decoded as it is.
    std::optional<std::optional<QImage>> small;
    spawn([&]() -> QCoro::Task<> {
        small = co_await loader.load(atUrl(dataUrl(red)), nullptr, {}, {300, 200});
    });
    ASSERT_TRUE(pumpUntil([&] { return small.has_value(); }));
    EXPECT_EQ((*small)->size(), QSize(3, 2));
}

TEST_F(ImageLoaderTest, AnUnansweredFileRequestIsAbandonedAfterSixtySeconds) {
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, {}, "image/png", /*hold=*/true});
    readAnswer = [&](const std::string&) { return "data:," + red.toBase64().toStdString(); };
    std::optional<std::optional<QImage>> result;
    spawn(
        [&]() -> QCoro::Task<> { result = co_await loader.load(atPath("/tmp/a.png"), link.get(), read()); });
    // The request has to be under way before the clock moves, or the sixty seconds would not be
    // measured against a waiting fetch.
    ASSERT_TRUE(pumpUntil([&] { return fileRequests() == 1; }));
    // One millisecond short of the limit the load must still be waiting; the next step reaches it
    // exactly.
    clock.advance(60s - 1ms);
    EXPECT_FALSE(result);
    clock.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);  // read through the link instead
}

TEST_F(ImageLoaderTest, RetriesFourTimesAfterZeroTwoFiveAndFifteenSeconds) {
    const WallTime start = clock.now();
    std::vector<Duration> failures;
    bool loaded = false;
    spawn([&]() -> QCoro::Task<> {
        // An empty reference has no key, so each attempt fails without any network and the retries
        // depend on the clock alone.
        co_await loader.fetchWithRetries(
            ImageRef{}, link.get(), [&](const QImage&) { loaded = true; },
            [&] { failures.push_back(std::chrono::duration_cast<Duration>(clock.now() - start)); });
    });
    ASSERT_TRUE(pumpUntil([&] { return failures.size() == 1; }));
    clock.advance(60s);
    // The waits add up: 0, then 0 + 2 = 2, 2 + 5 = 7 and 7 + 15 = 22 seconds. The clock went on to
    // 60, so a fifth attempt in that time would have shown here.
    EXPECT_EQ(failures, (std::vector<Duration>{0s, 2s, 7s, 22s}));
    EXPECT_FALSE(loaded);
}

TEST_F(ImageLoaderTest, ALaterAttemptStillShowsTheImage) {
    server.onHttp("/base/file", FakeServer::HttpAnswer{404, "not yet"});
    int failures = 0;
    std::optional<QImage> shown;
    spawn([&]() -> QCoro::Task<> {
        co_await loader.fetchWithRetries(
            atPath("rel/a.png"), link.get(), [&](const QImage& image) { shown = image; },
            [&] { ++failures; });
    });
    ASSERT_TRUE(pumpUntil([&] { return failures == 1; }));
    clock.advance(2s);
    // The second attempt must have its 404 before the answer is changed below, or it could pick up
    // the picture itself and the count of failures would be off.
    ASSERT_TRUE(pumpUntil([&] { return failures == 2; }));
    server.onHttp("/base/file", FakeServer::HttpAnswer{200, red, "image/png"});
    clock.advance(5s);
    ASSERT_TRUE(pumpUntil([&] { return shown.has_value(); }));
    EXPECT_EQ(failures, 2);
    clock.advance(60s);
    // Two refusals and one success. The extra minute is longer than the last wait of 15 s, so a
    // fourth attempt after the success would have been counted.
    EXPECT_EQ(fileRequests(), 3);
}

}  // namespace
}  // namespace island
