#pragma once

#include <string>
#include <utility>

#include "island/composer/composer_part.h"

namespace island {

// The text of the input field not yet made a row: the one part a keystroke changes.
class TypingPart : public ComposerPart {
  public:
    explicit TypingPart(Composer& composer) : ComposerPart(composer) {}

    const std::string& typing() const { return typing_; }
    // A change clears the notice.
    void setTyping(std::string typing);
    // Turns the typed text into a row.
    void addTyped();

    // The Composer's: the text alone; answers whether it changed.
    bool putTyping(std::string typing) { return assign(typing_, std::move(typing)); }

  private:
    std::string typing_;
};

}  // namespace island
