#include "island/composer/composer.h"

#include <QFileInfo>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "island/composer/composer_calls.h"
#include "island/connection/background.h"
#include "island/platform/defaults.h"
#include "island/platform/small_file.h"
#include "island/protocol/picks.h"

namespace island {

namespace {

std::string storedText(const Defaults& defaults, const char* key) {
    return defaults.string(key).value_or(QString()).toStdString();
}

// A count the island keeps (pinches, drawing hints): another program may have written any number there, so
// it is held to a range a count can reach and still be counted on from.
int integer(const Defaults& defaults, const char* key) {
    const auto stored = defaults.number(key);
    if (!stored || !std::isfinite(*stored)) return 0;
    return int(std::clamp(*stored, 0.0, 1'000'000.0));
}

// A dictionary of text to flags; one value that is not a flag spoils it, as it was not written by the island.
std::map<std::string, bool> flags(const Defaults& defaults, const char* key) {
    const auto stored = defaults.value(key);
    if (!stored || !stored->isObject()) return {};
    std::map<std::string, bool> result;
    const QJsonObject entries = stored->toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!entry.value().isBool()) return {};
        result.emplace(entry.key().toStdString(), entry.value().toBool());
    }
    return result;
}

}  // namespace

Composer::Composer(Services services, QUuid server, QObject* parent)
    : QObject(parent),
      store_(services.store),
      defaults_(services.defaults),
      clock_(services.clock),
      sounds_(services.sounds),
      copy_(std::move(services.copy)),
      launcher_(services.launcher),
      server_(server),
      islandPart_(*this, server),
      typingPart_(*this),
      draftPart_(*this),
      voicePart_(*this),
      targetsPart_(*this),
      picksPart_(*this),
      asksPart_(*this),
      donePart_(*this),
      boatsPart_(*this),
      linksPart_(*this) {
    // The coarse signal for observers that read across parts (the shell, tests).
    for (ComposerPart* part : std::initializer_list<ComposerPart*>{
             &islandPart_, &typingPart_, &draftPart_, &voicePart_, &targetsPart_, &picksPart_, &asksPart_,
             &donePart_, &boatsPart_, &linksPart_}) {
        connect(part, &ComposerPart::changed, this, &Composer::changed);
    }
    connect(&voicePart_, &VoicePart::levelChanged, this, &Composer::changed);
    // Whether the user is busy follows every part it is read from, whoever wrote them.
    for (ComposerPart* part : std::initializer_list<ComposerPart*>{&typingPart_, &draftPart_, &voicePart_,
                                                                   &targetsPart_, &picksPart_}) {
        connect(part, &ComposerPart::changed, this, &Composer::settleBusy);
    }
    if (!copy_) copy_ = [](const QString&) {};
    // Settings, in the order the desktop app documents them; comparisons of texts are exact.
    islandPart_.mode_ =
        storedText(defaults_, keys::mode) == "compact" ? InputMode::compact : InputMode::expanded;
    islandPart_.transcript_ = storedText(defaults_, keys::transcript) != "hidden";
    islandPart_.pinchHint_ = integer(defaults_, keys::pinches) < 3;
    islandPart_.placement_ =
        storedText(defaults_, keys::placement) == "bottom" ? Placement::bottom : Placement::notch;
    picksPart_.harness_ = defaults_.string(keys::harness).value_or("claude_code").toStdString();
    const DefaultsLookup lookup = [this](const QString& key) { return defaults_.value(key); };
    picksPart_.modelPicks_ = Prefs::map("models", lookup);
    picksPart_.effortPicks_ = Prefs::map("efforts", lookup);
    picksPart_.stance_ = defaults_.string(keys::stance).value_or("auto").toStdString();
    picksPart_.worktreeByProject_ = flags(defaults_, keys::worktreeByProject);
    if (const auto last = defaults_.string(keys::lastSession)) targetsPart_.lastUsed_ = last->toStdString();

    // The Store outlives no Composer in the app, but holds its callbacks; each falls silent once it is gone.
    store_.asksChanged = [this, alive = alive_] {
        if (*alive) scheduleAsks();
    };
    store_.linksMayHaveMoved = [this, alive = alive_] {
        if (*alive) later([this] { return followApp(); });
    };
    store_.boatChanged = [this, alive = alive_] {
        if (*alive) boatChanged();
    };
}

