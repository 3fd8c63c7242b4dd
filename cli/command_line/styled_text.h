#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What a piece of help or error output is, so it can be coloured when the terminal allows it.
enum class Style { plain, header, literal, placeholder, error, valid, invalid };

// Help and error output, kept in pieces with their styles until it is known where it goes.
class StyledText {
  public:
    StyledText& add(std::string_view text, Style style = Style::plain);
    StyledText& add(const StyledText& other);

    // The text with ANSI escapes around styled pieces, or plain.
    std::string render(bool color) const;
    std::string plain() const { return render(false); }

    bool operator==(const StyledText&) const = default;

  private:
    struct Piece {
        Style style;
        std::string text;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces_;
};

// Whether output to this file descriptor should be coloured: NO_COLOR turns colour off, CLICOLOR_FORCE
// turns it on, CLICOLOR=0 turns it off; otherwise only a terminal gets it, and not when TERM is "dumb".
bool color_allowed(int fd);

}  // namespace cli
