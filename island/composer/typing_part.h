#pragma once

#include <string>
#include <utility>

#include "island/composer/composer_part.h"

namespace island {

// The text of the input field not yet made a row: the one part a keystroke changes.
class TypingPart : public ComposerPart {
  public:
    // What its actions need beyond its own fields (the Store, a server, the shell or other parts), given at
    // construction: the Composer implements it, and the part never reaches the Composer itself.
    class Actions {
      public:
        virtual void setTyping(std::string typing) = 0;
        virtual void addTyped() = 0;

      protected:
        ~Actions() = default;
    };

    explicit TypingPart(Actions& actions) : actions_(actions) {}

    const std::string& typing() const { return typing_; }
    // A change clears the notice.
    void setTyping(std::string typing);
    // Turns the typed text into a row.
    void addTyped();

    // The Composer's: the text alone; answers whether it changed.
    bool putTyping(std::string typing) { return assign(typing_, std::move(typing)); }

  private:
    Actions& actions_;
    std::string typing_;
};

}  // namespace island