Composer::~Composer() {
    *alive_ = false;
    gone_.cancel();
}

// ---- Writers and their change actions ----

void Composer::setRows(std::vector<Row> rows) {
    assign(draftPart_, draftPart_.rows_, std::move(rows));
    checkImages();
    setNotice(std::nullopt);
}

void Composer::setTyping(std::string typing) {
    if (assign(typingPart_, typingPart_.typing_, std::move(typing))) setNotice(std::nullopt);
}

void Composer::setTarget(std::optional<Target> target) {
    assign(targetsPart_, targetsPart_.target_, std::move(target));
    setViewing(std::nullopt);
}

void Composer::setViewing(std::optional<Viewing> viewing) {
    // Whoever opens the viewer, it shows one of its images: an empty list is nothing to show, and an index
    // out of range is brought to the nearest end.
    if (viewing && viewing->images.empty()) viewing.reset();
    if (viewing) viewing->index = std::clamp(viewing->index, 0, int(viewing->images.size()) - 1);
    assign(islandPart_, islandPart_.viewing_, std::move(viewing));
}

void Composer::setMode(InputMode mode) {
    assign(islandPart_, islandPart_.mode_, mode);
    defaults_.setString(keys::mode, rawValue(mode));
}

void Composer::setTranscript(bool shown) {
    assign(islandPart_, islandPart_.transcript_, shown);
    defaults_.setString(keys::transcript, shown ? "shown" : "hidden");
}

void Composer::setNotice(std::optional<std::string> notice) {
    assign(islandPart_, islandPart_.notice_, std::move(notice));
    assign(voicePart_, voicePart_.retryPath_, std::optional<std::string>());
}

void Composer::setCapturing(bool capturing) {
    assign(draftPart_, draftPart_.capturing_, capturing);
}

void Composer::setShown(bool shown) {
    const bool was = islandPart_.shown_;
    assign(islandPart_, islandPart_.shown_, shown);
    if (was && !shown) released();
    if (!was && shown) {
        asksPart_.leaving_.reset();
        notify(asksPart_);
        coverDone();
    }
    if (was != shown) sounds_.keepAwake(shown);
}

void Composer::setOnScreen(bool onScreen) {
    assign(islandPart_, islandPart_.onScreen_, onScreen);
}
void Composer::setKeyed(bool keyed) {
    assign(islandPart_, islandPart_.keyed_, keyed);
}
void Composer::setNotchHeight(double height) {
    // Two heights differ when either is not a number, so a NaN always redraws.
    if (std::isnan(height) || std::isnan(islandPart_.notchHeight_) || height != islandPart_.notchHeight_) {
        islandPart_.notchHeight_ = height;
        notify(islandPart_);
    }
}

void Composer::setPlacement(Placement placement) {
    assign(islandPart_, islandPart_.placement_, placement);
    defaults_.setString(keys::placement, rawValue(placement));
}

void Composer::setHarness(std::string harness) {
    assign(picksPart_, picksPart_.harness_, std::move(harness));
    defaults_.setString(keys::harness, QString::fromStdString(picksPart_.harness_));
}

void Composer::setStance(std::string stance) {
    assign(picksPart_, picksPart_.stance_, std::move(stance));
    defaults_.setString(keys::stance, QString::fromStdString(picksPart_.stance_));
}

