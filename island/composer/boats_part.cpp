// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/boats_part.h"

#include "island/composer/composer.h"

namespace island {

std::optional<std::string> BoatsPart::boatRefused() const {
    return composer_.boatRefused();
}
void BoatsPart::dismissBoat(const BoatAlert& alert) {
    composer_.dismissBoat(alert);
}
QCoro::Task<> BoatsPart::extendBoat(BoatAlert alert, int minutes) {
    return composer_.extendBoat(alert, minutes);
}

}  // namespace island
