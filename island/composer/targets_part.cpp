// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/targets_part.h"

#include "island/composer/composer.h"

namespace island {

std::vector<Listed> TargetsPart::listed() const {
    return composer_.listed();
}
bool TargetsPart::arrowsMoveList() const {
    return composer_.arrowsMoveList();
}
void TargetsPart::setListShown(bool shown) {
    composer_.setListShown(shown);
}
void TargetsPart::setSearch(std::string search) {
    composer_.setSearch(std::move(search));
}
void TargetsPart::openSearch() {
    composer_.openSearch();
}
void TargetsPart::pick(const Target& target) {
    composer_.pick(target);
}
void TargetsPart::move(int step) {
    composer_.move(step);
}
void TargetsPart::choose() {
    composer_.choose();
}

}  // namespace island