void Composer::setOpenMenu(std::optional<MenuID> menu) {
    assign(picksPart_, picksPart_.openMenu_, menu);
}
void Composer::setField(std::optional<Field> field) {
    assign(islandPart_, islandPart_.field_, field);
}
void Composer::setListShown(bool shown) {
    assign(targetsPart_, targetsPart_.listShown_, shown);
}
void Composer::setSearch(std::string search) {
    assign(targetsPart_, targetsPart_.search_, std::move(search));
}
void Composer::setDrawHint(bool shown) {
    assign(voicePart_, voicePart_.drawHint_, shown);
}

void Composer::setSent(bool sent) {
    assign(draftPart_, draftPart_.sent_, sent);
}

void Composer::setLostCut(std::optional<LostCut> cut) {
    voicePart_.lostCut_ = std::move(cut);
    notify(voicePart_);
}

void Composer::setDictation(Dictation dictation) {
    const Dictation was = voicePart_.dictation_;
    assign(voicePart_, voicePart_.dictation_, dictation);
    if (dictation == Dictation::starting) {
        setSent(false);
        setNotice(std::nullopt);
        assign(voicePart_, voicePart_.drawHint_, integer(defaults_, keys::drawHints) < 5);
    }
    if (dictation != Dictation::starting && dictation != Dictation::recording)
        assign(voicePart_, voicePart_.drawHint_, false);
    const bool recording = dictation == Dictation::recording;
    // The orb shows no input once the recording ended, however it ended.
    if (!recording) voicePart_.putLevel(0.0f);
    if (recording != (was == Dictation::recording)) {
        assign(voicePart_, voicePart_.recordingSince_,
               recording ? std::optional<WallTime>(clock_.now()) : std::nullopt);
        recordingChanged(recording);
        if (recording && voicePart_.drawHint_)
            defaults_.setNumber(keys::drawHints, integer(defaults_, keys::drawHints) + 1);
    }
}

// ---- Shown and hidden ----

void Composer::released() {
    setViewing(std::nullopt);
    asksPart_.cardsFirst_ = false;
    setAsksListed(false);
    // What arrived while the island was open is announced now that it is hidden.
    const bool askHeld = asksPart_.heldAsk_ && !attention().empty();
    const bool doneHeld = donePart_.heldDone_ && !donePart_.done_.empty();
    asksPart_.heldAsk_ = false;
    donePart_.heldDone_ = false;
    if (askHeld || doneHeld) announce(true);
    if (attention().empty()) donePart_.unseenDone_.clear();
    if (!donePart_.done_.empty()) startDoneClock();
}

void Composer::coverDone() {
    const bool allUnseen =
        std::all_of(donePart_.done_.begin(), donePart_.done_.end(),
                    [&](const SessionKey& key) { return donePart_.unseenDone_.contains(key); });
    if (allUnseen) return;
    std::vector<SessionKey> kept;
    for (const auto& key : donePart_.done_) {
        if (donePart_.unseenDone_.contains(key)) kept.push_back(key);
    }
    setDone(std::move(kept));
}

// ---- Settings ----

void Composer::reloadPrefs() {
    if (const auto stored = island::placement(storedText(defaults_, keys::placement));
        stored && *stored != islandPart_.placement_) {
        setPlacement(*stored);
    }
    if (const auto stored = inputMode(storedText(defaults_, keys::mode));
        stored && *stored != islandPart_.mode_)
        setMode(*stored);
    const bool wanted = storedText(defaults_, keys::transcript) != "hidden";
    if (wanted != islandPart_.transcript_) setTranscript(wanted);
}

void Composer::pinched() {
    const int count = integer(defaults_, keys::pinches) + 1;
    defaults_.setNumber(keys::pinches, count);
    assign(islandPart_, islandPart_.pinchHint_, count < 3);
}

// ---- Screenshot rows and the viewer ----

QUuid Composer::reserveShot() {
    auto rows = draftPart_.rows_;
    rows.push_back(Row::reserved());
    const QUuid id = rows.back().id;
    setRows(std::move(rows));
    return id;
}

