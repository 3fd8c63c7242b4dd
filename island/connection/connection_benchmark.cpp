// Sequential round trips over loopback: `Connection::callRaw` against the fake server, side by side with a
// bare QWebSocket sending the same text to the same server, which echoes it. Both run on one event loop
// with the server, so the difference is what the link adds (the request's JSON, the reply's head, the
// table of waiting calls, the resumption of the caller) less what its own framing saves over QWebSocket's
// (no trip through UTF-16 either way, masking eight bytes at a time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QWebSocket>

#include "island/connection/connection.h"
#include "island/support/spawn.h"
#include "island/testing/fake_server.h"
#include "island/testing/pump.h"

namespace island {
namespace {

std::string payloadOf(benchmark::State& state) {
    return std::string(std::size_t(state.range(0)), 'x');
}

// The server's side of a call, without parsing: the request is {"id":N,"cmd":"echo","args":{...}} and the
// reply carries the args back as its result, so the reply is as large as the request.
std::optional<QByteArray> echoArgs(const QByteArray& frame) {
    const qsizetype idEnd = frame.indexOf(',');
    const qsizetype args = frame.indexOf("\"args\":", idEnd) + 7;
    QByteArray reply;
    reply.reserve(frame.size());
    reply.append(frame.constData(), idEnd)
        .append(",\"ok\":")
        .append(frame.constData() + args, frame.size() - args);
    return reply;
}

void callRawRoundTrip(benchmark::State& state) {
    FakeServer server;
    server.respondRaw(echoArgs);
    Connection link(QUuid::createUuid(), server.address(), "token");
    link.connect();
    if (!pumpUntil([&] { return link.connected(); })) {
        state.SkipWithError("no link");
        return;
    }
    const std::string payload = payloadOf(state);
    QEventLoop loop;
    spawn([&]() -> QCoro::Task<> {
        const std::string cmd = "echo";
        while (state.KeepRunning()) {
            JSON::Object args{{"data", payload}};
            QByteArray reply = co_await link.callRaw(cmd, std::move(args));
            benchmark::DoNotOptimize(reply);
        }
        loop.quit();
    });
    loop.exec();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

void bareWebSocketRoundTrip(benchmark::State& state) {
    FakeServer server;
    server.echo();
    QWebSocket socket;
    socket.open(QUrl(QString::fromStdString(server.address())));
    if (!pumpUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        state.SkipWithError("no socket");
        return;
    }
    // The same text a call of the same size sends.
    const QString frame =
        QString::fromStdString(R"({"id":1,"cmd":"echo","args":{"data":")" + payloadOf(state) + "\"}}");
    QEventLoop loop;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString& echo) {
        benchmark::DoNotOptimize(echo);
        if (state.KeepRunning()) {
            socket.sendTextMessage(frame);
        } else {
            loop.quit();
        }
    });
    if (state.KeepRunning()) socket.sendTextMessage(frame);
    loop.exec();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}

BENCHMARK(callRawRoundTrip)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->UseRealTime();
BENCHMARK(bareWebSocketRoundTrip)->Arg(100)->Arg(10 << 10)->Arg(1 << 20)->UseRealTime();

}  // namespace
}  // namespace island

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
