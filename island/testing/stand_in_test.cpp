#include "island/testing/stand_in.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <memory>

#include "island/connection/connection.h"
#include "island/support/clock.h"
#include "island/support/spawn.h"
#include "island/testing/pump.h"

namespace island {
namespace {

// Text that does not parse gives an empty object and no error, so a typo in a scene shows up only
// as missing answers.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// What became of one call: the reply frame's "ok" or "err" value.
struct Outcome {
    // Both are empty while the call is out. An exception from the connection lands in `error` too,
    // as its text.
    std::optional<QJsonValue> ok;
    std::optional<QJsonValue> error;
    bool done() const { return ok || error; }
};

// Holds both ends of the link, with the log and the events they produce collected in lists the
// tests can look at.
class StandInTest : public testing::Test {
  protected:
    void start(const char* scene) {
        standIn =
            std::make_unique<StandIn>(object(scene), QDir(folder.path()), QDir(folder.filePath("uploads")),
                                      [this](const QJsonObject& line) { log.append(line); });
        // Must come before the link is made, which reads its port and token from the files this
        // writes.
        ASSERT_EQ(standIn->announce(QDir(folder.path())), "");
        link = std::make_unique<Connection>(
            QUuid::createUuid(), "ws://127.0.0.1:" + readFile("serve-port").trimmed().toStdString(),
            readFile("serve-token").trimmed().toStdString(), clock);
        // Set before connecting, so no event can arrive without a handler.
        link->setOnEvent([this](const std::string& name, const QByteArray& frame) {
            events.append({QString::fromStdString(name), QJsonDocument::fromJson(frame).object()});
        });
        link->connect();
        ASSERT_TRUE(pumpUntil([&] { return link->connected(); }));
    }

    QByteArray readFile(const QString& name) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::shared_ptr<Outcome> call(std::string cmd) {
        // Shared between the caller and the coroutine, because `call` returns before the reply is
        // there.
        auto outcome = std::make_shared<Outcome>();
        spawn([this, outcome, cmd = std::move(cmd)]() -> QCoro::Task<> {
            try {
                const QJsonObject reply = QJsonDocument::fromJson(co_await link->callRaw(cmd, {})).object();
                // A frame with neither key leaves the outcome undone, so the caller's wait for it
                // fails.
                if (reply.contains("ok")) outcome->ok = reply.value("ok");
                if (reply.contains("err")) outcome->error = reply.value("err");
            } catch (const std::exception& error) {
                outcome->error = QString::fromUtf8(error.what());
            }
        });
        return outcome;
    }

