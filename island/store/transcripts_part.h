#pragma once

#include <string>

#include "island/store/keyed.h"
#include "island/store/store_part.h"
#include "island/store/transcript.h"

namespace island {

// The transcripts of open sessions and what reading them left.
class TranscriptsPart : public StorePart {
  public:
    const SessionMap<Transcript>& transcripts() const { return transcripts_; }
    const SessionMap<std::string>& transcriptErrors() const { return transcriptErrors_; }
    // Sessions whose newest page came from their server.
    const SessionSet& serverRead() const { return serverRead_; }
    const SessionMap<std::string>& olderErrors() const { return olderErrors_; }
    const SessionSet& olderLoading() const { return olderLoading_; }

  private:
    friend class Store;
    SessionMap<Transcript> transcripts_;
    SessionMap<std::string> transcriptErrors_;
    SessionSet serverRead_;
    SessionMap<std::string> olderErrors_;
    SessionSet olderLoading_;
};

}  // namespace island
