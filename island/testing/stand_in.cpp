/*
 * Turns a scene into the replies, files and log lines of a fake server. The constructor sets the
 * token, the handshake's answer and the handlers; after that a command goes through `answerFor`,
 * which logs it and picks its scripted answer, while file and upload requests have handlers of
 * their own. `control` acts from outside: it pushes events, answers held calls or drops links. The
 * call numbers in the log are positions in the server's record of calls, and `control` uses the
 * same record to find the call a line names.
 */
#include "island/testing/stand_in.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QSaveFile>

namespace island {

// The keys are tried in this order, so "ok" wins over "err" and "err" over "hold". Presence is
// enough for the first two: {"ok": null} is an answer, while {"hold": false} is none. Other keys
// are ignored, so `control` can pass its whole line.
std::optional<FakeServer::Answer> sceneAnswer(const QJsonValue& written) {
    const QJsonObject object = written.toObject();
    if (object.contains("ok")) return FakeServer::Answer::ok(object.value("ok"));
    if (object.contains("err")) return FakeServer::Answer::err(object.value("err"));
    if (object.value("hold").toBool()) return FakeServer::Answer::hold();
    return std::nullopt;
}

// The handlers set here capture `this`, so the object must stay where it was built. Any
// "unscripted" value but "hold" means the error.
StandIn::StandIn(QJsonObject scene, QDir base, QDir uploads, LogLine log)
    : token_(scene.value("token").toString(QStringLiteral("stand-in"))),
      answers_(scene.value("answers").toObject()),
      holdUnscripted_(scene.value("unscripted").toString() == "hold"),
      uploads_(std::move(uploads)),
      log_(std::move(log)) {
    server_.requireToken(token_);
    server_.welcome(scene.value("welcome").toObject());
    const QJsonObject files = scene.value("files").toObject();
    // A relative name starts at `base`; an absolute one stays as it is.
    for (auto file = files.begin(); file != files.end(); ++file)
        files_.insert(file.key(), base.absoluteFilePath(file.value().toString()));

    server_.otherwise([this](const FakeServer::Call& call) { return answerFor(call); });
    server_.onHttp("/file", [this](const FakeServer::HttpRequest& request) { return serveFile(request); });
    server_.onHttp("/upload", [this](const FakeServer::HttpRequest& request) { return keepUpload(request); });
}

QString StandIn::announce(const QDir& home) const {
    // QSaveFile puts the file in place only on commit, so a reader never finds it half written.
    // Permissions are set before the content, so the token is not written under wider ones.
    auto write = [&](const QString& name, const QByteArray& content, QFile::Permissions permissions) {
        QSaveFile file(home.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
            file.write(content) < 0 || !file.commit())
            return home.filePath(name) + ": " + file.errorString();
        return QString();
    };
    // The token first: the island reads both once it finds the port.
    QString failure = write("serve-token", token_.toUtf8() + "\n", QFile::ReadOwner | QFile::WriteOwner);
    // If the token could not be written, no port is announced either.
    if (failure.isEmpty())
        failure = write("serve-port", QByteArray::number(port()) + "\n",
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return failure;
}

FakeServer::Answer StandIn::answerFor(const FakeServer::Call& call) {
    logHandshakes();
    logCall(call);
    const QJsonValue written = answers_.value(call.cmd);
    if (written.isUndefined()) {
        if (holdUnscripted_) return FakeServer::Answer::hold();
        return FakeServer::Answer::err("unknown command: " + call.cmd);
    }
    QJsonValue chosen = written;
    if (written.isArray()) {
        const QJsonArray list = written.toArray();
        // Without this, an empty list would make the last index below -1.
        if (list.isEmpty()) return FakeServer::Answer::hold();
        // Counts per command from 0. In a list of three, calls take 0, 1 and 2, and the fourth has
        // turn 3, cut to 2, the last answer.
        const int turn = turns_[call.cmd]++;
        chosen = list.at(std::min<qsizetype>(turn, list.size() - 1));
    }
    // A mistake in the scene comes back as an error reply, so the caller sees it instead of
    // waiting.
    return sceneAnswer(chosen).value_or(
        FakeServer::Answer::err("the scene's answer to " + call.cmd + " is neither ok, err nor hold"));
}

QString StandIn::control(const QJsonObject& line) {
    if (line.contains("push")) {
        // Handshakes are otherwise logged only when a call comes, so a link that has made none yet
        // would be missing from the log here.
        logHandshakes();
        server_.push(line.value("push").toString(), line.value("payload"));
        return {};
    }
    if (line.contains("reply")) {
        const int number = line.value("reply").toInt();
        const QList<FakeServer::Call>& calls = server_.calls();
        // Numbers start at 1. A "reply" that is no number reads as 0 and is refused here, before
        // it can become an index.
        if (number < 1 || number > calls.size()) return "no call number " + QString::number(number);
        const std::optional<FakeServer::Answer> answer = sceneAnswer(line);
        if (!answer) return QStringLiteral("a reply needs \"ok\" or \"err\"");
        server_.reply(calls.at(number - 1), *answer);
        return {};
    }
    if (line.value("drop").toBool()) {
        server_.dropConnections();
        return {};
    }
    return QStringLiteral("a control line is {\"push\": ...}, {\"reply\": n, ...} or {\"drop\": true}");
}

FakeServer::HttpAnswer StandIn::serveFile(const FakeServer::HttpRequest& request) const {
    // Decoded in full to match the scene's keys: "%2Fsrv%2Fshot.png" becomes "/srv/shot.png". The
    // path is only looked up, never opened itself, and it is logged before the lookup, so misses
    // show too.
    const QString path = request.query.queryItemValue("path", QUrl::FullyDecoded);
    log_({{"http", QString::fromLatin1(request.method)}, {"path", "/file"}, {"file", path}});
    const auto local = files_.constFind(path);
    if (local == files_.constEnd()) return {404, "no such file", "text/plain"};
    QFile file(*local);
    if (!file.open(QIODevice::ReadOnly)) return {404, file.errorString().toUtf8(), "text/plain"};
    return {200, file.readAll(), QMimeDatabase().mimeTypeForFile(*local).name().toLatin1()};
}

FakeServer::HttpAnswer StandIn::keepUpload(const FakeServer::HttpRequest& request) {
    // The name is the sender's: keep only its last component, and number it so no upload replaces another.
    const QString name = QFileInfo(request.query.queryItemValue("name", QUrl::FullyDecoded)).fileName();
    // The first upload of "../../escape.txt" is kept as "1-escape.txt". The count and the log line
    // come before the write, so a failed upload uses up a number and is logged as well.
    const QString kept = uploads_.absoluteFilePath(QString::number(++uploadsKept_) + "-" + name);
    log_({{"http", QString::fromLatin1(request.method)},
          {"path", "/upload"},
          {"name", name},
          {"bytes", request.body.size()},
          {"kept", kept}});
    QFile file(kept);
    // The folder is made when an upload first needs it. The count starts again with each StandIn,
    // so a file from an earlier run may have the same name; NewOnly then refuses, and the sender
    // gets a 500.
    if (!uploads_.mkpath(".") || !file.open(QIODevice::NewOnly) ||
        file.write(request.body) != request.body.size())
        return {500, file.errorString().toUtf8(), "text/plain"};
    return {200, kept.toUtf8(), "text/plain"};
}

void StandIn::logCall(const FakeServer::Call& call) {
    // The record's size serves as the number, so the call must already be in the record when this
    // runs.
    log_({{"n", server_.calls().size()}, {"link", call.link}, {"cmd", call.cmd}, {"args", call.args}});
}

void StandIn::logHandshakes() {
    // Handshakes are only seen through the server's record; they are logged before whatever follows them.
    const QList<QJsonObject>& handshakes = server_.handshakes();
    for (; handshakesLogged_ < handshakes.size(); ++handshakesLogged_) {
        // A copy, so the server's own record keeps its token.
        QJsonObject shown = handshakes.at(handshakesLogged_);
        shown.remove("token");
        log_({{"handshake", shown}});
    }
}

}  // namespace island
