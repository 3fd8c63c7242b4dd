// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/typing_part.h"

#include "island/composer/composer.h"

namespace island {

void TypingPart::setTyping(std::string typing) {
    composer_.setTyping(std::move(typing));
}
void TypingPart::addTyped() {
    composer_.addTyped();
}

}  // namespace island
