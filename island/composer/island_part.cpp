// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/island_part.h"

#include "island/composer/composer.h"

namespace island {

void IslandPart::setPlacement(Placement placement) {
    composer_.setPlacement(placement);
}
void IslandPart::setMode(InputMode mode) {
    composer_.setMode(mode);
}
void IslandPart::setTranscript(bool shown) {
    composer_.setTranscript(shown);
}
void IslandPart::setField(std::optional<Field> field) {
    composer_.setField(field);
}
void IslandPart::setNotice(std::optional<std::string> notice) {
    composer_.setNotice(std::move(notice));
}
void IslandPart::setViewing(std::optional<Viewing> viewing) {
    composer_.setViewing(std::move(viewing));
}
void IslandPart::step(int step) {
    composer_.step(step);
}
void IslandPart::escape() {
    composer_.escape();
}
void IslandPart::present() {
    composer_.present();
}
void IslandPart::reposition() {
    composer_.reposition();
}
void IslandPart::capture() {
    composer_.capture();
}

}  // namespace island
