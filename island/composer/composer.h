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

#include "island/composer/composer_types.h"
#include "island/composer/sounds.h"
#include "island/composer/task_list.h"
#include "island/orbs/dictation.h"
#include "island/platform/desktop_app.h"
#include "island/protocol/json.h"
#include "island/protocol/waiting_task.h"
#include "island/store/keyed.h"
#include "island/store/store.h"
#include "island/support/clock.h"

namespace island {

class Defaults;

// The island's controller: everything the views show beyond the Store (the draft and its target, the task
// list, dictation, the notice and the flash), and every action a view or the shell takes. It lives on the
// main thread beside the Store and acts through it.
//
// Observation follows the Store's rule: a write that leaves a property as it was notifies nobody, a write
// that changes it emits `changed` (the view host schedules one redraw). A property's change action
// (persisting a setting, clearing a dependent value, calling back the shell) runs on every write, equal
// or not. The lost cut is not compared: every write of it notifies.
//
// Operations that await a server, a sleep or the Store may outlive the Composer in tests; they end quietly
// at their next resumption once it is gone.
class Composer : public QObject {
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

    // `server` is the local server ("This Mac"): dictation, drafts and the desktop app's calls go to it.
    Composer(Services services, QUuid server, QObject* parent = nullptr);
    ~Composer() override;

    // ---- Observed state ----
    const std::vector<Row>& rows() const { return rows_; }
    const std::string& typing() const { return typing_; }
    const std::optional<Target>& target() const { return target_; }
    const std::optional<Viewing>& viewing() const { return viewing_; }
    Dictation dictation() const { return dictation_; }
    std::optional<WallTime> recordingSince() const { return recordingSince_; }
    InputMode mode() const { return mode_; }
    bool transcript() const { return transcript_; }
    bool pinchHint() const { return pinchHint_; }
    float level() const { return level_; }
    const std::optional<std::string>& notice() const { return notice_; }
    const std::optional<std::string>& retryPath() const { return retryPath_; }
    const std::optional<LostCut>& lostCut() const { return lostCut_; }
    bool sending() const { return sending_; }
    bool capturing() const { return capturing_; }
    bool drawHint() const { return drawHint_; }
    bool retryingCut() const { return retryingCut_; }
    int opens() const { return opens_; }
    bool shown() const { return shown_; }
    bool onScreen() const { return onScreen_; }
    bool keyed() const { return keyed_; }
    double notchHeight() const { return notchHeight_; }
    Placement placement() const { return placement_; }
    const std::optional<Checkout>& checkout() const { return checkout_; }
    const std::string& harness() const { return harness_; }
    const std::map<std::string, std::string>& modelPicks() const { return modelPicks_; }
    const std::map<std::string, std::string>& effortPicks() const { return effortPicks_; }
    const std::string& stance() const { return stance_; }
    const std::optional<MenuID>& openMenu() const { return openMenu_; }
    const std::optional<Field>& field() const { return field_; }
    bool listShown() const { return listShown_; }
    const std::string& search() const { return search_; }
    int searches() const { return searches_; }
    bool sent() const { return sent_; }
    const std::string& sentLabel() const { return sentLabel_; }
    int submits() const { return submits_; }
    const std::vector<SessionKey>& done() const { return done_; }
    const SessionMap<std::string>& notes() const { return notes_; }
    const SessionMap<std::vector<WaitingTask>>& waiting() const { return waiting_; }
    bool doneHovered() const { return doneHovered_; }
    const std::vector<Checkout>& checkouts() const { return checkouts_; }
    const ServerMap<std::vector<AgentAvailability>>& agentsOn() const { return agentsOn_; }
    const ServerMap<std::map<std::string, std::vector<Model>>>& modelsOn() const { return modelsOn_; }
    int digits() const { return digits_; }
    int digit() const { return digit_; }
    const std::optional<SessionKey>& askTab() const { return askTab_; }
    bool asksListed() const { return asksListed_; }
    const std::optional<Ask>& leaving() const { return leaving_; }
    bool glowing() const { return glowing_; }
    const std::vector<BoatAlert>& dismissedBoats() const { return dismissedBoats_; }

    // Plain state, never observed.
    const std::optional<std::string>& lastUsed() const { return lastUsed_; }
    bool saving() const { return saving_; }
    int visit() const { return visit_; }
    int answered() const { return answered_; }