void Composer::fillShot(const QUuid& id, std::optional<std::string> path) {
    const auto found = std::find_if(draftPart_.rows_.begin(), draftPart_.rows_.end(),
                                    [&](const Row& row) { return row.id == id; });
    if (found == draftPart_.rows_.end()) return;
    const auto index = std::size_t(found - draftPart_.rows_.begin());
    auto rows = draftPart_.rows_;
    if (!path) {
        rows.erase(rows.begin() + std::ptrdiff_t(index));
        setRows(std::move(rows));
        return;
    }
    rows[index].file = std::move(path);
    setRows(rows);
    rows[index].pending = false;
    setRows(std::move(rows));
}

void Composer::step(int step) {
    if (!islandPart_.viewing_ || islandPart_.viewing_->images.size() < 2) return;
    const long count = long(islandPart_.viewing_->images.size());
    // A true modulo: any step, also one beyond a whole round backwards, lands inside the list.
    long index = (long(islandPart_.viewing_->index) + long(step)) % count;
    if (index < 0) index += count;
    setViewing(Viewing{islandPart_.viewing_->images, int(index)});
}

// ---- Small rules ----

namespace {

bool namedLikeImage(const std::string& path) {
    static const std::set<QString> images{"png", "jpg", "jpeg", "gif", "webp"};
    return images.contains(QFileInfo(QString::fromStdString(path)).suffix().toLower());
}

}  // namespace

bool Composer::isImage(const std::string& path) {
    if (!namedLikeImage(path)) return false;
    const QFileInfo info(QString::fromStdString(path));
    // Only a regular file that opens for reading: a FIFO or a device named like a picture is no image.
    if (!isReadableRegularFile(info.filePath())) return false;
    return info.size() < 5'242'881;
}

bool Composer::knownImage(const std::string& path) const {
    const auto found = draftPart_.images_.find(path);
    return found != draftPart_.images_.end() ? found->second : namedLikeImage(path);
}

void Composer::checkImages() {
    std::set<std::string> files;
    for (const auto& row : draftPart_.rows_) {
        if (row.file) files.insert(*row.file);
    }
    std::erase_if(draftPart_.images_, [&](const auto& entry) { return !files.contains(entry.first); });
    for (const auto& path : files) {
        if (draftPart_.images_.contains(path) || !draftPart_.checkingImages_.insert(path).second) continue;
        later([this, path]() -> QCoro::Task<> {
            const auto alive = alive_;
            // Named before it is awaited: a temporary holding a string inside a co_await is freed twice by
            // GCC 12.
            Deferred<bool> check = onWorkerThread([path] { return isImage(path); });
            const bool image = co_await check;
            if (!*alive) co_return;
            draftPart_.checkingImages_.erase(path);
            const bool listed = std::any_of(draftPart_.rows_.begin(), draftPart_.rows_.end(),
                                            [&](const Row& row) { return row.file == path; });
            // A check made since (for a send) is the newer answer.
            if (!listed || draftPart_.images_.contains(path)) co_return;
            const bool guessed = knownImage(path);
            draftPart_.images_.emplace(path, image);
            if (image != guessed) notify(draftPart_);
        });
    }
}

QCoro::Task<> Composer::recheckImages() {
    std::vector<std::string> files;
    for (const auto& row : draftPart_.rows_) {
        if (row.file) files.push_back(*row.file);
    }
    if (files.empty()) co_return;
    const auto alive = alive_;
    Deferred<std::vector<char>> check = onWorkerThread([files] {
        std::vector<char> answers;
        for (const auto& path : files) answers.push_back(isImage(path));
        return answers;
    });
    const std::vector<char> images = co_await check;
    if (!*alive) throw ComposerGone{};
    bool changed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool image = images[i] != 0;
        if (knownImage(files[i]) != image) changed = true;
        draftPart_.images_.insert_or_assign(files[i], image);
    }
    if (changed) notify(draftPart_);
}

}  // namespace island
