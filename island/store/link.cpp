/*
 * Adapts a Connection to the Link interface, so that the rest of the store can talk to a server
 * without depending on the socket class. The factory at the end hands out these adapters as shared
 * Links, and each owns its Connection. Requests, events and state changes pass straight through to
 * it.
 */
#include "island/store/link.h"

namespace island {

namespace {

// A Connection seen as a Link; it keeps Connection's own interface as it is.
class ConnectionLink final : public Link {
  public:
    ConnectionLink(LinkSpec spec, Clock& clock) : connection_(spec.server, spec.url, spec.token, clock) {
        // These three are set here, before the link is handed to anyone, so they are in place by
        // the first `connect()`.
        connection_.setRefresh(std::move(spec.refresh));
        connection_.setClient(std::move(spec.client));
        connection_.setVia(std::move(spec.via));
    }

    const std::string& url() const override { return connection_.url(); }
    const std::string& token() const override { return connection_.token(); }
    const std::optional<Welcome>& welcome() const override { return connection_.welcome(); }
    bool connected() const override { return connection_.connected(); }
    bool stopped() const override { return connection_.stopped(); }
    void connect() override { connection_.connect(); }
    void stop() override { connection_.stop(); }
    void setOnEvent(OnEvent onEvent) override { connection_.setOnEvent(std::move(onEvent)); }
    void setOnState(OnState onState) override { connection_.setOnState(std::move(onState)); }
    QCoro::Task<QByteArray> callRaw(std::string cmd, JSON::Object args, Duration timeout) override {
        return connection_.callRaw(std::move(cmd), std::move(args), timeout);
    }
    QCoro::Task<std::string> upload(std::string path, std::string name) override {
        return connection_.upload(QString::fromStdString(path), std::move(name));
    }
    // Points into this object, so it is valid only while the link lives.
    Connection* connection() override { return &connection_; }

  private:
    Connection connection_;
};

}  // namespace

// The returned function holds `clock` by reference, so the clock must outlive it.
MakeLink connectionLinks(Clock& clock) {
    return [&clock](LinkSpec spec) -> std::shared_ptr<Link> {
        return std::make_shared<ConnectionLink>(std::move(spec), clock);
    };
}

}  // namespace island
