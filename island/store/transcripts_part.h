#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "island/protocol/agent_event.h"
#include "island/protocol/json.h"
#include "island/store/keyed.h"
#include "island/store/store_part.h"
#include "island/store/transcript.h"

namespace island {

class BotsPart;
class ServersPart;

// The transcripts of open sessions and what reading them left. An open transcript is kept current by its
// session's events; events that arrive while its first page is read join it once the page lands.
class TranscriptsPart : public StorePart {
  public:
    TranscriptsPart(std::shared_ptr<const bool> alive, const ServersPart& servers, const BotsPart& bots);

    const SessionMap<Transcript>& transcripts() const { return transcripts_; }
    const SessionMap<std::string>& transcriptErrors() const { return transcriptErrors_; }
    // Sessions whose newest page came from their server.
    const SessionSet& serverRead() const { return serverRead_; }
    const SessionMap<std::string>& olderErrors() const { return olderErrors_; }
    const SessionSet& olderLoading() const { return olderLoading_; }

    // Opens a transcript: reads its newest page now, or once its server's link is up.
    QCoro::Task<> load(SessionKey key);
    // Reads the newest page again now, or reconnects a link that is down.
    QCoro::Task<> retryLoad(SessionKey key);
    QCoro::Task<> loadOlder(SessionKey key);
    // Closes every transcript but `keeping`.
    void drop(std::optional<SessionKey> keeping);
    // An agent event of a session that is not transient.
    void heard(const SessionKey& key, const AgentEvent& event);
    // The server's link is up again: reads anew the transcripts that wait for it, are open, or failed.
    QCoro::Task<> relinked(QUuid server);
    void dropServer(const QUuid& server);

  private:
    QCoro::Task<> reload(SessionKey key);
    // The keys that ask for the session's transcript in the form the island shows it.
    JSON::Object readAs(const SessionKey& key) const;

    const ServersPart& servers_;
    const BotsPart& bots_;

    SessionMap<Transcript> transcripts_;
    SessionMap<std::string> transcriptErrors_;
    SessionSet serverRead_;
    SessionMap<std::string> olderErrors_;
    SessionSet olderLoading_;

    // Agent events for transcripts whose first page is being read, applied after the page.
    SessionMap<std::vector<AgentEvent>> arriving_;
    // Transcripts opened while their server's link was down.
    SessionSet waiting_;
    int drops_ = 0;
    std::optional<SessionKey> kept_;
};

}  // namespace island
