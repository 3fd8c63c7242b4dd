#pragma once

#include <QCoro/QCoroTask>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual std::vector<SessionKey> attention() const = 0;
        virtual std::optional<Ask> ask() const = 0;
        virtual std::vector<AgentEvent> waitingAsks(const SessionKey& key) const = 0;
        virtual void dismissAsks(std::optional<SessionKey> key) = 0;
        virtual void askCardShown() = 0;
        virtual void pickOption(int index) = 0;
        virtual QCoro::Task<> respond(std::string optionId) = 0;
        virtual QCoro::Task<> respond(Ask card, std::string optionId) = 0;
        virtual QCoro::Task<> answer(std::map<std::string, std::string> answers) = 0;
        virtual QCoro::Task<> answer(Ask card, std::map<std::string, std::string> answers) = 0;

      protected:
        ~Actions() = default;
    };

    explicit AsksPart(Actions& actions) : actions_(actions) {}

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

    void setAskTab(std::optional<SessionKey> tab) { assign(askTab_, std::move(tab)); }
    void setAsksListed(bool listed) { assign(asksListed_, listed); }
    // Return was pressed on a question card.
    void submit() { bump(submits_); }
    void dismissAsks(std::optional<SessionKey> key);
    void pickOption(int index);
    // The island card began to show an ask card.
    void askCardShown();
    QCoro::Task<> respond(std::string optionId);
    QCoro::Task<> answer(std::map<std::string, std::string> answers);
    // Answers the card the answer was given on; nothing is sent once that card no longer waits.
    QCoro::Task<> respond(Ask card, std::string optionId);
    QCoro::Task<> answer(Ask card, std::map<std::string, std::string> answers);

    // ---- The Composer's ----
    // The order cards first appeared in, by request id, and the requests the user dismissed.
    const std::vector<std::string>& order() const { return askOrder_; }
    // Where the request stands in `order()`; none when it is not there.
    std::optional<std::size_t> place(const std::string& requestId) const;
    bool dismissed(const std::string& requestId) const { return dismissed_.contains(requestId); }
    // Whether every card in the order was dismissed (so none was showing).
    bool allDismissed() const;
    // Whether any of these requests has a card that was not dismissed.
    bool anyShown(const std::vector<std::string>& requestIds) const;
    bool cardsFirst() const { return cardsFirst_; }
    void putBusy(bool busy) { assign(busy_, busy); }
    // The Store's asks changed to `all` (request ids in the Store's order): cards keep their places, cards
    // gone leave, new ones go last. Answers the new ones.
    std::vector<std::string> reorder(const std::vector<std::string>& all);
    // Dismissals and refusals of requests no longer among `all` are forgotten; a new ask brings back every
    // dismissed card.
    void keepListed(const std::vector<std::string>& all, bool freshAsk);
    void dismiss(const std::vector<std::string>& requestIds);
    // A look at the Store's asks is due after this turn of the event loop; false when one already is.
    bool markPending();
    void clearPending() { asksPending_ = false; }
    // An ask arrived while the user was busy in the island: its cue waits.
    void holdAsk() { heldAsk_ = true; }
    // Whether a cue was waiting; it waits no longer.
    bool takeHeldAsk() { return std::exchange(heldAsk_, false); }
    // Glows; answers the glow's number, which `endGlow` needs to end it (a newer glow outlasts an older).
    int glow();
    void endGlow(int glow);
    // A digit key chose option `index` of a question card.
    void chooseDigit(int index);
    // The island opens for a new visit: answers are counted afresh.
    void newVisit();
    int visit() const { return visit_; }
    int answered() const { return answered_; }
    // The server took an answer given during this visit; answers how many it took so far.
    int countAnswer() { return ++answered_; }
    // Drawn while the island hides after the last answer; every write announces, equal or not.
    void putLeaving(std::optional<Ask> card);
    // Starts an answer to the request; false when one is already on its way (the second is not sent). A
    // refusal of an earlier answer is forgotten.
    bool beginAnswer(const std::string& requestId);
    void endAnswer(const std::string& requestId);
    // The answer did not reach the agent, for this reason.
    void refuse(const std::string& requestId, const std::string& why);

  private:
    Actions& actions_;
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
    std::unordered_map<std::string, std::size_t> askPlaces_;  // request id -> its index in `askOrder_`
    int answered_ = 0;
    int visit_ = 0;
    bool asksPending_ = false;
    bool cardsFirst_ = false;
    bool heldAsk_ = false;
    int glowClock_ = 0;
    bool busy_ = false;
};

}  // namespace island