    // ---- Writers for the views and the shell; each runs its change action ----
    void setRows(std::vector<Row> rows);
    void setTyping(std::string typing);
    void setViewing(std::optional<Viewing> viewing);
    void setMode(InputMode mode);
    void setTranscript(bool shown);
    void setNotice(std::optional<std::string> notice);
    void setCapturing(bool capturing);
    void setShown(bool shown);
    void setOnScreen(bool onScreen);
    void setKeyed(bool keyed);
    void setNotchHeight(double height);
    void setPlacement(Placement placement);
    void setCheckout(std::optional<Checkout> checkout);
    void setHarness(std::string harness);
    void setStance(std::string stance);
    void setOpenMenu(std::optional<MenuID> menu);
    void setField(std::optional<Field> field);
    void setListShown(bool shown);
    void setSearch(std::string search);
    void setDone(std::vector<SessionKey> done);
    void setDoneHovered(bool hovered);
    void setAskTab(std::optional<SessionKey> tab);
    void setAsksListed(bool listed);
    // The attention pill opened the island: ask cards go before a message being composed until it hides.
    void setCardsFirst(bool first) { cardsFirst_ = first; }
    // Event counters: views act on each increase.
    void openSearch() { bump(searches_); }
    void submit() { bump(submits_); }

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

    // ---- Settings ----
    // Re-reads the placement, the input size and the transcript switch after the desktop app changed them;
    // unknown texts leave the current values.
    void reloadPrefs();
    // Counts one pinch; the pinch hint goes after the third.
    void pinched();

    // ---- Screenshot rows ----
    QUuid reserveShot();
    // Gives the reserved row its file, or removes it when the capture gave none.
    void fillShot(const QUuid& id, std::optional<std::string> path);

    // ---- Image viewer ----
    // Moves by `step` images, wrapping around in both directions.
    void step(int step);

    // ---- Target list and keys ----
    // The task list, read afresh on every call (pointers into the Store's index).
    std::vector<Listed> listed() const;
    void pick(const Target& target);
    // The island is opening: resets the per-opening state and settles the target.
    void opened();
    // Targets the session the desktop app shows, when it names one within half a second.
    QCoro::Task<> adoptAppSelection();
    bool arrowsMoveList() const;
    void move(int step);
    void choose();
    void escape();

    // ---- Picks for a new session ----
    // The checkout's server, else the local server.
    QUuid pickedServer() const;
    // Whether a new session in the picked project works in a worktree; true unless chosen otherwise.
    bool worktree() const;
    void setWorktree(bool on);
    // The model a new session would use, and its entry in the picked server's list when it has one.
    std::string modelId() const;
    std::optional<Model> model() const;
    // Reloads every connected server's projects and agents, then settles the picks.
    QCoro::Task<> loadPicks();
    // Loads the models of the harness on the picked server, once per pair.
    QCoro::Task<> loadModels();

    // ---- Pick menus and cycling ----
    // Checkouts grouped by repository (the remote, else the checkout itself), in first-seen order.
    std::vector<std::vector<Checkout>> projectGroups() const;
    // The picked checkout's group; empty with no checkout.
    std::vector<Checkout> siblings() const;
    bool showsMachine() const;
    // The models to offer: the primary ones, and the model in effect.
    std::vector<Model> shortlist() const;
    std::string checkoutLabel(const Checkout& checkout, bool fullPath) const;
    // Picks a project and tells its server it was used now.
    void pickCheckout(const Checkout& checkout);
    void pickModel(const std::string& id);
    void pickEffort(const std::string& effort, const std::string& modelId);
    void nextAgent();
    void nextModel();
    void nextEffort();
    void nextProject();

    // ---- The desktop app ----
    // Follows the servers the desktop app links the island to.
    QCoro::Task<> followApp();
    // Asks the desktop app to show the session, starting the app when the local server is unreachable.
    QCoro::Task<> showInApp(SessionKey key);
    void openDoneInApp(const SessionKey& key);

