// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/draft_part.h"

#include "island/composer/composer.h"

namespace island {

void DraftPart::setRows(std::vector<Row> rows) {
    composer_.setRows(std::move(rows));
}
bool DraftPart::canSend() const {
    return composer_.canSend();
}
std::string DraftPart::label(const Row& row) const {
    return composer_.label(row);
}
std::string DraftPart::prompt() const {
    return composer_.prompt();
}
std::vector<std::string> DraftPart::attachments() const {
    return composer_.attachments();
}
QCoro::Task<bool> DraftPart::send() {
    return composer_.send();
}
QCoro::Task<> DraftPart::saveDraft() {
    return composer_.saveDraft();
}
QUuid DraftPart::reserveShot() {
    return composer_.reserveShot();
}
void DraftPart::fillShot(const QUuid& id, std::optional<std::string> path) {
    composer_.fillShot(id, std::move(path));
}
void DraftPart::setCapturing(bool capturing) {
    composer_.setCapturing(capturing);
}

}  // namespace island
