/*
 * Runs `Connection::upload` and `httpURL` against a fake HTTP server and a clock moved by hand.
 * Each upload test sets the server's answer for /upload, makes a link that is never connected, and
 * drives the upload coroutine on the event loop until it yields a text or an error. What the
 * server recorded then shows which requests went out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <memory>

#include "island/connection/connection.h"
#include "island/connection/http.h"
#include "island/support/spawn.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

using namespace std::chrono_literals;

namespace island {
namespace {

// Gives each test a fresh server, clock and temporary folder with a file to upload. `file` is what
// the helper sends, so a test that needs another path assigns it before calling `upload`.
class UploadTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        file = folder.filePath("shot.png");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    // Runs one upload to its end: the server's text or the error's message.
    std::pair<std::optional<std::string>, std::optional<std::string>> upload(Connection& link,
                                                                             std::string name) {
        std::optional<std::string> text, error;
        bool done = false;
        // The coroutine writes to this function's locals by reference, so they must outlive it;
        // pumping until `done` keeps them in place.
        spawn([&]() -> QCoro::Task<> {
            try {
                text = co_await link.upload(file, name);
            } catch (const std::exception& e) {
                error = e.what();
            }
            // Set after both outcomes, so an upload that throws ends the wait too.
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return {text, error};
    }

    ManualClock clock;
    FakeServer server;
    QTemporaryDir folder;
    QString file;
    // Eight signature bytes and 200,000 more, 200,008 in all. They include bytes that are not text
    // and line breaks, so any conversion on the way would show in the comparison of bodies.
    const QByteArray contents = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200'000, '\x07');
};

TEST_F(UploadTest, PostsTheFileWithTokenAndNameAndAnswersTheServersText) {
    server.requireToken("secret");
    server.onHttp("/upload", FakeServer::HttpAnswer{200, "/srv/uploads/shot.png\n"});
    Connection link(QUuid::createUuid(), server.address(), "secret", clock);  // never connected: HTTP only
    const auto [text, error] = upload(link, "shot.png");
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(text, "/srv/uploads/shot.png\n");  // returned as sent, line break and all

    // The count is asserted before the first request is indexed.
    ASSERT_EQ(server.httpRequests().size(), 1);
    const FakeServer::HttpRequest& request = server.httpRequests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/upload");
    EXPECT_EQ(request.rawQuery, "name=shot.png");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer secret");
    EXPECT_EQ(request.body, contents);
}

TEST_F(UploadTest, NameAndViaStayTheirOwnQueryValues) {
    server.onHttp("/upload", FakeServer::HttpAnswer{200, "ok"});
    Connection link(QUuid::createUuid(), server.address() + "/base/path", "secret", clock);
    link.setVia("mac mini");
    // Unescaped, this name would end at "&", add a second `via`, turn "+" into a space and cut the
    // query off at "#".
    const std::string name = "Screen shot 1&via=evil+x#y%z é.png";
    ASSERT_FALSE(upload(link, name).second);

    const FakeServer::HttpRequest& request = server.httpRequests()[0];
    EXPECT_EQ(request.path, "/upload");  // the address's own path is replaced
    const auto items = request.query.queryItems(QUrl::FullyDecoded);
    // Exactly two items: the "&via=evil" inside the name has not become a key of its own.
    ASSERT_EQ(items.size(), 2) << request.rawQuery.constData();
    EXPECT_EQ(items[0].first, "name");
    EXPECT_EQ(items[0].second.toStdString(), name);
    EXPECT_EQ(items[1], (QPair<QString, QString>{"via", "mac mini"}));
    // The encoded form on the wire: "&" is %26, "=" is %3D, "+" is %2B, "#" is %23, and "é" is its
    // two UTF-8 bytes, %C3%A9.
    EXPECT_TRUE(
        request.rawQuery.startsWith("name=Screen%20shot%201%26via%3Devil%2Bx%23y%25z%20%C3%A9.png&via="))
        << request.rawQuery.constData();
}

TEST_F(UploadTest, RefusalsAndFailuresHaveTheirTexts) {
    struct Case {
        int status;
        std::string expected;
    };
    // Only 200 counts as success, so even 201 is refused. The answer's body "no" does not appear
    // in the error.
    for (const Case& c :
         {Case{201, "The upload was refused (201)"}, Case{401, "The upload was refused (401)"},
          Case{500, "The upload was refused (500)"}}) {
        server.onHttp("/upload", FakeServer::HttpAnswer{c.status, "no"});
        Connection link(QUuid::createUuid(), server.address(), "secret", clock);
        EXPECT_EQ(upload(link, "a.png").second, c.expected);
    }

    // An address without a host is turned down before the file is opened or a request made, so the
    // count below stays at the three from the loop.
    Connection noHost(QUuid::createUuid(), "ws://", "secret", clock);
    EXPECT_EQ(upload(noHost, "a.png").second, "Not an address: ws://");
    EXPECT_EQ(server.httpRequests().size(), 3);  // nothing was sent for it

    Connection link(QUuid::createUuid(), server.address(), "secret", clock);
    file = folder.filePath("missing.png");
    const auto missing = upload(link, "missing.png").second;
    ASSERT_TRUE(missing);
    // The end of this text comes from `strerror` and varies with the system, so only its presence
    // is checked.
    EXPECT_FALSE(missing->empty());
}

// A FIFO would hold the island up waiting for a writer, and /dev/zero would be sent without end: only a
// regular file is sent, and nothing reaches the server for anything else.
TEST_F(UploadTest, OnlyARegularFileIsSent) {
    server.onHttp("/upload", FakeServer::HttpAnswer{200, "ok"});
    Connection link(QUuid::createUuid(), server.address(), "secret", clock);
    const QString fifo = folder.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    // A pipe without a writer, an endless device and a directory. The message starts with each
    // path's own file name, hence the comparison of the ending alone.
    for (const QString& path : {fifo, QString("/dev/zero"), folder.path()}) {
        file = path;
        const auto [text, error] = upload(link, "a.png");
        EXPECT_FALSE(text) << path.toStdString();
        ASSERT_TRUE(error) << path.toStdString();
        EXPECT_TRUE(error->ends_with(" is not a regular file")) << *error;
    }
    EXPECT_TRUE(server.httpRequests().empty());
}

TEST_F(UploadTest, AnAnswerLongerThanAPathCouldBeFails) {
    // The limit is inclusive: one byte more fails with `tooLargeAnswer`, while exactly
    // `largestUploadAnswer` bytes come back whole.
    server.onHttp("/upload", FakeServer::HttpAnswer{200, QByteArray(largestUploadAnswer + 1, 'a')});
    Connection link(QUuid::createUuid(), server.address(), "secret", clock);
    EXPECT_EQ(upload(link, "a.png").second, tooLargeAnswer);

    server.onHttp("/upload", FakeServer::HttpAnswer{200, QByteArray(largestUploadAnswer, 'a')});
    EXPECT_EQ(upload(link, "a.png").first, std::string(largestUploadAnswer, 'a'));
}

TEST_F(UploadTest, GivesUpAfterSixtySeconds) {
    // The server takes the request but holds its answer back, so only the clock can end the
    // upload.
    server.onHttp("/upload", FakeServer::HttpAnswer{200, {}, "text/plain", /*hold=*/true});
    Connection link(QUuid::createUuid(), server.address(), "secret", clock);
    std::optional<std::string> error;
    spawn([&]() -> QCoro::Task<> {
        try {
            co_await link.upload(file, "a.png");
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    // The request has to be under way before the clock moves, or the advance would not measure its
    // wait.
    ASSERT_TRUE(pumpUntil([&] { return server.httpRequests().size() == 1; }));
    // At 59.999 s the upload still waits; the last millisecond reaches the limit of 60 s.
    clock.advance(60s - 1ms);
    EXPECT_FALSE(error);
    clock.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error, "The request timed out.");
}

// wss becomes https and ws becomes http, https stays, and a bare host and port gets http. Port and
// path are kept; an address without a host gives nothing.
TEST(HttpUrlTest, SameHostAndPortWithTheMatchingScheme) {
    EXPECT_EQ(httpURL("wss://example.com:8443/base")->toString(), "https://example.com:8443/base");
    EXPECT_EQ(httpURL("ws://127.0.0.1:4000")->toString(), "http://127.0.0.1:4000");
    EXPECT_EQ(httpURL("https://example.com")->toString(), "https://example.com");
    EXPECT_EQ(httpURL("10.0.0.2:7000")->toString(), "http://10.0.0.2:7000");
    EXPECT_FALSE(httpURL("ws://"));
}

}  // namespace
}  // namespace island
