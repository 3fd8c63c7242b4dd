// The target and the list's own state; reading the list and picking from it are the Composer's.

#include "island/composer/targets_part.h"

#include "island/platform/defaults.h"

namespace island {

TargetsPart::TargetsPart(Actions& actions, Defaults& defaults) : actions_(actions), defaults_(defaults) {
    // With nothing stored, `lastUsed_` stays nullopt, which is distinct from a remembered empty
    // string.
    if (const auto last = defaults_.string(keys::lastSession)) lastUsed_ = last->toStdString();
}

// Updates the copy in memory along with the setting, because the setting is read only at
// construction.
void TargetsPart::remember(const std::string& session) {
    lastUsed_ = session;
    defaults_.setString(keys::lastSession, QString::fromStdString(session));
}

std::vector<Listed> TargetsPart::listed() const {
    return actions_.listed();
}
bool TargetsPart::arrowsMoveList() const {
    return actions_.arrowsMoveList();
}
void TargetsPart::setListShown(bool shown) {
    assign(listShown_, shown);
}
void TargetsPart::setSearch(std::string search) {
    assign(search_, std::move(search));
}
// A counter rather than a flag, so a second request still shows as a change while the first one's
// search is open.
void TargetsPart::openSearch() {
    bump(searches_);
}
// Leaves `target_` untouched here; it changes only through `putTarget`.
void TargetsPart::pick(Target target) {
    actions_.pick(std::move(target));
}
void TargetsPart::move(int step) {
    actions_.move(step);
}
void TargetsPart::choose() {
    actions_.choose();
}

}  // namespace island
