#pragma once

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "island/testing/fake_server.h"

namespace island {

// A stand-in for the desktop app's local server, for people and desktop tests: it serves a scripted scene
// on a loopback port, announces itself through `serve-port` and `serve-token` in a Vorn home as the app
// does, and writes down everything the island asks for.
//
// A scene is one JSON object:
//
//     {
//       "token": "stand-in",                       the token the island must present (default "stand-in")
//       "welcome": {"version": "1.0"},             the handshake's answer (default {})
//       "answers": {                               how each command is answered:
//         "list_projects": {"ok": []},             always this reply,
//         "send_msg": [{"ok": {}}, {"err": "x"}],  these in turn, the last one again after that,
//         "get_session_page": {"hold": true}       or never, until a control line answers it
//       },
//       "unscripted": "error",                     other commands: "error" (an unknown-command error,
//                                                  the default) or "hold"
//       "files": {"/srv/shot.png": "shot.png"}     what "/file?path=" serves, relative to `base`
//     }
//
// Control lines (JSON objects, one a line) act on the running scene:
//     {"push": "session_status", "payload": {...}}   an event to every open link
//     {"reply": 3, "ok": {...}}  or  {"reply": 3, "err": "..."}   answers held call number 3
//     {"drop": true}                                  ends every link without a close frame
//
// The log gets one JSON object a line: {"n", "link", "cmd", "args"} for each call, numbered from 1 in the
// order received; {"handshake"} for each handshake, its token left out; {"http", "path", ...} for
// each file or upload request.
class StandIn {
  public:
    using LogLine = std::function<void(const QJsonObject&)>;

    // `base` is where the scene's relative file names start; `uploads` is where uploaded files are kept.
    StandIn(QJsonObject scene, QDir base, QDir uploads, LogLine log);

    quint16 port() const { return server_.port(); }
    QString token() const { return token_; }

    // Writes `serve-port` and `serve-token` into `home` as the desktop app does (the token readable only by
    // its owner). Answers an error text, empty on success.
    QString announce(const QDir& home) const;

    // Acts on one control line; answers an error text for a line it cannot use, empty on success.
    QString control(const QJsonObject& line);

    FakeServer& server() { return server_; }

  private:
    FakeServer::Answer answerFor(const FakeServer::Call& call);
    FakeServer::HttpAnswer serveFile(const FakeServer::HttpRequest& request) const;
    FakeServer::HttpAnswer keepUpload(const FakeServer::HttpRequest& request);
    void logCall(const FakeServer::Call& call);
    void logHandshakes();

    FakeServer server_;
    QString token_;
    QJsonObject answers_;
    bool holdUnscripted_ = false;
    QHash<QString, QString> files_;  // server path -> local file
    QDir uploads_;
    LogLine log_;
    QHash<QString, int> turns_;  // answers given so far per command, for answer lists
    qsizetype handshakesLogged_ = 0;
    int uploadsKept_ = 0;
};

// The answer a scene gives as written: {"ok": v}, {"err": v} or {"hold": true}. Anything else is no answer.
std::optional<FakeServer::Answer> sceneAnswer(const QJsonValue& written);

}  // namespace island
