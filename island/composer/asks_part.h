#pragma once

#include <QCoro/QCoroTask>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "island/composer/composer_part.h"
#include "island/composer/composer_types.h"
#include "island/protocol/agent_event.h"
#include "island/protocol/keys.h"

namespace island {

// The ask cards: their order, the one the user chose, the list of waiting tasks, answers on their way and
// refused, the card leaving after the last answer, the digit keys and the glow after an announcement.
//
// `ask()` and `attention()` are read from the Store's asks (a view showing them also observes the Store's
// activity part) and from this part; whether the user is busy in the island is held here, settled whenever
// the typed text, the rows, dictation, the task list or a menu change, so a keystroke notifies this part
// only when it turns the island busy or idle.
class AsksPart : public ComposerPart {
  public:
    using ComposerPart::ComposerPart;

    const std::optional<SessionKey>& askTab() const { return askTab_; }
    bool asksListed() const { return asksListed_; }
    // The option index the last digit key chose, and a count of digit presses on a question card.
    int digit() const { return digit_; }
    int digits() const { return digits_; }
    // Increased when Return is pressed on a question card.
    int submits() const { return submits_; }
    const std::optional<Ask>& leaving() const { return leaving_; }
    bool glowing() const { return glowing_; }
    // An answer to this request is on its way.
    bool answering(const std::string& requestId) const { return answering_.contains(requestId); }
    // Why the last answer to this request did not reach the agent, while the ask still waits.
    std::optional<std::string> answerError(const std::string& requestId) const;

    std::vector<SessionKey> attention() const;
    std::optional<Ask> ask() const;
    std::vector<AgentEvent> waitingAsks(const SessionKey& key) const;
    // The user is working in the island (typing, rows, dictation, the task list or a menu open), so an ask
    // does not push itself in front.
    bool busy() const { return busy_; }
    // While set, a waiting ask card shows even when the user is busy in the island (not observed).
    void setCardsFirst(bool first) { cardsFirst_ = first; }

    void setAskTab(std::optional<SessionKey> tab);
    void setAsksListed(bool listed);
    void submit();
    void dismissAsks(const std::optional<SessionKey>& key);
    void pickOption(int index);
    // The island card began to show an ask card.
    void askCardShown();
    QCoro::Task<> respond(std::string optionId);
    QCoro::Task<> answer(std::map<std::string, std::string> answers);
    // Answers the card the answer was given on; nothing is sent once that card no longer waits.
    QCoro::Task<> respond(Ask card, std::string optionId);
    QCoro::Task<> answer(Ask card, std::map<std::string, std::string> answers);

  private:
    friend class Composer;
    std::optional<SessionKey> askTab_;
    bool asksListed_ = false;
    int digit_ = 0;
    int digits_ = 0;
    int submits_ = 0;
    std::optional<Ask> leaving_;
    bool glowing_ = false;
    std::set<std::string> answering_;
    std::map<std::string, std::string> answerErrors_;
    std::set<std::string> dismissed_;
    std::vector<std::string> askOrder_;
    int answered_ = 0;
    int visit_ = 0;
    bool asksPending_ = false;
    bool cardsFirst_ = false;
    bool heldAsk_ = false;
    int glowClock_ = 0;
    bool busy_ = false;
};

}  // namespace island