    // ---- Asks ----
    // The sessions with a card to show, in card order.
    std::vector<SessionKey> attention() const;
    // The session's pending asks less the dismissed ones; other events stay.
    std::vector<AgentEvent> waitingAsks(const SessionKey& key) const;
    // The card to show now.
    std::optional<Ask> ask() const;
    // The user is working in the island, so an ask does not push itself in front.
    bool busy() const;
    // Plays the notification cue (unless the desktop app is in front) and glows for 2 s.
    void announce(bool sound);
    // Dismisses one session's cards, or every card.
    void dismissAsks(const std::optional<SessionKey>& key);
    // A digit key chose option `index` of the current card.
    void pickOption(int index);
    // Answer the permission card, or question card, shown at the call. The card stays until the server took
    // the answer; while an answer is on its way a second one for the same card is not sent. Once the server
    // took it the last card flashes and the island hides; when it did not, the card comes back with
    // `answerError`, and a hidden island is presented on it with the ask cue.
    QCoro::Task<> respond(std::string optionId);
    QCoro::Task<> answer(std::map<std::string, std::string> answers);
    // An answer to this request is on its way.
    bool answering(const std::string& requestId) const { return answering_.contains(requestId); }
    // Why the last answer to this request did not reach the agent, while the ask still waits.
    std::optional<std::string> answerError(const std::string& requestId) const;

    // ---- The done pill ----
    // A session finished, with its hand-off note and waiting tasks; none keeps what was recorded.
    void finished(const std::string& id, std::optional<std::string> note,
                  std::optional<std::vector<WaitingTask>> rows);
    // Where a waiting task's own session lives.
    SessionKey taskKey(const SessionKey& listed, const std::string& taskId) const;
    // Merges the task's pull request; nothing on success, else the text for the task's card.
    QCoro::Task<std::optional<std::string>> mergeWaiting(SessionKey listed, WaitingTask task,
                                                         std::string method);
    bool hasPill() const;
    bool donePillUp() const;

    // ---- Boat pills ----
    void dismissBoat(const BoatAlert& alert);
    // Why the last extension of the shown alert failed.
    std::optional<std::string> boatRefused() const;
    // Asks the local server for `minutes` more; a failure shows only through `boatRefused`.
    QCoro::Task<> extendBoat(BoatAlert alert, int minutes);

    // ---- Sending ----
    std::string prompt() const;
    std::vector<std::string> attachments() const;
    bool canSend() const;
    std::string label(const Row& row) const;
    // Sends the draft to the target; true when the session took it (sent or queued). A failure puts the
    // draft back, or on the clipboard when another draft was started meanwhile, and says why.
    QCoro::Task<bool> send();
    // Turns the typed text into a row.
    void addTyped();

    // ---- Drafts ----
    QCoro::Task<> saveDraft();
    // The island's own time stamps: UTC with milliseconds, "2026-03-05T14:07:09.250Z".
    static std::string stamp(WallTime time);
    // Machine ids of linked servers, filled when the desktop app's links are followed.
    void setMachineIds(std::map<std::string, QUuid> ids) { machineIds_ = std::move(ids); }

    // ---- Dictation ----
    QCoro::Task<> toggleDictation();
    QCoro::Task<> startDictation();
    // Stops the recording and places the words; false when nothing usable came back.
    QCoro::Task<bool> transcribe(std::string cmd, JSON::Object args);
    QCoro::Task<> retryDictation();
    // Takes the words so far while the recording goes on, placing them before the row `before`.
    QCoro::Task<> cut(std::string cmd, JSON::Object args, QUuid before);
    QCoro::Task<> retryCut();
    // Stops dictation without transcribing. `wait` bounds how long the caller waits for the desktop app's
    // answer (quitting waits at most `quitWait`); the state is idle at once either way.
    QCoro::Task<> cancelDictation(Duration wait = std::chrono::seconds(60));

    // ---- Small rules ----
    // Whether a file counts as an image: png, jpg, jpeg, gif or webp in any case, at most 5 MiB.
    static bool isImage(const std::string& path);
    // The element after `current`, wrapping; the first when `current` is none or absent.
    template <typename T>
    static std::optional<T> after(const std::vector<T>& list, const std::optional<T>& current);
    // Drops finished sessions seen with the island open from the done list.
    void coverDone();

  signals:
    void changed();

