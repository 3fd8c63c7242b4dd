// The actions the part offers its views: each is the Composer's operation, which may reach into other parts.

#include "island/composer/typing_part.h"

namespace island {

void TypingPart::setTyping(std::string typing) {
    actions_.setTyping(std::move(typing));
}
void TypingPart::addTyped() {
    actions_.addTyped();
}

}  // namespace island
