#include "island/composer/composer.h"

#include <QFileInfo>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "island/composer/composer_calls.h"
#include "island/composer/stored_settings.h"
#include "island/connection/background.h"
#include "island/platform/defaults.h"
#include "island/platform/small_file.h"
#include "island/protocol/picks.h"

namespace island {

Composer::Composer(Services services, QUuid server, QObject* parent)
    : QObject(parent),
      store_(services.store),
      defaults_(services.defaults),
      clock_(services.clock),
      sounds_(services.sounds),
      copy_(std::move(services.copy)),
      launcher_(services.launcher),
      server_(server),
      islandPart_(*this, server, services.defaults),
      typingPart_(*this),
      draftPart_(*this),
      voicePart_(*this),
      targetsPart_(*this, services.defaults),
      picksPart_(*this, server, services.defaults),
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

    // The Store outlives no Composer in the app, but holds its callbacks; each falls silent once it is gone.
    store_.asksChanged = [this, alive = alive_] {
        if (*alive) scheduleAsks();
    };
    // The index listing a session lets its waiting asks show.
    connect(&store_, &Store::fieldChanged, this, [this](StoreField field) {
        if (field == StoreField::items && !store_.asks().empty()) scheduleAsks();
    });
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
    draftPart_.putRows(std::move(rows));
    checkImages();
    setNotice(std::nullopt);
}

void Composer::setTyping(std::string typing) {
    if (typingPart_.putTyping(std::move(typing))) setNotice(std::nullopt);
}

void Composer::setTarget(std::optional<Target> target) {
    targetsPart_.putTarget(std::move(target));
    islandPart_.setViewing(std::nullopt);
}

void Composer::setNotice(std::optional<std::string> notice) {
    islandPart_.putNotice(std::move(notice));
    voicePart_.putRetryPath(std::nullopt);
}

void Composer::setShown(bool shown) {
    const bool was = islandPart_.shown();
    islandPart_.putShown(shown);
    if (was && !shown) released();
    if (!was && shown) {
        asksPart_.putLeaving(std::nullopt);
        coverDone();
    }
    if (was != shown) sounds_.keepAwake(shown);
}

void Composer::setDictation(Dictation dictation) {
    const Dictation was = voicePart_.dictation();
    voicePart_.putDictation(dictation);
    if (dictation == Dictation::starting) {
        draftPart_.putSent(false);
        setNotice(std::nullopt);
        voicePart_.setDrawHint(storedCount(defaults_, keys::drawHints) < 5);
    }
    if (dictation != Dictation::starting && dictation != Dictation::recording) voicePart_.setDrawHint(false);
    const bool recording = dictation == Dictation::recording;
    // The orb shows no input once the recording ended, however it ended.
    if (!recording) voicePart_.putLevel(0.0f);
    if (recording != (was == Dictation::recording)) {
        voicePart_.putRecordingSince(recording ? std::optional<WallTime>(clock_.now()) : std::nullopt);
        recordingChanged(recording);
        if (recording && voicePart_.drawHint())
            defaults_.setNumber(keys::drawHints, storedCount(defaults_, keys::drawHints) + 1);
    }
}

// ---- Shown and hidden ----

void Composer::released() {
    islandPart_.setViewing(std::nullopt);
    asksPart_.setCardsFirst(false);
    asksPart_.setAsksListed(false);
    // What arrived while the island was open is announced now that it is hidden.
    const bool askHeld = asksPart_.takeHeldAsk() && !attention().empty();
    const bool doneHeld = donePart_.takeHeldDone() && !donePart_.done().empty();
    if (askHeld || doneHeld) announce(true);
    if (attention().empty()) donePart_.clearUnseen();
    if (!donePart_.done().empty()) startDoneClock();
}

void Composer::coverDone() {
    if (auto kept = donePart_.unseenOnly()) setDone(std::move(*kept));
}

// ---- Settings ----

// ---- Screenshot rows and the viewer ----

QUuid Composer::reserveShot() {
    auto rows = draftPart_.rows();
    rows.push_back(Row::reserved());
    const QUuid id = rows.back().id;
    setRows(std::move(rows));
    return id;
}

void Composer::fillShot(const QUuid& id, std::optional<std::string> path) {
    const auto found = std::find_if(draftPart_.rows().begin(), draftPart_.rows().end(),
                                    [&](const Row& row) { return row.id == id; });
    if (found == draftPart_.rows().end()) return;
    const auto index = std::size_t(found - draftPart_.rows().begin());
    auto rows = draftPart_.rows();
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

// ---- Small rules ----

bool Composer::isImage(const std::string& path) {
    if (!DraftPart::namedLikeImage(path)) return false;
    const QFileInfo info(QString::fromStdString(path));
    // Only a regular file that opens for reading: a FIFO or a device named like a picture is no image.
    if (!isReadableRegularFile(info.filePath())) return false;
    return info.size() < 5'242'881;
}

void Composer::checkImages() {
    for (auto& path : draftPart_.uncheckedFiles()) {
        later([this, path = std::move(path)]() -> QCoro::Task<> {
            const auto alive = alive_;
            // Named before it is awaited: a temporary holding a string inside a co_await is freed twice by
            // GCC 12.
            Deferred<bool> check = onWorkerThread([path] { return isImage(path); });
            const bool image = co_await check;
            if (!*alive) co_return;
            draftPart_.checked(path, image);
        });
    }
}

QCoro::Task<> Composer::recheckImages() {
    const std::vector<std::string> files = draftPart_.attachments();
    if (files.empty()) co_return;
    const auto alive = alive_;
    Deferred<std::vector<char>> check = onWorkerThread([files] {
        std::vector<char> answers;
        for (const auto& path : files) answers.push_back(isImage(path));
        return answers;
    });
    const std::vector<char> images = co_await check;
    if (!*alive) throw ComposerGone{};
    draftPart_.rechecked(files, images);
}

}  // namespace island