  private:
    // Stores a value; notifies only when it differs. Answers whether it did.
    template <typename T>
    bool assign(T& slot, T value) {
        if (slot == value) return false;
        slot = std::move(value);
        emit changed();
        return true;
    }
    template <typename T>
    void bump(T& counter) {
        ++counter;
        emit changed();
    }
    void setTarget(std::optional<Target> target);
    void setDictation(Dictation dictation);
    void setLostCut(std::optional<LostCut> cut);
    void setSent(bool sent);
    void released();
    void flash(std::string label);
    void restore(std::vector<Row> rows, std::string typing, Target target, std::string message);
    QCoro::Task<std::vector<std::string>> landed(std::vector<std::string> paths, QUuid server);
    QCoro::Task<std::optional<SessionKey>> create(std::string prompt, std::vector<std::string> paths);
    std::string qualified(const std::string& path, const QUuid& server) const;
    QCoro::Task<> pollLevel(int generation);
    bool place(const Outcome& outcome);
    void notifyApp(std::string cmd);
    QCoro::Task<> settlePicks();
    static std::optional<Checkout> lastUsedCheckout(const std::vector<Checkout>& list);
    static std::string groupKey(const Checkout& checkout);
    void scheduleAsks();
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
    void setRefusal(std::optional<BoatRefusal> refusal);
    bool isDismissed(const BoatAlert& alert) const;

    // One call to the server `server`, its reply read as T off the main thread. Throws "Not connected"
    // without a link; ends the calling operation quietly once the Composer is gone.
    template <typename T>
    QCoro::Task<T> call(QUuid server, std::string cmd, JSON::Object args, Duration timeout);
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

    // Observed.
    std::vector<Row> rows_;
    std::string typing_;
    std::optional<Target> target_;
    std::optional<Viewing> viewing_;
    Dictation dictation_ = Dictation::idle;
    std::optional<WallTime> recordingSince_;
    InputMode mode_ = InputMode::expanded;
    bool transcript_ = true;
    bool pinchHint_ = true;
    float level_ = 0;
    std::optional<std::string> notice_;
    std::optional<std::string> retryPath_;
    std::optional<LostCut> lostCut_;
    bool sending_ = false;
    bool capturing_ = false;
    bool drawHint_ = false;
    bool retryingCut_ = false;
    int opens_ = 0;
    bool shown_ = false;
    bool onScreen_ = true;
    bool keyed_ = false;
    double notchHeight_ = 0;
    Placement placement_ = Placement::notch;
    std::optional<Checkout> checkout_;
    std::string harness_;
    std::map<std::string, std::string> modelPicks_;
    std::map<std::string, std::string> effortPicks_;
    std::string stance_;
    std::map<std::string, bool> worktreeByProject_;
    std::optional<MenuID> openMenu_;
    std::optional<Field> field_;
    bool listShown_ = false;
    std::string search_;
    int searches_ = 0;
    bool sent_ = false;
    std::string sentLabel_ = "Sent";
    int submits_ = 0;
    std::vector<SessionKey> done_;
    SessionMap<std::string> notes_;
    SessionMap<std::vector<WaitingTask>> waiting_;
    bool doneHovered_ = false;
    std::vector<Checkout> checkouts_;
    ServerMap<std::vector<AgentAvailability>> agentsOn_;
    ServerMap<std::map<std::string, std::vector<Model>>> modelsOn_;
    int digits_ = 0;
    int digit_ = 0;
    std::optional<SessionKey> askTab_;
    bool asksListed_ = false;
    std::vector<std::string> askOrder_;
    std::set<std::string> dismissed_;
    std::optional<Ask> leaving_;
    bool glowing_ = false;
    std::set<std::string> answering_;
    std::map<std::string, std::string> answerErrors_;
    std::vector<BoatAlert> dismissedBoats_;
    std::optional<BoatRefusal> refusal_;

    // Plain.
    bool saving_ = false;
    int answered_ = 0;
    int visit_ = 0;
    std::optional<std::string> lastUsed_;
    std::map<std::string, QUuid> machineIds_;
    std::set<std::pair<QUuid, std::string>> loadingModels_;
    SessionSet unseenDone_;
    bool asksPending_ = false;
    bool cardsFirst_ = false;
    bool heldAsk_ = false;
    bool heldDone_ = false;
    int glowClock_ = 0;
    int doneClock_ = 0;
    std::set<std::string> boatsWarned_;
    // The newest note of each session id still looked for in the index: an older search gives way.
    std::map<std::string, int> finding_;
    int findings_ = 0;
    // Each recording's number: replies and level polls of an older recording change nothing.
    int recording_ = 0;
};

template <typename T>
std::optional<T> Composer::after(const std::vector<T>& list, const std::optional<T>& current) {
    if (list.empty()) return std::nullopt;
    std::size_t next = 0;
    if (current) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == *current) {
                next = (i + 1) % list.size();
                break;
            }
        }
    }
    return list[next];
}

}  // namespace island
