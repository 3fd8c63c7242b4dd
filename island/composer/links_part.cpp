// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/links_part.h"

#include "island/composer/composer.h"

namespace island {

QCoro::Task<> LinksPart::showInApp(SessionKey key) {
    return composer_.showInApp(std::move(key));
}

}  // namespace island
