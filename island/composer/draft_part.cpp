// The rows and what the checks of their files found; composing, sending and saving the message are the
// Composer's.

#include "island/composer/draft_part.h"

#include <QFileInfo>
#include <algorithm>

namespace island {

bool DraftPart::namedLikeImage(const std::string& path) {
    static const std::set<QString> images{"png", "jpg", "jpeg", "gif", "webp"};
    // The suffix is what follows the last dot, so "shot.PNG" becomes "png" and matches. The file
    // itself is not opened.
    return images.contains(QFileInfo(QString::fromStdString(path)).suffix().toLower());
}

bool DraftPart::knownImage(const std::string& path) const {
    const auto found = images_.find(path);
    return found != images_.end() ? found->second : namedLikeImage(path);
}

// Collecting into a set means a file held by two rows is checked once, and the answer comes in
// path order, not row order.
std::vector<std::string> DraftPart::uncheckedFiles() {
    std::set<std::string> files;
    for (const auto& row : rows_) {
        if (row.file) files.insert(*row.file);
    }
    std::erase_if(images_, [&](const auto& entry) { return !files.contains(entry.first); });
    std::vector<std::string> unchecked;
    for (const auto& path : files) {
        // The insert marks the file as being checked and fails if it already was. Each path
        // returned needs a later call to checked, or it will not be handed out again.
        if (images_.contains(path) || !checkingImages_.insert(path).second) continue;
        unchecked.push_back(path);
    }
    return unchecked;
}

void DraftPart::checked(const std::string& path, bool image) {
    checkingImages_.erase(path);
    const bool listed =
        std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.file == path; });
    if (!listed || images_.contains(path)) return;
    // Must be read before the result is stored, while it still rests on the name. A "notes.png"
    // found to be no image was guessed true, so its label changes and the part notifies.
    const bool guessed = knownImage(path);
    images_.emplace(path, image);
    if (image != guessed) notify();
}

// `images` must be at least as long as `files`, as it is indexed without a check. Many changed
// files still cause a single notification.
void DraftPart::rechecked(const std::vector<std::string>& files, const std::vector<char>& images) {
    bool changed = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const bool image = images[i] != 0;
        if (knownImage(files[i]) != image) changed = true;
        images_.insert_or_assign(files[i], image);
    }
    if (changed) notify();
}

std::string DraftPart::label(const Row& row) const {
    if (!row.file) return {};
    if (!knownImage(*row.file)) return QFileInfo(QString::fromStdString(*row.file)).fileName().toStdString();
    // Counts the images ahead of this row: with a.png, notes.txt and b.png, the last is "Image 2".
    // One file's check can therefore renumber later rows.
    int before = 0;
    for (const auto& other : rows_) {
        if (other.id == row.id) break;
        if (other.file && knownImage(*other.file)) ++before;
    }
    return "Image " + std::to_string(before + 1);
}

std::vector<std::string> DraftPart::attachments() const {
    // A file attached twice appears twice.
    std::vector<std::string> files;
    for (const auto& row : rows_) {
        if (row.file) files.push_back(*row.file);
    }
    return files;
}

void DraftPart::setRows(std::vector<Row> rows) {
    actions_.setRows(std::move(rows));
}
bool DraftPart::canSend() const {
    return actions_.canSend();
}
std::string DraftPart::prompt() const {
    return actions_.prompt();
}
QCoro::Task<bool> DraftPart::send() {
    return actions_.send();
}
QCoro::Task<> DraftPart::saveDraft() {
    return actions_.saveDraft();
}
QUuid DraftPart::reserveShot() {
    return actions_.reserveShot();
}
void DraftPart::fillShot(const QUuid& id, std::optional<std::string> path) {
    actions_.fillShot(id, std::move(path));
}

}  // namespace island
