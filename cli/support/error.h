#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// The tool's one failure type. Its message is the whole text the user sees after "vorn: ", so it is
// written for people: no error codes, no stack of causes.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message), message_(message) {}

    // The whole text, even where it holds a NUL byte that what() would stop at.
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

}  // namespace cli
