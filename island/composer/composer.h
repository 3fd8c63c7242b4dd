#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "island/composer/asks_part.h"
#include "island/composer/boats_part.h"
#include "island/composer/composer_types.h"
#include "island/composer/done_part.h"
#include "island/composer/draft_part.h"
#include "island/composer/island_part.h"
#include "island/composer/links_part.h"
#include "island/composer/picks_part.h"
#include "island/composer/targets_part.h"
#include "island/composer/task_list.h"
#include "island/composer/typing_part.h"
#include "island/composer/voice_part.h"
#include "island/platform/desktop_app.h"
#include "island/platform/sounds.h"
#include "island/protocol/json.h"
#include "island/protocol/waiting_task.h"
#include "island/store/keyed.h"
#include "island/support/clock.h"

namespace island {

class Defaults;
class Store;

// The island's controller: everything the views show beyond the Store (the draft and its target, the task
// list, dictation, the notice and the flash), and every action a view or the shell takes. It lives on the
// main thread beside the Store and acts through it.
//
// Its state lives in parts (island_part.h, typing_part.h, ...), each owning some of the observed fields, the
// operations that write them and its own `changed` signal; a view reads and observes only the parts it shows
// (they reach it through the environment, views/composer_environment.h) and acts through them. An operation
// of one part is the part's own, and everyone (views, the shell, tests) calls it on the part: the Composer
// hands nothing on. An operation that spans parts (a send, an answer, opening the island) is the Composer's,
// a short sequence of the parts' writes. The Composer reads the parts through their public getters and writes them
// only through their operations, and emits its own `changed` after any part's, for observers that read
// across them (the shell). The dictation level has a signal of its own, `VoicePart::levelChanged`.
//
// Observation follows the Store's rule, kept in `ComposerPart`: a write that leaves a field as it was
// notifies nobody, a write that changes it emits its part's `changed`. A property's change action
// (persisting a setting, clearing a dependent value, calling back the shell) runs on every write, equal or
// not. The lost cut, the refused extension and the leaving card are not compared: every write of them
// notifies.
//
// An action that writes a part takes what it acts on by value (`openDoneInApp`, `pick`, `pickCheckout`,
// `dismissAsks`, `dismissBoat`): callers hand it elements of that part's own lists (the newest finished
// session, a listed checkout), which the write frees.
//
// Operations that await a server, a sleep or the Store may outlive the Composer in tests; they end quietly
// at their next resumption once it is gone.
class Composer : public QObject,
                 private IslandPart::Actions,
                 private TypingPart::Actions,
                 private DraftPart::Actions,
                 private VoicePart::Actions,
                 private TargetsPart::Actions,
                 private PicksPart::Actions,
                 private AsksPart::Actions,
                 private DonePart::Actions,
                 private BoatsPart::Actions,
                 private LinksPart::Actions {
    Q_OBJECT
  public:
    // Hands text to the system clipboard.
    using Copy = std::function<void(const QString&)>;

    struct Services {
        Store& store;
        Defaults& defaults;
        Clock& clock;
        Sounds& sounds;
        Copy copy;
        // Starts the desktop app when the island cannot reach it; none starts nothing.
        AppLauncher* launcher = nullptr;
    };

    // Dictation, quitting: how long a cancel may hold up the quit.
    static constexpr Duration quitWait = std::chrono::seconds(2);

    // `server` is the local server ("This computer"): dictation, drafts and the desktop app's calls go to it.
    Composer(Services services, QUuid server, QObject* parent = nullptr);
    ~Composer() override;

    // ---- The parts: a view reads, and observes, only those it shows ----
    const IslandPart& islandPart() const { return islandPart_; }
    const TypingPart& typingPart() const { return typingPart_; }
    const DraftPart& draftPart() const { return draftPart_; }
    const VoicePart& voicePart() const { return voicePart_; }
    const TargetsPart& targetsPart() const { return targetsPart_; }
    const PicksPart& picksPart() const { return picksPart_; }
    const AsksPart& asksPart() const { return asksPart_; }
    const DonePart& donePart() const { return donePart_; }
    const BoatsPart& boatsPart() const { return boatsPart_; }
    const LinksPart& linksPart() const { return linksPart_; }
    // The same parts for views that act through them.
    IslandPart& islandPart() { return islandPart_; }
    TypingPart& typingPart() { return typingPart_; }
    DraftPart& draftPart() { return draftPart_; }
    VoicePart& voicePart() { return voicePart_; }
    TargetsPart& targetsPart() { return targetsPart_; }
    PicksPart& picksPart() { return picksPart_; }
    AsksPart& asksPart() { return asksPart_; }
    DonePart& donePart() { return donePart_; }
    BoatsPart& boatsPart() { return boatsPart_; }
    LinksPart& linksPart() { return linksPart_; }

    // ---- Writers for the views and the shell; each runs its change action (a part's own, or across parts) ----
    void setRows(std::vector<Row> rows) override;
    void setTyping(std::string typing) override;
    void setNotice(std::optional<std::string> notice) override;
    void setShown(bool shown);
    void setCheckout(std::optional<Checkout> checkout);
    void setDone(std::vector<SessionKey> done) override;
    void setDoneHovered(bool hovered) override;

    // ---- Callbacks into the shell, set once at start-up ----
    std::function<void()> takeKeys = [] {};
    std::function<void(bool)> recordingChanged = [](bool) {};
    std::function<void()> hide = [] {};
    std::function<void()> present = [] {};
    std::function<void()> pillChanged = [] {};
    std::function<void()> reposition = [] {};
    std::function<void()> capture = [] {};
    // Whether the desktop app is the window in front; announcements stay silent then.
    std::function<bool()> vornInFront = [] { return false; };

    // ---- Screenshot rows ----
    QUuid reserveShot() override;
    // Gives the reserved row its file, or removes it when the capture gave none.
    void fillShot(const QUuid& id, std::optional<std::string> path) override;

    // ---- Target list and keys ----
    // The task list, read afresh on every call (pointers into the Store's index).
    std::vector<Listed> listed() const override;
    void pick(Target target) override;
    // The island is opening: resets the per-opening state and settles the target.
    void opened();
    // Targets the session the desktop app shows, when it names one within half a second.
    QCoro::Task<> adoptAppSelection();
    bool arrowsMoveList() const override;
    void move(int step) override;
    void choose() override;
    void escape() override;

    // ---- Picks for a new session ----
    // Reloads every connected server's projects and agents, then settles the picks.
    QCoro::Task<> loadPicks() override;
    // Loads the models of the harness on the picked server, once per pair.
    QCoro::Task<> loadModels() override;
    std::string checkoutLabel(const Checkout& checkout, bool fullPath) const override;
    // Picks a project and tells its server it was used now.
    void pickCheckout(Checkout checkout) override;
    void nextProject() override;

    // ---- The desktop app ----
    // Follows the servers the desktop app links the island to.
    QCoro::Task<> followApp();
    // Asks the desktop app to show the session, starting the app when the local server is unreachable.
    QCoro::Task<> showInApp(SessionKey key) override;
    void openDoneInApp(SessionKey key) override;

    // ---- Asks ----
    // The sessions with a card to show, in card order.
    std::vector<SessionKey> attention() const override;
    // The session's pending asks less the dismissed ones; other events stay.
    std::vector<AgentEvent> waitingAsks(const SessionKey& key) const override;
    // The card to show now.
    std::optional<Ask> ask() const override;
    // Plays the notification cue (unless the desktop app is in front) and glows for 2 s.
    void announce(bool sound);
    // Dismisses one session's cards, or every card.
    void dismissAsks(std::optional<SessionKey> key) override;
    // The island card began to show an ask card: the cue of an ask that arrived while the user was busy in
    // the island plays now (unless the desktop app is in front), rather than when the island hides.
    void askCardShown() override;
    // A digit key chose option `index` of the current card.
    void pickOption(int index) override;
    // Answer the permission card, or question card, shown at the call. The card stays until the server took
    // the answer; while an answer is on its way a second one for the same card is not sent. Once the server
    // took it the last card flashes and the island hides; when it did not, the card comes back with
    // `answerError`, and a hidden island is presented on it with the ask cue.
    QCoro::Task<> respond(std::string optionId) override;
    QCoro::Task<> answer(std::map<std::string, std::string> answers) override;
    // The same for the card the answer was given on (a click or Return on a card the user saw): its own
    // session and request, whichever card shows meanwhile; nothing is sent once that card no longer waits.
    QCoro::Task<> respond(Ask card, std::string optionId) override {
        return respondTo(std::move(card), std::move(optionId));
    }
    QCoro::Task<> answer(Ask card, std::map<std::string, std::string> answers) override {
        return answerTo(std::move(card), std::move(answers));
    }

    // ---- The done pill ----
    // A session finished, with its hand-off note and waiting tasks; none keeps what was recorded.
    void finished(const std::string& id, std::optional<std::string> note,
                  std::optional<std::vector<WaitingTask>> rows);
    // Where a waiting task's own session lives.
    SessionKey taskKey(const SessionKey& listed, const std::string& taskId) const override;
    // Merges the task's pull request; nothing on success, else the text for the task's card.
    QCoro::Task<std::optional<std::string>> mergeWaiting(SessionKey listed, WaitingTask task,
                                                         std::string method) override;
    bool hasPill() const;
    bool donePillUp() const;

    // ---- Boat pills ----
    void dismissBoat(BoatAlert alert) override;
    // Why the last extension of the shown alert failed.
    std::optional<std::string> boatRefused() const override;
    // Asks the local server for `minutes` more; a failure shows only through `boatRefused`.
    QCoro::Task<> extendBoat(BoatAlert alert, int minutes) override;

    // ---- Sending ----
    std::string prompt() const override;
    bool canSend() const override;
    // Sends the draft to the target; true when the session took it (sent or queued). A failure puts the
    // draft back, or on the clipboard when another draft was started meanwhile, and says why.
    QCoro::Task<bool> send() override;
    // Turns the typed text into a row.
    void addTyped() override;

    // ---- Drafts ----
    QCoro::Task<> saveDraft() override;
    // The island's own time stamps: UTC with milliseconds, "2026-03-05T14:07:09.250Z".
    static std::string stamp(WallTime time);

    // ---- Dictation ----
    QCoro::Task<> toggleDictation() override;
    QCoro::Task<> startDictation();
    // Stops the recording and places the words, or with `audio` transcribes that kept audio again; false
    // when nothing usable came back.
    QCoro::Task<bool> transcribe(std::optional<std::string> audio = std::nullopt);
    QCoro::Task<> retryDictation() override;
    // Takes the words so far while the recording goes on, placing them before the row `before`.
    QCoro::Task<> cut(QUuid before) override;
    QCoro::Task<> retryCut() override;
    // Stops dictation without transcribing. `wait` bounds how long the caller waits for the desktop app's
    // answer (quitting waits at most `quitWait`); the state is idle at once either way.
    QCoro::Task<> cancelDictation(Duration wait = std::chrono::seconds(60));

    // ---- Small rules ----
    // Whether a file counts as an image: png, jpg, jpeg, gif or webp in any case, at most 5 MiB. It reads
    // the file system, so the Composer runs it on a worker thread and labels rows with what it found.
    static bool isImage(const std::string& path);
    // Drops finished sessions seen with the island open from the done list.
    void coverDone();

  signals:
    void changed();

  private:
    // The island part's: the shell's callbacks.
    void presentIsland() override { present(); }
    void repositionIsland() override { reposition(); }
    void captureScreen() override { capture(); }

    void setTarget(std::optional<Target> target);
    // Checks the rows' files that were never checked, off the event loop; a label that changes with the
    // answer notifies the draft part.
    void checkImages();
    // Checks every row's file again, off the event loop: a message labels its files as they are when sent.
    QCoro::Task<> recheckImages();
    void setDictation(Dictation dictation);
    void released();
    void flash(std::string label);
    void restore(std::vector<Row> rows, std::string typing, Target target, std::string message);
    QCoro::Task<std::vector<std::string>> landed(std::vector<std::string> paths, QUuid server);
    QCoro::Task<std::optional<SessionKey>> create(std::string prompt, std::vector<std::string> paths);
    QCoro::Task<> pollLevel(int generation);
    bool place(const Outcome& outcome);
    void notifyOpened();
    QCoro::Task<> settlePicks();
    void scheduleAsks();
    // The first of `waitingAsks(key)`, without copying the rest; none when nothing waits.
    const AgentEvent* firstWaiting(const SessionKey& key) const;
    // Holds in the asks part whether the user is busy in the island.
    void settleBusy();
    void asksChanged();
    // Answers the card the user gave the answer on; nothing is sent once that card is no longer waiting.
    QCoro::Task<> respondTo(Ask card, std::string optionId);
    QCoro::Task<> answerTo(Ask card, std::map<std::string, std::string> answers);
    bool waiting(const Ask& card) const;
    void closeOnLastCard(const Ask& card, const std::string& label, int visit);
    void keepIfRefused(const Ask& card, const std::string& failure);
    // The two ends of an answer: the first answers whether it is to be sent at all.
    bool beginAnswer(const Ask& card);
    void endAnswer(const Ask& card, const std::string& label, int visit,
                   const std::optional<std::string>& failure);
    void startDoneClock();
    // Whether this note is still the newest one looked for under the session id.
    bool current(const std::string& id, int generation) const;
    void findFinished(std::string id, std::optional<std::string> note,
                      std::optional<std::vector<WaitingTask>> rows, int generation);
    void boatChanged();

    // One request (composer_requests.h) to the server `server` through the Store, its reply read as the
    // request's reply type off the main thread. Throws "Not connected" without a link; ends the calling
    // operation quietly once the Composer is gone.
    template <typename R>
    QCoro::Task<typename R::Reply> call(QUuid server, R request);
    // A cut's words, or with `audio` a lost cut's words transcribed again, placed before the row `before`.
    QCoro::Task<> placeCut(std::optional<std::string> audio, QUuid before);
    // Sleeps on the clock; ends the calling operation quietly once the Composer is gone, at once rather than
    // when the sleep would have ended, so no operation outlives the Composer waiting on a clock.
    QCoro::Task<> pause(Duration delay);
    // Starts a detached task that ends quietly once the Composer is gone.
    template <typename F>
    void later(F start);

    Store& store_;
    Defaults& defaults_;
    Clock& clock_;
    Sounds& sounds_;
    Copy copy_;
    AppLauncher* launcher_;
    const QUuid server_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Cancelled when the Composer goes, waking every pause.
    Cancellation gone_;

    IslandPart islandPart_;
    TypingPart typingPart_;
    DraftPart draftPart_;
    VoicePart voicePart_;
    TargetsPart targetsPart_;
    PicksPart picksPart_;
    AsksPart asksPart_;
    DonePart donePart_;
    BoatsPart boatsPart_;
    LinksPart linksPart_;
};

}  // namespace island