    std::pair<int, QByteArray> get(const QString& path) {
        // `path` must come already percent-encoded. The port is filled in first: a path may hold
        // "%2F", and a later `arg` would take its "%2" for a place to fill.
        QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1%2").arg(standIn->port()).arg(path)));
        request.setRawHeader("Authorization", "Bearer " + standIn->token().toUtf8());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
        // The status is 0 when no HTTP answer came at all, so a refused connection cannot pass for
        // a 404.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    QTemporaryDir folder;
    ManualClock clock;
    QList<QJsonObject> log;
    QList<std::pair<QString, QJsonObject>> events;
    QNetworkAccessManager network;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<Connection> link;
};

TEST_F(StandInTest, AnnouncesItselfLikeTheAppAndKeepsTheTokenPrivate) {
    start(R"({"token": "t0ken", "welcome": {"version": "9.9"}})");
    EXPECT_EQ(readFile("serve-port"), QByteArray::number(standIn->port()) + "\n");
    EXPECT_EQ(readFile("serve-token"), "t0ken\n");
    // Qt reports the owner's rights a second time as the current user's, so both pairs are masked
    // out. Any bit left over would be a right for group or others, or a right to execute.
    EXPECT_EQ(QFile(folder.filePath("serve-token")).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());

    // Waits for the reply too: a call still out when the link is torn down leaves its coroutine behind.
    auto outcome = call("list_projects");
    ASSERT_TRUE(pumpUntil([&] { return outcome->done(); }));
    // One handshake and one call. The handshake is logged only when a call comes in, so the call
    // above is needed for either entry.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].value("handshake").toObject().value("client").toString(), "");
    EXPECT_FALSE(log[0].value("handshake").toObject().contains("token"));
    EXPECT_EQ(log[0].value("handshake").toObject().value("v").toInt(), 1);
}

TEST_F(StandInTest, AnswersAsTheSceneSays) {
    start(R"({"answers": {
        "list_projects": {"ok": [{"path": "/w"}]},
        "send_msg": [{"ok": 1}, {"err": "busy"}, {"ok": 3}],
        "merge_pr": {"err": {"message": "conflict"}}
    }})");
    // Each row sets one of the two; comparing both also shows that the other stayed empty.
    struct Case {
        std::string cmd;
        std::optional<QJsonValue> ok;
        std::optional<QJsonValue> error;
    };
    const Case cases[] = {
        {"list_projects", QJsonArray{QJsonObject{{"path", "/w"}}}, {}},
        {"list_projects", QJsonArray{QJsonObject{{"path", "/w"}}}, {}},
        {"send_msg", 1, {}},
        {"send_msg", {}, "busy"},
        {"send_msg", 3, {}},
        {"send_msg", 3, {}},  // the last answer of a list stays
        {"merge_pr", {}, QJsonObject{{"message", "conflict"}}},
        {"no_such_thing", {}, "unknown command: no_such_thing"},
    };
    for (const Case& c : cases) {
        auto outcome = call(c.cmd);
        ASSERT_TRUE(pumpUntil([&] { return outcome->done(); })) << c.cmd;
        EXPECT_EQ(outcome->ok, c.ok) << c.cmd;
        EXPECT_EQ(outcome->error, c.error) << c.cmd;
    }
    // Eight calls and the handshake make nine entries. The handshake has no number, so the last
    // call's "n" is 8.
    ASSERT_EQ(log.size(), 1 + std::size(cases));
    EXPECT_EQ(log.back().value("cmd").toString(), "no_such_thing");
    EXPECT_EQ(log.back().value("n").toInt(), int(std::size(cases)));
}

TEST_F(StandInTest, HeldCallsWaitForAControlLineThatNamesThem) {
    // The first command is held by its own answer, the second by "unscripted", so both ways of
    // holding are covered.
    start(R"({"answers": {"get_session_page": {"hold": true}}, "unscripted": "hold"})");
    auto page = call("get_session_page");
    auto other = call("list_bots");
    // One handshake and two calls. Held calls never finish by themselves, so the log is what shows
    // that they arrived.
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 3; }));

    // Three lines that must be refused: a number past the two calls, a valid number without an
    // answer, and no known key. The check after them shows that none of these answered the first
    // call.
    EXPECT_EQ(standIn->control(object(R"({"reply": 3, "ok": 1})")), "no call number 3");
    EXPECT_EQ(standIn->control(object(R"({"reply": 1})")), "a reply needs \"ok\" or \"err\"");
    EXPECT_NE(standIn->control(object(R"({"what": 1})")), "");
    EXPECT_FALSE(page->done());

    // Answered in reverse order, so the number must pick the call, not the order of arrival.
    EXPECT_EQ(standIn->control(object(R"({"reply": 2, "err": "later"})")), "");
    EXPECT_EQ(standIn->control(object(R"({"reply": 1, "ok": {"events": []}})")), "");
    ASSERT_TRUE(pumpUntil([&] { return page->done() && other->done(); }));
    EXPECT_EQ(page->ok, QJsonValue(QJsonObject{{"events", QJsonArray{}}}));
    EXPECT_EQ(other->error, QJsonValue("later"));
}

TEST_F(StandInTest, PushesEventsToEveryLink) {
    start("{}");
    ASSERT_EQ(standIn->control(object(R"({"push": "session_status", "payload": {"id": "s1"}})")), "");
    // The push only sends the frame; the link's handler runs once the event loop turns.
    ASSERT_TRUE(pumpUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events[0].first, "session_status");
    // The handler keeps the whole frame, so the pushed value sits one level down, under "payload".
    EXPECT_EQ(events[0].second.value("payload").toObject().value("id").toString(), "s1");
}

TEST_F(StandInTest, ServesTheScenesFilesAndKeepsUploadsInItsOwnFolder) {
    QFile picture(folder.filePath("shot.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("not really a png");
    picture.close();
    start(R"({"files": {"/srv/shot.png": "shot.png"}})");

    EXPECT_EQ(get("/file?path=%2Fsrv%2Fshot.png"), std::make_pair(200, QByteArray("not really a png")));
    // Not a key in the scene, so it is a 404 whether or not the machine has such a file.
    EXPECT_EQ(get("/file?path=%2Fetc%2Fpasswd").first, 404);

    QFile upload(folder.filePath("mine.txt"));
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write("hello");
    upload.close();
    std::optional<std::string> kept;
    // The coroutine refers to `kept` and `upload` in this test's frame, so the test must wait for
    // it before it returns.
    spawn([&]() -> QCoro::Task<> { kept = co_await link->upload(upload.fileName(), "../../escape.txt"); });
    ASSERT_TRUE(pumpUntil([&] { return kept.has_value(); }));
    // The folders in the sent name are dropped, and the first upload gets number 1.
    EXPECT_EQ(QString::fromStdString(*kept), folder.filePath("uploads/1-escape.txt"));
    QFile keptFile(QString::fromStdString(*kept));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), "hello");
    // The upload's entry is the latest in the log, and "hello" has five bytes.
    EXPECT_EQ(log.back().value("bytes").toInt(), 5);
}

}  // namespace
}  // namespace island
